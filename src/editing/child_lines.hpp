// The lines of the children of a block collection: where each entry or item
// begins (its key, the "?" before an explicit key, or the "-" of an item),
// the lines it takes with the comment lines directly above it and a comment
// at the end of its last line, its indentation, and whether a blank line
// stands right above or right below those lines. An edit removes a child by
// these lines (its comments go with it) and inserts new children at their
// starts; the text is read here and in the scanner only, not by the R side.
// Nothing here touches R.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "editing/source_map.hpp"

namespace quorvel {

struct ChildLines {
  // Where the child begins: its key or the "?" before it, or its item's "-";
  // none (kNoOffset) for an item without a "-" before it.
  std::size_t first = 0;
  // Its lines [start, end): from the start of the first comment line directly
  // above it (or its own line) to the end of its last line, after the line
  // break. `end` is kNoOffset where other content follows it on its last line
  // (a comment after white space may), `start` too, and `start` also where
  // other content shares its first line before it (an entry after "- " or
  // "? ").
  std::size_t start = 0;
  std::size_t end = 0;
  // Bytes from the start of its own first line to `first`.
  std::size_t indent = 0;
  // Whether the line above `start` holds only white space, and where the
  // line at `end` ends when it does (kNoOffset when it does not, or there is
  // no such line).
  bool blank_above = false;
  std::size_t blank_below_end = 0;
  // The end of the last of the lines right after `end` that hold only white
  // space or a comment and begin with more spaces than `indent`, past blank
  // lines among them; `end` where none follows (kNoOffset with `end`). Such
  // lines belong to the child: a node added after it goes after them, since
  // a block scalar in the new node would read them as its own lines.
  std::size_t trail_end = 0;
  // The most spaces that begin one of those lines; 0 where none follows. A
  // block scalar whose lines start deeper than this cannot take them.
  std::size_t trail_depth = 0;
  // The first byte that is not a space on the line at `start` (the child's
  // "?", key or "-", or the "#" of the first comment line above it); kNoOffset
  // with `start`. Text that takes the child's place in front of another
  // child's first line goes there.
  std::size_t lead = 0;
};

inline constexpr std::size_t kNoOffset = static_cast<std::size_t>(-1);

// The lines of child `child` (a mapping's key, or a sequence's item; an index
// into map.nodes) of the block collection that holds it, in `text`, the text
// `map` was built from. For a key, the entry's lines run to the end of its
// value.
ChildLines child_lines(const SourceMap& map, std::string_view text, std::size_t child);

// The offset of the indicator `indicator` (":", "-" or "?") that is the last
// thing before node `i` outside comments, in the white space, comments and
// properties between the node before it in document order and it; kNoOffset
// where another byte is last, or, without `across_comments`, where a comment
// stands between the indicator and the node.
std::size_t indicator_before(const SourceMap& map, std::string_view text, std::size_t i,
                             char indicator, bool across_comments);

// ---- what the text shows around one node ------------------------------------

// The column (in characters) that the keys of block mapping `i` stand at:
// that of the "?" before its first key where that key is explicit, else its
// first key's column. Any other node's own column.
std::size_t mapping_indent(const SourceMap& map, std::string_view text, std::size_t i);

// Where the content of node `i` begins after its properties (an anchor, a
// tag, each followed by spaces or tabs on their line): the node's start
// where it has none; kNoOffset where a comment, a line break or the text's
// end follows them.
std::size_t content_start(const SourceMap& map, std::string_view text, std::size_t i);

// The end of a comment that follows node `i` after spaces or tabs on the
// line where the node ends, before that line's break; kNoOffset where none
// does. A node rewritten on several lines keeps it, with the spacing before
// it, at the end of its first line.
std::size_t line_comment_end(const SourceMap& map, std::string_view text, std::size_t i);

// Whether flow mapping `i` opens with "{" before its first key: a single
// pair inside a flow sequence ("[a: b]") has no braces.
bool has_braces(const SourceMap& map, std::string_view text, std::size_t i);

}  // namespace quorvel
