// Reads of R storage shared by the two walks over R values (the tree builder
// in convert.cpp and the direct writer in value_writer.cpp).
//
// Each is a plain read of R's memory that allocates nothing and cannot jump,
// so both walks may use them freely between their own protected R calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/compiler.hpp"
#include "r_interface/r_bridge.h"
#include "r_to_yaml/convert.hpp"

namespace quorvel {

// The attribute `symbol` of `value`, or R_NilValue; reads the attribute
// pairlist directly, which allocates nothing (Rf_getAttrib may, for names of
// pairlists and row names).
inline SEXP find_attribute(SEXP value, SEXP symbol) {
  for (SEXP cell = ATTRIB(value); cell != R_NilValue; cell = CDR(cell))
    if (TAG(cell) == symbol) return CAR(cell);
  return R_NilValue;
}

// R's NA_real_ is the NaN whose low word is 1954 (R_IsNA, without the call).
inline bool is_r_na(double value) {
  if (value == value) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return static_cast<std::uint32_t>(bits) == 1954;
}

// How many elements ahead of the one being written a string is prefetched
// (core/compiler.hpp's prefetch): the strings of a character vector lie
// wherever R allocated them, and reading each one's header is a cache miss
// unless it was fetched while earlier elements were written.
inline constexpr R_xlen_t kPrefetchDistance = 8;

inline std::string nesting_message() {
  return "R value nests deeper than " + std::to_string(kMaxNestingDepth) +
         " levels; YAML conversion stops there";
}

}  // namespace quorvel
