// Sixteen bytes at a time: how many leading bytes of a stretch of text are
// ordinary, that is need no look of their own from the writer of a form.
//
// The forms that copy long runs of text (plain strings, literal block lines)
// spend their time finding the few bytes that matter: line feeds, control
// characters, bytes of non-ASCII characters and, for plain text, '#' and ':'.
// Where the processor has SSE2 (every x86-64) and QUORVEL_NO_SIMD is not set,
// sixteen bytes are compared in a few instructions; elsewhere eight-byte
// words are tested for the same bytes, and a word that holds one is looked at
// byte by byte. The caller copies the ordinary bytes as they are and deals
// with the byte after them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/compiler.hpp"

#ifdef QUORVEL_SSE2
#include <emmintrin.h>
#endif

namespace quorvel {

// Which bytes a scan stops at besides controls (below 0x20), 0x7F and bytes of
// 0x80 and above, which every scan stops at.
enum class ByteScan {
  Block,  // literal block lines: nothing more
  Plain,  // plain scalars: also '#' and ':'
};

namespace byte_scan_detail {

inline bool stops_at(ByteScan scan, unsigned char byte) {
  if (byte < 0x20 || byte >= 0x7F) return true;
  return scan == ByteScan::Plain && (byte == '#' || byte == ':');
}

// Whether any of eight bytes is one a scan stops at.
inline bool word_has_stop(ByteScan scan, std::uint64_t word) {
  constexpr std::uint64_t kOnes = UINT64_C(0x0101010101010101);
  constexpr std::uint64_t kHighs = UINT64_C(0x8080808080808080);
  auto zero_bytes = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::uint64_t found = (word & kHighs) | ((word - 0x20 * kOnes) & ~word & kHighs) |
                        zero_bytes(word ^ (0x7F * kOnes));
  if (scan == ByteScan::Plain)
    found |= zero_bytes(word ^ ('#' * kOnes)) | zero_bytes(word ^ (':' * kOnes));
  return found != 0;
}

}  // namespace byte_scan_detail

// The number of ordinary bytes (0 to 16) at the start of the sixteen bytes at
// `bytes`, all of which must be readable.
template <ByteScan kScan>
inline std::size_t ordinary_prefix16(const unsigned char* bytes) {
#ifdef QUORVEL_SSE2
  const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
  // One signed compare for the range: adding 0x60 takes 0x20-0x7E to
  // -128..-34 and every other byte to -33..127.
  __m128i stops = _mm_cmpgt_epi8(_mm_add_epi8(chunk, _mm_set1_epi8(0x60)), _mm_set1_epi8(-34));
  if (kScan == ByteScan::Plain)
    stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('#')),
                                             _mm_cmpeq_epi8(chunk, _mm_set1_epi8(':'))));
  const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(stops));
  return mask == 0 ? 16 : static_cast<std::size_t>(count_trailing_zeros(mask));
#else
  for (std::size_t half = 0; half < 16; half += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + half, 8);
    if (!byte_scan_detail::word_has_stop(kScan, word)) continue;
    std::size_t at = half;
    while (!byte_scan_detail::stops_at(kScan, bytes[at])) ++at;
    return at;
  }
  return 16;
#endif
}

// Whether any of the sixteen bytes of two words (as loaded from memory) is
// one the scan stops at: the test of a short text, whose first and last eight
// bytes are the words.
template <ByteScan kScan>
inline bool words_have_stop(std::uint64_t first, std::uint64_t second) {
#ifdef QUORVEL_SSE2
  const __m128i chunk =
      _mm_set_epi64x(static_cast<long long>(second), static_cast<long long>(first));
  __m128i stops = _mm_cmpgt_epi8(_mm_add_epi8(chunk, _mm_set1_epi8(0x60)), _mm_set1_epi8(-34));
  if (kScan == ByteScan::Plain)
    stops = _mm_or_si128(stops, _mm_or_si128(_mm_cmpeq_epi8(chunk, _mm_set1_epi8('#')),
                                             _mm_cmpeq_epi8(chunk, _mm_set1_epi8(':'))));
  return _mm_movemask_epi8(stops) != 0;
#else
  return byte_scan_detail::word_has_stop(kScan, first) ||
         byte_scan_detail::word_has_stop(kScan, second);
#endif
}

}  // namespace quorvel
