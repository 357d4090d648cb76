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

#include "core/internal_fault.hpp"
#include "core/utf8.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_values.hpp"
#include "r_to_yaml/r_access.hpp"

namespace quorvel {

namespace {

// Room for `count` nodes in the arena, left for the caller to fill: every
// slot is assigned before the sequence is used, so the slots are not set
// twice. (YamlNode is trivially copyable and trivially destructible.)
YamlNode* node_slots(Arena& arena, std::size_t count) {
  if (count == 0) return nullptr;
  if (count > SIZE_MAX / sizeof(YamlNode)) throw std::bad_alloc();
  return static_cast<YamlNode*>(arena.allocate(count * sizeof(YamlNode), alignof(YamlNode)));
}

}  // namespace

Result<YamlNode> RValueConverter::convert_r_value(SEXP value) {
  return convert_r_value_at(value, 0);
}

Result<YamlNode> RValueConverter::convert_r_value_at(SEXP value, std::size_t depth) {
  YamlNode root;
  error_.reset();
  if (!convert(value, depth, root)) return std::move(*error_);
  return root;
}

bool RValueConverter::fail(CallError error) {
  error_.emplace(std::move(error));
  return false;
}

bool RValueConverter::enter_collection(std::size_t depth) {
  if (depth >= kMaxNestingDepth) return fail(CallError::message(nesting_message()));
  if (builders_.size() <= depth) builders_.resize(depth + 1);
  return true;
}

bool RValueConverter::count_elements(std::size_t count) {
  node_count_ += count;
  return pacer_.count(count, error_);
}

bool RValueConverter::convert(SEXP value, std::size_t depth, YamlNode& out) {
  if (!convert_untagged(value, depth, out)) return false;
  if (!has_attributes(value)) return true;
  SEXP tag = find_attribute(value, quorvel_sym_yaml_tag);
  if (tag == R_NilValue) return true;
  return apply_tag(tag, out);
}

bool RValueConverter::convert_untagged(SEXP value, std::size_t depth, YamlNode& out) {
  switch (TYPEOF(value)) {
    case NILSXP:
      out = YamlNode::null_value();
      return true;
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case STRSXP:
      if (XLENGTH(value) == 1) return convert_atomic_element(value, 0, out);
      return convert_atomic(value, depth, out);
    case VECSXP:
      return convert_list(value, depth, out);
    case CLOSXP:
    case BUILTINSXP:
    case SPECIALSXP:
      return fail(CallError::message("Unsupported R type Function for YAML conversion"));
    default:
      return fail(CallError::message("Unsupported R type Other for YAML conversion"));
  }
}

bool RValueConverter::convert_atomic_element(SEXP value, R_xlen_t index, YamlNode& out) {
  switch (TYPEOF(value)) {
    case LGLSXP: {
      int element = LOGICAL_ELT(value, index);
      out = element == NA_LOGICAL ? YamlNode::null_value() : YamlNode::bool_value(element != 0);
      return true;
    }
    case INTSXP: {
      int element = INTEGER_ELT(value, index);
      out = element == NA_INTEGER ? YamlNode::null_value() : YamlNode::integer_value(element);
      return true;
    }
    case REALSXP: {
      double element = REAL_ELT(value, index);
      out = is_r_na(element) ? YamlNode::null_value() : YamlNode::double_value(element);
      return true;
    }
    case STRSXP: {
      Result<DecodedString> element = decode_string_element(value, index);
      if (!element) return fail(element.take_error());
      out = element.value().is_na ? YamlNode::null_value()
                                  : YamlNode::string_value(element.value().text);
      text_bytes_ += element.value().text.size();
      return true;
    }
    default:
      raise_internal_fault("not an atomic vector");
  }
}

// An atomic vector of any length but 1: a sequence of its elements. Vectors
// with a data pointer are read through it; ALTREP vectors without one (such
// as compact sequences) element by element, which never materialises them.
bool RValueConverter::convert_atomic(SEXP value, std::size_t depth, YamlNode& out) {
  if (!enter_collection(depth)) return false;
  const R_xlen_t count = XLENGTH(value);
  YamlNode* items = node_slots(arena_, static_cast<std::size_t>(count));
  R_xlen_t done = 0;
  while (done < count) {
    // Work in slices so that the interrupt check runs inside long vectors.
    R_xlen_t end = count - done > static_cast<R_xlen_t>(kInterruptInterval)
                       ? done + static_cast<R_xlen_t>(kInterruptInterval)
                       : count;
    switch (TYPEOF(value)) {
      case LGLSXP:
        if (const int* data = LOGICAL_OR_NULL(value)) {
          for (R_xlen_t i = done; i < end; ++i)
            new (items + i) YamlNode(data[i] == NA_LOGICAL ? YamlNode::null_value()
                                                           : YamlNode::bool_value(data[i] != 0));
          break;
        }
        for (R_xlen_t i = done; i < end; ++i)
          convert_atomic_element(value, i, *new (items + i) YamlNode());
        break;
      case INTSXP:
        if (const int* data = INTEGER_OR_NULL(value)) {
          for (R_xlen_t i = done; i < end; ++i)
            new (items + i) YamlNode(data[i] == NA_INTEGER ? YamlNode::null_value()
                                                           : YamlNode::integer_value(data[i]));
          break;
        }
        for (R_xlen_t i = done; i < end; ++i)
          convert_atomic_element(value, i, *new (items + i) YamlNode());
        break;
      case REALSXP:
        if (const double* data = REAL_OR_NULL(value)) {
          for (R_xlen_t i = done; i < end; ++i)
            new (items + i) YamlNode(is_r_na(data[i]) ? YamlNode::null_value()
                                                      : YamlNode::double_value(data[i]));
          break;
        }
        for (R_xlen_t i = done; i < end; ++i)
          convert_atomic_element(value, i, *new (items + i) YamlNode());
        break;
      default:  // STRSXP
        for (R_xlen_t i = done; i < end; ++i)
          if (!convert_atomic_element(value, i, *new (items + i) YamlNode())) return false;
        break;
    }
    if (!count_elements(static_cast<std::size_t>(end - done))) return false;
    done = end;
  }
  out = YamlNode::sequence(items, static_cast<std::size_t>(count));
  return true;
}

bool RValueConverter::convert_list(SEXP value, std::size_t depth, YamlNode& out) {
  if (!enter_collection(depth)) return false;
  if (has_attributes(value)) {
    SEXP keys = find_attribute(value, quorvel_sym_yaml_keys);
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

bool RValueConverter::convert_with_keys(SEXP value, SEXP keys, std::size_t depth, YamlNode& out) {
  if (TYPEOF(keys) != VECSXP)
    return fail(CallError::message("`yaml_keys` attribute must be a list"));
  const R_xlen_t count = XLENGTH(value);
  if (XLENGTH(keys) != count)
    return fail(CallError::message("`yaml_keys` attribute must have the same length as the list"));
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
  out = builders_[depth].finish(arena_);
  return true;
}

bool RValueConverter::convert_with_names(SEXP value, SEXP names, std::size_t depth, YamlNode& out) {
  const R_xlen_t count = XLENGTH(value);
  if (TYPEOF(names) != STRSXP || XLENGTH(names) != count)
    raise_internal_fault("list names are not a character vector of the list's length");
  builders_[depth].clear();
  builders_[depth].reserve(static_cast<std::size_t>(count));
  for (R_xlen_t i = 0; i < count; ++i) {
    if (!count_elements(1)) return false;
    Result<DecodedString> name = decode_string_element(names, i);
    if (!name) return fail(name.take_error());
    YamlNode key =
        name.value().is_na ? YamlNode::null_value() : YamlNode::string_value(name.value().text);
    text_bytes_ += name.value().text.size();
    YamlNode item;
    if (!convert(VECTOR_ELT(value, i), depth + 1, item)) return false;
    if (builders_[depth].insert(key, item)) {
      std::string shown = name.value().is_na          ? std::string("null")
                          : name.value().text.empty() ? std::string("(empty string)")
                                                      : std::string(name.value().text);
      return fail(
          CallError::message("Duplicate mapping key `" + shown + "`; list names must be unique"));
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
  if (tag == nullptr) return true;
  node = YamlNode::tagged(tag, arena_.copy_array(&node, 1));
  return true;
}

}  // namespace quorvel
