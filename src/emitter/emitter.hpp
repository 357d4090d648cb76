// The emitter: node trees to block-style YAML text.
//
// emit_documents writes node trees; the R to YAML conversion instead drives a
// YamlEmitter (yaml_emitter.hpp) piece by piece as it walks an R value, and
// hands it the node trees of the few values it builds as trees. Either way
// every document is written in one pass into one growing text: block collections with two spaces
// per level, plain or double-quoted scalars, literal blocks for multi-line strings and folded
// blocks for long strings when a width is given. It accepts the node kinds the
// R to YAML conversion makes (Value, Sequence, Mapping, Tagged); any other
// kind is an internal fault. The walk recurses once per nesting level, so the
// depth of the trees it gets must be bounded by their maker (the conversion
// stops at kMaxNestingDepth, src/r_to_yaml/value_tree.hpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/node.hpp"

namespace quorvel {

// The style a string is asked to be written in: Any lets the emitter choose
// (as the plain formatting does); the others are what a lossless edit asks for
// to keep the style a scalar had, and are refused where the style cannot hold
// the string in its context.
enum class StringStyle : std::uint8_t { Any, Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

struct EmitWidth {
  bool limited = false;     // absent: no folding
  std::uint64_t width = 0;  // at least 1 when limited
};

// The text of the documents, each preceded by "---\n"; with `multi` every
// document ends with a line feed, without it only the first document is
// written and no line feed follows it. No documents give the empty text.
// `size_hint`, when the caller knows roughly how long the text will be, is
// reserved up front so that the text is not copied as it grows.
std::string emit_documents(const YamlNode* documents, std::size_t count, bool multi,
                           EmitWidth width, std::size_t size_hint = 0);

}  // namespace quorvel
