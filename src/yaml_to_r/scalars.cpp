// Scalars on their way to R: resolution of the loader's Representation nodes
// by the YAML 1.2 core schema (or the YAML 1.1 forms when asked). The list
// element record of a resolved scalar is made inline (context.hpp).
//
// Resolution rewrites the node where it stands in the tree, so a key or an
// item that is looked at twice (simplification first tries, then the list
// conversion takes over) is resolved once. Only a tagged scalar needs storage
// of its own: its inner Value node goes to the tree's arena.
#include <charconv>
#include <cstdint>
#include <limits>
#include <string_view>
#include <system_error>

#include "core/char_classes.hpp"
#include "core/utf8.hpp"
#include "core/yaml_1_1.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {
namespace {

// Whether a text holds nothing but White_Space characters, looked at whole.
[[gnu::noinline]] bool is_white_space_only(std::string_view text) {
  return trim_unicode_white_space(text).empty();
}

// Whether a plain scalar's text holds nothing but White_Space characters. The
// common case, a text starting with a visible ASCII character, is decided by
// its first byte, inline at every scalar.
inline bool is_blank_text(std::string_view text) {
  if (text.empty()) return true;
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (first > 0x20 && first < 0x80) return false;
  return is_white_space_only(text);
}

// ---- numbers, read in one pass ----------------------------------------------------
// A plain scalar that starts like a number is checked against the grammar of
// decimal integers and floats once, and converted in the same pass: short
// integers and short decimals (with or without an exponent) by exact
// arithmetic, other decimals by std::from_chars as the core-schema resolution
// does, with identical results.
// Every other text (a prefix like "0x", an integer too long for 18 digits, a
// float out of the double range, a word) gives false and goes to
// resolve_plain_scalar.

// Decimal integers of at most this many digits cannot exceed 64 bits
// (10^18 < 2^63), so they need no overflow check.
constexpr std::size_t kFastIntegerDigits = 18;
// A decimal is computed as digits / 10^k or digits * 10^k, where k is the
// exponent less the fraction's digit count, when its digits, as one integer,
// are at most 2^53 (an exact double) and k is at most 22 either way (10^22 is
// the largest exact power of ten): the quotient or product of two exact
// doubles is correctly rounded, the same nearest double as a full conversion
// gives. The digits are used only when there are at most 19 of them, which fit
// 64 bits, and the exponent only when it has at most 4 digits.
constexpr std::uint64_t kExactMantissaLimit = std::uint64_t{1} << 53;
constexpr std::size_t kExactPowerLimit = 22;
constexpr std::size_t kAccumulatedDigits = 19;
constexpr std::size_t kExponentDigits = 4;
constexpr double kExactPowersOfTen[kExactPowerLimit + 1] = {
    1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
    1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_digit(char c) { return is_decimal_digit(c); }

// Reads the digits from `at` on into `value` (value * 10 + digit each) and
// gives the position after them. Past 19 digits the value wraps around; the
// callers refuse such digit counts before they use it.
std::size_t read_digits(std::string_view text, std::size_t at, std::uint64_t& value) {
  const std::size_t size = text.size();
  std::uint64_t accumulated = value;
  for (; at < size; ++at) {
    unsigned digit = static_cast<unsigned char>(text[at] - '0');
    if (digit >= 10) break;
    accumulated = accumulated * 10 + digit;
  }
  value = accumulated;
  return at;
}

// [-+]? [0-9]+ as an Integer; [-+]? ( [0-9]+ ( "." [0-9]* )? | "." [0-9]+ )
// ( [eE] [-+]? [0-9]+ )? as a FloatingPoint.
bool resolve_common_number(std::string_view text, YamlNode& node) {
  const std::size_t size = text.size();
  const bool negative = text[0] == '-';
  const std::size_t sign = (negative || text[0] == '+') ? 1 : 0;
  std::uint64_t digits = 0;
  const std::size_t integer_end = read_digits(text, sign, digits);
  const std::size_t integer_digits = integer_end - sign;
  if (integer_end == size) {
    if (integer_digits == 0 || integer_digits > kFastIntegerDigits) return false;
    std::int64_t value = static_cast<std::int64_t>(digits);
    node = YamlNode::integer_value(negative ? -value : value);
    return true;
  }
  std::size_t at = integer_end;
  std::size_t fraction_digits = 0;
  if (text[at] == '.') {
    const std::size_t fraction_end = read_digits(text, at + 1, digits);
    fraction_digits = fraction_end - (at + 1);
    at = fraction_end;
  }
  if (integer_digits + fraction_digits == 0) return false;
  // The power of ten the digits are scaled by; an exponent too long to be
  // read exactly leaves it out of the exact range.
  std::int64_t power = -static_cast<std::int64_t>(fraction_digits);
  if (at < size && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    const bool negative_exponent = at < size && text[at] == '-';
    if (at < size && (text[at] == '+' || text[at] == '-')) ++at;
    std::uint64_t exponent = 0;
    const std::size_t exponent_end = read_digits(text, at, exponent);
    if (exponent_end == at) return false;
    if (exponent_end - at > kExponentDigits) {
      power = std::numeric_limits<std::int64_t>::max();
    } else {
      power += negative_exponent ? -static_cast<std::int64_t>(exponent)
                                 : static_cast<std::int64_t>(exponent);
    }
    at = exponent_end;
  }
  if (at != size) return false;
  const std::int64_t exact_limit = static_cast<std::int64_t>(kExactPowerLimit);
  if (integer_digits + fraction_digits <= kAccumulatedDigits && digits <= kExactMantissaLimit &&
      power >= -exact_limit && power <= exact_limit) {
    const double mantissa = static_cast<double>(digits);
    double value =
        power < 0 ? mantissa / kExactPowersOfTen[-power] : mantissa * kExactPowersOfTen[power];
    node = YamlNode::double_value(negative ? -value : value);
    return true;
  }
  // from_chars takes no plus sign; out of the double's range the resolution
  // decides the infinity or zero.
  const char* first = text.data() + (text[0] == '+' ? 1 : 0);
  const char* last = text.data() + size;
  double value = 0.0;
  std::from_chars_result parsed = std::from_chars(first, last, value, std::chars_format::general);
  if (parsed.ec != std::errc() || parsed.ptr != last) return false;
  node = YamlNode::double_value(value);
  return true;
}

// Whether a plain scalar starting with `first`, which starts no number, can be
// a core-schema null (`~`, `null`) or boolean (`true`, `false`, in their three
// letter cases); resolve_plain_scalar looks no further than this byte for any
// other text, which is a string (most keys and words).
bool can_start_core_word(char first) {
  switch (first) {
    case '~':
    case 'n':
    case 'N':
    case 't':
    case 'T':
    case 'f':
    case 'F':
      return true;
    default:
      return false;
  }
}

// The core types that resolution handles itself; every other core tag stays on
// its scalar.
bool is_resolved_core_type(std::string_view suffix) { return is_core_scalar_type(suffix); }

YamlNode tagged_string(ConversionContext& context, const YamlTag* tag, std::string_view text) {
  YamlNode* inner = context.arena.allocate_array<YamlNode>(1);
  *inner = YamlNode::string_value(text);
  return YamlNode::tagged(tag, inner);
}

}  // namespace

void resolve_representation(ConversionContext& context, YamlNode& node) {
  std::string_view text = node.text();
  ScalarStyle style = node.style();
  const YamlTag* tag = node.tag();
  if (tag == nullptr) {
    if (style != ScalarStyle::Plain) {
      node = YamlNode::string_value(text);
    } else if (is_blank_text(text)) {
      node = YamlNode::null_value();
    } else if (context.yaml_1_1) {
      node = YamlNode::value(resolve_plain_scalar_1_1(text));
    } else {
      const char first = text[0];
      const bool numeric_start = is_digit(first) || first == '-' || first == '+' || first == '.';
      if (numeric_start) {
        if (!resolve_common_number(text, node)) node = YamlNode::value(resolve_plain_scalar(text));
      } else if (can_start_core_word(first)) {
        node = YamlNode::value(resolve_plain_scalar(text));
      } else {
        node = YamlNode::string_value(text);
      }
    }
    return;
  }
  if (!tag->is_core()) {
    // A local or foreign tag: the text is kept as written, unresolved.
    node = tagged_string(context, tag, text);
    return;
  }
  if (tag->suffix == "null" && style == ScalarStyle::Plain && is_blank_text(text)) {
    node = YamlNode::null_value();
  } else if (is_resolved_core_type(tag->suffix)) {
    node = context.yaml_1_1 ? resolve_core_tagged_scalar_1_1(text, style, tag->suffix)
                            : resolve_core_tagged_scalar(text, style, tag->suffix);
    if (node.kind() == NodeKind::BadValue)
      context.invalid_scalars.push_back(InvalidScalar{&node, text, tag->suffix});
  } else {
    node = tagged_string(context, tag, text);
  }
}

}  // namespace quorvel
