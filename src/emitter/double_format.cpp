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
// written by the integer writer followed by ".0". Values with at most six
// digits after the point, the common case of data, take another
// (format_short_decimal): one multiplication, one division and integer digits.
#include <charconv>
#include <cmath>
#include <cstdint>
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
// 2^52: below it, adding 0.5 to a double is exact.
constexpr double kTwoToThe52 = 4503599627370496.0;

// The most digits after the point that the short road below writes, and the
// powers of ten up to it (exact as doubles).
constexpr int kMostShortDecimals = 6;
constexpr double kPowersOfTen[kMostShortDecimals + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
constexpr std::uint64_t kIntegerPowersOfTen[kMostShortDecimals + 1] = {1,     10,     100,    1000,
                                                                       10000, 100000, 1000000};

// The short road for a value (not whole, finite, positive) with at most
// kMostShortDecimals digits after the point, the common case of data: the
// text of `magnitude`'s shortest round-trip digits laid out as format_double
// lays them out, or 0 when the value takes the long road.
//
// At k digits after the point the decimals lie 10^-k apart. While that is at
// least four units in the last place of the value, at most one of them reads
// back as the value (the values that round to it span one unit), and the
// rounded product value * 10^k, whose error is at most a quarter, is that
// one when there is one; dividing it by 10^k, which is correctly rounded,
// tells whether it reads back. Fewer digits after the point are then the
// trailing zeros of that decimal, and a whole number cannot read back as a
// value that is not whole (below 2^53 it is a double of its own), so the
// decimal with its zeros removed is the shortest, and the only one that short.
std::size_t format_short_decimal(double magnitude, char* out) {
  std::uint64_t bits;
  std::memcpy(&bits, &magnitude, sizeof bits);
  const int biased_exponent = static_cast<int>(bits >> 52);
  // Below 2^-970 the unit in the last place is not formed as below.
  if (biased_exponent <= 52) return 0;
  // Four units in the last place: 2^(biased_exponent - 1075 + 2).
  const std::uint64_t four_units_bits = static_cast<std::uint64_t>(biased_exponent - 50) << 52;
  double four_units;
  std::memcpy(&four_units, &four_units_bits, sizeof four_units);
  int decimals = kMostShortDecimals;
  while (decimals > 0 && (four_units * kPowersOfTen[decimals] > 1.0 ||
                          magnitude * kPowersOfTen[decimals] >= kTwoToThe52))
    --decimals;
  if (decimals == 0) return 0;
  std::uint64_t scaled = static_cast<std::uint64_t>(magnitude * kPowersOfTen[decimals] + 0.5);
  if (static_cast<double>(scaled) / kPowersOfTen[decimals] != magnitude) return 0;
  while (scaled % 10 == 0) {
    scaled /= 10;
    --decimals;
  }
  const std::uint64_t unit = kIntegerPowersOfTen[decimals];
  char* end = std::to_chars(out, out + 20, scaled / unit).ptr;
  *end++ = '.';
  std::uint64_t fraction = scaled % unit;
  for (int digit = decimals - 1; digit >= 0; --digit) {
    end[digit] = static_cast<char>('0' + fraction % 10);
    fraction /= 10;
  }
  return static_cast<std::size_t>(end + decimals - out);
}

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

  {
    char* out = buffer;
    if (std::signbit(value)) *out++ = '-';
    const std::size_t length = format_short_decimal(magnitude, out);
    if (length > 0) return static_cast<std::size_t>(out - buffer) + length;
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
