// The fields of a mapped node by name, as the edit's diff reads them (the R
// side asks for them by these names): one place for what each field means
// and how it is counted, so that the routines hold no table of their own.
// Nothing here touches R.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "editing/source_map.hpp"

namespace quorvel {

// kind and style: MappedKind and MappedStyle as numbers; tagged: 1 or 0;
// document, parent, last: node and document indices counted from 1 (0 for
// none: a root has no parent); anchor: the id of the anchor defined at the
// node, alias: the id an alias refers to (0 for none); start, end: byte
// offsets from 0; column: in characters, from 0. What the text shows around
// the node (child_lines.hpp): indent, the column of a block mapping's keys
// (mapping_indent); content, where its content begins after its properties
// (content_start); comment_end, the end of a comment after it on its line
// (line_comment_end); braced, 1 for a flow mapping that opens with "{". An
// offset the text does not have is -1.
enum class NodeField : std::uint8_t {
  Kind,
  Style,
  Tagged,
  Document,
  Parent,
  Last,
  Anchor,
  Alias,
  Start,
  End,
  Column,
  Indent,
  Content,
  CommentEnd,
  Braced
};

inline constexpr std::size_t kNodeFieldCount = 15;

// The names of the fields, in the order of NodeField.
inline constexpr std::string_view kNodeFieldNames[kNodeFieldCount] = {
    "kind",  "style", "tagged", "document", "parent",  "last",        "anchor", "alias",
    "start", "end",   "column", "indent",   "content", "comment_end", "braced"};

// The field named `name`, or nothing.
std::optional<NodeField> node_field_named(std::string_view name);

// Field `field` of node `i` of `map`, built from `text`.
std::int64_t node_field(const SourceMap& map, std::string_view text, std::size_t i,
                        NodeField field);

}  // namespace quorvel
