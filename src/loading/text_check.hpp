// Characters that no YAML text may hold, and how a character is shown in a
// message.
//
// A YAML stream is UTF-8 text of printable characters: a byte that is not part
// of well-formed UTF-8, or a C0 control character other than tab, line feed
// and carriage return, is a fault wherever it stands (even a double-quoted
// scalar admits only tab and characters from U+0020 up). DEL, the C1 controls
// but NEL (U+0085), U+FEFF, U+FFFE and U+FFFF may stand only inside quotes (and
// U+FEFF as the byte order mark of a document prefix): the check stops at them
// too, and the scanner decides by where they stand. The scanner checks the
// text a stretch at a time ahead of the tokens it hands out; ASCII text passes
// thirty-two bytes at a step (in SSE2 registers where the processor has them,
// every x86-64; in eight-byte words elsewhere).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/utf8.hpp"

namespace quorvel {

namespace text_check_detail {

constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
constexpr std::uint64_t kHighs = 0x8080808080808080ULL;

// Bit 7 of each byte set where that byte of `block` is zero (exact: no carry
// crosses bytes).
inline std::uint64_t zero_bytes(std::uint64_t block) {
  return ~(((block & kLow7) + kLow7) | block | kLow7);
}

// Bit 7 of each byte set where the byte needs a closer look: from 0x80 up
// (UTF-8 to check), DEL, or a C0 control character other than tab, LF and CR.
inline std::uint64_t suspect_bytes(std::uint64_t block) {
  std::uint64_t high_or_control =
      block | ~((block & kLow7) + kOnes * 0x60) | zero_bytes(block ^ (kOnes * 0x7F));
  std::uint64_t allowed = zero_bytes(block ^ (kOnes * '\t')) | zero_bytes(block ^ (kOnes * '\n')) |
                          zero_bytes(block ^ (kOnes * '\r'));
  return high_or_control & ~allowed & kHighs;
}

// Whether any of the thirty-two bytes at `p` needs a closer look.
inline bool has_suspect32(const unsigned char* p) {
#if defined(__SSE2__)
  auto suspects = [](__m128i chunk) {
    // Signed compare of the byte plus one: DEL and the bytes of 0x80 and
    // above become negative (0xFF wraps to 0), so below 0x21 with the
    // controls.
    __m128i low = _mm_cmplt_epi8(_mm_add_epi8(chunk, _mm_set1_epi8(1)), _mm_set1_epi8(0x21));
    __m128i allowed = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('\t')),
                                                _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\n'))),
                                   _mm_cmpeq_epi8(chunk, _mm_set1_epi8('\r')));
    return _mm_andnot_si128(allowed, low);
  };
  __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
  return _mm_movemask_epi8(_mm_or_si128(suspects(first), suspects(second))) != 0;
#else
  std::uint64_t block[4];
  std::memcpy(block, p, 32);
  return (suspect_bytes(block[0]) | suspect_bytes(block[1]) | suspect_bytes(block[2]) |
          suspect_bytes(block[3])) != 0;
#endif
}

inline bool is_forbidden_control(unsigned char c) {
  return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// The length of the well-formed UTF-8 sequence at `p` (lead byte from 0x80
// up), or 0 when it is not one.
inline int valid_sequence_length(const unsigned char* p, const unsigned char* end) {
  unsigned char lead = *p;
  int length = utf8_sequence_length(lead);
  if (length < 2 || end - p < length) return 0;
  unsigned char second = p[1];
  if ((second & 0xC0) != 0x80) return 0;
  if (lead == 0xE0 && second < 0xA0) return 0;  // overlong
  if (lead == 0xED && second > 0x9F) return 0;  // surrogate
  if (lead == 0xF0 && second < 0x90) return 0;  // overlong
  if (lead == 0xF4 && second > 0x8F) return 0;  // above U+10FFFF
  for (int i = 2; i < length; ++i)
    if ((p[i] & 0xC0) != 0x80) return 0;
  return length;
}

// Whether the well-formed character of `length` bytes at `p` (lead byte from
// 0x80 up) is a C1 control other than NEL, U+FEFF, U+FFFE or U+FFFF.
inline bool is_quoted_only_sequence(const unsigned char* p, int length) {
  if (length == 2) return p[0] == 0xC2 && p[1] <= 0x9F && p[1] != 0x85;
  return length == 3 && p[0] == 0xEF &&
         ((p[1] == 0xBB && p[2] == 0xBF) || (p[1] == 0xBF && p[2] >= 0xBE));
}

}  // namespace text_check_detail

// The length of the character at `p` when it is one that only a quoted scalar
// may hold (DEL, a C1 control other than NEL, U+FEFF, U+FFFE, U+FFFF), else 0.
inline int quoted_only_length(const char* at, const char* end) {
  using namespace text_check_detail;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(at);
  if (*p == 0x7F) return 1;
  if (*p < 0x80) return 0;
  int length = valid_sequence_length(p, reinterpret_cast<const unsigned char*>(end));
  return length > 0 && is_quoted_only_sequence(p, length) ? length : 0;
}

// Checks [from, end): the first byte there that starts no well-formed UTF-8
// character, is a forbidden control character or starts a character that only
// a quoted scalar may hold (see quoted_only_length), or else (a pointer at or
// past `end`) where the check stopped, since a character that starts before
// `end` is looked at whole, also where it runs past `end` up to `limit`.
inline const char* find_unreadable_byte(const char* from, const char* end, const char* limit) {
  using namespace text_check_detail;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(from);
  const unsigned char* stop = reinterpret_cast<const unsigned char*>(end);
  const unsigned char* last = reinterpret_cast<const unsigned char*>(limit);
  while (p < stop) {
    // Thirty-two bytes a step while none needs a look.
    while (stop - p >= 32 && !has_suspect32(p)) p += 32;
    while (stop - p >= 8) {
      std::uint64_t block;
      std::memcpy(&block, p, 8);
      std::uint64_t suspects = suspect_bytes(block);
      if (suspects != 0) {
        p += __builtin_ctzll(suspects) >> 3;
        break;
      }
      p += 8;
    }
    // Byte by byte to the next character that needs a look.
    while (p < stop && *p < 0x7F && !is_forbidden_control(*p)) ++p;
    if (p >= stop) break;
    if (*p < 0x80) return reinterpret_cast<const char*>(p);
    int length = valid_sequence_length(p, last);
    if (length == 0 || is_quoted_only_sequence(p, length)) return reinterpret_cast<const char*>(p);
    p += length;
  }
  return reinterpret_cast<const char*>(p);
}

// The character at `p` as a message shows it: itself when it is visible;
// escaped when it is a control character ("\0", "\t", "\f", "\x01", "\x7F"),
// an invisible or non-printable character ("U+0085", "U+FEFF"), or a byte
// that starts no well-formed UTF-8 ("\xFF").
inline std::string shown_character(const char* at, const char* end) {
  using namespace text_check_detail;
  static const char kHex[] = "0123456789ABCDEF";
  const unsigned char* p = reinterpret_cast<const unsigned char*>(at);
  unsigned char c = *p;
  std::string shown;
  auto hex_byte = [&](unsigned char byte) {
    shown += "\\x";
    shown += kHex[byte >> 4];
    shown += kHex[byte & 0xF];
  };
  if (c < 0x80) {
    switch (c) {
      case '\0':
        return "\\0";
      case '\a':
        return "\\a";
      case '\b':
        return "\\b";
      case '\t':
        return "\\t";
      case '\n':
        return "\\n";
      case '\v':
        return "\\v";
      case '\f':
        return "\\f";
      case '\r':
        return "\\r";
      case 0x1B:
        return "\\e";
      default:
        break;
    }
    if (c < 0x20 || c == 0x7F) {
      hex_byte(c);
    } else {
      shown += static_cast<char>(c);
    }
    return shown;
  }
  int length = valid_sequence_length(p, reinterpret_cast<const unsigned char*>(end));
  if (length == 0) {
    hex_byte(c);
    return shown;
  }
  std::string_view sequence(at, static_cast<std::size_t>(length));
  std::size_t position = 0;
  std::uint32_t code = utf8_decode(sequence, position);
  bool invisible = code <= 0xA0 || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
                   (code >= 0x2028 && code <= 0x202E) || (code >= 0x2060 && code <= 0x206F) ||
                   code == 0xFEFF || (code >= 0xFFF9 && code <= 0xFFFF) ||
                   (code >= 0xE000 && code <= 0xF8FF) || code >= 0xF0000;
  if (!invisible) return std::string(sequence);
  char digits[16];
  std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(code));
  return digits;
}

}  // namespace quorvel
