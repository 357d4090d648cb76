// The source map, built in one pass over the load's events with a stack of
// the open collections (no recursion, so deep input costs heap only).
#include "editing/source_map.hpp"

#include <algorithm>
#include <cstdint>

#include "loading/events.hpp"

namespace quorvel {

namespace {

// Plain leaves the switch and shares the final return, which also gives a plain style to a value
// that matches no case.
MappedStyle scalar_style(ScalarStyle style) {
  switch (style) {
    case ScalarStyle::SingleQuoted:
      return MappedStyle::SingleQuoted;
    case ScalarStyle::DoubleQuoted:
      return MappedStyle::DoubleQuoted;
    case ScalarStyle::Literal:
      return MappedStyle::Literal;
    case ScalarStyle::Folded:
      return MappedStyle::Folded;
    case ScalarStyle::Plain:
      break;
  }
  return MappedStyle::Plain;
}

// The cast loses nothing while the text is at most kMaxMappedTextBytes long. build_source_map
// checks that; other users of the builder must do so before feeding it events.
std::uint32_t offset(const Mark& mark) { return static_cast<std::uint32_t>(mark.offset); }

}  // namespace

// Binary search over the roots, which ascend with the documents. With roots 0, 4 and 9, node 5
// stops at the entry for 9, and one step back gives document 1.
std::size_t SourceMap::document_of(std::size_t i) const {
  // The last document whose root comes at or before the node.
  auto after = std::upper_bound(
      documents.begin(), documents.end(), i, [](std::size_t node, const MappedDocument& document) {
        return document.root >= 0 && node < static_cast<std::size_t>(document.root);
      });
  return after == documents.begin() ? 0 : static_cast<std::size_t>(after - documents.begin()) - 1;
}

std::uint32_t SourceMap::anchor_of(std::size_t i) const {
  // The flag spares nodes without an entry the search.
  if (!nodes[i].has_anchor) return 0;
  // add_node appends entries as node indices grow, so the table is sorted without a sort; the
  // search relies on that order.
  auto found = std::lower_bound(anchors.begin(), anchors.end(), i,
                                [](const MappedAnchor& anchor, std::size_t node) {
                                  return anchor.node < static_cast<std::int32_t>(node);
                                });
  // lower_bound gives the first entry not before the node, which may belong to a later one, hence
  // the equality test.
  return found != anchors.end() && found->node == static_cast<std::int32_t>(i) ? found->id : 0;
}

// Nodes carry no flag for a header, so a miss in the search is the answer for the others. The
// pointer goes into the vector block_headers and is valid only until that grows or is replaced.
const MappedBlockHeader* SourceMap::block_header_of(std::size_t i) const {
  auto found = std::lower_bound(block_headers.begin(), block_headers.end(), i,
                                [](const MappedBlockHeader& header, std::size_t node) {
                                  return header.node < static_cast<std::int32_t>(node);
                                });
  return found != block_headers.end() && found->node == static_cast<std::int32_t>(i) ? &*found
                                                                                     : nullptr;
}

// The builder keeps a view of the text and a reference to the map, so both must outlive it.
SourceMapBuilder::SourceMapBuilder(std::string_view text, SourceMap& map) : text_(text), map_(map) {
  map_.nodes.expect_text(text.size());
}

// A node is complete: a block collection around it now ends where it ends.
// An empty node the parser places at the start of the next line ("? key"
// alone) does not carry the collection onto that line.
void SourceMapBuilder::finish_child(const MappedNode& child) {
  if (child.parent < 0) return;
  MappedNode& parent = map_.nodes[static_cast<std::size_t>(child.parent)];
  // A flow collection takes its end from its own end event instead, since its closing bracket lies
  // past the last child.
  if (parent.style != MappedStyle::Block) return;
  bool empty_at_line_start =
      child.start == child.end && child.start > 0 && text_[child.start - 1] == '\n';
  // In "? key" with a line feed after it, the key ends at 5 and an empty value at 6 follows the
  // line feed, so the mapping keeps end 5.
  if (!empty_at_line_start) parent.end = child.end;
}

// Events must come in parse order: a document's start before its nodes, since both add_node and
// the document's end use documents.back(), and each collection's end after its start, since it
// pops the stack.
void SourceMapBuilder::observe(const ParseEvent& event) {
  switch (event.kind) {
    case EventKind::StreamStart:
    case EventKind::StreamEnd:
      break;
    case EventKind::DocumentStart: {
      MappedDocument mapped;
      mapped.start = offset(event.span.start);
      mapped.explicit_start = event.explicit_marker;
      map_.documents.push_back(mapped);
      break;
    }
    case EventKind::DocumentEnd: {
      MappedDocument& mapped = map_.documents.back();
      mapped.explicit_end = event.explicit_marker;
      // Without a closing marker the document stops with its root node, whose end is final by now.
      // A document without a root has only the event's span to go by.
      mapped.end = event.explicit_marker || mapped.root < 0
                       ? offset(event.span.end)
                       : map_.nodes[static_cast<std::size_t>(mapped.root)].end;
      break;
    }
    case EventKind::SequenceEnd:
    case EventKind::MappingEnd:
      end_collection(event);
      break;
    case EventKind::Alias:
    case EventKind::Scalar:
    case EventKind::SequenceStart:
    case EventKind::MappingStart:
      add_node(event);
      break;
  }
}

void SourceMapBuilder::end_collection(const ParseEvent& event) {
  std::int32_t index = open_.back();
  open_.pop_back();
  MappedNode& node = map_.nodes[static_cast<std::size_t>(index)];
  // Every node added since the collection opened lies inside it, so the newest index closes the
  // subtree: for "[a, b]" as nodes 0 to 2, node 0 gets last 2.
  node.last = static_cast<std::int32_t>(map_.nodes.size()) - 1;
  // A block collection already ends where its last child ends (see below).
  if (node.style == MappedStyle::Flow) node.end = offset(event.span.end);
  // This must follow the setting of the end above, because it hands that end to the parent. Nested
  // block collections pass their ends outward this way, one level per end event.
  finish_child(node);
}

void SourceMapBuilder::add_node(const ParseEvent& event) {
  MappedNode node;
  node.parent = open_.empty() ? -1 : open_.back();
  node.start = offset(event.span.start);
  node.end = offset(event.span.end);
  node.column = static_cast<std::uint32_t>(event.span.start.column);
  node.has_tag = event.has_tag;
  if (event.kind == EventKind::Alias) node.kind = MappedKind::Alias;
  // The index is taken before the push, so it is the slot the node will fill, and the side tables
  // can refer to it already.
  std::int32_t index = static_cast<std::int32_t>(map_.nodes.size());
  if (event.anchor_id != 0) {
    node.has_anchor = true;
    map_.anchors.push_back(MappedAnchor{index, static_cast<std::uint32_t>(event.anchor_id)});
  }
  if (event.kind == EventKind::Scalar) {
    node.style = scalar_style(event.style);
    if (node.style == MappedStyle::Literal || node.style == MappedStyle::Folded) {
      const BlockHeader& header = event.block_header;
      MappedBlockHeader mapped;
      mapped.node = index;
      mapped.start = static_cast<std::uint32_t>(event.block_header_start);
      // One byte for the "|" or ">" and then the indicators: a "|2-" at offset 10 has two of them
      // and ends at 13.
      mapped.end = mapped.start + 1 + header.indicators;
      mapped.chomping = header.chomping;
      mapped.indentation = header.indentation;
      map_.block_headers.push_back(mapped);
      // Without keep chomping, the trailing blank lines are no part of it.
      if (header.chomping != Chomping::Keep && header.content_end < node.end)
        node.end = static_cast<std::uint32_t>(header.content_end);
    }
  } else if (event.kind != EventKind::Alias) {
    node.kind = event.kind == EventKind::SequenceStart ? MappedKind::Sequence : MappedKind::Mapping;
    node.style = event.flow ? MappedStyle::Flow : MappedStyle::Block;
  }
  // Right for a leaf; end_collection overwrites it for a collection.
  node.last = index;
  map_.nodes.push_back(node);
  // This has to run before the node itself goes on the stack, or a root collection would not be
  // seen as the root.
  if (open_.empty()) map_.documents.back().root = index;
  if (node.kind == MappedKind::Sequence || node.kind == MappedKind::Mapping) {
    open_.push_back(index);
    // Until a child ends, a block collection ends where its properties do.
    if (node.style == MappedStyle::Block) map_.nodes.back().end = node.start;
  } else {
    // A leaf is complete at once. For a block scalar the parent thus gets the end already trimmed
    // above.
    finish_child(map_.nodes.back());
  }
}

bool build_source_map(std::string_view text, bool multi, SourceMap& map, std::string& error) {
  // Refused before the map is reset, so the caller's map is untouched on this failure; after a
  // parse error it may hold part of the text's nodes.
  if (text.size() > kMaxMappedTextBytes) {
    error = "A text to map must be shorter than 2^31 bytes";
    return false;
  }
  // The builder only appends, and its indices count from the map's first node, so it must start
  // from an empty map.
  map = SourceMap();
  SourceMapBuilder builder(text, map);
  LoadOptions options;
  options.multi = multi;
  // The builder is filled during the load below and must live until that returns; the loaded
  // documents themselves are dropped.
  options.observer = &builder;
  LoadedDocuments documents;
  return load_yaml_documents(text, options, documents, error);
}

}  // namespace quorvel
