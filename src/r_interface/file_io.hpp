// Reading a YAML file whole and writing emitted YAML to a file.
//
// Both work on one buffer: a file is read completely before any parsing, and
// written from the complete text, so a failed conversion never touches it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "r_interface/call_error.hpp"

namespace quorvel {

// The bytes of the file, or "Failed to read `{path}`: {reason}"; more than
// `limit` bytes are refused before they are read (a regular file) or as
// they arrive (a pipe, a device).
Result<std::string> read_file_bytes(const std::string& path, std::size_t limit);

// The whole file as UTF-8 text, decompressed when it is gzip, bzip2 or xz
// data (decompression.hpp), or "Failed to read `{path}`: {reason}".
Result<std::string> read_text_file(const std::string& path, std::size_t limit);

// The text of a file to be edited in place: its bytes, which must be UTF-8
// without NUL bytes and not compressed (a compressed file is not written
// back compressed).
Result<std::string> read_file_to_edit(const std::string& path, std::size_t limit);

// Writes `text`, replacing the file or appending to it (creating it either
// way), or fails with "Failed to write `{path}`: {reason}".
Status write_text_file(const std::string& path, std::string_view text, bool append);

// Replaces the file with `text` as write_text_file does, but only while it
// still holds `expected`, the text it was edited from; else fails with
// "Failed to write `{path}`: the file changed while it was being edited".
Status replace_edited_file(const std::string& path, std::string_view text,
                           std::string_view expected);

// "Failed to read `{path}`: {reason}", a file error naming the file.
CallError read_failure(const std::string& path, const std::string& reason);

// "{description} (os error N)" for an errno value.
std::string os_error_reason(int code);

}  // namespace quorvel
