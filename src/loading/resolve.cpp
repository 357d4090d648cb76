// Placeholder until scalar resolution lands.
#include "loading/node.hpp"

namespace quorvel {
// Turns scalars into string values whatever their style or tag, so a plain `12` stays text.
ScalarValue resolve_plain_scalar(std::string_view text) { return ScalarValue::of_string(text); }
YamlNode resolve_core_tagged_scalar(std::string_view text, ScalarStyle, std::string_view) {
  return YamlNode::string_value(text);
}
// The tag pointer is never read, so it may be null.
YamlNode resolve_scalar(std::string_view text, ScalarStyle, const YamlTag*, Arena&) {
  return YamlNode::string_value(text);
}
}  // namespace quorvel
