// The guess at the text size of an R value (see size_estimate.hpp).
#include "r_to_yaml/size_estimate.hpp"

#include "r_to_yaml/r_access.hpp"

namespace quorvel {

namespace {

// Of a vector with more elements than this, only this many evenly spaced
// ones are looked at, and the sum is scaled to the whole.
constexpr R_xlen_t kEstimateSample = 64;
// The estimate looks at no more than this many values in all, and not below
// this depth; what is left out makes the guess smaller, never wrong: the text
// grows as it needs to.
constexpr std::size_t kEstimateBudget = 256;
constexpr std::size_t kEstimateDepth = 64;

// The bytes of the strings of a character vector of `count` elements.
double string_bytes(SEXP strings, R_xlen_t count, const StringReader& reader) {
  if (count == 0) return 0;
  const SEXP* data = static_cast<const SEXP*>(DATAPTR_OR_NULL(strings));
  if (data == nullptr) return 8.0 * static_cast<double>(count);
  const R_xlen_t step = count <= kEstimateSample ? 1 : count / kEstimateSample;
  double sum = 0, seen = 0;
  for (R_xlen_t i = 0; i < count; i += step, ++seen)
    if (data[i] != NA_STRING) sum += static_cast<double>(reader.bytes(data[i]).size());
  return sum * static_cast<double>(count) / seen;
}

double estimate(SEXP value, std::size_t depth, std::size_t& budget, const StringReader& reader) {
  if (depth > kEstimateDepth || budget == 0) return 0;
  --budget;
  // A line break, the indentation and "- " or ": " before every element.
  const double per_element = 2.0 * static_cast<double>(depth) + 3;
  const int type = TYPEOF(value);
  if (type != LGLSXP && type != INTSXP && type != REALSXP && type != STRSXP && type != VECSXP)
    return 4;  // NULL, or a type that fails (XLENGTH is only asked of vectors)
  const R_xlen_t length = XLENGTH(value);
  const double count = static_cast<double>(length);
  switch (type) {
    case LGLSXP:
      return count * (per_element + 5);
    case INTSXP:
      return count * (per_element + 8);
    case REALSXP:
      return count * (per_element + 20);
    case STRSXP:
      return count * (per_element + 2) + string_bytes(value, length, reader);
    case VECSXP: {
      // The names of a mapping are guessed at a few bytes each, without
      // asking for them (which walks the attributes three times).
      double total = count * (per_element + (has_attributes(value) ? 8 : 0));
      const R_xlen_t step = length <= kEstimateSample ? 1 : length / kEstimateSample;
      const SEXP* items = static_cast<const SEXP*>(DATAPTR_OR_NULL(value));
      double children = 0, seen = 0;
      for (R_xlen_t i = 0; i < length && budget > 0; i += step, ++seen)
        children +=
            estimate(items != nullptr ? items[i] : VECTOR_ELT(value, i), depth + 1, budget, reader);
      return seen > 0 ? total + children * count / seen : total;
    }
    default:
      return 4;
  }
}

}  // namespace

std::size_t estimate_text_size(SEXP value, const StringReader& strings) {
  std::size_t budget = kEstimateBudget;
  double guess = estimate(value, 0, budget, strings);
  // Block scalars indent every line, which the sample does not see.
  guess += guess / 8 + 4096;
  // Past a gigabyte the guess only starts the text; it grows from there.
  return guess > 1e9 ? static_cast<std::size_t>(1e9) : static_cast<std::size_t>(guess);
}

}  // namespace quorvel
