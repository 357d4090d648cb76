// The source map's queries for the edit: each reads the map's arrays (and,
// for a header's line or a plain scalar, the text) and nothing else.
#include "editing/map_queries.hpp"

namespace quorvel {

std::vector<std::size_t> node_children(const SourceMap& map, std::size_t parent) {
  std::vector<std::size_t> children;
  // A child's subtree runs to its `last` node; the next child follows it.
  const auto last = static_cast<std::size_t>(map.nodes[parent].last);
  for (std::size_t child = parent + 1; child <= last;
       child = static_cast<std::size_t>(map.nodes[child].last) + 1)
    children.push_back(child);
  return children;
}

std::optional<BlockHeaderLine> block_header_line(const SourceMap& map, std::string_view text,
                                                 std::size_t i) {
  const MappedBlockHeader* header = map.block_header_of(i);
  if (header == nullptr) return std::nullopt;
  BlockHeaderLine line;
  line.start = header->start;
  line.end = header->end;
  const std::size_t feed = text.find('\n', header->end);
  line.line_end = feed == std::string_view::npos ? text.size() : feed + 1;
  line.chomping = header->chomping;
  line.indentation = header->indentation;
  return line;
}

std::optional<ScalarKind> plain_scalar_kind(const SourceMap& map, std::string_view text,
                                            std::size_t i) {
  const MappedNode& node = map.nodes[i];
  if (node.kind != MappedKind::Scalar || node.style != MappedStyle::Plain || node.has_tag ||
      node.has_anchor || node.end <= node.start)
    return std::nullopt;
  return resolve_plain_scalar(text.substr(node.start, node.end - node.start)).kind;
}

std::vector<std::size_t> anchor_nodes(const SourceMap& map, bool aliases) {
  std::vector<std::size_t> found;
  for (const MappedAnchor& anchor : map.anchors) {
    const auto node = static_cast<std::size_t>(anchor.node);
    if ((map.nodes[node].kind == MappedKind::Alias) == aliases) found.push_back(node);
  }
  return found;
}

}  // namespace quorvel
