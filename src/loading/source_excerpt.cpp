// Source lines and printable text for error messages.
#include "loading/source_excerpt.hpp"

#include <cstdint>

#include "core/utf8.hpp"

namespace quorvel {
namespace {

// The widest part of a source line shown, in shown characters; a longer line
// is cut to this many around the caret.
constexpr std::size_t kExcerptWidth = 72;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool is_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Characters that would move the cursor, reorder the text or be invisible on
// a console; everything else is printed as it is.
bool needs_escape(std::uint32_t code) {
  return code < 0x20 || code == 0x7F || (code >= 0x80 && code <= 0x9F) || code == 0x200E ||
         code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069) || code == 0xFEFF;
}

void append_hex(std::string& out, std::uint32_t value, int digits) {
  static const char kHex[] = "0123456789ABCDEF";
  for (int shift = (digits - 1) * 4; shift >= 0; shift -= 4) out += kHex[(value >> shift) & 0xF];
}

// One character of `text` from `at` (advanced past it), as shown.
std::string shown_character(std::string_view text, std::size_t& at) {
  const unsigned char lead = static_cast<unsigned char>(text[at]);
  const int length = utf8_sequence_length(lead);
  std::string out;
  if (length == 0 || at + static_cast<std::size_t>(length) > text.size() ||
      !is_valid_utf8(text.substr(at, static_cast<std::size_t>(length)))) {
    out = "\\x";
    append_hex(out, lead, 2);
    ++at;
    return out;
  }
  std::size_t next = at;
  const std::uint32_t code = utf8_decode(text, next);
  if (!needs_escape(code)) {
    out.assign(text.substr(at, next - at));
  } else if (code == '\t') {
    out = "\\t";
  } else if (code == '\n') {
    out = "\\n";
  } else if (code == '\r') {
    out = "\\r";
  } else if (code < 0x80) {
    out = "\\x";
    append_hex(out, code, 2);
  } else {
    out = "\\u";
    append_hex(out, code, 4);
  }
  at = next;
  return out;
}

// Shown characters: one for a character printed as it is, the escape's
// length for an escaped one.
std::size_t shown_width(const std::string& piece) {
  if (piece.size() > 1 && piece[0] == '\\') return piece.size();
  return 1;
}

}  // namespace

Mark mark_at_offset(std::string_view text, std::size_t offset) {
  if (offset > text.size()) offset = text.size();
  Mark mark;
  mark.offset = offset;
  std::size_t line_start = 0;
  for (std::size_t at = 0; at < offset; ++at) {
    const char c = text[at];
    if (c == '\n' || (c == '\r' && !(at + 1 < text.size() && text[at + 1] == '\n'))) {
      ++mark.line;
      line_start = at + 1;
    }
  }
  if (line_start == 0 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark &&
      offset >= kByteOrderMark.size())
    line_start = kByteOrderMark.size();
  for (std::size_t at = line_start; at < offset; ++at)
    mark.column += !is_continuation(static_cast<unsigned char>(text[at]));
  return mark;
}

std::string source_excerpt(std::string_view text, const Mark& mark) {
  std::size_t offset = mark.offset > text.size() ? text.size() : mark.offset;
  // The line holding the offset: back to the previous break, on to the next.
  std::size_t begin = offset;
  while (begin > 0 && text[begin - 1] != '\n' && text[begin - 1] != '\r') --begin;
  if (begin == 0 && text.substr(0, kByteOrderMark.size()) == kByteOrderMark &&
      offset >= kByteOrderMark.size())
    begin = kByteOrderMark.size();
  std::size_t end = offset;
  while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;

  // First pass: the shown width of the line and the caret's column in it,
  // to place the window.
  std::size_t width = 0, caret = 0;
  for (std::size_t at = begin; at < end;) {
    if (at == offset) caret = width;
    width += shown_width(shown_character(text, at));
  }
  if (offset >= end) caret = width;
  std::size_t from = 0;
  if (width > kExcerptWidth && caret > kExcerptWidth / 2) from = caret - kExcerptWidth / 2;
  if (from + kExcerptWidth > width && width > kExcerptWidth) from = width - kExcerptWidth;
  const std::size_t to = from + kExcerptWidth;

  std::string prefix = "\n" + std::to_string(mark.line) + ": ";
  std::string line = prefix;
  std::size_t caret_column = prefix.size() - 1;
  if (from > 0) {
    line += "...";
    caret_column += 3;
  }
  // The window starts at the first character that begins at `from` or after.
  std::size_t column = 0, first_shown = width;
  for (std::size_t at = begin; at < end;) {
    std::string piece = shown_character(text, at);
    const std::size_t piece_width = shown_width(piece);
    if (column >= from && column + piece_width <= to) {
      if (first_shown == width) first_shown = column;
      line += piece;
    }
    column += piece_width;
  }
  if (width > to) line += "...";
  if (first_shown > caret) first_shown = caret;
  caret_column += caret - first_shown;
  line += '\n';
  line.append(caret_column, ' ');
  line += '^';
  return line;
}

std::string printable_excerpt(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t width = 0;
  for (std::size_t at = 0; at < text.size();) {
    std::string piece = shown_character(text, at);
    width += shown_width(piece);
    if (width > limit) {
      out += "...";
      break;
    }
    out += piece;
  }
  return out;
}

}  // namespace quorvel
