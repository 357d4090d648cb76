// Scalars on their way to R: resolution of the loader's Representation nodes
// by the YAML 1.2 core schema, and the R value or list element record of a
// resolved scalar.
//
// Resolution rewrites the node where it stands in the tree, so a key or an
// item that is looked at twice (simplification first tries, then the list
// conversion takes over) is resolved once. Only a tagged scalar needs storage
// of its own: its inner Value node goes to the tree's arena.
#include <cstdint>
#include <string_view>

#include "loading/internal_fault.hpp"
#include "loading/utf8.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {
namespace {

// Whether a plain scalar's text holds nothing but White_Space characters. The
// common case, a text starting with a visible ASCII character, is decided by
// its first byte.
bool is_blank_text(std::string_view text) {
  if (text.empty()) return true;
  unsigned char first = static_cast<unsigned char>(text[0]);
  if (first > 0x20 && first < 0x80) return false;
  return trim_unicode_white_space(text).empty();
}

// The core types that resolution handles itself; every other core tag stays on
// its scalar.
bool is_resolved_core_type(std::string_view suffix) {
  return suffix == "str" || suffix == "int" || suffix == "float" || suffix == "bool" ||
         suffix == "null";
}

YamlNode tagged_string(ConversionContext& context, const YamlTag* tag, std::string_view text) {
  YamlNode* inner = context.arena.allocate_array<YamlNode>(1);
  *inner = YamlNode::string_value(text);
  return YamlNode::tagged(tag, inner);
}

}  // namespace

void resolve_scalar_node(ConversionContext& context, YamlNode& node) {
  if (node.kind() != NodeKind::Representation) return;
  std::string_view text = node.text();
  ScalarStyle style = node.style();
  const YamlTag* tag = node.tag();
  if (tag == nullptr) {
    if (style != ScalarStyle::Plain) {
      node = YamlNode::string_value(text);
    } else if (is_blank_text(text)) {
      node = YamlNode::null_value();
    } else {
      node = YamlNode::value(resolve_plain_scalar(text));
    }
    return;
  }
  if (!tag->is_core()) {
    // A local or foreign tag: the text is kept as written, unresolved.
    node = tagged_string(context, tag, text);
    return;
  }
  if (tag->suffix == "null" && style == ScalarStyle::Plain && is_blank_text(text)) {
    node = YamlNode::null_value();
  } else if (is_resolved_core_type(tag->suffix)) {
    node = resolve_core_tagged_scalar(text, style, tag->suffix);
  } else {
    node = tagged_string(context, tag, text);
  }
}

bool convert_scalar(ConversionContext& context, const YamlNode& node, ProtectedObject& out) {
  switch (node.scalar_kind()) {
    case ScalarKind::Null:
      return context.take(ProtectedObject::hold(R_NilValue), out);
    case ScalarKind::Boolean:
      return context.take(make_logical(node.boolean() ? 1 : 0), out);
    case ScalarKind::Integer:
      if (fits_r_integer(node.integer())) {
        return context.take(make_integer(static_cast<int>(node.integer())), out);
      }
      return context.take(make_double(static_cast<double>(node.integer())), out);
    case ScalarKind::FloatingPoint:
      return context.take(make_double(node.real()), out);
    case ScalarKind::String:
      return context.take(make_string(node.text()), out);
  }
  raise_internal_fault("a Value node holds an unknown scalar kind");
}

bool scalar_list_element(ConversionContext& context, const YamlNode& node, ListElement& out) {
  out.integer_value = 0;
  out.double_value = 0.0;
  out.string = NativeString{nullptr, 0, 0};
  switch (node.scalar_kind()) {
    case ScalarKind::Null:
      out.kind = LIST_ELEMENT_NULL;
      return true;
    case ScalarKind::Boolean:
      out.kind = LIST_ELEMENT_LOGICAL;
      out.integer_value = node.boolean() ? 1 : 0;
      return true;
    case ScalarKind::Integer:
      if (fits_r_integer(node.integer())) {
        out.kind = LIST_ELEMENT_INTEGER;
        out.integer_value = static_cast<std::int32_t>(node.integer());
      } else {
        out.kind = LIST_ELEMENT_DOUBLE;
        out.double_value = static_cast<double>(node.integer());
      }
      return true;
    case ScalarKind::FloatingPoint:
      out.kind = LIST_ELEMENT_DOUBLE;
      out.double_value = node.real();
      return true;
    case ScalarKind::String: {
      Result<NativeString> string = to_native_string(node.text());
      if (!string) return context.fail(string.take_error());
      out.kind = LIST_ELEMENT_STRING;
      out.string = string.value();
      return true;
    }
  }
  raise_internal_fault("a Value node holds an unknown scalar kind");
}

}  // namespace quorvel
