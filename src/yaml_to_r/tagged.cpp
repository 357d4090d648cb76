// Tagged nodes to R: through the caller's handler when its tag has one,
// otherwise as the inner value carrying the tag in its `yaml_tag` attribute.
//
// A handler always receives the converted inner node, so handlers of nodes
// inside it have run before it; its result takes the node's place as it is.
#include <string_view>

#include "yaml_to_r/context.hpp"

namespace quorvel {
namespace {

// Core tags whose meaning R already holds in the value's type: they leave no
// attribute behind.
bool is_self_evident_core_type(std::string_view suffix) {
  return suffix == "str" || suffix == "int" || suffix == "float" || suffix == "bool" ||
         suffix == "null" || suffix == "seq" || suffix == "map";
}

// The steps after the inner conversion, out of the recursive frames.
[[gnu::noinline]] bool call_handler(ConversionContext& context, SEXP function,
                                    const ProtectedObject& value, ProtectedObject& out) {
  return context.take(call_function(function, value.get()), out);
}

[[gnu::noinline]] bool set_tag_attribute(ConversionContext& context, const YamlTag& tag,
                                         ProtectedObject& value) {
  if (tag.is_core() && is_self_evident_core_type(tag.suffix)) return true;
  if (tag.handle.empty() && tag.suffix.empty()) return true;
  context.tag_text.assign(tag.handle).append(tag.suffix);
  ProtectedObject text;
  if (!context.take(make_string(context.tag_text), text)) return false;
  Status set = set_attribute(value.get(), quorvel_sym_yaml_tag, text.get());
  if (!set) return context.fail(set.take_error());
  return true;
}

}  // namespace

bool apply_handler(ConversionContext& context, SEXP function, YamlNode& inner,
                   ProtectedObject& out) {
  ProtectedObject value;
  if (!convert_node(context, inner, value)) return false;
  return call_handler(context, function, value, out);
}

bool convert_tagged_without_handler(ConversionContext& context, YamlNode& node,
                                    ProtectedObject& out) {
  if (!convert_node(context, *node.inner(), out)) return false;
  return set_tag_attribute(context, *node.tag(), out);
}

}  // namespace quorvel
