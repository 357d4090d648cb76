// Where each node of a YAML text sits: the source map that lossless editing
// works from. Built from the parser's events and spans as an observer of the
// load that reads the same text, so the text is parsed once for both, while
// the ordinary read path and its 16-byte node tree stay as they are. Nothing
// here touches R.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "core/arena.hpp"
#include "loading/load.hpp"

namespace quorvel {

enum class MappedKind : std::uint8_t { Scalar, Sequence, Mapping, Alias };

// The presentation of a node as written: a scalar's style, or whether a
// collection is in flow style.
enum class MappedStyle : std::uint8_t {
  Plain,
  SingleQuoted,
  DoubleQuoted,
  Literal,
  Folded,
  Block,
  Flow
};

// One node, in document order (a parent before its children; a mapping's
// children alternate key, value).
// Offsets and indices fit 32 bits: the text of one R string stays below 2^31
// bytes (the routine checks this before mapping), and a node takes at least
// one byte. A large text has a node every dozen bytes or so, so a node keeps
// to 24 bytes: anchors and aliases, which few nodes have, stand in a table of
// their own, and a node's document follows from the documents' roots.
struct MappedNode {
  MappedKind kind = MappedKind::Scalar;
  MappedStyle style = MappedStyle::Plain;
  bool has_tag = false;
  bool has_anchor = false;   // in SourceMap::anchors: an anchor defined here, or an alias
  std::int32_t parent = -1;  // index of the parent node, -1 for a document root
  std::int32_t last = 0;     // index of the last node of its subtree (itself when a leaf)
  // Bytes [start, end) of the node with its properties. A block collection
  // ends where its last child ends; a block scalar ends after the line break
  // of its last line that is not blank (with keep chomping, "|+", after all
  // its lines).
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t column = 0;  // column of `start` in characters, from 0
};

// The anchor defined at a node (its id, counted from 1 over the text), or
// for an alias the anchor it refers to.
struct MappedAnchor {
  std::int32_t node = 0;
  std::uint32_t id = 0;
};

// The header of a block scalar node, as the scanner read it: where its "|"
// or ">" stands (after the node's properties), where its indicators end (a
// comment or the line break follows), its chomping and its indentation
// indicator (0 for none).
struct MappedBlockHeader {
  std::int32_t node = 0;
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  Chomping chomping = Chomping::Clip;
  std::uint8_t indentation = 0;
};

// The nodes of a map, in segments that never move (no copy while a large map
// grows) carved from an arena, whose large blocks may be backed by huge pages:
// a large map is mostly fresh memory, and faulting it in 4 KiB pages would
// cost more than building it.
class MappedNodes {
 public:
  std::size_t size() const { return size_; }
  MappedNode& operator[](std::size_t i) { return segments_[i >> kShift][i & kMask]; }
  const MappedNode& operator[](std::size_t i) const { return segments_[i >> kShift][i & kMask]; }
  MappedNode& back() { return (*this)[size_ - 1]; }

  void push_back(const MappedNode& node) {
    // A segment is raw storage: each slot is written once, by the push that fills it.
    if ((size_ & kMask) == 0)
      segments_.push_back(static_cast<MappedNode*>(
          arena_.allocate(kSegment * sizeof(MappedNode), alignof(MappedNode))));
    new (&segments_[size_ >> kShift][size_ & kMask]) MappedNode(node);
    ++size_;
  }
  // A hint that a text of `bytes` bytes is to be mapped.
  void expect_text(std::size_t bytes) { arena_.expect_bytes(bytes / 12 * sizeof(MappedNode)); }

 private:
  static constexpr std::size_t kShift = 14;
  static constexpr std::size_t kSegment = std::size_t{1} << kShift;
  static constexpr std::size_t kMask = kSegment - 1;

  Arena arena_;
  std::vector<MappedNode*> segments_;
  std::size_t size_ = 0;
};

// One document: its bytes from the first byte of its prefix (directives,
// "---") to the end of its "..." or of its last node, and its root node.
struct MappedDocument {
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::int32_t root = -1;
  bool explicit_start = false;
  bool explicit_end = false;
};

struct SourceMap {
  MappedNodes nodes;
  std::vector<MappedDocument> documents;
  std::vector<MappedAnchor> anchors;             // by node, in document order
  std::vector<MappedBlockHeader> block_headers;  // by node, in document order

  // The document (from 0) that node `i` belongs to.
  std::size_t document_of(std::size_t i) const;
  // The anchor id of node `i` (for an alias, the id it refers to), 0 for none.
  std::uint32_t anchor_of(std::size_t i) const;
  // The header of block scalar node `i`; null for any other node.
  const MappedBlockHeader* block_header_of(std::size_t i) const;
};

// The longest text a map is built for: its offsets fit 32-bit integers (and
// R's integers, for the R side).
inline constexpr std::size_t kMaxMappedTextBytes = INT32_MAX;

// Builds the map of `text` (at most kMaxMappedTextBytes) into an empty `map` from
// the events of a load of that text: set it as the load's observer. It maps what the load
// reads: every document with `multi`, otherwise the first only.
class SourceMapBuilder final : public EventObserver {
 public:
  SourceMapBuilder(std::string_view text, SourceMap& map);

  void observe(const ParseEvent& event) override;

 private:
  void add_node(const ParseEvent& event);
  void end_collection(const ParseEvent& event);
  void finish_child(const MappedNode& child);

  std::string_view text_;
  SourceMap& map_;
  std::vector<std::int32_t> open_;  // the open collections, innermost last
};

// Loads `text` only to map it (the native tests' way in). Returns false with
// `error` set to the parse error message for text that is not YAML.
bool build_source_map(std::string_view text, bool multi, SourceMap& map, std::string& error);

}  // namespace quorvel
