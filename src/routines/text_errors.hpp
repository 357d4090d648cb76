// The errors about a YAML text as the user sees them: after the first line,
// which names the problem and its position, lines that show it in the text.
// Made only once a call has failed.
#pragma once

#include <string>
#include <string_view>

#include "loading/events.hpp"
#include "r_interface/call_error.hpp"

namespace quorvel {

// A syntax error in `source` as a parse error: "YAML parse error: {message}
// at byte B line L column C", then for an alias to an unknown anchor a line
// naming the anchor, the source line with a caret under the column, and for
// a construct that did not end where it should the line where it opened.
CallError parse_error_of(const ParseError& error, std::string_view source);

// A merge key whose value cannot be merged (a ParseError with `bad_merge`)
// as a value error: the fixed first line, then the key's place, what its
// value is, and the source line with a caret under the key.
CallError merge_error_of(const ParseError& error, std::string_view source);

// A parse or value error about the text of file `path` (read_yaml) names the
// file in its second line and in its `file` field; other errors pass as they
// are.
CallError naming_source_file(CallError error, const std::string& path);

}  // namespace quorvel
