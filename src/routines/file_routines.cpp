// The routines of the file reading path besides read_yaml itself: the text of
// the bytes read from a connection, and a file read to be edited in place
// and written back only while it is still the one read.
#include <string>

#include "loading/source_excerpt.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/decompression.hpp"
#include "r_interface/file_io.hpp"
#include "r_interface/input_checks.hpp"
#include "r_interface/input_limit.hpp"
#include "r_interface/r_values.hpp"
#include "routines/routine_framing.hpp"
#include "routines/routines.h"

namespace quorvel {

namespace {

// `chunks` holds the bytes of a connection (`what`, its description) as a
// list of raw vectors, in order; they are joined into one buffer, then read
// as read_yaml reads a file: decompressed when they start with compression
// magic, and UTF-8 without NUL bytes.
Result<SEXP> input_text(SEXP chunks, SEXP what, SEXP limit) {
  Result<std::string> name = decode_single_string(what, "what");
  if (!name) return name.take_error();
  Result<std::size_t> most = decode_input_limit(limit);
  if (!most) return most.take_error();
  if (TYPEOF(chunks) != VECSXP)
    return CallError::message(ErrorClass::Argument, "`chunks` must be a list of raw vectors");
  std::size_t total = 0;
  for (R_xlen_t k = 0; k < XLENGTH(chunks); ++k) {
    SEXP chunk = VECTOR_ELT(chunks, k);
    if (TYPEOF(chunk) != RAWSXP)
      return CallError::message(ErrorClass::Argument, "`chunks` must be a list of raw vectors");
    total += static_cast<std::size_t>(XLENGTH(chunk));
  }
  if (total > most.value()) return read_failure(name.value(), kInputTooLarge);
  std::string text;
  text.reserve(total);
  for (R_xlen_t k = 0; k < XLENGTH(chunks); ++k) {
    SEXP chunk = VECTOR_ELT(chunks, k);
    text.append(reinterpret_cast<const char*>(RAW(chunk)),
                static_cast<std::size_t>(XLENGTH(chunk)));
  }
  const Compression compression = compression_of(text);
  if (compression != Compression::None) {
    std::string decompressed;
    std::string reason = decompress(compression, text, most.value(), decompressed);
    if (!reason.empty()) return read_failure(name.value(), reason);
    std::string().swap(text);
    text.swap(decompressed);
  }
  std::string reason = nul_byte_reason(text);
  if (reason.empty()) reason = invalid_utf8_reason(text, false);
  if (!reason.empty()) return read_failure(name.value(), reason);
  return release_result(make_string(text));
}

Result<SEXP> file_to_edit(SEXP path, SEXP limit) {
  Result<std::string> path_text = decode_single_string(path, "path");
  if (!path_text) return path_text.take_error().classed_if_unset(ErrorClass::Argument);
  Result<std::size_t> most = decode_input_limit(limit);
  if (!most) return most.take_error();
  Result<std::string> text = read_file_to_edit(path_text.value(), most.value());
  if (!text) return text.take_error();
  return release_result(make_string(text.value()));
}

Result<SEXP> write_edited_file(SEXP path, SEXP text, SEXP original) {
  Result<std::string> path_text = decode_single_string(path, "path");
  if (!path_text) return path_text.take_error().classed_if_unset(ErrorClass::Argument);
  Result<std::string> contents = decode_single_string(text, "text");
  if (!contents) return contents.take_error();
  Result<std::string> expected = decode_single_string(original, "original");
  if (!expected) return expected.take_error();
  Status written = replace_edited_file(path_text.value(), contents.value(), expected.value());
  if (!written) return written.take_error();
  return R_NilValue;
}

// The text an error message shows of a name or path the user gave.
Result<SEXP> shown_text(SEXP text) {
  Result<std::string> decoded = decode_single_string(text, "text");
  if (!decoded) return decoded.take_error();
  return release_result(make_string(printable_excerpt(decoded.value(), kShownNameLimit)));
}

}  // namespace

}  // namespace quorvel

extern "C" {

NativeResult shown_text_body(SEXP text) {
  return quorvel::run_routine([&] { return quorvel::shown_text(text); });
}

NativeResult input_text_body(SEXP chunks, SEXP what, SEXP limit) {
  return quorvel::run_routine([&] { return quorvel::input_text(chunks, what, limit); });
}

NativeResult read_file_to_edit_body(SEXP path, SEXP limit) {
  return quorvel::run_routine([&] { return quorvel::file_to_edit(path, limit); });
}

NativeResult write_edited_file_body(SEXP path, SEXP text, SEXP original) {
  return quorvel::run_routine([&] { return quorvel::write_edited_file(path, text, original); });
}

}  // extern "C"
