// Flow style: a node on one line, as "[a, b]", "{k: v}" or a scalar, for the
// places where only a flow text can stand (an entry of a flow collection that
// an edit writes, a key there). Scalars are written by the same functions as
// in block style (scalar_presentation.cpp), which in flow mode choose only
// the one-line forms and quote a string holding a flow indicator, so both
// styles write the same escapes. The walk recurses once per nesting level,
// bounded as the block walk is by the maker of the tree.
#include "emitter/yaml_emitter.hpp"

namespace quorvel {

namespace {

// Restores a flag of the emitter when a flow walk ends, however it ends.
class FlagScope {
 public:
  FlagScope(bool& flag, bool value) : flag_(flag), saved_(flag) { flag_ = value; }
  ~FlagScope() { flag_ = saved_; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
  bool saved_;
};

}  // namespace

bool YamlEmitter::emit_flow(const YamlNode& node, StringStyle style, bool key) {
  FlagScope flow(flow_mode_, true);
  FlagScope key_scope(key_mode_, key);
  switch (node.kind()) {
    case NodeKind::Value:
      if (node.scalar_kind() == ScalarKind::String) return write_string_as(node.text(), style);
      write_scalar(node);
      return true;
    case NodeKind::Sequence:
      // flow_sequence ::= "[" ( flow_node ( "," flow_node )* )? "]"
      if (key) return false;
      write_char('[');
      for (std::size_t i = 0; i < node.size(); ++i) {
        if (i > 0) write_pair(',', ' ');
        if (!emit_flow(node.item(i), StringStyle::Any, false)) return false;
      }
      write_char(']');
      return true;
    case NodeKind::Mapping:
      // flow_mapping ::= "{" ( key ":" flow_node ( "," key ":" flow_node )* )? "}"
      if (key) return false;
      write_char('{');
      for (std::size_t i = 0; i < node.size(); ++i) {
        if (i > 0) write_pair(',', ' ');
        const MapEntry& entry = node.entry(i);
        if (!emit_flow(entry.key, StringStyle::Any, true)) return false;
        write_pair(':', ' ');
        if (!emit_flow(entry.value, StringStyle::Any, false)) return false;
      }
      write_char('}');
      return true;
    case NodeKind::Tagged:
      write_inline(tag_text(*node.tag()));
      write_char(' ');
      return emit_flow(*node.inner(), style, key);
    case NodeKind::Representation:
    case NodeKind::Alias:
    case NodeKind::BadValue:
      break;
  }
  return false;
}

}  // namespace quorvel
