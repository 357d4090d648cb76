// format_for_edit: the tree of the value (value_tree.hpp), written by the
// emitter in the style and context asked for.
#include "r_to_yaml/edit_format.hpp"

#include "core/arena.hpp"
#include "emitter/yaml_emitter.hpp"
#include "r_to_yaml/value_tree.hpp"

namespace quorvel {

Result<std::optional<std::string>> format_for_edit(SEXP value, StringStyle style, bool flow,
                                                   bool key, WidthLimit width) {
  Arena arena;
  RValueConverter converter(arena);
  Result<YamlNode> tree = converter.convert_r_value(value);
  if (!tree) return tree.take_error();
  const YamlNode& node = tree.value();
  YamlEmitter emitter(EmitWidth{width.limited, width.width}, converter.estimated_text_size());
  if (flow) {
    if (!emitter.emit_flow(node, style, key)) return std::optional<std::string>();
  } else {
    if (node.kind() != NodeKind::Value || node.scalar_kind() != ScalarKind::String)
      return std::optional<std::string>();
    if (!emitter.write_string_as(node.text(), style)) return std::optional<std::string>();
    // As a single document's text: a clipped block keeps its final line feed.
    emitter.finish(false);
  }
  TextSink text = emitter.take_text();
  return std::optional<std::string>(std::string(text.view()));
}

}  // namespace quorvel
