// R values written as YAML text in one walk, without a node tree.
//
// RValueWriter visits an R value in the order the tree builder of value_tree.hpp
// does and writes, through the emitter, the very text the emitter would write
// for the tree that walk builds: a vector of a million doubles costs a million
// number texts, not a million nodes first. It lays out block sequences and
// mappings with the emitter's own pieces (entry breaks, collection breaks, key
// mode, scalar texts), so the layout rules stay in src/emitter.
//
// Two cases still go through a tree, built by RValueConverter and written by
// the emitter where the value stands: a list with a `yaml_keys` attribute
// (its mapping must be complete, later keys replacing earlier ones, before its
// first entry is written), and a value whose `yaml_tag` string R must
// translate to UTF-8 first (that R call may fail, and the node's own failures
// must be reported before its tag's).
//
// Failures are reported as the tree builder reports them: the first one met
// in the same order (keys before values, elements in order, the node before
// its tag). The text written up to a failure is left in the emitter; the
// caller discards it. The walk recurses once per nested collection, under
// kMaxNestingDepth (value_tree.hpp), as the tree builder does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "emitter/yaml_emitter.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_bridge.h"
#include "r_to_yaml/name_set.hpp"
#include "r_to_yaml/r_access.hpp"
#include "r_to_yaml/value_tree.hpp"

namespace quorvel {

class RValueWriter : private WalkErrors {
 public:
  // Strings are read through `strings` (the bytes as R stores them; the
  // encoding is asked only when they are not all ASCII).
  RValueWriter(YamlEmitter& emitter, RValueConverter& converter, const StringReader& strings)
      : emitter_(emitter), converter_(converter), strings_(strings) {}

  // Writes `value` as the node of a document at the emitter's position; false
  // after a failure, which take_error gives.
  bool write_document(SEXP value);
  CallError take_error() { return std::move(*error_); }

 private:
  // What the `yaml_tag` attribute of a value asks for.
  enum class TagUse { None, Tag, Invalid, Translate };
  struct TagReading {
    TagUse use = TagUse::None;
    const YamlTag* tag = nullptr;    // for TagUse::Tag
    std::optional<CallError> error;  // for TagUse::Invalid
  };

  // The three attributes the walk reads, found in one pass over the
  // attribute list (R_NilValue when absent), and the value's R type.
  struct Attributes {
    int type = NILSXP;
    SEXP names = R_NilValue;
    SEXP keys = R_NilValue;
    SEXP tag = R_NilValue;
  };

  static Attributes read_attributes(SEXP value);
  TagReading read_tag(SEXP attribute);
  bool write_node(SEXP value, std::size_t depth);
  bool write_value(bool inline_value, SEXP value, std::size_t depth);
  bool write_with_attributes(SEXP value, std::size_t depth, bool as_value, bool inline_value);
  bool write_tagged(SEXP value, std::size_t depth, bool as_value, bool inline_value,
                    const Attributes& attributes);
  // A sequence or mapping with at least one entry.
  static bool is_nonempty_collection(ValueShape shape) {
    return (shape.kind == ValueKind::Vector || shape.kind == ValueKind::List) && shape.length > 0;
  }
  // After its key or "-": a space before a scalar or an empty collection, a
  // line break before a collection that is a key's value.
  void write_separator_before(ValueShape shape, bool inline_value) {
    if (!inline_value && is_nonempty_collection(shape))
      emitter_.write_collection_break();
    else
      emitter_.write_char(' ');
  }
  bool write_bare_value(bool inline_value, SEXP value, std::size_t depth);
  bool write_untagged(SEXP value, std::size_t depth, SEXP names, ValueShape shape);
  bool write_scalar_element(SEXP value, int type);
  template <class Vector>
  bool write_element(SEXP vector, R_xlen_t index, typename Vector::Element element);
  bool write_string_text(SEXP strings, R_xlen_t index, std::string_view bytes);
  bool write_atomic_sequence(SEXP value, std::size_t depth, R_xlen_t length);
  bool write_list(SEXP value, std::size_t depth, SEXP names, R_xlen_t count);
  bool write_named_mapping(SEXP value, SEXP names, std::size_t depth, R_xlen_t count);
  bool write_through_tree(SEXP value, std::size_t depth, bool as_value, bool inline_value);
  // What stands between a key or "-" and a collection of `length` entries
  // without a tag: a line break before a non-empty collection that is a key's
  // value, else a space.
  void write_value_separator(bool inline_value, R_xlen_t length) {
    if (!inline_value && length > 0)
      emitter_.write_collection_break();
    else
      emitter_.write_char(' ');
  }
  // Counts `count` visited elements, and gives up a text past its limit; the
  // test inline, the interrupt check and the failure out of line.
  bool count_elements(std::size_t count) {
    if (!emitter_.text_exceeded() && pacer_.count_within_interval(count)) return true;
    return count_elements_slowly(count);
  }
  bool count_elements_slowly(std::size_t count);

  YamlEmitter& emitter_;
  RValueConverter& converter_;
  const StringReader& strings_;
  std::vector<NameSet> name_sets_;  // one per nesting depth, reused
};

}  // namespace quorvel
