// Character classes and the names of the core schema's tags, each written
// once for the scanner, resolution, the emitter and the conversions.
#pragma once

#include <string_view>

namespace quorvel {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }
inline bool is_break(char c) { return c == '\n' || c == '\r'; }
// Blank, break or the end of the text (the scanner's NUL sentinel).
inline bool is_blankz(char c) { return is_blank(c) || is_break(c) || c == '\0'; }
inline bool is_flow_indicator(char c) {
  return c == ',' || c == '[' || c == ']' || c == '{' || c == '}';
}
inline bool is_decimal_digit(char c) { return c >= '0' && c <= '9'; }
inline bool is_octal_digit(char c) { return c >= '0' && c <= '7'; }
// The value of one hexadecimal digit, or -1.
inline int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}
inline bool is_hex_digit(char c) { return hex_digit_value(c) >= 0; }

// The suffixes (after "tag:yaml.org,2002:") of the core schema's scalar
// types, which resolution applies to a scalar itself.
inline bool is_core_scalar_type(std::string_view suffix) {
  return suffix == "str" || suffix == "int" || suffix == "float" || suffix == "bool" ||
         suffix == "null";
}
// The core schema's seven types: the scalar ones, "seq" and "map".
inline bool is_core_type(std::string_view suffix) {
  return is_core_scalar_type(suffix) || suffix == "seq" || suffix == "map";
}

}  // namespace quorvel
