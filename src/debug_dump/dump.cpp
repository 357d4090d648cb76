// The debug dump's tree notation.
//
// Every nested item stands on its own line, indented four spaces per depth,
// and is followed by ","; names are the node and scalar kinds as the program
// calls them. The writer recurses once per tree level: loaded trees are at
// most as deep as the parser's nesting limit allows, far from the C stack's.
#include "debug_dump/dump.hpp"

#include "debug_dump/float_notation.hpp"
#include "debug_dump/printable.hpp"

namespace quorvel {

namespace {

class TreeWriter {
 public:
  explicit TreeWriter(std::string& out) : out_(out) {}

  void documents(const std::vector<YamlNode>& roots) { list(roots.data(), roots.size(), 0); }

 private:
  void line(std::size_t depth) {
    out_.push_back('\n');
    out_.append(depth * 4, ' ');
  }

  // "[" item, ... "]" at `depth`; an empty list is "[]".
  void list(const YamlNode* items, std::size_t count, std::size_t depth) {
    out_.push_back('[');
    if (count == 0) {
      out_.push_back(']');
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      line(depth + 1);
      node(items[i], depth + 1);
      out_.push_back(',');
    }
    line(depth);
    out_.push_back(']');
  }

  void map(const YamlNode& mapping, std::size_t depth) {
    out_.push_back('{');
    if (mapping.size() == 0) {
      out_.push_back('}');
      return;
    }
    for (std::size_t i = 0; i < mapping.size(); ++i) {
      line(depth + 1);
      node(mapping.entry(i).key, depth + 1);
      out_ += ": ";
      node(mapping.entry(i).value, depth + 1);
      out_.push_back(',');
    }
    line(depth);
    out_.push_back('}');
  }

  // `Name(` then the contents, each on its own line at depth + 1, then `)`.
  void open(const char* name, std::size_t depth) {
    out_ += name;
    out_.push_back('(');
    line(depth + 1);
  }
  void next_item(std::size_t depth) {
    out_.push_back(',');
    line(depth + 1);
  }
  void close(std::size_t depth) {
    out_.push_back(',');
    line(depth);
    out_.push_back(')');
  }

  void tag(const YamlTag* tag, std::size_t depth) {
    out_ += "Tag {";
    line(depth + 1);
    out_ += "handle: ";
    append_string_notation(out_, tag != nullptr ? tag->handle : std::string_view());
    out_.push_back(',');
    line(depth + 1);
    out_ += "suffix: ";
    append_string_notation(out_, tag != nullptr ? tag->suffix : std::string_view());
    out_.push_back(',');
    line(depth);
    out_.push_back('}');
  }

  void scalar(const YamlNode& node, std::size_t depth) {
    switch (node.scalar_kind()) {
      case ScalarKind::Null:
        out_ += "Null";
        return;
      case ScalarKind::Boolean:
        open("Boolean", depth);
        out_ += node.boolean() ? "true" : "false";
        break;
      case ScalarKind::Integer:
        open("Integer", depth);
        out_ += std::to_string(node.integer());
        break;
      case ScalarKind::FloatingPoint:
        open("FloatingPoint", depth);
        append_float_notation(out_, node.real());
        break;
      case ScalarKind::String:
        open("String", depth);
        append_string_notation(out_, node.text());
        break;
    }
    close(depth);
  }

  void node(const YamlNode& node, std::size_t depth) {
    switch (node.kind()) {
      case NodeKind::Value:
        open("Value", depth);
        scalar(node, depth + 1);
        close(depth);
        return;
      case NodeKind::Sequence:
        open("Sequence", depth);
        list(node.items(), node.size(), depth + 1);
        close(depth);
        return;
      case NodeKind::Mapping:
        open("Mapping", depth);
        map(node, depth + 1);
        close(depth);
        return;
      case NodeKind::Tagged:
        open("Tagged", depth);
        tag(node.tag(), depth + 1);
        next_item(depth);
        this->node(*node.inner(), depth + 1);
        close(depth);
        return;
      case NodeKind::BadValue:
        out_ += "BadValue";
        return;
      case NodeKind::Representation:
        // Not made by the dump's own loading (scalars are typed early); shown
        // for trees from elsewhere as the text, then the tag when there is one.
        open("Representation", depth);
        append_string_notation(out_, node.text());
        if (node.tag() != nullptr) {
          next_item(depth);
          tag(node.tag(), depth + 1);
        }
        close(depth);
        return;
      case NodeKind::Alias:
        open("Alias", depth);
        out_ += std::to_string(node.anchor_id());
        close(depth);
        return;
    }
  }

  std::string& out_;
};

}  // namespace

std::string render_debug_dump(const std::vector<YamlNode>& documents) {
  std::string out;
  TreeWriter(out).documents(documents);
  return out;
}

}  // namespace quorvel
