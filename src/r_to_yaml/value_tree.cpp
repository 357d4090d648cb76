// The walk from R values to node trees (see value_tree.hpp).
//
// Errors travel as a CallError kept in the converter: each step returns false
// after storing it, and every caller returns false at once, so the first
// failure met in the walk (keys before values, elements in order, the node
// before its tag) is the one reported and nothing partial is kept.
#include "r_to_yaml/value_tree.hpp"

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "core/internal_fault.hpp"
#include "core/utf8.hpp"
#include "loading/source_excerpt.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_values.hpp"
#include "r_to_yaml/r_access.hpp"

namespace quorvel {

namespace {

// Room for `count` nodes in the arena, left for the caller to fill: every
// slot is assigned before the sequence is used, so the slots are not set
// twice. (YamlNode is trivially copyable and trivially destructible.)
YamlNode* node_slots(Arena& arena, std::size_t count) {
  // With no elements the pointer is null; callers pair it with a length of 0, so it is never read
  // through.
  if (count == 0) return nullptr;
  // Dividing avoids the overflow that `count * sizeof(YamlNode)` could hit: a wrapped product
  // would get a small block and the caller would write past its end.
  if (count > SIZE_MAX / sizeof(YamlNode)) throw std::bad_alloc();
  return static_cast<YamlNode*>(arena.allocate(count * sizeof(YamlNode), alignof(YamlNode)));
}

}  // namespace

// An NA name and an empty one get fixed wording, so the message still says which name clashed when
// there is no text to show.
CallError duplicate_name_error(bool is_na, std::string_view name) {
  std::string shown = is_na          ? std::string("null")
                      : name.empty() ? std::string("(empty string)")
                                     : printable_excerpt(name, kShownNameLimit);
  return CallError::message("Duplicate mapping key `" + shown + "`; list names must be unique");
}

Result<YamlNode> RValueConverter::convert_r_value(SEXP value) {
  return convert_r_value_at(value, 0);
}

// `depth` is the level `value` itself sits at, so a caller can start below the root. Any earlier
// error is dropped first, but `node_count_` and `text_bytes_` are not reset here and keep adding
// up over calls.
Result<YamlNode> RValueConverter::convert_r_value_at(SEXP value, std::size_t depth) {
  YamlNode root;
  error_.reset();
  // `error_` is dereferenced unchecked: each step that returns false must have stored an error
  // before doing so.
  if (!convert(value, depth, root)) return std::move(*error_);
  return root;
}

// Counts elements, not the root. An atomic vector reports a whole slice after converting it, a
// list reports 1 before each element.
bool RValueConverter::count_elements(std::size_t count) {
  node_count_ += count;
  return pacer_.count(count, error_);
}

// Keys, items and the root all come through here, so each of them may carry its own `yaml_tag`.
bool RValueConverter::convert(SEXP value, std::size_t depth, YamlNode& out) {
  if (!convert_untagged(value, depth, out)) return false;
  if (!has_attributes(value)) return true;
  SEXP tag = find_attribute(value, quorvel_sym_yaml_tag);
  if (tag == R_NilValue) return true;
  return apply_tag(tag, out);
}

bool RValueConverter::convert_untagged(SEXP value, std::size_t depth, YamlNode& out) {
  // An integer vector of one element, 5L, becomes the scalar 5, while I(5L) becomes a sequence
  // holding 5. Names on an atomic vector are not consulted: c(a = 1, b = 2) gives a plain sequence
  // of two.
  switch (kind_of(value)) {
    case ValueKind::Null:
      out = YamlNode::null_value();
      return true;
    case ValueKind::Scalar:
      return with_vector_type(value, [&](auto vector) {
        using Vector = decltype(vector);
        return convert_element<Vector>(value, 0, Vector::at(value, 0), out);
      });
    case ValueKind::Vector:
      return convert_atomic(value, depth, out);
    case ValueKind::List:
      return convert_list(value, depth, out);
    case ValueKind::Unsupported:
      break;
  }
  return fail(unsupported_type(value));
}

// The node of one element of an atomic vector: null for NA, else its scalar.
template <class Vector>
bool RValueConverter::convert_element(SEXP vector, R_xlen_t index, typename Vector::Element element,
                                      YamlNode& out) {
  // NA must be caught before the branches below: R stores a logical NA as a nonzero int, which
  // would turn into true, and an integer NA as -2147483648. A NaN that is not NA goes on as a
  // double.
  if (Vector::is_na(element)) {
    out = YamlNode::null_value();
    return true;
  }
  if constexpr (std::is_same_v<Vector, LogicalVector>) {
    out = YamlNode::bool_value(element != 0);
  } else if constexpr (std::is_same_v<Vector, IntegerVector>) {
    out = YamlNode::integer_value(element);
  } else if constexpr (std::is_same_v<Vector, DoubleVector>) {
    out = YamlNode::double_value(element);
  } else {
    Result<DecodedString> text = decode_string_element(vector, index);
    if (!text) return fail(text.take_error());
    out = text.value().is_na ? YamlNode::null_value() : YamlNode::string_value(text.value().text);
    text_bytes_ += text.value().text.size();
  }
  return true;
}

// An atomic vector of any length but 1: a sequence of its elements.
bool RValueConverter::convert_atomic(SEXP value, std::size_t depth, YamlNode& out) {
  // A vector of one element also arrives here when it has class AsIs. For an empty one the walk
  // visits nothing and the result is an empty sequence.
  if (!enter_level(depth, builders_)) return false;
  const R_xlen_t count = XLENGTH(value);
  YamlNode* items = node_slots(arena_, static_cast<std::size_t>(count));
  const bool done = with_vector_type(value, [&](auto vector) {
    using Vector = decltype(vector);
    return walk_elements<Vector>(
        value, count,
        [&](R_xlen_t i, typename Vector::Element element) {
          // The slots are raw memory, so each node is constructed in place before it is assigned.
          // If the walk stops early the rest stay unconstructed, and `out` is never pointed at
          // them.
          return convert_element<Vector>(value, i, element, *new (items + i) YamlNode());
        },
        [&](std::size_t elements) { return count_elements(elements); });
  });
  if (!done) return false;
  out = YamlNode::sequence(items, static_cast<std::size_t>(count));
  return true;
}

bool RValueConverter::convert_list(SEXP value, std::size_t depth, YamlNode& out) {
  if (!enter_level(depth, builders_)) return false;
  if (has_attributes(value)) {
    SEXP keys = find_attribute(value, quorvel_sym_yaml_keys);
    // `yaml_keys` takes precedence: when it is present, the names are not looked at.
    if (keys != R_NilValue) return convert_with_keys(value, keys, depth, out);
    SEXP names = find_attribute(value, R_NamesSymbol);
    if (names != R_NilValue) return convert_with_names(value, names, depth, out);
  }
  const R_xlen_t count = XLENGTH(value);
  YamlNode* items = node_slots(arena_, static_cast<std::size_t>(count));
  for (R_xlen_t i = 0; i < count; ++i) {
    if (!count_elements(1)) return false;
    new (items + i) YamlNode();
    if (!convert(VECTOR_ELT(value, i), depth + 1, items[i])) return false;
  }
  out = YamlNode::sequence(items, static_cast<std::size_t>(count));
  return true;
}

// Keys are R values converted like any other, so a key may itself be a sequence or a mapping. The
// length check keeps every `VECTOR_ELT(keys, i)` in range.
bool RValueConverter::convert_with_keys(SEXP value, SEXP keys, std::size_t depth, YamlNode& out) {
  if (TYPEOF(keys) != VECSXP)
    return fail(CallError::message("`yaml_keys` attribute must be a list"));
  const R_xlen_t count = XLENGTH(value);
  if (XLENGTH(keys) != count)
    return fail(CallError::message("`yaml_keys` attribute must have the same length as the list"));
  // Lists at the same depth share one builder, so what an earlier sibling left must be cleared. It
  // is indexed afresh at each use because nested calls hand `builders_` to `enter_level`; a
  // reference kept across them would dangle if the container grew.
  builders_[depth].clear();
  builders_[depth].reserve(static_cast<std::size_t>(count));
  for (R_xlen_t i = 0; i < count; ++i) {
    if (!count_elements(1)) return false;
    YamlNode key, item;
    if (!convert(VECTOR_ELT(keys, i), depth + 1, key)) return false;
    if (!convert(VECTOR_ELT(value, i), depth + 1, item)) return false;
    // A key equal to an earlier one replaces its value, as in YAML.
    builders_[depth].insert(key, item);
  }
  // The node has to be finished before returning, as the next list at this depth clears this
  // builder.
  out = builders_[depth].finish(arena_);
  return true;
}

bool RValueConverter::convert_with_names(SEXP value, SEXP names, std::size_t depth, YamlNode& out) {
  const R_xlen_t count = XLENGTH(value);
  // R itself keeps a list's names as a character vector of the list's length, so a mismatch is an
  // internal fault and not a user error as with `yaml_keys`.
  if (TYPEOF(names) != STRSXP || XLENGTH(names) != count)
    raise_internal_fault("list names are not a character vector of the list's length");
  builders_[depth].clear();
  builders_[depth].reserve(static_cast<std::size_t>(count));
  for (R_xlen_t i = 0; i < count; ++i) {
    if (!count_elements(1)) return false;
    Result<DecodedString> name = decode_string_element(names, i);
    if (!name) return fail(name.take_error());
    // An NA name becomes a null key, so two NA names in one list count as duplicates.
    YamlNode key =
        name.value().is_na ? YamlNode::null_value() : YamlNode::string_value(name.value().text);
    text_bytes_ += name.value().text.size();
    YamlNode item;
    if (!convert(VECTOR_ELT(value, i), depth + 1, item)) return false;
    // `insert` returns true when an equal key was already there. With names "a", "a" the second
    // insert fails the walk, but only after the second value was converted, so an error inside
    // that value is reported first.
    if (builders_[depth].insert(key, item)) {
      return fail(duplicate_name_error(name.value().is_na, name.value().text));
    }
  }
  out = builders_[depth].finish(arena_);
  return true;
}

bool RValueConverter::apply_tag(SEXP tag_attribute, YamlNode& node) {
  Result<std::optional<std::string_view>> text = decode_optional_string(tag_attribute);
  if (!text) return fail(text.take_error());
  if (!text.value())
    return fail(CallError::message(
        "Invalid `yaml_tag` attribute: expected a single, non-missing string. Must not be NA"));
  const YamlTag* tag = nullptr;
  if (!tag_from_text(*text.value(), arena_, tag, error_)) return false;
  // No tag to apply: the node stays as converted.
  if (tag == nullptr) return true;
  // The untagged node is copied into the arena first, because `node` is then overwritten with the
  // tagged node that points to that copy.
  node = YamlNode::tagged(tag, arena_.copy_array(&node, 1));
  return true;
}

}  // namespace quorvel
