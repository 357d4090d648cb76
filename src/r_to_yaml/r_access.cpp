// The check of R's string layout behind StringReader (r_access.hpp).
#include "r_to_yaml/r_access.hpp"

namespace quorvel {

namespace {

// Whether the string's bytes and length lie where StringReader reads them,
// `data_offset` bytes after its address.
bool laid_out_at(SEXP string, std::ptrdiff_t data_offset) {
  if (TYPEOF(string) != CHARSXP) return false;
  const char* data = reinterpret_cast<const char*>(string) + data_offset;
  R_xlen_t length;
  std::memcpy(&length, data - 2 * sizeof(R_xlen_t), sizeof length);
  return data == CHAR(string) && length == XLENGTH(string);
}

// A string of `value` to check the layout on: its first name or element.
SEXP first_string_of(SEXP value) {
  if (TYPEOF(value) == STRSXP && XLENGTH(value) > 0) return STRING_ELT(value, 0);
  if (TYPEOF(value) == VECSXP) {
    SEXP names = find_attribute(value, R_NamesSymbol);
    if (TYPEOF(names) == STRSXP && XLENGTH(names) > 0) return STRING_ELT(names, 0);
  }
  return R_NilValue;
}

}  // namespace

StringReader::StringReader(SEXP value) {
  const std::ptrdiff_t offset = CHAR(R_BlankString) - reinterpret_cast<const char*>(R_BlankString);
  // The bytes follow a header of at least the two length words.
  if (offset < static_cast<std::ptrdiff_t>(2 * sizeof(R_xlen_t))) return;
  const SEXP samples[] = {R_BlankString, NA_STRING, PRINTNAME(R_NamesSymbol),
                          PRINTNAME(R_DimNamesSymbol), first_string_of(value)};
  for (SEXP sample : samples)
    if (sample != R_NilValue && !laid_out_at(sample, offset)) return;
  data_offset_ = offset;
}

}  // namespace quorvel
