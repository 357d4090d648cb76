// UTF-8 helpers shared by the parser, the emitter and the R interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace quorvel {

// Length of the encoded character that starts with byte `lead` (1 to 4), or 0
// for a byte that cannot start one.
inline int utf8_sequence_length(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead < 0xC2) return 0;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF5) return 4;
  return 0;
}

// Decodes the character at `text[at]` of a text known to be valid UTF-8 and
// advances `at` past it.
inline std::uint32_t utf8_decode(std::string_view text, std::size_t& at) {
  unsigned char lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) {
    at += 1;
    return lead;
  }
  int length = utf8_sequence_length(lead);
  std::uint32_t code = lead & (0x7F >> length);
  for (int i = 1; i < length; ++i)
    code = (code << 6) | (static_cast<unsigned char>(text[at + i]) & 0x3F);
  at += length;
  return code;
}

// The offset of the first byte of `text` that does not begin a well-formed
// UTF-8 character (overlong forms, surrogates, anything above U+10FFFF and a
// truncated sequence are not), or the size of `text` when all of it is.
inline std::size_t utf8_invalid_offset(std::string_view text) {
  const unsigned char* begin = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* p = begin;
  const unsigned char* end = p + text.size();
  while (p < end) {
    // Skip ASCII eight bytes at a time.
    while (end - p >= 8) {
      std::uint64_t block;
      std::memcpy(&block, p, 8);
      if (block & 0x8080808080808080ULL) break;
      p += 8;
    }
    if (p >= end) break;
    unsigned char lead = *p;
    if (lead < 0x80) {
      ++p;
      continue;
    }
    const std::size_t here = static_cast<std::size_t>(p - begin);
    int length = utf8_sequence_length(lead);
    if (length == 0 || end - p < length) return here;
    unsigned char second = p[1];
    if ((second & 0xC0) != 0x80) return here;
    if (lead == 0xE0 && second < 0xA0) return here;  // overlong
    if (lead == 0xED && second > 0x9F) return here;  // surrogate
    if (lead == 0xF0 && second < 0x90) return here;  // overlong
    if (lead == 0xF4 && second > 0x8F) return here;  // above U+10FFFF
    for (int i = 2; i < length; ++i)
      if ((p[i] & 0xC0) != 0x80) return here;
    p += length;
  }
  return text.size();
}

// Whether `text` is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view text) {
  return utf8_invalid_offset(text) == text.size();
}

// Number of characters (Unicode scalar values) in valid UTF-8 text.
inline std::size_t utf8_length(std::string_view text) {
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The Unicode White_Space property.
inline bool is_unicode_white_space(std::uint32_t code) {
  if (code <= 0x20) return code == 0x20 || (code >= 0x09 && code <= 0x0D);
  if (code < 0x85) return false;
  return code == 0x85 || code == 0xA0 || code == 0x1680 || (code >= 0x2000 && code <= 0x200A) ||
         code == 0x2028 || code == 0x2029 || code == 0x202F || code == 0x205F || code == 0x3000;
}

// The text without White_Space characters at either end (valid UTF-8 in).
inline std::string_view trim_unicode_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    std::size_t at = begin;
    if (!is_unicode_white_space(utf8_decode(text, at))) break;
    begin = at;
  }
  std::size_t end = text.size();
  while (end > begin) {
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t at = start;
    if (!is_unicode_white_space(utf8_decode(text, at))) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

// Appends the UTF-8 encoding of `code` (at most U+10FFFF) to `out`.
template <class String>
inline void utf8_append(String& out, std::uint32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

}  // namespace quorvel
