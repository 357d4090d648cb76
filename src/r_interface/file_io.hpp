// Reading a YAML file whole and writing emitted YAML to a file.
//
// Both work on one buffer: a file is read completely before any parsing, and
// written from the complete text, so a failed conversion never touches it.
#pragma once

#include <string>
#include <string_view>

#include "r_interface/call_error.hpp"

namespace quorvel {

// The whole file as UTF-8 text, or "Failed to read `{path}`: {reason}".
Result<std::string> read_text_file(const std::string& path);

// Writes `text`, replacing the file or appending to it (creating it either
// way), or fails with "Failed to write `{path}`: {reason}".
Status write_text_file(const std::string& path, std::string_view text, bool append);

// "{description} (os error N)" for an errno value.
std::string os_error_reason(int code);

}  // namespace quorvel
