// Where each node of a YAML text sits: the source map that lossless editing
// works from. Built from the parser's events and spans, separately from the
// loader, so that the ordinary read path and its 16-byte node tree stay as
// they are. Nothing here touches R.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
// Offsets, lines and indices fit 32 bits: the text of one R string stays
// below 2^31 bytes (the R side checks this before mapping), and a node takes
// at least one byte. Small nodes keep the map of a large text small.
struct MappedNode {
  MappedKind kind = MappedKind::Scalar;
  MappedStyle style = MappedStyle::Plain;
  bool has_tag = false;
  std::uint32_t document = 0;  // from 0
  std::int32_t parent = -1;    // index of the parent node, -1 for a document root
  std::int32_t last = 0;       // index of the last node of its subtree (itself when a leaf)
  std::uint32_t anchor = 0;    // anchor defined here (ids count from 1), 0 for none
  std::uint32_t alias_of = 0;  // Alias: the anchor referred to
  // Bytes [start, end) of the node with its properties. A block collection
  // ends where its last child ends; a block scalar ends after the line break
  // of its last line that is not blank (with keep chomping, "|+", after all
  // its lines).
  std::uint32_t start = 0;
  std::uint32_t end = 0;
  std::uint32_t line = 1;    // line of `start`, from 1
  std::uint32_t column = 0;  // column of `start` in characters, from 0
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
  std::vector<MappedNode> nodes;
  std::vector<MappedDocument> documents;
};

// Maps `text` (shorter than 2^31 bytes): every document when `multi`,
// otherwise the first only (the text after it is not read). Returns false
// with `error` set to the parse error message for text that is not YAML.
bool build_source_map(std::string_view text, bool multi, SourceMap& map, std::string& error);

}  // namespace quorvel
