// Documents, block collections and tags.
//
// The emitter writes block style only: a non-empty collection is never written
// in flow style, "[]" and "{}" stand for the empty ones. Each nesting level of
// block collections indents by two spaces; a collection that follows "- ", "? "
// or the ": " of a complex key starts on that same line (compact form), while
// one that is the value of a simple key starts on the next line. Scalars are
// written by scalar_presentation.cpp and block_scalars.cpp.
#include "emitter/emitter.hpp"

#include "core/internal_fault.hpp"
#include "core/utf8.hpp"
#include "emitter/yaml_emitter.hpp"

namespace quorvel {

namespace {

[[noreturn]] void refuse_node() {
  raise_internal_fault("parser-only YAML node reached the private emitter");
}

// A string key of at most this many bytes is simple whatever it holds: each
// byte takes at most 6 characters when escaped ("\u001b"), and 6 * 170 + 2
// quotes stay within kMaxImplicitKeyLength. Scalars other than strings are never
// wider than a double's 330 characters.
constexpr std::size_t kAlwaysSimpleKeyBytes = 170;
static_assert(6 * kAlwaysSimpleKeyBytes + 2 <= kMaxImplicitKeyLength, "short keys must fit");

}  // namespace

bool is_simple_string_key(std::string_view text) {
  if (text.size() <= kAlwaysSimpleKeyBytes) return true;
  return predicted_string_width(text) <= kMaxImplicitKeyLength;
}

namespace {

bool is_simple_key(const YamlNode& key) {
  if (key.kind() == NodeKind::Value &&
      (key.scalar_kind() != ScalarKind::String || key.size() <= kAlwaysSimpleKeyBytes))
    return true;
  std::size_t width = 0;
  return key_width(key, width) && width <= kMaxImplicitKeyLength;
}

bool is_nonempty_collection(const YamlNode& node) {
  return (node.kind() == NodeKind::Sequence || node.kind() == NodeKind::Mapping) && node.size() > 0;
}

}  // namespace

std::string emit_documents(const YamlNode* documents, std::size_t count, bool multi,
                           EmitWidth width, std::size_t size_hint) {
  YamlEmitter emitter(width, size_hint);
  return emitter.emit(documents, count, multi);
}

std::string YamlEmitter::emit(const YamlNode* documents, std::size_t count, bool multi) {
  // No documents give the empty text, also with `multi`: a lone "---" line
  // would read back as one empty (null) document.
  if (count == 0) return std::string();
  std::size_t documents_to_write = multi ? count : 1;
  for (std::size_t i = 0; i < documents_to_write; ++i) {
    begin_document();
    emit_node(documents[i]);
    if (multi) write_newline();
  }
  finish(multi);
  return std::string(sink_.view());
}

void YamlEmitter::begin_document() {
  write_inline("---");
  write_newline();
  level_ = 0;
  key_mode_ = false;
}

void YamlEmitter::finish(bool multi) {
  // A block scalar with "clip" chomping keeps its final line feed only when a
  // line break follows its last line. A single document has no line break
  // after its last line, so when it ends with such a block (a string ending in
  // one line feed) that line feed would be lost on reading: write it.
  if (!multi && clipped_block_end_ == sink_.size()) write_newline();
}

std::size_t YamlEmitter::column() const { return utf8_length(sink_.view().substr(line_start_)); }

void YamlEmitter::emit_node(const YamlNode& node) {
  switch (node.kind()) {
    case NodeKind::Value:
      write_scalar(node);
      return;
    case NodeKind::Sequence:
      emit_sequence(node);
      return;
    case NodeKind::Mapping:
      emit_mapping(node);
      return;
    case NodeKind::Tagged:
      emit_tagged(node);
      return;
    case NodeKind::Representation:
    case NodeKind::Alias:
    case NodeKind::BadValue:
      break;
  }
  refuse_node();
}

// block_sequence ::= ( indentation "-" value )+
void YamlEmitter::emit_sequence(const YamlNode& node) {
  if (node.size() == 0) {
    write_inline("[]");
    return;
  }
  ++level_;
  for (std::size_t i = 0; i < node.size(); ++i) {
    if (i > 0) {
      write_newline();
      write_indent();
    }
    write_char('-');
    emit_value(true, node.item(i));
  }
  --level_;
}

// block_mapping ::= ( indentation ( simple_key ":" value
//                                 | "?" key newline indentation ":" value ) )+
void YamlEmitter::emit_mapping(const YamlNode& node) {
  if (node.size() == 0) {
    write_inline("{}");
    return;
  }
  ++level_;
  for (std::size_t i = 0; i < node.size(); ++i) {
    const MapEntry& entry = node.entry(i);
    if (i > 0) {
      write_newline();
      write_indent();
    }
    if (is_simple_key(entry.key)) {
      key_mode_ = true;
      emit_node(entry.key);
      key_mode_ = false;
      write_char(':');
      emit_value(false, entry.value);
    } else {
      write_char('?');
      key_mode_ = true;
      emit_value(true, entry.key);
      key_mode_ = false;
      write_newline();
      write_indent();
      write_char(':');
      emit_value(true, entry.value);
    }
  }
  --level_;
}

void YamlEmitter::emit_value(bool inline_value, const YamlNode& node) {
  if (!inline_value && is_nonempty_collection(node)) {
    write_newline();
    write_spaces(2 * level_);
  } else {
    write_char(' ');
  }
  emit_node(node);
}

// A tag, then the node: after one space, or on the next line for a non-empty
// collection (the tag line ends with the tag).
void YamlEmitter::emit_tagged(const YamlNode& node) {
  const YamlNode& inner = *node.inner();
  write_tag(*node.tag(), is_nonempty_collection(inner));
  emit_node(inner);
}

}  // namespace quorvel
