// Compiler builtins and instruction-set branches, each behind one name.
//
// The package builds with any C++17 compiler R can use. GCC and clang (and the
// compilers built on them) offer the builtins below; for any other compiler
// each name falls back to portable code with the same meaning, so no other
// file tests for a compiler or calls a builtin directly.
//
// QUORVEL_NO_SIMD switches every instruction-set branch off (CMake option
// QUORVEL_SIMD=OFF, or -DQUORVEL_NO_SIMD in the package's compiler flags), so
// that the portable paths can be built and tested on any machine.
#pragma once

#include <cstdint>
#include <cstring>

#if defined(__GNUC__) || defined(__clang__)
#define QUORVEL_GNU_BUILTINS 1
#endif

// Function attributes: forced inlining for the few small functions called
// once per scalar in long loops, and out-of-line, rarely taken paths.
#ifdef QUORVEL_GNU_BUILTINS
#define QUORVEL_ALWAYS_INLINE __attribute__((always_inline)) inline
#define QUORVEL_NOINLINE __attribute__((noinline))
#define QUORVEL_COLD __attribute__((noinline, cold))
#else
#define QUORVEL_ALWAYS_INLINE inline
#define QUORVEL_NOINLINE
#define QUORVEL_COLD
#endif

// The calling site's file, line and column, as default arguments of fault
// reports. Without the builtins the place is unknown ("?", line 0); g++ before
// 14 has no column builtin, and the column is 0 there.
#ifdef QUORVEL_GNU_BUILTINS
#define QUORVEL_CALLER_FILE __builtin_FILE()
#define QUORVEL_CALLER_LINE __builtin_LINE()
#else
#define QUORVEL_CALLER_FILE "?"
#define QUORVEL_CALLER_LINE 0
#endif
#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define QUORVEL_CALLER_COLUMN __builtin_COLUMN()
#endif
#endif
#ifndef QUORVEL_CALLER_COLUMN
#define QUORVEL_CALLER_COLUMN 0
#endif

// SSE2, which every x86-64 processor has, unless QUORVEL_NO_SIMD is set.
#if defined(__SSE2__) && !defined(QUORVEL_NO_SIMD)
#define QUORVEL_SSE2 1
#endif

namespace quorvel {

// Asks the processor to fetch the memory at `address` ahead of its use; a
// hint only, and nothing where the compiler offers no such hint.
inline void prefetch(const void* address) {
#ifdef QUORVEL_GNU_BUILTINS
  __builtin_prefetch(address);
#else
  (void)address;
#endif
}

// The eight bytes at `p` as one word whose lowest byte is p[0], whatever the
// processor's byte order: the word-at-a-time scans find the first byte they
// look for as the lowest flag of a word (count_trailing_zeros below).
inline std::uint64_t load_little_endian_word(const char* p) {
#if defined(__BYTE_ORDER__) && defined(__ORDER_BIG_ENDIAN__) && \
    __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  std::uint64_t word = 0;
  for (int i = 0; i < 8; ++i) word |= std::uint64_t{static_cast<unsigned char>(p[i])} << (8 * i);
  return word;
#else
  std::uint64_t word;
  std::memcpy(&word, p, 8);
  return word;
#endif
}

// The number of zero bits below the lowest set bit of `bits`, which is not 0.
inline int count_trailing_zeros(std::uint64_t bits) {
#ifdef QUORVEL_GNU_BUILTINS
  return __builtin_ctzll(bits);
#else
  int count = 0;
  for (; (bits & 1) == 0; bits >>= 1) ++count;
  return count;
#endif
}

}  // namespace quorvel
