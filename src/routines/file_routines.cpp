// The routines of the file reading path besides read_yaml itself: the text of
// the bytes read from a connection, and a file read to be edited in place
// and written back only while it is still the one read.
#include <memory>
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

// The bytes of a connection as they arrive, in one buffer that grows
// geometrically, and the most it may hold: each chunk is refused before it is
// added once it would pass that, so memory stays in proportion to the input.
struct ConnectionBuffer {
  std::string bytes;
  std::size_t limit = 0;
};

Result<SEXP> connection_buffer(SEXP limit) {
  Result<std::size_t> most = decode_input_limit(limit);
  if (!most) return most.take_error();
  auto buffer = std::make_unique<ConnectionBuffer>();
  buffer->limit = most.value();
  Result<ProtectedObject> pointer = make_native_object(std::move(buffer));
  if (!pointer) return pointer.take_error();
  return pointer.value().release();
}

Result<ConnectionBuffer*> buffer_of(SEXP pointer) {
  ConnectionBuffer* buffer = native_object_of<ConnectionBuffer>(pointer);
  if (buffer == nullptr)
    return CallError::message(ErrorClass::Argument, "`buffer` must be a connection buffer");
  return buffer;
}

// Appends `chunk` of the connection `what` to its buffer: a raw vector as its
// bytes, a character vector (lines read as text, in UTF-8) as its lines, each
// ended by a line feed. A text may hold one byte more than the limit, the
// line feed after its last line, which connection_text drops when the text
// has no final line break.
Result<SEXP> append_connection_chunk(SEXP pointer, SEXP chunk, SEXP what) {
  Result<ConnectionBuffer*> held = buffer_of(pointer);
  if (!held) return held.take_error();
  ConnectionBuffer& buffer = *held.value();
  Result<std::string> name = decode_single_string(what, "what");
  if (!name) return name.take_error();
  std::size_t added = 0;
  std::size_t most = buffer.limit;
  if (TYPEOF(chunk) == RAWSXP) {
    added = static_cast<std::size_t>(XLENGTH(chunk));
  } else if (TYPEOF(chunk) == STRSXP) {
    for (R_xlen_t k = 0; k < XLENGTH(chunk); ++k) {
      SEXP line = STRING_ELT(chunk, k);
      if (line == NA_STRING)
        return CallError::message(ErrorClass::Argument, "`chunk` must not contain NA lines");
      added += static_cast<std::size_t>(LENGTH(line)) + 1;
    }
    ++most;
  } else {
    return CallError::message(ErrorClass::Argument,
                              "`chunk` must be a raw vector or a character vector");
  }
  if (added > most || buffer.bytes.size() > most - added)
    return read_failure(name.value(), kInputTooLarge);
  if (TYPEOF(chunk) == RAWSXP) {
    buffer.bytes.append(reinterpret_cast<const char*>(RAW(chunk)), added);
  } else {
    buffer.bytes.reserve(buffer.bytes.size() + added);
    for (R_xlen_t k = 0; k < XLENGTH(chunk); ++k) {
      SEXP line = STRING_ELT(chunk, k);
      buffer.bytes.append(CHAR(line), static_cast<std::size_t>(LENGTH(line)));
      buffer.bytes.push_back('\n');
    }
  }
  return R_NilValue;
}

// The text of the bytes in the buffer of the connection `what`, read as
// read_yaml reads a file: decompressed when they start with compression
// magic, and UTF-8 without NUL bytes. A text whose last line has no line
// break (`ended` FALSE) loses the line feed appended after it. The buffer is
// emptied.
Result<SEXP> connection_text(SEXP pointer, SEXP what, SEXP ended) {
  Result<ConnectionBuffer*> held = buffer_of(pointer);
  if (!held) return held.take_error();
  Result<std::string> name = decode_single_string(what, "what");
  if (!name) return name.take_error();
  if (TYPEOF(ended) != LGLSXP || XLENGTH(ended) != 1 || LOGICAL(ended)[0] == NA_LOGICAL)
    return CallError::message(ErrorClass::Argument, "`ended` must be TRUE or FALSE");
  std::string text;
  text.swap(held.value()->bytes);
  const std::size_t most = held.value()->limit;
  if (!LOGICAL(ended)[0] && !text.empty() && text.back() == '\n') text.pop_back();
  if (text.size() > most) return read_failure(name.value(), kInputTooLarge);
  const Compression compression = compression_of(text);
  if (compression != Compression::None) {
    std::string decompressed;
    std::string reason = decompress(compression, text, most, decompressed);
    if (!reason.empty()) return read_failure(name.value(), reason);
    std::string().swap(text);
    text.swap(decompressed);
  }
  std::string reason = unreadable_text_reason(text);
  if (!reason.empty()) return read_failure(name.value(), reason);
  return release_result(make_string(text));
}

// Frees the bytes the buffer `pointer` holds as soon as the read is done or
// has failed, instead of whenever R collects the pointer: R does not count
// them, so that it could keep up to 2 GB for long. Freed already, nothing.
Result<SEXP> release_connection_buffer(SEXP pointer) {
  if (native_object_of<ConnectionBuffer>(pointer) != nullptr) release_external_pointer(pointer);
  return R_NilValue;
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

NativeResult connection_buffer_body(SEXP limit) {
  return quorvel::run_routine([&] { return quorvel::connection_buffer(limit); });
}

NativeResult append_connection_chunk_body(SEXP buffer, SEXP chunk, SEXP what) {
  return quorvel::run_routine(
      [&] { return quorvel::append_connection_chunk(buffer, chunk, what); });
}

NativeResult release_connection_buffer_body(SEXP buffer) {
  return quorvel::run_routine([&] { return quorvel::release_connection_buffer(buffer); });
}

NativeResult connection_text_body(SEXP buffer, SEXP what, SEXP ended) {
  return quorvel::run_routine([&] { return quorvel::connection_text(buffer, what, ended); });
}

NativeResult read_file_to_edit_body(SEXP path, SEXP limit) {
  return quorvel::run_routine([&] { return quorvel::file_to_edit(path, limit); });
}

NativeResult write_edited_file_body(SEXP path, SEXP text, SEXP original) {
  return quorvel::run_routine([&] { return quorvel::write_edited_file(path, text, original); });
}

}  // extern "C"
