// Lines of a text as YAML counts them: a line ends after a line feed, a
// carriage return and line feed, or a carriage return alone. Every look at
// lines in the edit (the children's lines, a block header's line, the bounds
// the R side asks for, the rewritten document's range) goes through these,
// so that a file with CR-only or CRLF line ends is read line by line as the
// scanner reads it. Nothing here touches R.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel {

// Whether a line begins at `offset` of `text`: the start, or right after a
// line break (not between the CR and LF of one).
bool is_line_start(std::string_view text, std::size_t offset);

// The offset of the first byte of the line holding `offset`.
std::size_t line_start(std::string_view text, std::size_t offset);

// The offset just after the line break that ends the line holding `offset`
// (the text's end when the line has none).
std::size_t line_end(std::string_view text, std::size_t offset);

// How the text ends its lines, as the edit writes new lines: by its first
// line feed (CRLF where a CR stands before it), and CR alone only where the
// text has no line feed but a CR.
enum class LineBreak { Feed, CarriageFeed, Carriage };
LineBreak line_break_of(std::string_view text);

}  // namespace quorvel
