// What the edit's diff asks of a source map beyond one node's fields: the
// children of a node, the line of a block scalar's header as the scanner
// read it, what an untouched plain scalar reads as, the lines of a document
// rewritten whole, and the aliases or the anchored nodes of the whole map. Node indices count from
// 0 here (the routines count them from 1 for R). Nothing here touches R.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "core/node.hpp"
#include "editing/source_map.hpp"

namespace quorvel {

// The children of node `parent`, in order: for a mapping its keys and values
// alternating; none for a scalar or an alias.
std::vector<std::size_t> node_children(const SourceMap& map, std::size_t parent);

// The header line of a block scalar: `start` at its "|" or ">", `end` after
// its indicators, `line_end` after the line break that ends its line (the
// text's end where none does); a comment after the indicators lies between
// `end` and `line_end`. Chomping and the indentation indicator (0 for none)
// as the scanner read them.
struct BlockHeaderLine {
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t line_end = 0;
  Chomping chomping = Chomping::Clip;
  std::uint8_t indentation = 0;
};

// The header line of node `i` in `text`, the text `map` was built from;
// nothing where `i` is no block scalar.
std::optional<BlockHeaderLine> block_header_line(const SourceMap& map, std::string_view text,
                                                 std::size_t i);

// What node `i` reads as by the core schema, where it is an untagged,
// unanchored plain scalar with text; nothing for any other node (an empty
// one reads as null whatever a plain scalar would).
std::optional<ScalarKind> plain_scalar_kind(const SourceMap& map, std::string_view text,
                                            std::size_t i);

// The bytes a document rewritten whole takes: from the start of its root's
// line (after a byte order mark there) to the start of the first line at or
// after its root's end that begins with a document marker ("---" or "...",
// then white space or the end of the text), or the text's end. The comment
// lines after its last node go with it; the directives, comments and "---"
// line before its root's line stay. `on_marker_line`: its root begins on its
// "---" line, which a rewrite writes again alone.
struct DocumentLines {
  std::size_t start = 0;
  std::size_t end = 0;
  bool on_marker_line = false;
};

DocumentLines document_lines(const SourceMap& map, std::string_view text, std::size_t document);

// The aliases (with `aliases`) or the anchored nodes of the whole map, in
// document order.
std::vector<std::size_t> anchor_nodes(const SourceMap& map, bool aliases);

}  // namespace quorvel
