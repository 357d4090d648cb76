// Tree building and emitting helpers for the emitter's tests: nodes are made in
// one Arena from short calls, and `format_single` gives what format_yaml()
// returns for one document (the text without its leading "---\n").
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

#include "emitter/emitter.hpp"
#include "core/arena.hpp"
#include "core/node.hpp"

namespace quorvel::testing_support {

class Trees {
 public:
  YamlNode str(std::string_view text) { return YamlNode::string_value(arena_.copy_text(text)); }
  YamlNode integer(std::int64_t value) { return YamlNode::integer_value(value); }
  YamlNode real(double value) { return YamlNode::double_value(value); }
  YamlNode boolean(bool value) { return YamlNode::bool_value(value); }
  YamlNode null() { return YamlNode::null_value(); }
  YamlNode seq(std::initializer_list<YamlNode> items) {
    return YamlNode::sequence(arena_.copy_array(items.begin(), items.size()), items.size());
  }
  YamlNode map(std::initializer_list<std::pair<YamlNode, YamlNode>> entries) {
    MappingBuilder builder;
    for (const auto& entry : entries) builder.insert(entry.first, entry.second);
    return builder.finish(arena_);
  }
  YamlNode tagged(std::string_view handle, std::string_view suffix, YamlNode inner) {
    YamlTag* tag = arena_.allocate_array<YamlTag>(1);
    tag->handle = arena_.copy_text(handle);
    tag->suffix = arena_.copy_text(suffix);
    YamlNode* held = arena_.copy_array(&inner, 1);
    return YamlNode::tagged(tag, held);
  }
  // A local tag "!suffix".
  YamlNode local(std::string_view suffix, YamlNode inner) { return tagged("!", suffix, inner); }
  Arena& arena() { return arena_; }

 private:
  Arena arena_;
};

inline EmitWidth no_width() { return EmitWidth{}; }
inline EmitWidth width_of(std::uint64_t width) { return EmitWidth{true, width}; }

// The text format_yaml() makes of one document.
inline std::string format_single(const YamlNode& node, EmitWidth width = EmitWidth{}) {
  std::string text = emit_documents(&node, 1, false, width);
  if (text.compare(0, 4, "---\n") == 0) text.erase(0, 4);
  return text;
}

}  // namespace quorvel::testing_support
