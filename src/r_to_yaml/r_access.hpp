// Reads of R storage shared by the two walks over R values (the tree builder
// in value_tree.cpp and the direct writer in value_writer.cpp).
//
// Each is a plain read of R's memory that allocates nothing and cannot jump,
// so both walks may use them freely between their own protected R calls.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "core/compiler.hpp"
#include "core/internal_fault.hpp"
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

// ---- the bytes of a string -------------------------------------------------------
//
// R keeps a string's (a CHARSXP's) bytes right after its header, as a
// vector's data, with the length two words before them (the vector's length,
// then its true length). Reading them there spares the two calls into R that
// LENGTH and R_CHAR are, which on a configuration file are a tenth of the
// writer's own work (two per key, two per string value). A CHARSXP is never
// an ALTREP object, so its header always holds its length. This is how every
// R since 3.5 lays strings out, but it is not R's API: StringReader checks it
// on strings R made (the blank string, NA, the names of symbols, the first of
// the call's value) before each call, and where the check fails it asks R.
class StringReader {
 public:
  // A reader of the strings of `value`, whose first string (a name or an
  // element, if any) is checked with R's own.
  explicit StringReader(SEXP value);

  // The bytes of `element` (a CHARSXP, not NA) as R stores them.
  std::string_view bytes(SEXP element) const {
    if (data_offset_ != 0) {
      const char* data = reinterpret_cast<const char*>(element) + data_offset_;
      R_xlen_t length;
      std::memcpy(&length, data - 2 * sizeof(R_xlen_t), sizeof length);
      return std::string_view(data, static_cast<std::size_t>(length));
    }
    return std::string_view(CHAR(element), static_cast<std::size_t>(XLENGTH(element)));
  }
  // Whether the bytes are read from the layout, or through R's calls.
  bool reads_layout() const { return data_offset_ != 0; }

 private:
  std::ptrdiff_t data_offset_ = 0;  // of a CHARSXP's bytes from its address; 0: ask R
};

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

// Whether `value` has the class "AsIs" (what I() gives), read from its class
// attribute as stored; a value without a class (OBJECT unset) has none.
inline bool is_as_is(SEXP value) {
  if (!has_attributes(value) || !OBJECT(value)) return false;
  SEXP classes = find_attribute(value, R_ClassSymbol);
  if (TYPEOF(classes) != STRSXP) return false;
  for (R_xlen_t i = 0; i < XLENGTH(classes); ++i) {
    SEXP name = STRING_ELT(classes, i);
    if (name != NA_STRING && std::strcmp(CHAR(name), "AsIs") == 0) return true;
  }
  return false;
}

// What a walk makes of an R value, by its type (and length).
enum class ValueKind {
  Null,         // NULL: a null
  Scalar,       // an atomic vector of length 1: its element
  Vector,       // an atomic vector of any other length, or of class AsIs: a sequence
  List,         // a list: a sequence or a mapping
  Unsupported,  // anything else: refused
};

// What a walk makes of `value`, whose R type is `type`, with the length of a
// sequence or mapping (0 for anything else).
struct ValueShape {
  ValueKind kind;
  R_xlen_t length;
};

inline ValueShape shape_of(SEXP value, int type) {
  switch (type) {
    case NILSXP:
      return ValueShape{ValueKind::Null, 0};
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case STRSXP: {
      // I() keeps a vector of one element a sequence.
      const R_xlen_t length = XLENGTH(value);
      if (length == 1 && !is_as_is(value)) return ValueShape{ValueKind::Scalar, 0};
      return ValueShape{ValueKind::Vector, length};
    }
    case VECSXP:
      return ValueShape{ValueKind::List, XLENGTH(value)};
    default:
      return ValueShape{ValueKind::Unsupported, 0};
  }
}

inline ValueKind kind_of(SEXP value) { return shape_of(value, TYPEOF(value)).kind; }

// The failure for a value of ValueKind::Unsupported (the second line, which
// says where the value sits, is added by unsupported_place.hpp).
inline constexpr const char* kUnsupportedFunctionMessage =
    "Unsupported R type Function for YAML conversion";
inline constexpr const char* kUnsupportedOtherMessage =
    "Unsupported R type Other for YAML conversion";
inline CallError unsupported_type(SEXP value) {
  switch (TYPEOF(value)) {
    case CLOSXP:
    case BUILTINSXP:
    case SPECIALSXP:
      return CallError::message(kUnsupportedFunctionMessage);
    default:
      return CallError::message(kUnsupportedOtherMessage);
  }
}

// ---- the atomic vector types ---------------------------------------------------
//
// One type per atomic R vector type the walks accept: the element type, the
// data pointer (null for an ALTREP vector that has none in memory), a read of
// one element, and its NA.

struct LogicalVector {
  using Element = int;
  static const int* data(SEXP vector) { return LOGICAL_OR_NULL(vector); }
  static int at(SEXP vector, R_xlen_t index) { return LOGICAL_ELT(vector, index); }
  static bool is_na(int element) { return element == NA_LOGICAL; }
};

struct IntegerVector {
  using Element = int;
  static const int* data(SEXP vector) { return INTEGER_OR_NULL(vector); }
  static int at(SEXP vector, R_xlen_t index) { return INTEGER_ELT(vector, index); }
  static bool is_na(int element) { return element == NA_INTEGER; }
};

struct DoubleVector {
  using Element = double;
  static const double* data(SEXP vector) { return REAL_OR_NULL(vector); }
  static double at(SEXP vector, R_xlen_t index) { return REAL_ELT(vector, index); }
  static bool is_na(double element) { return is_r_na(element); }
};

// Elements are the CHARSXPs; their text is read by each walk in its own way.
struct CharacterVector {
  using Element = SEXP;
  static const SEXP* data(SEXP vector) { return static_cast<const SEXP*>(DATAPTR_OR_NULL(vector)); }
  static SEXP at(SEXP vector, R_xlen_t index) { return STRING_ELT(vector, index); }
  static bool is_na(SEXP element) { return element == NA_STRING; }
};

// `act(Vector{})` for the vector type of `value`, which must be atomic.
template <class Act>
decltype(auto) with_vector_type(SEXP value, Act&& act) {
  switch (TYPEOF(value)) {
    case LGLSXP:
      return act(LogicalVector{});
    case INTSXP:
      return act(IntegerVector{});
    case REALSXP:
      return act(DoubleVector{});
    case STRSXP:
      return act(CharacterVector{});
    default:
      raise_internal_fault("not an atomic vector");
  }
}

// Calls `visit(index, element)` for each of the `count` elements of `vector`
// (its length) in order, and `pace(n)` after each slice of n elements, so that
// the interrupt check runs inside long vectors; stops with false as soon as either returns false. A
// vector with a data pointer is read through it, an ALTREP vector without one
// (such as a compact sequence) element by element, which never materialises
// it. The strings of a character vector lie wherever R allocated them, so
// each is fetched kPrefetchDistance elements ahead.
template <class Vector, class Visit, class Pace>
bool walk_elements(SEXP vector, R_xlen_t count, Visit&& visit, Pace&& pace) {
  const typename Vector::Element* data = Vector::data(vector);
  R_xlen_t done = 0;
  while (done < count) {
    const R_xlen_t end = count - done > static_cast<R_xlen_t>(kInterruptInterval)
                             ? done + static_cast<R_xlen_t>(kInterruptInterval)
                             : count;
    if (data != nullptr) {
      for (R_xlen_t i = done; i < end; ++i) {
        if constexpr (std::is_same_v<Vector, CharacterVector>) {
          if (i + kPrefetchDistance < count) prefetch(data[i + kPrefetchDistance]);
        }
        if (!visit(i, data[i])) return false;
      }
    } else {
      for (R_xlen_t i = done; i < end; ++i)
        if (!visit(i, Vector::at(vector, i))) return false;
    }
    if (!pace(static_cast<std::size_t>(end - done))) return false;
    done = end;
  }
  return true;
}

}  // namespace quorvel
