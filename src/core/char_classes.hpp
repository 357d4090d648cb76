// Character classes and the names of the core schema's tags, each written
// once for the scanner, resolution, the emitter and the conversions.
#pragma once

#include <cstring>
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
inline bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// An ASCII letter, a digit or '-': the characters of directive names and tag
// handles (YAML's ns-word-char).
inline bool is_word_char(char c) { return is_decimal_digit(c) || is_ascii_letter(c) || c == '-'; }
// A character that stands as it is in a tag's suffix (YAML's ns-tag-char but
// '%', which begins an escape).
inline bool is_tag_char(char c) {
  return is_word_char(c) || (c != '\0' && std::strchr("#;/?:@&=+$_.~*'()", c) != nullptr);
}
// The characters a verbatim tag or a %TAG prefix may hold besides those of a
// suffix (YAML's ns-uri-char adds them to ns-tag-char).
inline bool is_uri_only_char(char c) { return c == '!' || c == ',' || c == '[' || c == ']'; }

// Whether a verbatim tag's text (between "!<" and ">") is a tag as it stands,
// since it is not resolved: a local tag ("!" and a name) or a global one, a URI
// (its scheme, a letter then letters, digits, '+', '-' or '.', and a ':').
inline bool is_verbatim_tag(std::string_view tag) {
  if (tag.empty()) return false;
  if (tag[0] == '!') return tag.size() > 1;
  if (!is_ascii_letter(tag[0])) return false;
  for (std::size_t i = 1; i < tag.size(); ++i) {
    char c = tag[i];
    if (c == ':') return true;
    if (!is_ascii_letter(c) && !is_decimal_digit(c) && c != '+' && c != '-' && c != '.')
      return false;
  }
  return false;
}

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
