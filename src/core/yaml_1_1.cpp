// The YAML 1.1 forms of plain scalars (yaml_1_1.hpp) and their values.
//
// The forms are those of the YAML 1.1 type repository (bool, int, float,
// null, timestamp, merge, value), matched by hand in one pass each. One
// matcher serves both directions, and a widening keeps the emitter on the
// safe side: forms that readers descended from Syck also take for numbers
// (digit separators ',', which the `yaml` package reads as an integer, and the
// other NumberLike cases) are told apart from the 1.1 types rather than
// dropped, so the emitter quotes them and version = "1.1" keeps them strings.
// A text that only an exotic reading of the type expressions would change (a
// version number such as "1.2.3") is a String: no 1.1 reader in use reads it
// as anything but a string.
#include "core/yaml_1_1.hpp"

#include <charconv>
#include <cstdint>
#include <limits>
#include <string>
#include <system_error>

#include "core/char_classes.hpp"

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

// Strict forms use '_' alone as a separator; ',' makes a form NumberLike.
bool has_comma(std::string_view text) { return text.find(',') != std::string_view::npos; }

bool has_digit(std::string_view text, bool (*digit)(char)) {
  for (char c : text)
    if (digit(c)) return true;
  return false;
}

bool is_binary_digit(char c) { return c == '0' || c == '1'; }

// The words: y|Y|yes|Yes|YES|n|N|no|No|NO|true|True|TRUE|false|False|FALSE|
// on|On|ON|off|Off|OFF, ~|null|Null|NULL, and the merge and value keys "<<"
// and "=", compared only with the words of the text's length.
Yaml11Form word_form(std::string_view text) {
  static constexpr std::string_view kBooleans[] = {
      "y",   "Y",   "n",   "N",   "no",  "No",   "NO",   "on",   "On",    "ON",    "yes",
      "Yes", "YES", "off", "Off", "OFF", "true", "True", "TRUE", "false", "False", "FALSE"};
  static constexpr std::string_view kNulls[] = {"~", "null", "Null", "NULL"};
  if (text == "<<") return Yaml11Form::MergeKey;
  if (text == "=") return Yaml11Form::ValueKey;
  for (std::string_view word : kNulls)
    if (text == word) return Yaml11Form::Null;
  for (std::string_view word : kBooleans)
    if (text == word) return Yaml11Form::Boolean;
  return Yaml11Form::String;
}

// [0-9]{4}-[0-9]{2}-[0-9]{2}, or
// [0-9]{4}-[0-9]{1,2}-[0-9]{1,2}([Tt]|[ \t]+)[0-9]{1,2}:[0-9]{2}:[0-9]{2}
//   (\.[0-9]*)?([ \t]*(Z|[-+][0-9]{1,2}(:[0-9]{2})?))?
bool is_timestamp(std::string_view text) {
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

// After an optional sign, S being a separator ('_', or ',' for NumberLike):
//   0b[01S]+ | 0x[0-9a-fA-FS]+                        (integers)
//   0 | [1-9][0-9S]* | 0[0-7S]+                       (integers; other runs: NumberLike)
//   [1-9][0-9S]*(:[0-5]?[0-9])+                       (base 60 integers)
//   [0-9][0-9S]*(:[0-5]?[0-9])+\.[0-9S]*              (base 60 floats)
//   ([0-9][0-9S]*)?\.[0-9S]*([eE][-+][0-9]+)?         (floats)
//   \.(inf|Inf|INF)                                   (infinities)
// and, without a sign, \.(nan|NaN|NAN).
Yaml11Form number_form(std::string_view text) {
  Cursor cursor{text};
  const bool signed_text = cursor.take_any_of("+-");
  const std::string_view rest = text.substr(cursor.at);
  if (rest.empty()) return Yaml11Form::String;
  if (rest == ".inf" || rest == ".Inf" || rest == ".INF") return Yaml11Form::Float;
  if (!signed_text && (rest == ".nan" || rest == ".NaN" || rest == ".NAN"))
    return Yaml11Form::Float;
  const Yaml11Form strict_or_like = has_comma(rest) ? Yaml11Form::NumberLike : Yaml11Form::Integer;
  if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'b' || rest[1] == 'x')) {
    const bool binary = rest[1] == 'b';
    cursor.at += 2;
    cursor.take_while(binary ? is_binary_or_separator : is_hex_or_separator);
    if (!cursor.done()) return Yaml11Form::String;
    if (!has_digit(rest.substr(2), binary ? is_binary_digit : is_hex_digit))
      return Yaml11Form::NumberLike;
    return strict_or_like;
  }
  if (is_digit(cursor.peek())) {
    const std::size_t run_start = cursor.at;
    cursor.take_while(is_digit_or_separator);
    const std::string_view run = text.substr(run_start, cursor.at - run_start);
    if (cursor.done()) {
      if (run == "0" || run[0] != '0') return strict_or_like;
      for (char c : run.substr(1))
        if (!is_octal_digit(c) && !is_separator(c)) return Yaml11Form::NumberLike;
      return strict_or_like;
    }
    if (cursor.peek() == ':') {
      while (cursor.take(':')) {
        // [0-5]?[0-9]: one digit, or two with the first below 6.
        const std::size_t start = cursor.at;
        if (!cursor.take_digits(1, 2)) return Yaml11Form::String;
        if (cursor.at - start == 2 && text[start] > '5') return Yaml11Form::String;
      }
      const bool fraction = cursor.take('.');
      if (fraction) cursor.take_while(is_digit_or_separator);
      if (!cursor.done()) return Yaml11Form::String;
      if (has_comma(rest)) return Yaml11Form::NumberLike;
      if (fraction) return Yaml11Form::Float;
      return run[0] == '0' ? Yaml11Form::NumberLike : Yaml11Form::Integer;
    }
  }
  if (!cursor.take('.')) return Yaml11Form::String;
  cursor.take_while(is_digit_or_separator);
  const std::size_t mantissa_end = cursor.at;
  bool signed_exponent = true;
  if (cursor.take_any_of("eE")) {
    signed_exponent = cursor.take_any_of("+-");
    if (cursor.take_while(is_digit) == 0) return Yaml11Form::String;
  }
  if (!cursor.done()) return Yaml11Form::String;
  const std::string_view mantissa = text.substr(0, mantissa_end);
  if (has_comma(rest) || !signed_exponent || !has_digit(mantissa, is_digit))
    return Yaml11Form::NumberLike;
  return Yaml11Form::Float;
}

// ---- values -----------------------------------------------------------------

// A magnitude built digit by digit: exact in 64 bits while it fits, then as a
// double.
struct Magnitude {
  std::uint64_t exact = 0;
  double approximate = 0.0;
  bool overflowed = false;

  void add_digit(unsigned base, unsigned digit) {
    if (!overflowed) {
      if (exact <= (std::numeric_limits<std::uint64_t>::max() - digit) / base) {
        exact = exact * base + digit;
        return;
      }
      overflowed = true;
      approximate = static_cast<double>(exact);
    }
    approximate = approximate * base + digit;
  }
  double as_double() const { return overflowed ? approximate : static_cast<double>(exact); }
};

// The value of a signed magnitude: an Integer when it fits 64 bits (down to
// -2^63), otherwise the nearest double.
ScalarValue integer_value(const Magnitude& magnitude, bool negative) {
  constexpr std::uint64_t kMaximum = static_cast<std::uint64_t>(INT64_MAX);
  if (!magnitude.overflowed && magnitude.exact <= kMaximum + (negative ? 1 : 0)) {
    std::uint64_t value = magnitude.exact;
    return ScalarValue::of_integer(negative ? static_cast<std::int64_t>(0 - value)
                                            : static_cast<std::int64_t>(value));
  }
  double value = magnitude.as_double();
  return ScalarValue::of_double(negative ? -value : value);
}

// The digits of `text` in `base`, separators skipped.
Magnitude digits_value(std::string_view text, unsigned base) {
  Magnitude magnitude;
  for (char c : text) {
    if (c == '_') continue;
    magnitude.add_digit(base, static_cast<unsigned>(hex_digit_value(c)));
  }
  return magnitude;
}

// The power of ten of the first nonzero digit of a decimal float literal
// without separators (digits, a point, an optional exponent); large
// exponents saturate.
long first_digit_power(std::string_view text) {
  std::size_t at = 0;
  long integer_digits = 0;
  long leading_zeros = 0;
  bool nonzero = false;
  for (; at < text.size() && is_digit(text[at]); ++at) {
    nonzero = nonzero || text[at] != '0';
    if (nonzero) ++integer_digits;
  }
  if (at < text.size() && text[at] == '.') {
    for (++at; at < text.size() && is_digit(text[at]); ++at) {
      if (nonzero) continue;
      if (text[at] != '0')
        nonzero = true;
      else
        ++leading_zeros;
    }
  }
  long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = at < text.size() && text[at] == '-';
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    for (; at < text.size() && is_digit(text[at]); ++at)
      if (exponent < 1000000) exponent = exponent * 10 + (text[at] - '0');
    if (negative) exponent = -exponent;
  }
  long power = integer_digits > 0 ? integer_digits - 1 : -leading_zeros - 1;
  return power + exponent;
}

// A decimal float literal (digits, '_', one point, an exponent) as the
// nearest double; std::from_chars ignores the C locale.
double decimal_float_value(std::string_view text) {
  std::string stripped;
  if (text.find('_') != std::string_view::npos) {
    stripped.reserve(text.size());
    for (char c : text)
      if (c != '_') stripped += c;
    text = stripped;
  }
  double value = 0.0;
  std::from_chars_result parsed =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Beyond the double range: infinite when the first nonzero digit stands
    // at a power of ten of at least 0, otherwise zero (round to nearest).
    return first_digit_power(text) >= 0 ? std::numeric_limits<double>::infinity() : 0.0;
  }
  return value;
}

ScalarValue number_value(std::string_view text, Yaml11Form form) {
  bool negative = false;
  if (text[0] == '+' || text[0] == '-') {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  if (form == Yaml11Form::Float && (text == ".inf" || text == ".Inf" || text == ".INF")) {
    double infinity = std::numeric_limits<double>::infinity();
    return ScalarValue::of_double(negative ? -infinity : infinity);
  }
  if (form == Yaml11Form::Float && (text == ".nan" || text == ".NaN" || text == ".NAN"))
    return ScalarValue::of_double(std::numeric_limits<double>::quiet_NaN());
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'x'))
    return integer_value(digits_value(text.substr(2), text[1] == 'b' ? 2 : 16), negative);
  const std::size_t colon = text.find(':');
  if (colon != std::string_view::npos) {
    // Base 60: the first run is any number of digits, every later one 0 to 59;
    // a float's fraction belongs to its last run.
    Magnitude magnitude = digits_value(text.substr(0, colon), 10);
    std::string_view runs = text.substr(colon + 1);
    for (;;) {
      std::size_t next = runs.find(':');
      std::string_view run = runs.substr(0, next);
      if (next == std::string_view::npos && form == Yaml11Form::Float) {
        double value = magnitude.as_double() * 60 + decimal_float_value(run);
        return ScalarValue::of_double(negative ? -value : value);
      }
      Magnitude part = digits_value(run, 10);
      magnitude.add_digit(60, 0);
      if (magnitude.overflowed) {
        magnitude.approximate += part.as_double();
      } else if (magnitude.exact <= std::numeric_limits<std::uint64_t>::max() - part.exact) {
        magnitude.exact += part.exact;
      } else {
        magnitude.overflowed = true;
        magnitude.approximate = static_cast<double>(magnitude.exact) + part.as_double();
      }
      if (next == std::string_view::npos) break;
      runs.remove_prefix(next + 1);
    }
    return integer_value(magnitude, negative);
  }
  if (form == Yaml11Form::Float) {
    double value = decimal_float_value(text);
    return ScalarValue::of_double(negative ? -value : value);
  }
  const bool octal = text.size() > 1 && text[0] == '0';
  Magnitude magnitude = digits_value(text, octal ? 8 : 10);
  if (magnitude.overflowed && !octal) {
    // Rounded once, to the nearest double, rather than digit by digit.
    double value = decimal_float_value(text);
    return ScalarValue::of_double(negative ? -value : value);
  }
  return integer_value(magnitude, negative);
}

bool is_true_word(std::string_view text) {
  switch (text[0]) {
    case 'y':
    case 'Y':
    case 't':
    case 'T':
      return true;
    case 'o':
    case 'O':
      return text.size() == 2;  // on, not off
    default:
      return false;
  }
}

}  // namespace

Yaml11Form yaml_1_1_form(std::string_view text) {
  if (text.empty()) return Yaml11Form::String;
  const char first = text[0];
  if (is_digit(first) || first == '+' || first == '-' || first == '.') {
    const Yaml11Form number = number_form(text);
    if (number != Yaml11Form::String) return number;
    return is_timestamp(text) ? Yaml11Form::Timestamp : Yaml11Form::String;
  }
  if (!may_be_yaml_1_1_word(text)) return Yaml11Form::String;
  return word_form(text);
}

bool may_be_yaml_1_1_word(std::string_view text) {
  switch (text[0]) {
    case '~':
    case '=':
      return text.size() == 1;
    case 't':
    case 'T':
      return text.size() == 4;  // true
    case 'f':
    case 'F':
      return text.size() == 5;  // false
    case 'y':
    case 'Y':
      return text.size() == 1 || text.size() == 3;  // y, yes
    case 'n':
    case 'N':
      return text.size() <= 2 || text.size() == 4;  // n, no, null
    case 'o':
    case 'O':
      return text.size() == 2 || text.size() == 3;  // on, off
    case '<':
      return text.size() == 2;
    default:
      return false;
  }
}

ScalarValue resolve_plain_scalar_1_1(std::string_view text) {
  switch (yaml_1_1_form(text)) {
    case Yaml11Form::Null:
      return ScalarValue::null();
    case Yaml11Form::Boolean:
      return ScalarValue::of_bool(is_true_word(text));
    case Yaml11Form::Integer:
      return number_value(text, Yaml11Form::Integer);
    case Yaml11Form::Float:
      return number_value(text, Yaml11Form::Float);
    default:
      return ScalarValue::of_string(text);
  }
}

YamlNode resolve_core_tagged_scalar_1_1(std::string_view text, ScalarStyle style,
                                        std::string_view suffix) {
  if (style != ScalarStyle::Plain || suffix == "str") return YamlNode::string_value(text);
  const Yaml11Form form = yaml_1_1_form(text);
  if (suffix == "null") return form == Yaml11Form::Null ? YamlNode::null_value() : YamlNode();
  if (suffix == "bool")
    return form == Yaml11Form::Boolean ? YamlNode::bool_value(is_true_word(text)) : YamlNode();
  if (suffix == "int")
    return form == Yaml11Form::Integer ? YamlNode::value(number_value(text, form)) : YamlNode();
  if (suffix == "float") {
    if (form == Yaml11Form::Float) return YamlNode::value(number_value(text, form));
    if (form == Yaml11Form::Integer) {
      ScalarValue integer = number_value(text, form);
      if (integer.kind == ScalarKind::Integer)
        return YamlNode::double_value(static_cast<double>(integer.integer));
      return YamlNode::value(integer);
    }
  }
  return YamlNode::bad_value();
}

}  // namespace quorvel
