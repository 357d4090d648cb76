// Tags as the R side writes them and as the reader sees them again (see the
// header). The rules restate the `yaml_tag` conversion of the R side and the
// tag resolution of the loader, written independently of both.
#include "tag_forms.hpp"

#include <string>
#include <string_view>

#include "core/char_classes.hpp"
#include "core/utf8.hpp"

namespace quorvel::fuzzing {

namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

const YamlTag* make_tag(Arena& arena, std::string_view handle, std::string_view suffix) {
  YamlTag* tag = arena.allocate_array<YamlTag>(1);
  tag->handle = arena.copy_text(handle);
  tag->suffix = arena.copy_text(suffix);
  return tag;
}

YamlNode wrap(Arena& arena, const YamlTag* tag, const YamlNode& inner) {
  return YamlNode::tagged(tag, arena.copy_array(&inner, 1));
}

// The core types a verbatim tag names when it is split like "!!" tags.
bool is_core_type(std::string_view name) {
  return name == "str" || name == "int" || name == "float" || name == "bool" || name == "null" ||
         name == "seq" || name == "map";
}

// Whether a core tag named `type` reads the scalar `value` back unchanged.
bool core_tag_keeps(std::string_view type, const YamlNode& value) {
  switch (value.scalar_kind()) {
    case ScalarKind::String:
      return type == "str";
    case ScalarKind::Integer:
      return type == "int";
    case ScalarKind::FloatingPoint:
      return type == "float";
    case ScalarKind::Boolean:
      return type == "bool";
    case ScalarKind::Null:
      return type == "null";
  }
  return false;
}

Mapped worst(Mapped a, Mapped b) { return a > b ? a : b; }

// Maps every node of a tree with `map_tag` applied to Tagged nodes, rebuilding
// mappings with the insertion rule (mapped keys may become equal).
template <class TagRule>
Mapped map_tree(const YamlNode& node, Arena& arena, YamlNode& out, TagRule& rule) {
  switch (node.kind()) {
    case NodeKind::Value:
      out = node;
      return Mapped::Exact;
    case NodeKind::Sequence: {
      YamlNode* items = arena.allocate_array<YamlNode>(node.size());
      Mapped state = Mapped::Exact;
      for (std::size_t i = 0; i < node.size(); ++i)
        state = worst(state, map_tree(node.item(i), arena, items[i], rule));
      out = YamlNode::sequence(items, node.size());
      return state;
    }
    case NodeKind::Mapping: {
      MappingBuilder builder;
      Mapped state = Mapped::Exact;
      for (std::size_t i = 0; i < node.size(); ++i) {
        YamlNode key, value;
        state = worst(state, map_tree(node.entry(i).key, arena, key, rule));
        state = worst(state, map_tree(node.entry(i).value, arena, value, rule));
        builder.insert(key, value);
      }
      out = builder.finish(arena);
      return state;
    }
    case NodeKind::Tagged: {
      YamlNode inner;
      Mapped state = map_tree(*node.inner(), arena, inner, rule);
      return worst(state, rule(*node.tag(), inner, out));
    }
    case NodeKind::Representation:
    case NodeKind::Alias:
    case NodeKind::BadValue:
      break;
  }
  return Mapped::Refused;
}

// The R side: the full tag text, trimmed, becomes a tag with the handle "!".
struct WrittenTagRule {
  Arena& arena;
  Mapped operator()(const YamlTag& tag, const YamlNode& inner, YamlNode& out) {
    std::string full = std::string(tag.handle) + std::string(tag.suffix);
    std::string_view text = trim_unicode_white_space(full);
    if (text.empty()) {
      out = inner;
      return Mapped::Exact;
    }
    std::string suffix;
    if (text == "!!" || text == kCoreTagPrefix) return Mapped::Refused;
    if (text == "!") {
      suffix = "";
    } else if (starts_with(text, "!!")) {
      suffix = std::string(text.substr(1));
    } else if (starts_with(text, kCoreTagPrefix)) {
      suffix = "!" + std::string(text.substr(kCoreTagPrefix.size()));
    } else if (text[0] == '!') {
      suffix = std::string(text.substr(1));
    } else if (is_verbatim_tag(text)) {
      suffix = "<" + std::string(text) + ">";
    } else {
      return Mapped::Refused;  // neither local nor a URI (a %TAG prefix without a scheme)
    }
    out = wrap(arena, make_tag(arena, "!", suffix), inner);
    return Mapped::Exact;
  }
};

// The reader: "!!r" is the core tag r, "!<u>" the verbatim tag u; core tags on
// scalars are applied and "seq"/"map" on their own kinds dropped.
struct ReadTagRule {
  Arena& arena;
  Mapped core(std::string_view type, const YamlNode& inner, YamlNode& out) {
    if (inner.kind() == NodeKind::Value) {
      if (!core_tag_keeps(type, inner)) return Mapped::Unpredictable;
      out = inner;
      return Mapped::Exact;
    }
    if ((type == "seq" && inner.kind() == NodeKind::Sequence) ||
        (type == "map" && inner.kind() == NodeKind::Mapping)) {
      out = inner;
      return Mapped::Exact;
    }
    out = wrap(arena, make_tag(arena, kCoreTagPrefix, type), inner);
    return Mapped::Exact;
  }
  Mapped operator()(const YamlTag& tag, const YamlNode& inner, YamlNode& out) {
    if (tag.handle != "!") return Mapped::Unpredictable;
    std::string_view suffix = tag.suffix;
    if (starts_with(suffix, "!")) {
      if (suffix.size() == 1) return Mapped::Unpredictable;
      return core(suffix.substr(1), inner, out);
    }
    if (starts_with(suffix, "<") && suffix.size() >= 2 && suffix.back() == '>') {
      std::string_view uri = suffix.substr(1, suffix.size() - 2);
      if (starts_with(uri, kCoreTagPrefix) && is_core_type(uri.substr(kCoreTagPrefix.size())))
        return core(uri.substr(kCoreTagPrefix.size()), inner, out);
      out = wrap(arena, make_tag(arena, "", uri), inner);
      return Mapped::Exact;
    }
    out = wrap(arena, &tag, inner);
    return Mapped::Exact;
  }
};

}  // namespace

Mapped written_tree(const YamlNode& loaded, Arena& arena, YamlNode& written) {
  WrittenTagRule rule{arena};
  return map_tree(loaded, arena, written, rule);
}

Mapped read_tree(const YamlNode& written, Arena& arena, YamlNode& read) {
  ReadTagRule rule{arena};
  return map_tree(written, arena, read, rule);
}

}  // namespace quorvel::fuzzing
