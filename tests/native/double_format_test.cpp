// The text of doubles: hard cases by value, and a seeded random sweep that
// checks every text against strtod (it reads back as the same double), against
// the shortest length found by trying precisions one by one with snprintf, and
// whole numbers against snprintf's exact integer digits.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "emitter/yaml_emitter.hpp"

namespace quorvel {
namespace {

std::string double_text(double value) {
  char buffer[kDoubleTextCapacity];
  std::size_t length = format_double(value, buffer);
  EXPECT_LE(length, kDoubleTextCapacity);
  return std::string(buffer, length);
}

// "0." followed by `zeros` zeros and the digits.
std::string below_one(std::size_t zeros, const std::string& digits) {
  return "0." + std::string(zeros, '0') + digits;
}

TEST(DoubleFormat, HardCases) {
  struct DoubleCase {
    double value;
    std::string expected;
  };
  const std::vector<DoubleCase> cases = {
      // The smallest subnormals, the largest subnormal, the smallest normal.
      {5e-324, below_one(323, "5")},
      {1.5e-323, below_one(322, "15")},
      {2.225073858507201e-308, below_one(307, "2225073858507201")},
      {2.2250738585072014e-308, below_one(307, "22250738585072014")},
      // The largest double: 17 digits and 292 zeros.
      {1.7976931348623157e308, "17976931348623157" + std::string(292, '0') + ".0"},
      // Powers of ten, exact and not.
      {1e-7, "0.0000001"},
      {100.0, "100.0"},
      {1e22, "1" + std::string(22, '0') + ".0"},
      {1e23, "1" + std::string(23, '0') + ".0"},
      // Shortest digits 17 long, and 16 long.
      {0.1 + 0.2, "0.30000000000000004"},
      {2.2250738585072014e-300, below_one(299, "22250738585072014")},
      {1.0 / 3, "0.3333333333333333"},
      // Signed zeros.
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      // Around 2^52 and 2^53, where whole numbers take the integer writer.
      {4503599627370495.5, "4503599627370495.5"},
      {4503599627370497.0, "4503599627370497.0"},
      {9007199254740991.0, "9007199254740991.0"},
      {-9007199254740991.0, "-9007199254740991.0"},
      {9007199254740992.0, "9007199254740992.0"},
      {9007199254740994.0, "9007199254740994.0"},
      // Whole numbers above 2^53 keep only their shortest digits.
      {9223372036854775808.0, "9223372036854776000.0"},
      {123456789012345678.0, "123456789012345680.0"},
      {1000000000000000.2, "1000000000000000.2"},
      {-1234.5, "-1234.5"},
      {123456789012.0, "123456789012.0"},
  };
  for (const DoubleCase& c : cases) EXPECT_EQ(double_text(c.value), c.expected) << c.expected;
}

// The significant digits of a positional text, without leading zeros.
std::string significant_digits(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c >= '0' && c <= '9') digits.push_back(c);
  std::size_t first = digits.find_first_not_of('0');
  if (first == std::string::npos) return "0";
  digits.erase(0, first);
  // A whole number's zeros before the point are not significant, nor are the
  // ".0" and the zeros that end a fraction.
  std::size_t last = digits.find_last_not_of('0');
  return digits.substr(0, last + 1);
}

// The digits of the shortest correctly rounded decimal that reads back as
// `value`, found the slow way: one precision after the other.
std::string shortest_by_search(double value) {
  char buffer[64];
  for (int precision = 1; precision <= 17; ++precision) {
    std::snprintf(buffer, sizeof buffer, "%.*e", precision - 1, value);
    if (std::strtod(buffer, nullptr) == value) break;
  }
  std::string text(buffer, std::strchr(buffer, 'e') - buffer);
  return significant_digits(text);
}

TEST(DoubleFormat, RandomValuesAreShortestAndReadBack) {
  std::mt19937_64 random(20261216);
  std::vector<double> values;
  const int kCount = 100000;
  values.reserve(4 * kCount);
  for (int i = 0; i < kCount; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    if (std::isfinite(value)) values.push_back(value);
    // Decimals of few digits at many scales, the common data case.
    double few = static_cast<double>(random() % 1000000) / std::pow(10.0, random() % 12);
    values.push_back(random() % 2 ? few : -few);
    // Up to sixteen digits with up to nine after the point: where the short
    // road for a few decimals gives way to the long one, at every scale.
    const double wide =
        static_cast<double>(random() % 10000000000000000) / std::pow(10.0, random() % 10);
    values.push_back(random() % 2 ? wide : -wide);
    // Whole numbers on both sides of 2^53.
    values.push_back(
        std::ldexp(static_cast<double>(random() >> 11), static_cast<int>(random() % 20)));
  }
  for (double value : values) {
    const std::string text = double_text(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    ASSERT_NE(text.find('.'), std::string::npos) << text;
    ASSERT_EQ(std::signbit(value), text[0] == '-') << text;
    const std::string ours = significant_digits(text);
    const std::string searched = shortest_by_search(value);
    ASSERT_LE(ours.size(), searched.size()) << text;
    if (ours.size() == searched.size()) {
      ASSERT_EQ(ours, searched) << text;
    }
  }
}

// Whole numbers below 2^53 are written in full, as snprintf writes them.
TEST(DoubleFormat, WholeNumbersBelowTwoToThe53) {
  std::mt19937_64 random(53);
  char expected[64];
  for (int i = 0; i < 100000; ++i) {
    double value = static_cast<double>(random() >> (11 + random() % 53));
    if (random() % 2) value = -value;
    std::snprintf(expected, sizeof expected, "%.0f.0", value);
    ASSERT_EQ(double_text(value), expected);
  }
}

}  // namespace
}  // namespace quorvel
