// The emitter: node trees to block-style YAML text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "loading/node.hpp"

namespace quorvel {

struct EmitWidth {
  bool limited = false;   // absent: no folding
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
