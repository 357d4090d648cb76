// Float notation for the debug dump.
//
// std::to_chars in scientific form without a precision gives the shortest
// digits that round-trip, independent of the C locale; this file only moves
// the decimal point.
#include "debug_dump/float_notation.hpp"

#include <charconv>
#include <cmath>

namespace quorvel {

void append_float_notation(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  if (std::signbit(value)) out.push_back('-');
  double magnitude = std::fabs(value);
  if (magnitude == 0.0) {
    out += "0.0";
    return;
  }
  // Shortest round-trip digits as "d.ddde±XX" (17 digits and a 3-digit
  // exponent fit easily in 32 bytes).
  char buffer[32];
  std::to_chars_result written =
      std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific);
  std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
  std::size_t exponent_at = text.find('e');
  std::string digits;
  digits.push_back(text[0]);
  if (exponent_at > 2) digits.append(text.substr(2, exponent_at - 2));
  int exponent = 0;
  bool negative_exponent = text[exponent_at + 1] == '-';
  for (std::size_t at = exponent_at + 2; at < text.size(); ++at)
    exponent = exponent * 10 + (text[at] - '0');
  if (negative_exponent) exponent = -exponent;

  if (magnitude >= 1e-4 && magnitude < 1e16) {
    int count = static_cast<int>(digits.size());
    if (exponent < 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (exponent + 1 >= count) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(exponent + 1));
      out.push_back('.');
      out.append(digits, static_cast<std::size_t>(exponent + 1), std::string::npos);
    }
    return;
  }
  out.push_back(digits[0]);
  if (digits.size() > 1) {
    out.push_back('.');
    out.append(digits, 1, std::string::npos);
  }
  out.push_back('e');
  out += std::to_string(exponent);
}

}  // namespace quorvel
