// Number text: integers in decimal, doubles as the shortest decimal digits
// that read back as the same double, always in positional notation.
//
// std::to_chars in scientific form gives the shortest round-trip digits (the
// nearest to the exact value when several are as short) and the exponent; the
// digits are then laid out without an exponent, with ".0" after a value that
// has no fractional part, so every double reads back as a float rather than
// an integer. The longest texts are the largest doubles (309 digits and ".0")
// and the smallest subnormals ("0." then 323 zeros and the digits).
//
// Whole numbers below 2^53 take a shorter road: their shortest round-trip
// digits, laid out without an exponent, are exactly their integer digits
// (below 2^52 no other integer lies within half a unit in the last place, and
// from 2^52 to 2^53 the only other candidates end in ".5"), so they are
// written by the integer writer followed by ".0".
#include <charconv>
#include <cmath>
#include <cstring>

#include "emitter/yaml_emitter.hpp"

namespace quorvel {

std::size_t format_integer(std::int64_t value, char* buffer) {
  std::to_chars_result result = std::to_chars(buffer, buffer + 21, value);
  return static_cast<std::size_t>(result.ptr - buffer);
}

namespace {

// 2^53: every whole double below it is an exact 64-bit integer.
constexpr double kTwoToThe53 = 9007199254740992.0;

}  // namespace

std::size_t format_double(double value, char* buffer) {
  const double magnitude = std::fabs(value);
  if (magnitude < kTwoToThe53) {
    const std::int64_t whole = static_cast<std::int64_t>(magnitude);
    if (static_cast<double>(whole) == magnitude) {
      char* out = buffer;
      if (std::signbit(value)) *out++ = '-';
      out = std::to_chars(out, out + 20, whole).ptr;
      out[0] = '.';
      out[1] = '0';
      return static_cast<std::size_t>(out + 2 - buffer);
    }
  }
  if (std::isnan(value)) {
    std::memcpy(buffer, ".NaN", 4);
    return 4;
  }
  if (std::isinf(value)) {
    if (value > 0) {
      std::memcpy(buffer, ".Inf", 4);
      return 4;
    }
    std::memcpy(buffer, "-.Inf", 5);
    return 5;
  }

  // "d.ddddde-XXX": at most 17 digits, a point, "e", a sign and 3 digits.
  char scientific[32];
  std::to_chars_result result = std::to_chars(scientific, scientific + sizeof scientific,
                                              std::fabs(value), std::chars_format::scientific);
  const char* end = result.ptr;
  const char* exponent_mark =
      static_cast<const char*>(std::memchr(scientific, 'e', end - scientific));
  char digits[20];
  std::size_t digit_count = 0;
  for (const char* p = scientific; p < exponent_mark; ++p)
    if (*p != '.') digits[digit_count++] = *p;
  const bool negative_exponent = exponent_mark[1] == '-';
  int exponent = 0;
  for (const char* p = exponent_mark + 2; p < end; ++p) exponent = 10 * exponent + (*p - '0');
  if (negative_exponent) exponent = -exponent;

  char* out = buffer;
  if (std::signbit(value)) *out++ = '-';
  if (exponent >= 0) {
    // Integer part: digits[0..exponent], padded with zeros.
    std::size_t integer_digits = static_cast<std::size_t>(exponent) + 1;
    for (std::size_t i = 0; i < integer_digits; ++i) *out++ = i < digit_count ? digits[i] : '0';
    *out++ = '.';
    if (digit_count > integer_digits) {
      for (std::size_t i = integer_digits; i < digit_count; ++i) *out++ = digits[i];
    } else {
      *out++ = '0';
    }
  } else {
    *out++ = '0';
    *out++ = '.';
    for (int i = -1; i > exponent; --i) *out++ = '0';
    for (std::size_t i = 0; i < digit_count; ++i) *out++ = digits[i];
  }
  return static_cast<std::size_t>(out - buffer);
}

}  // namespace quorvel
