// The pieces of YAML source that error messages quote: a position found from
// a byte offset, the line holding a position with a caret under it, and a
// short printable form of any text.
//
// Everything here runs only once an error has happened. What it prints is
// short and safe on any console: control characters, line and paragraph
// separators and bidirectional controls are escaped (a tab shows as "\t"),
// and long text is cut to a window with "..." where it was cut.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "events.hpp"

namespace quorvel {

// The position of byte `offset` of `text` (at most its size) as the scanner
// counts it: "\r\n", "\r" and "\n" end a line, the column counts characters
// and a byte order mark opening the text takes no column.
Mark mark_at_offset(std::string_view text, std::size_t offset);

// Two lines, each beginning with "\n": the source line holding `mark`, shown
// as "{line}: {text}", and a caret under the character at `mark` (under the
// line's end when `mark` is there). A line wider than the window is cut to
// the part around the caret.
std::string source_excerpt(std::string_view text, const Mark& mark);

// The most characters of a name the user gave (a key, a handler, a path)
// that a message shows, through printable_excerpt.
inline constexpr std::size_t kShownNameLimit = 200;

// `text` in printable form, escaped as above (a line break shows as "\n"),
// cut after `limit` shown characters with "..." appended.
std::string printable_excerpt(std::string_view text, std::size_t limit);

}  // namespace quorvel
