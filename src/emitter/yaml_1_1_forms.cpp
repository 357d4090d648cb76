// The plain texts that a YAML 1.1 reader takes for something other than a
// string, so that the emitter quotes them although YAML 1.2 reads them as
// strings.
//
// Most YAML that R users write is read again by YAML 1.1 readers (libyaml
// with its 1.1 resolution, as in the `yaml` package that rmarkdown, knitr and
// config use). Plain, "NO", "yes", "12:30", "1_000", "0b101" or "<<" come
// back from those as FALSE, TRUE, 750, 1000, 5 or a merge key: a quoted
// string reads back as itself in every YAML version.
//
// The forms are those of the YAML 1.1 type repository (bool, int, float,
// null, timestamp, merge, value), matched by hand in one pass each. Two
// widenings keep the matching on the safe side: digit separators are '_' (the
// 1.1 form) or ',' (which 1.1 readers descended from Syck accept: the `yaml`
// package reads "1,000" as an integer), and every digit-led run of digits and
// separators counts as an integer, whatever its leading zeros. A text that
// only an exotic reading of the type regular expressions would change (a
// version number such as "1.2.3") stays plain: no 1.1 reader in use reads it
// as anything but a string.
#include <string_view>

#include "core/char_classes.hpp"
#include "emitter/yaml_emitter.hpp"

namespace quorvel {

namespace {

bool is_digit(char c) { return is_decimal_digit(c); }
bool is_separator(char c) { return c == '_' || c == ','; }
bool is_digit_or_separator(char c) { return is_digit(c) || is_separator(c); }
bool is_binary_or_separator(char c) { return c == '0' || c == '1' || is_separator(c); }
bool is_hex_or_separator(char c) { return is_hex_digit(c) || is_separator(c); }

// A cursor over the text; every step consumes what it matches.
struct Cursor {
  std::string_view text;
  std::size_t at = 0;

  bool done() const { return at == text.size(); }
  char peek() const { return done() ? '\0' : text[at]; }
  bool take(char c) {
    if (peek() != c) return false;
    ++at;
    return true;
  }
  bool take_any_of(std::string_view set) {
    if (done() || set.find(text[at]) == std::string_view::npos) return false;
    ++at;
    return true;
  }
  std::size_t take_while(bool (*accept)(char)) {
    const std::size_t start = at;
    while (!done() && accept(text[at])) ++at;
    return at - start;
  }
  // Between `least` and `most` digits.
  bool take_digits(std::size_t least, std::size_t most) {
    std::size_t count = 0;
    while (count < most && !done() && is_digit(text[at])) ++at, ++count;
    return count >= least;
  }
};

// y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|on|On|ON|
// off|Off|OFF, null|Null|NULL|~, and the merge and value keys "<<" and "=",
// compared only with the words of the text's length.
bool is_yaml_1_1_word(std::string_view text) {
  static constexpr std::string_view kOne[] = {"y", "Y", "n", "N", "~", "="};
  static constexpr std::string_view kTwo[] = {"no", "No", "NO", "on", "On", "ON", "<<"};
  static constexpr std::string_view kThree[] = {"yes", "Yes", "YES", "off", "Off", "OFF"};
  static constexpr std::string_view kFour[] = {"true", "True", "TRUE", "null", "Null", "NULL"};
  static constexpr std::string_view kFive[] = {"false", "False", "FALSE"};
  auto any_of = [text](const auto& words) {
    for (std::string_view word : words)
      if (text == word) return true;
    return false;
  };
  switch (text.size()) {
    case 1:
      return any_of(kOne);
    case 2:
      return any_of(kTwo);
    case 3:
      return any_of(kThree);
    case 4:
      return any_of(kFour);
    case 5:
      return any_of(kFive);
    default:
      return false;
  }
}

// [0-9]{4}-[0-9]{2}-[0-9]{2}, or
// [0-9]{4}-[0-9]{1,2}-[0-9]{1,2}([Tt]|[ \t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}
//   (\.[0-9]*)?([ \t]*(Z|[-+][0-9]{1,2}(:[0-9]{2})?))?
bool is_yaml_1_1_timestamp(std::string_view text) {
  Cursor cursor{text};
  if (!cursor.take_digits(4, 4) || !cursor.take('-')) return false;
  const std::size_t month = cursor.at;
  if (!cursor.take_digits(1, 2) || !cursor.take('-')) return false;
  const std::size_t day = cursor.at;
  if (!cursor.take_digits(1, 2)) return false;
  if (cursor.done()) return day - month == 3 && cursor.at - day == 2;
  if (!cursor.take_any_of("Tt")) {
    if (!cursor.take_any_of(" \t")) return false;
    while (cursor.take_any_of(" \t")) {
    }
  }
  if (!cursor.take_digits(1, 2) || !cursor.take(':') || !cursor.take_digits(2, 2) ||
      !cursor.take(':') || !cursor.take_digits(2, 2))
    return false;
  if (cursor.take('.')) cursor.take_while(is_digit);
  while (cursor.take_any_of(" \t")) {
  }
  if (cursor.done()) return true;
  if (cursor.take('Z')) return cursor.done();
  if (!cursor.take_any_of("+-") || !cursor.take_digits(1, 2)) return false;
  if (cursor.take(':') && !cursor.take_digits(2, 2)) return false;
  return cursor.done();
}

// After an optional sign:
//   0b[01S]+ | 0x[0-9a-fA-FS]+ | [0-9][0-9S]*          (integers)
//   [0-9][0-9S]*(:[0-5]?[0-9])+(\.[0-9S]*)?           (sexagesimal)
//   ([0-9][0-9S]*)?\.[0-9S]*([eE][-+]?[0-9]+)?       (floats)
//   \.(inf|Inf|INF)                                  (infinities)
// and, without a sign, \.(nan|NaN|NAN); S is a separator, '_' or ','.
bool is_yaml_1_1_number(std::string_view text) {
  Cursor cursor{text};
  const bool signed_text = cursor.take_any_of("+-");
  const std::string_view rest = text.substr(cursor.at);
  if (rest.empty()) return false;
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return true;
  if (!signed_text && (rest == ".nan" || rest == ".NaN" || rest == ".NAN")) return true;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'b' || rest[1] == 'x')) {
    cursor.at += 2;
    cursor.take_while(rest[1] == 'b' ? is_binary_or_separator : is_hex_or_separator);
    return cursor.done();
  }
  if (is_digit(cursor.peek())) {
    cursor.take_while(is_digit_or_separator);
    if (cursor.done()) return true;
    if (cursor.peek() == ':') {
      while (cursor.take(':')) {
        // [0-5]?[0-9]: one digit, or two with the first below 6.
        const std::size_t start = cursor.at;
        if (!cursor.take_digits(1, 2)) return false;
        if (cursor.at - start == 2 && text[start] > '5') return false;
      }
      if (cursor.take('.')) cursor.take_while(is_digit_or_separator);
      return cursor.done();
    }
  }
  if (!cursor.take('.')) return false;
  cursor.take_while(is_digit_or_separator);
  if (cursor.take_any_of("eE")) {
    cursor.take_any_of("+-");
    if (cursor.take_while(is_digit) == 0) return false;
  }
  return cursor.done();
}

}  // namespace

bool may_be_yaml_1_1_word(std::string_view text) {
  if (may_be_core_schema_word(text)) return true;  // "~", null, true, false
  switch (text[0]) {
    case 'y':
    case 'Y':
      return text.size() == 1 || text.size() == 3;
    case 'n':
    case 'N':
      return text.size() <= 2;  // "n", "no"
    case 'o':
    case 'O':
      return text.size() == 2 || text.size() == 3;
    case '=':
      return text.size() == 1;
    case '<':
      return text.size() == 2;
    default:
      return false;
  }
}

bool read_as_non_string_by_yaml_1_1(std::string_view text) {
  if (text.empty()) return false;
  const char first = text[0];
  if (is_digit(first) || first == '+' || first == '-' || first == '.')
    return is_yaml_1_1_number(text) || is_yaml_1_1_timestamp(text);
  return may_be_yaml_1_1_word(text) && is_yaml_1_1_word(text);
}

}  // namespace quorvel
