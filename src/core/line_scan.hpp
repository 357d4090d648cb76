// The next line break in a stretch of text, sixteen bytes at a step; the end
// of a run of spaces, eight at a step.
//
// Comments and the lines of block scalars run to the end of their line with
// nothing inside that the scanner must look at, and long ones are common
// (licence headers, descriptions, embedded scripts): finding their end byte by
// byte took a noticeable share of a load. Where the processor has SSE2 (every
// x86-64) and QUORVEL_NO_SIMD is not set, sixteen bytes are compared with
// '\n' and '\r' at once; elsewhere eight-byte words are tested for either
// byte. A carriage return counts like a line feed, as the scanner's
// is_break() does.
#pragma once

#include <cstdint>
#include <cstring>

#include "core/compiler.hpp"

#ifdef QUORVEL_SSE2
#include <emmintrin.h>
#endif

namespace quorvel {

// The first '\n' or '\r' in [p, end), or `end`.
inline const char* find_line_break(const char* p, const char* end) {
#ifdef QUORVEL_SSE2
  const __m128i feed = _mm_set1_epi8('\n');
  const __m128i carriage = _mm_set1_epi8('\r');
  for (; end - p >= 16; p += 16) {
    const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(
        _mm_or_si128(_mm_cmpeq_epi8(chunk, feed), _mm_cmpeq_epi8(chunk, carriage))));
    if (mask != 0) return p + count_trailing_zeros(mask);
  }
#else
  constexpr std::uint64_t kOnes = UINT64_C(0x0101010101010101);
  constexpr std::uint64_t kLow7 = UINT64_C(0x7F7F7F7F7F7F7F7F);
  // Bit 7 of each byte set exactly where that byte of `v` is zero.
  auto zero_bytes = [](std::uint64_t v) { return ~(((v & kLow7) + kLow7) | v | kLow7); };
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    if ((zero_bytes(word ^ ('\n' * kOnes)) | zero_bytes(word ^ ('\r' * kOnes))) != 0) break;
  }
#endif
  while (p < end && *p != '\n' && *p != '\r') ++p;
  return p;
}

// The first byte in [p, end) that is not a space, or `end`. Indentation runs
// to a dozen spaces and more in nested files: eight bytes are compared at a
// time, and the lowest byte that is no space ends the run.
inline const char* skip_spaces(const char* p, const char* end) {
  constexpr std::uint64_t kSpaces = UINT64_C(0x2020202020202020);
  for (; end - p >= 8; p += 8) {
    std::uint64_t word = load_little_endian_word(p);
    if (word != kSpaces) return p + (count_trailing_zeros(word ^ kSpaces) >> 3);
  }
  while (p < end && *p == ' ') ++p;
  return p;
}

}  // namespace quorvel
