// The fields of a mapped node by name (see node_fields.hpp).
#include "editing/node_fields.hpp"

#include "editing/child_lines.hpp"

namespace quorvel {

// The position of the matching name is cast to the enumerator, so kNodeFieldNames and NodeField
// must keep the same order.
std::optional<NodeField> node_field_named(std::string_view name) {
  for (std::size_t field = 0; field < kNodeFieldCount; ++field)
    if (name == kNodeFieldNames[field]) return static_cast<NodeField>(field);
  return std::nullopt;
}

namespace {

// kNoOffset is the largest std::size_t, so it is turned into -1 explicitly; offset 0 stays a real
// position.
std::int64_t offset_field(std::size_t offset) {
  return offset == kNoOffset ? -1 : static_cast<std::int64_t>(offset);
}

}  // namespace

std::int64_t node_field(const SourceMap& map, std::string_view text, std::size_t i,
                        NodeField field) {
  const MappedNode& node = map.nodes[i];
  const bool alias = node.kind == MappedKind::Alias;
  switch (field) {
    case NodeField::Kind:
      return static_cast<std::int64_t>(node.kind);
    case NodeField::Style:
      return static_cast<std::int64_t>(node.style);
    case NodeField::Tagged:
      return node.has_tag ? 1 : 0;
    case NodeField::Document:
      return static_cast<std::int64_t>(map.document_of(i)) + 1;
    case NodeField::Parent:
      // A root's negative parent, -1, becomes 0, and node 0 as a parent becomes 1. Widening comes
      // before the addition.
      return std::int64_t{node.parent} + 1;
    case NodeField::Last:
      return std::int64_t{node.last} + 1;
    case NodeField::Anchor:
      // anchor_of serves definitions and aliases alike, so the node's kind decides which of the
      // two fields gets the id and which reads 0.
      return alias ? 0 : std::int64_t{map.anchor_of(i)};
    case NodeField::Alias:
      return alias ? std::int64_t{map.anchor_of(i)} : 0;
    case NodeField::Start:
      return node.start;
    case NodeField::End:
      return node.end;
    case NodeField::Column:
      return node.column;
    case NodeField::Indent:
      // No -1 arises here: mapping_indent falls back to the node's own column.
      return static_cast<std::int64_t>(mapping_indent(map, text, i));
    case NodeField::Content:
      return offset_field(content_start(map, text, i));
    case NodeField::CommentEnd:
      return offset_field(line_comment_end(map, text, i));
    case NodeField::Braced:
      // Kind and style are tested first because has_braces only looks for a "{" byte, whatever the
      // node is.
      return node.kind == MappedKind::Mapping && node.style == MappedStyle::Flow &&
                     has_braces(map, text, i)
                 ? 1
                 : 0;
  }
  // Reached only by a value outside the enumerators, since each case above returns.
  return 0;
}

}  // namespace quorvel
