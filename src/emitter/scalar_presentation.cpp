// How one scalar is written: null, booleans and numbers, the choice of a
// string's form (folded, literal, double-quoted, plain), the quoting test, the
// escapes inside double quotes, and the one-line width of mapping keys; and a
// string in a style the caller asks for (what a lossless edit asks to keep the
// style a scalar had), refused where that style cannot hold it.
//
// The quoting test is a single pass over the bytes plus a look at the first
// and last characters; the core-schema resolution and the YAML 1.1 forms
// (core/yaml_1_1.cpp) are asked only when the first byte and the length can
// start a null, boolean or number at all, so an ordinary word costs one scan.
// Escapes work on bytes: no byte of 0x80 or above has one, so every multi-byte
// character is copied as it is.
#include <cstring>

#include "core/char_classes.hpp"
#include "core/internal_fault.hpp"
#include "core/utf8.hpp"
#include "emitter/yaml_emitter.hpp"

namespace quorvel {

namespace {

// The replacement of each byte inside double quotes; empty for bytes copied
// as they are. 35 bytes have one: the 32 control bytes, '"', '\\' and 0x7F.
struct EscapeTable {
  char text[256][7];
  unsigned char length[256];

  EscapeTable() {
    static const char kHex[] = "0123456789abcdef";
    for (int byte = 0; byte < 256; ++byte) {
      length[byte] = 0;
      text[byte][0] = '\0';
      if (byte < 0x20 || byte == 0x7F) {
        std::memcpy(text[byte], "\\u00", 4);
        text[byte][4] = kHex[byte >> 4];
        text[byte][5] = kHex[byte & 0xF];
        length[byte] = 6;
      }
    }
    set('\b', "\\b");
    set('\t', "\\t");
    set('\n', "\\n");
    set('\f', "\\f");
    set('\r', "\\r");
    set('"', "\\\"");
    set('\\', "\\\\");
  }
  void set(unsigned char byte, const char* replacement) {
    length[byte] = static_cast<unsigned char>(std::strlen(replacement));
    std::memcpy(text[byte], replacement, length[byte]);
  }
};

const EscapeTable& escapes() {
  static const EscapeTable table;
  return table;
}

// Bytes the quoting scan must look at: controls, 0x7F, '#', ':', and the lead
// bytes of C1 controls (0xC2) and of U+FEFF, U+FFFE and U+FFFF (0xEF).
struct ScanTable {
  bool notable[256];
  ScanTable() {
    for (int byte = 0; byte < 256; ++byte)
      notable[byte] =
          byte < 0x20 || byte == 0x7F || byte == '#' || byte == ':' || byte == 0xC2 || byte == 0xEF;
  }
};

const ScanTable& scan_table() {
  static const ScanTable table;
  return table;
}

bool is_digit(char c) { return is_decimal_digit(c); }

// The bytes that stand in the number and timestamp forms of either schema:
// digits, signs, '.', '_', ',', ':', the hexadecimal letters, the letters of
// the prefixes and exponents (o, x, b, e), of .inf and .nan, of timestamps
// (T, Z) and the spaces and tabs between a timestamp's date and time.
struct NumberFormTable {
  bool member[256];
  NumberFormTable() {
    for (int byte = 0; byte < 256; ++byte)
      member[byte] = is_digit(static_cast<char>(byte)) || is_hex_digit(static_cast<char>(byte));
    for (char c : std::string_view("+-._,: \toOxXbBeEiInNfFaAtTzZ"))
      member[static_cast<unsigned char>(c)] = true;
  }
};

const NumberFormTable& number_form_table() {
  static const NumberFormTable table;
  return table;
}

// Whether the core schema could read the text as something other than a
// string: only "~", the null and boolean words (4 or 5 letters) and texts
// that begin with a digit, a sign or "." can be; everything else is not asked.
bool may_resolve_to_non_string(std::string_view text) {
  if (may_be_core_schema_word(text)) return true;
  const char first = text[0];
  return first == '+' || first == '-' || first == '.' || is_digit(first);
}

// Characters that may not begin a plain scalar.
bool is_indicator_start(unsigned char first) {
  switch (first) {
    case '!':
    case '"':
    case '#':
    case '%':
    case '&':
    case '\'':
    case '*':
    case ',':
    case '>':
    case '@':
    case '[':
    case ']':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return false;
  }
}

std::uint32_t last_character(std::string_view text) {
  std::size_t start = text.size() - 1;
  while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
  return utf8_decode(text, start);
}

bool all_after_prefix(std::string_view text, bool (*accept)(char)) {
  for (std::size_t i = 2; i < text.size(); ++i)
    if (!accept(text[i])) return false;
  return true;
}

}  // namespace

namespace {

// One pass over the bytes: control characters, C1 controls (not U+0085),
// U+FEFF, U+FFFE, U+FFFF (which a reader takes only inside quotes), " #", ": "
// and a final ":".
bool has_quoting_bytes(std::string_view text) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  const bool* notable = scan_table().notable;
  for (std::size_t i = 0; i < size; ++i) {
    unsigned char byte = bytes[i];
    if (!notable[byte]) continue;
    if (byte >= 0x80) {
      if (byte == 0xC2 && i + 1 < size && bytes[i + 1] <= 0x9F && bytes[i + 1] != 0x85) return true;
      if (byte == 0xEF && i + 2 < size &&
          ((bytes[i + 1] == 0xBB && bytes[i + 2] == 0xBF) ||
           (bytes[i + 1] == 0xBF && bytes[i + 2] >= 0xBE)))
        return true;
      continue;
    }
    if (byte < 0x20 || byte == 0x7F) return true;
    if (byte == '#' && i > 0 && bytes[i - 1] == ' ') return true;
    if (byte == ':' && (i + 1 == size || bytes[i + 1] == ' ')) return true;
  }
  return false;
}

// What quotes a text that no reader takes for anything but a string: white
// space at either end, an indicator or "- ", ": ", "? " at its start, a
// document marker, and the bytes has_quoting_bytes looks for.
bool quoted_for_characters(std::string_view text, unsigned char first) {
  {
    std::size_t at = 0;
    if (is_unicode_white_space(utf8_decode(text, at))) return true;
    if (is_unicode_white_space(last_character(text))) return true;
  }
  if (is_indicator_start(first)) return true;
  if ((first == '-' || first == ':' || first == '?') && (text.size() == 1 || text[1] == ' '))
    return true;
  if (text.size() >= 3 && (text.compare(0, 3, "---") == 0 || text.compare(0, 3, "...") == 0))
    return true;
  return has_quoting_bytes(text);
}

}  // namespace

bool needs_quotes(std::string_view text) {
  if (text.empty()) return true;
  const unsigned char first = static_cast<unsigned char>(text[0]);

  // Most texts start with a letter: then no number form, indicator or
  // document marker can apply, and the first character is no white space.
  // Of the YAML 1.1 forms only the words ("yes", "NO", "off") can apply.
  if (is_ascii_letter(first) && !may_resolve_to_non_string(text)) {
    if (may_be_yaml_1_1_word(text) && read_as_non_string_by_yaml_1_1(text)) return true;
    return is_unicode_white_space(last_character(text)) || has_quoting_bytes(text);
  }

  // A text that starts like a number but holds a byte that no number or
  // timestamp form has ("3rd", "12 monkeys", "1538 quorum street") is a
  // string to every reader: only the tests of its characters are left.
  if ((is_digit(static_cast<char>(first)) || first == '+' || first == '-' || first == '.') &&
      has_byte_outside_number_forms(text))
    return quoted_for_characters(text, first);

  // Signed or unsigned digit strings, of any length.
  {
    std::size_t at = (first == '+' || first == '-') ? 1 : 0;
    if (at < text.size()) {
      std::size_t digits = at;
      while (digits < text.size() && is_digit(text[digits])) ++digits;
      if (digits == text.size()) return true;
      // Digits, a point and digits or nothing ("4.2", "-0.5", "3."): a float
      // of the core schema, decided without reading its value.
      if (digits > at && text[digits] == '.') {
        std::size_t fraction = digits + 1;
        while (fraction < text.size() && is_digit(text[fraction])) ++fraction;
        if (fraction == text.size()) return true;
      }
    }
  }
  // Octal and hexadecimal forms, whether or not they fit 64 bits.
  if (text.size() > 2 && text[0] == '0') {
    if (text[1] == 'o' && all_after_prefix(text, is_octal_digit)) return true;
    if (text[1] == 'x' && all_after_prefix(text, is_hex_digit)) return true;
  }
  // Whatever the core schema reads as something other than a string.
  if (may_resolve_to_non_string(text) && resolve_plain_scalar(text).kind != ScalarKind::String)
    return true;
  // Whatever a YAML 1.1 reader would read as something other than a string:
  // "yes", "NO", "1_000", "12:30", "2001-12-14", "<<" and the like.
  if (read_as_non_string_by_yaml_1_1(text)) return true;
  return quoted_for_characters(text, first);
}

bool has_byte_outside_number_forms(std::string_view text) {
  const bool* member = number_form_table().member;
  for (char c : text)
    if (!member[static_cast<unsigned char>(c)]) return true;
  return false;
}

std::size_t predicted_string_width(std::string_view text) {
  std::size_t width = utf8_length(text);
  if (!needs_quotes(text)) return width;
  width += 2;
  const EscapeTable& table = escapes();
  for (char c : text) {
    unsigned char length = table.length[static_cast<unsigned char>(c)];
    if (length > 0) width += length - 1;
  }
  return width;
}

namespace {

// Appends tag characters with every byte that may not stand in a tag written as
// a %-escape, which the reader decodes again: a local or core suffix keeps only
// ns-tag-char raw (no "!", no flow indicators), a verbatim URI ns-uri-char. So
// a suffix reads back as itself whatever the `yaml_tag` attribute held. "%" is
// always escaped, so no escape arises by accident.
void append_tag_characters(std::string& out, std::string_view text, bool verbatim) {
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : text) {
    unsigned char byte = static_cast<unsigned char>(c);
    bool raw = is_tag_char(c) || (verbatim && is_uri_only_char(c));
    if (raw) {
      out.push_back(c);
    } else {
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    }
  }
}

}  // namespace

std::string tag_text(const YamlTag& tag) {
  std::string text;
  if (tag.handle != "!") {
    text.append(tag.handle);
    text.push_back('!');
    text.append(tag.suffix);
    return text;
  }
  // The handle "!" (every tag the R side makes): "!" alone, "!!" and a core
  // suffix, "!<uri>", or "!" and a local suffix.
  std::string_view suffix = tag.suffix;
  text.push_back('!');
  if (suffix.size() > 1 && suffix[0] == '!') {
    text.push_back('!');
    append_tag_characters(text, suffix.substr(1), false);
  } else if (suffix.size() > 2 && suffix.front() == '<' && suffix.back() == '>') {
    text.push_back('<');
    append_tag_characters(text, suffix.substr(1, suffix.size() - 2), true);
    text.push_back('>');
  } else {
    append_tag_characters(text, suffix, false);
  }
  return text;
}

bool key_width(const YamlNode& node, std::size_t& width) {
  switch (node.kind()) {
    case NodeKind::Value: {
      char buffer[kDoubleTextCapacity];
      switch (node.scalar_kind()) {
        case ScalarKind::Null:
          width = 1;
          return true;
        case ScalarKind::Boolean:
          width = node.boolean() ? 4 : 5;
          return true;
        case ScalarKind::Integer:
          width = format_integer(node.integer(), buffer);
          return true;
        case ScalarKind::FloatingPoint:
          width = format_double(node.real(), buffer);
          return true;
        case ScalarKind::String:
          width = predicted_string_width(node.text());
          return true;
      }
      return false;
    }
    case NodeKind::Sequence:
    case NodeKind::Mapping:
      return false;
    case NodeKind::Tagged: {
      std::size_t inner = 0;
      if (!key_width(*node.inner(), inner)) return false;
      std::size_t tag_width = utf8_length(tag_text(*node.tag()));
      width = inner;
      for (std::size_t part : {tag_width, std::size_t{1}})
        width = width > SIZE_MAX - part ? SIZE_MAX : width + part;
      return true;
    }
    case NodeKind::Representation:
    case NodeKind::Alias:
    case NodeKind::BadValue:
      break;
  }
  raise_internal_fault("parser-only YAML node reached the private emitter");
}

void YamlEmitter::write_scalar(const YamlNode& node) {
  char buffer[kDoubleTextCapacity];
  switch (node.scalar_kind()) {
    case ScalarKind::Null:
      write_char('~');
      return;
    case ScalarKind::Boolean:
      write_inline(node.boolean() ? "true" : "false");
      return;
    case ScalarKind::Integer:
      write_inline(std::string_view(buffer, format_integer(node.integer(), buffer)));
      return;
    case ScalarKind::FloatingPoint:
      write_inline(std::string_view(buffer, format_double(node.real(), buffer)));
      return;
    case ScalarKind::String:
      write_string(node.text());
      return;
  }
}

void YamlEmitter::write_string(std::string_view text) {
  // Inside a flow collection only the one-line forms can stand.
  if (flow_mode_) {
    if (fits_plain(text))
      write_inline(text);
    else
      write_double_quoted(text);
    return;
  }
  if (!key_mode_ && width_.limited && try_folded(text)) return;
  // A line feed always needs quotes, so only quoted texts can be literal.
  const bool quoted = needs_quotes(text);
  if (quoted && !key_mode_ && text.find('\n') != std::string_view::npos && try_literal(text))
    return;
  if (quoted)
    write_double_quoted(text);
  else
    write_inline(text);
}

void YamlEmitter::write_double_quoted(std::string_view text) {
  const EscapeTable& table = escapes();
  write_char('"');
  std::size_t run = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned char byte = static_cast<unsigned char>(text[i]);
    unsigned char length = table.length[byte];
    if (length == 0) continue;
    write_inline(text.substr(run, i - run));
    write_inline(std::string_view(table.text[byte], length));
    run = i + 1;
  }
  write_inline(text.substr(run));
  write_char('"');
}

namespace {

// Whether a string can stand in single quotes on one line: no control
// character, no C1 control, no line or paragraph separator and no byte order
// mark (a quoted scalar's line breaks would fold, and those characters are
// line breaks or invisible to a YAML 1.1 reader).
bool fits_single_line_quotes(std::string_view text) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size; ++i) {
    const unsigned char byte = bytes[i];
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte == 0xC2 && i + 1 < size && bytes[i + 1] <= 0x9F) return false;
    if (byte == 0xE2 && i + 2 < size && bytes[i + 1] == 0x80 &&
        (bytes[i + 2] == 0xA8 || bytes[i + 2] == 0xA9))
      return false;
    if (byte == 0xEF && i + 2 < size && bytes[i + 1] == 0xBB && bytes[i + 2] == 0xBF) return false;
  }
  return true;
}

bool has_flow_indicator(std::string_view text) {
  return text.find_first_of(",[]{}") != std::string_view::npos;
}

}  // namespace

bool YamlEmitter::fits_plain(std::string_view text) const {
  if (needs_quotes(text)) return false;
  if (flow_mode_ && has_flow_indicator(text)) return false;
  // A key is written on its line: at most kMaxImplicitKeyLength characters.
  return !key_mode_ || utf8_length(text) <= kMaxImplicitKeyLength;
}

bool YamlEmitter::write_string_as(std::string_view text, StringStyle style) {
  switch (style) {
    case StringStyle::Any:
      write_string(text);
      return true;
    case StringStyle::Plain:
      if (!fits_plain(text)) return false;
      write_inline(text);
      return true;
    case StringStyle::SingleQuoted:
      if (!fits_single_line_quotes(text)) return false;
      if (key_mode_ && utf8_length(text) + 2 > kMaxImplicitKeyLength) return false;
      write_single_quoted(text);
      return true;
    case StringStyle::DoubleQuoted:
      if (key_mode_ && predicted_string_width(text) > kMaxImplicitKeyLength) return false;
      write_double_quoted(text);
      return true;
    case StringStyle::Literal:
      return !flow_mode_ && !key_mode_ && try_literal(text);
    case StringStyle::Folded:
      if (flow_mode_ || key_mode_) return false;
      return (width_.limited && try_folded(text)) || try_folded_lines(text);
  }
  return false;
}

void YamlEmitter::write_single_quoted(std::string_view text) {
  write_char('\'');
  for (std::size_t run = 0;;) {
    const std::size_t quote = text.find('\'', run);
    if (quote == std::string_view::npos) {
      write_inline(text.substr(run));
      break;
    }
    write_inline(text.substr(run, quote + 1 - run));
    write_char('\'');
    run = quote + 1;
  }
  write_char('\'');
}

}  // namespace quorvel
