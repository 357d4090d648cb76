// Reads of R storage shared by the two walks over R values (the tree builder
// in value_tree.cpp and the direct writer in value_writer.cpp).
//
// Each is a plain read of R's memory that allocates nothing and cannot jump,
// so both walks may use them freely between their own protected R calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "core/compiler.hpp"
#include "r_interface/r_bridge.h"
#include "r_to_yaml/value_tree.hpp"

namespace quorvel {

// The attribute `symbol` of `value` as stored, or R_NilValue, through
// Rf_getAttrib without its two readings of names that are not stored as such:
// the names of a pairlist (made from its tags, an allocation that could jump;
// such values are refused by type anyway) and of a one-dimensional array
// (its dimnames). For any other symbol asked here (yaml_keys, yaml_tag, dim)
// Rf_getAttrib allocates nothing and cannot jump; it raises an error only for
// a CHARSXP, which has no attributes to ask for.
inline SEXP find_attribute(SEXP value, SEXP symbol) {
  if (TYPEOF(value) == CHARSXP || !has_attributes(value)) return R_NilValue;
  if (symbol == R_NamesSymbol) {
    switch (TYPEOF(value)) {
      case LISTSXP:
      case LANGSXP:
      case DOTSXP:
        return R_NilValue;
      default:
        break;
    }
    SEXP dim = Rf_getAttrib(value, R_DimSymbol);
    if (TYPEOF(dim) == INTSXP && XLENGTH(dim) == 1 &&
        Rf_getAttrib(value, R_DimNamesSymbol) != R_NilValue) {
      return R_NilValue;
    }
  }
  return Rf_getAttrib(value, symbol);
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
