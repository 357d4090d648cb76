// Scalar resolution by the YAML 1.2 core schema.
//
// Every scalar of a loaded document passes through here once (during the
// conversion to R, or while loading for the debug dump), and the emitter asks
// the same question of every string it writes, so resolution must be cheap:
// it looks at the first byte to pick the one rule family that can match, reads
// the text at most twice (a grammar check, then the conversion) and never
// allocates. Decimal floats are converted with std::from_chars, which rounds
// to the nearest double (ties to even) and ignores the C locale.
#include <charconv>
#include <cstdint>
#include <limits>
#include <system_error>

#include "core/node.hpp"

namespace quorvel {

namespace {

bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }

// The value of one hexadecimal digit, or -1.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Digits of base 8 or 16 after a "0o" / "0x" prefix; false when there are no
// digits, a character is not a digit of the base, or the value exceeds the
// signed 64-bit range.
bool parse_prefixed_integer(std::string_view digits, unsigned base, std::int64_t& result) {
  if (digits.empty()) return false;
  constexpr std::uint64_t kMaximum = static_cast<std::uint64_t>(INT64_MAX);
  std::uint64_t value = 0;
  for (char c : digits) {
    int digit = hex_digit_value(c);
    if (digit < 0 || static_cast<unsigned>(digit) >= base) return false;
    if (value > (kMaximum - static_cast<unsigned>(digit)) / base) return false;
    value = value * base + static_cast<unsigned>(digit);
  }
  result = static_cast<std::int64_t>(value);
  return true;
}

// An optional sign followed by one or more decimal digits whose value fits a
// signed 64-bit integer (leading zeros allowed).
bool parse_decimal_integer(std::string_view text, std::int64_t& result) {
  std::size_t at = 0;
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    at = 1;
  }
  if (at == text.size()) return false;
  // The magnitude limit: 2^63 - 1, or 2^63 for a negative number.
  const std::uint64_t limit = static_cast<std::uint64_t>(INT64_MAX) + (negative ? 1 : 0);
  std::uint64_t value = 0;
  for (; at < text.size(); ++at) {
    char c = text[at];
    if (!is_decimal_digit(c)) return false;
    unsigned digit = static_cast<unsigned>(c - '0');
    if (value > (limit - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (negative) {
    // -(2^63) has no positive counterpart; negate in unsigned arithmetic.
    result = static_cast<std::int64_t>(0 - value);
  } else {
    result = static_cast<std::int64_t>(value);
  }
  return true;
}

// The infinity and NaN words of the core schema (".inf" and friends).
bool parse_special_float(std::string_view text, double& result) {
  std::string_view word = text;
  bool negative = false;
  bool signed_word = false;
  if (!word.empty() && (word[0] == '+' || word[0] == '-')) {
    negative = word[0] == '-';
    signed_word = true;
    word.remove_prefix(1);
  }
  if (word == ".inf" || word == ".Inf" || word == ".INF") {
    result = negative ? -std::numeric_limits<double>::infinity()
                      : std::numeric_limits<double>::infinity();
    return true;
  }
  if (!signed_word && (word == ".nan" || word == ".NaN" || word == ".NAN")) {
    result = std::numeric_limits<double>::quiet_NaN();
    return true;
  }
  return false;
}

// Whether `text` is a decimal floating-point literal:
//   [-+]? ( [0-9]+ ( "." [0-9]* )? | "." [0-9]+ ) ( [eE] [-+]? [0-9]+ )?
// On success `exponent_at` is the position of the exponent letter (or the size
// of the text) and `first_digit_power` the decimal power of the first nonzero
// mantissa digit (meaningless when every digit is zero).
bool is_float_literal(std::string_view text, std::size_t& exponent_at, long& first_digit_power) {
  std::size_t at = 0;
  const std::size_t size = text.size();
  if (at < size && (text[at] == '+' || text[at] == '-')) ++at;
  std::size_t integer_digits = 0;
  long leading_zeros = 0;  // zeros before the first nonzero digit, point ignored
  bool nonzero_seen = false;
  while (at < size && is_decimal_digit(text[at])) {
    nonzero_seen = nonzero_seen || text[at] != '0';
    if (!nonzero_seen) ++leading_zeros;
    ++integer_digits;
    ++at;
  }
  std::size_t fraction_digits = 0;
  if (at < size && text[at] == '.') {
    ++at;
    while (at < size && is_decimal_digit(text[at])) {
      nonzero_seen = nonzero_seen || text[at] != '0';
      if (!nonzero_seen) ++leading_zeros;
      ++fraction_digits;
      ++at;
    }
  }
  if (integer_digits == 0 && fraction_digits == 0) return false;
  exponent_at = at;
  long exponent = 0;
  if (at < size && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative = false;
    if (at < size && (text[at] == '+' || text[at] == '-')) {
      negative = text[at] == '-';
      ++at;
    }
    if (at == size) return false;
    for (; at < size; ++at) {
      if (!is_decimal_digit(text[at])) return false;
      // Saturate: beyond a million the value is zero or infinite anyway.
      if (exponent < 1000000) exponent = exponent * 10 + (text[at] - '0');
    }
    if (negative) exponent = -exponent;
  }
  if (at != size) return false;
  // The first nonzero digit stands at power (integer_digits - 1 - leading_zeros).
  first_digit_power = static_cast<long>(integer_digits) - 1 - leading_zeros + exponent;
  return true;
}

// Rule 7: a decimal floating-point literal, as the nearest double.
bool parse_decimal_float(std::string_view text, double& result) {
  std::size_t exponent_at = 0;
  long first_digit_power = 0;
  if (!is_float_literal(text, exponent_at, first_digit_power)) return false;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  bool negative = text[0] == '-';
  if (text[0] == '+') ++first;  // from_chars takes no plus sign
  double value = 0.0;
  std::from_chars_result parsed = std::from_chars(first, last, value, std::chars_format::general);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too large or too small for a double: round to infinity or to zero, as
    // IEEE round-to-nearest does. Values near 1 are never out of range, so the
    // power of the first digit tells the two cases apart.
    value = first_digit_power > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    if (negative) value = -value;
  } else if (parsed.ec != std::errc() || parsed.ptr != last) {
    return false;  // cannot happen for a checked literal; be safe anyway
  }
  result = value;
  return true;
}

bool is_null_word(std::string_view text) {
  return text == "~" || text == "null" || text == "Null" || text == "NULL";
}

// 1 for a true word, 0 for a false word, -1 otherwise.
int boolean_word(std::string_view text) {
  if (text == "true" || text == "True" || text == "TRUE") return 1;
  if (text == "false" || text == "False" || text == "FALSE") return 0;
  return -1;
}

// Rules 5 to 7: integers, special floats and decimal floats.
bool resolve_number(std::string_view text, ScalarValue& result) {
  std::int64_t integer = 0;
  if (parse_decimal_integer(text, integer)) {
    result = ScalarValue::of_integer(integer);
    return true;
  }
  double real = 0.0;
  if (parse_special_float(text, real) || parse_decimal_float(text, real)) {
    result = ScalarValue::of_double(real);
    return true;
  }
  return false;
}

}  // namespace

ScalarValue resolve_plain_scalar(std::string_view text) {
  if (text.empty()) return ScalarValue::of_string(text);
  const char first = text[0];
  ScalarValue result;
  if (first == '0' && text.size() >= 2 && (text[1] == 'o' || text[1] == 'x')) {
    // Nothing else can match a text that starts with "0o" or "0x".
    std::int64_t integer = 0;
    if (parse_prefixed_integer(text.substr(2), text[1] == 'o' ? 8 : 16, integer))
      return ScalarValue::of_integer(integer);
  } else if (is_decimal_digit(first) || first == '+' || first == '-' || first == '.') {
    if (resolve_number(text, result)) return result;
  } else if (first == '~' || first == 'n' || first == 'N') {
    if (is_null_word(text)) return ScalarValue::null();
  } else if (first == 't' || first == 'T' || first == 'f' || first == 'F') {
    int word = boolean_word(text);
    if (word >= 0) return ScalarValue::of_bool(word == 1);
  }
  return ScalarValue::of_string(text);
}

YamlNode resolve_core_tagged_scalar(std::string_view text, ScalarStyle style,
                                    std::string_view suffix) {
  if (style != ScalarStyle::Plain) return YamlNode::string_value(text);
  if (suffix == "str") return YamlNode::string_value(text);
  if (suffix == "null") {
    if (text == "null" || text == "~") return YamlNode::null_value();
    return YamlNode::bad_value();
  }
  if (suffix == "bool") {
    if (text == "true") return YamlNode::bool_value(true);
    if (text == "false") return YamlNode::bool_value(false);
    return YamlNode::bad_value();
  }
  if (suffix == "int") {
    std::int64_t integer = 0;
    if (parse_decimal_integer(text, integer)) return YamlNode::integer_value(integer);
    return YamlNode::bad_value();
  }
  if (suffix == "float") {
    double real = 0.0;
    if (parse_special_float(text, real) || parse_decimal_float(text, real))
      return YamlNode::double_value(real);
    return YamlNode::bad_value();
  }
  return YamlNode::bad_value();
}

YamlNode resolve_scalar(std::string_view text, ScalarStyle style, const YamlTag* tag,
                        Arena& arena) {
  if (tag != nullptr && tag->is_core()) return resolve_core_tagged_scalar(text, style, tag->suffix);
  YamlNode value = style == ScalarStyle::Plain ? YamlNode::value(resolve_plain_scalar(text))
                                               : YamlNode::string_value(text);
  if (tag == nullptr) return value;
  YamlNode* inner = arena.allocate_array<YamlNode>(1);
  *inner = value;
  return YamlNode::tagged(tag, inner);
}

}  // namespace quorvel
