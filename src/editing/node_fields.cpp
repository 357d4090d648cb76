// The fields of a mapped node by name (see node_fields.hpp).
#include "editing/node_fields.hpp"

namespace quorvel {

std::optional<NodeField> node_field_named(std::string_view name) {
  for (std::size_t field = 0; field < kNodeFieldCount; ++field)
    if (name == kNodeFieldNames[field]) return static_cast<NodeField>(field);
  return std::nullopt;
}

std::int64_t node_field(const SourceMap& map, std::size_t i, NodeField field) {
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
      return std::int64_t{node.parent} + 1;
    case NodeField::Last:
      return std::int64_t{node.last} + 1;
    case NodeField::Anchor:
      return alias ? 0 : std::int64_t{map.anchor_of(i)};
    case NodeField::Alias:
      return alias ? std::int64_t{map.anchor_of(i)} : 0;
    case NodeField::Start:
      return node.start;
    case NodeField::End:
      return node.end;
    case NodeField::Column:
      return node.column;
  }
  return 0;
}

}  // namespace quorvel
