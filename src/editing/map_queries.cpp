// The source map's queries for the edit: each reads the map's arrays (and,
// for a header's line or a plain scalar, the text) and nothing else.
#include "editing/map_queries.hpp"

#include "core/char_classes.hpp"
#include "editing/text_lines.hpp"

namespace quorvel {

std::vector<std::size_t> node_children(const SourceMap& map, std::size_t parent) {
  std::vector<std::size_t> children;
  // A child's subtree runs to its `last` node; the next child follows it.
  const auto last = static_cast<std::size_t>(map.nodes[parent].last);
  // A parent at 0 with `last` 4 and children 1 (`last` 1) and 2 (`last` 4) yields 1 and 2; the
  // next start, 5, ends the loop. Where `last` is the parent's own index the loop does not run.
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
  line.line_end = line_end(text, header->end);
  line.chomping = header->chomping;
  line.indentation = header->indentation;
  return line;
}

std::optional<ScalarKind> plain_scalar_kind(const SourceMap& map, std::string_view text,
                                            std::size_t i) {
  const MappedNode& node = map.nodes[i];
  // A node's start lies at its anchor or tag where it has one, so the bytes taken below would
  // include that property and resolve wrongly.
  if (node.kind != MappedKind::Scalar || node.style != MappedStyle::Plain || node.has_tag ||
      node.has_anchor || node.end <= node.start)
    return std::nullopt;
  return resolve_plain_scalar(text.substr(node.start, node.end - node.start)).kind;
}

namespace {

// Whether a line beginning at `at` starts with a document marker.
bool marker_line(std::string_view text, std::size_t at) {
  // Near the end of the text this is shorter than three bytes and matches neither marker, so the
  // index `at + 3` below never passes the end.
  const std::string_view marker = text.substr(at, 3);
  if (marker != "---" && marker != "...") return false;
  return at + 3 == text.size() || is_blank(text[at + 3]) || is_break(text[at + 3]);
}

}  // namespace

DocumentLines document_lines(const SourceMap& map, std::string_view text, std::size_t document) {
  // The document must have a root: a negative `root` would become a huge index here.
  const MappedNode& root = map.nodes[static_cast<std::size_t>(map.documents[document].root)];
  DocumentLines lines;
  lines.start = line_start(text, root.start);
  // The length test keeps `start` from moving past the root.
  if (root.start - lines.start >= 3 && text.substr(lines.start, 3) == "\xEF\xBB\xBF")
    lines.start += 3;
  // The first cut stops at the root's start, so dashes in the root's own text do not count.
  lines.on_marker_line = lines.start < root.start &&
                         text.substr(lines.start, root.start - lines.start).substr(0, 3) == "---";
  lines.end = text.size();
  // A root that ends at a line start may have the marker on that very line; otherwise the search
  // begins on the next line. In "a\n...\n" the root ends at 1, line_end gives 2, and the marker
  // there sets `end` to 2.
  for (std::size_t at = is_line_start(text, root.end) ? root.end : line_end(text, root.end);
       at < text.size(); at = line_end(text, at)) {
    if (marker_line(text, at)) {
      lines.end = at;
      break;
    }
  }
  return lines;
}

std::vector<std::size_t> anchor_nodes(const SourceMap& map, bool aliases) {
  std::vector<std::size_t> found;
  for (const MappedAnchor& anchor : map.anchors) {
    const auto node = static_cast<std::size_t>(anchor.node);
    // Comparing the two flags keeps aliases when `aliases` is true and the other entries when it
    // is false.
    if ((map.nodes[node].kind == MappedKind::Alias) == aliases) found.push_back(node);
  }
  return found;
}

}  // namespace quorvel
