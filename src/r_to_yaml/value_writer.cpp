// The one-walk writer of R values (see value_writer.hpp).
//
// Each function here writes what the emitter writes for the node the tree
// builder would make of the same R value: write_node is emit_node,
// write_value is emit_value, a vector or unnamed list is emit_sequence, a
// named list emit_mapping. Errors travel as in the tree builder: a step
// stores the CallError and returns false, and every caller returns false at
// once.
//
// Strings, the bulk of most values, are read where R keeps them: an ASCII
// string that is written plain, or (as a value without a width) as a literal
// block, is written straight from its bytes in one pass (plain_ascii.hpp and
// the emitter's write_plain_* and write_literal_value); only other strings
// take decode_string_element and the general quoting test. Lists are read
// through their data pointers, and the attributes and string texts of their
// elements are fetched a few entries ahead, since a list built in an R
// session scatters them over memory.
#include "r_to_yaml/value_writer.hpp"

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <type_traits>

#include "core/internal_fault.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_values.hpp"
#include "r_to_yaml/format.hpp"
#include "r_to_yaml/r_access.hpp"

namespace quorvel {

// ---- the walk -------------------------------------------------------------------

namespace {

// Whether no byte has its high bit set; eight bytes at a time.
bool is_all_ascii(const char* bytes, std::size_t length) {
  std::size_t at = 0;
  for (; at + 8 <= length; at += 8) {
    std::uint64_t block;
    std::memcpy(&block, bytes + at, 8);
    if (block & UINT64_C(0x8080808080808080)) return false;
  }
  for (; at < length; ++at)
    if (static_cast<unsigned char>(bytes[at]) >= 0x80) return false;
  return true;
}

}  // namespace

bool RValueWriter::write_document(SEXP value) {
  error_.reset();
  return write_node(value, 0);
}

// Also where a text past its limit (format_documents) is given up.
bool RValueWriter::count_elements_slowly(std::size_t count) {
  if (emitter_.text_exceeded()) return fail(formatted_text_too_long());
  return pacer_.count(count, error_);
}

// The attribute read as the tree builder's apply_tag reads it, with one
// exception: a single string that R must translate is left to the tree
// builder, which translates it after walking the node.
RValueWriter::Attributes RValueWriter::read_attributes(SEXP value) {
  Attributes attributes;
  attributes.type = TYPEOF(value);
#if R_VERSION < R_Version(4, 5, 0)
  // One pass over the attribute list, as stored, where find_attribute would
  // walk it four times (names asks for dim first); R 4.5 keeps the list out
  // of its API, and there each attribute is looked up by itself. The values
  // walked here are vectors and lists: a CHARSXP or pairlist never is.
  switch (attributes.type) {
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case STRSXP:
    case VECSXP: {
      SEXP dim = R_NilValue;
      SEXP dimnames = R_NilValue;
      for (SEXP cell = ATTRIB(value); cell != R_NilValue; cell = CDR(cell)) {
        SEXP symbol = TAG(cell);
        if (symbol == R_NamesSymbol) {
          attributes.names = CAR(cell);
        } else if (symbol == quorvel_sym_yaml_keys) {
          attributes.keys = CAR(cell);
        } else if (symbol == quorvel_sym_yaml_tag) {
          attributes.tag = CAR(cell);
        } else if (symbol == R_DimSymbol) {
          dim = CAR(cell);
        } else if (symbol == R_DimNamesSymbol) {
          dimnames = CAR(cell);
        }
      }
      // The names of a one-dimensional array are its dimnames, which are not
      // read as names (find_attribute).
      if (dimnames != R_NilValue && TYPEOF(dim) == INTSXP && XLENGTH(dim) == 1)
        attributes.names = R_NilValue;
      return attributes;
    }
    default:
      break;
  }
#endif
  attributes.names = find_attribute(value, R_NamesSymbol);
  attributes.keys = find_attribute(value, quorvel_sym_yaml_keys);
  attributes.tag = find_attribute(value, quorvel_sym_yaml_tag);
  return attributes;
}

RValueWriter::TagReading RValueWriter::read_tag(SEXP attribute) {
  TagReading reading;
  if (attribute == R_NilValue) return reading;
  if (TYPEOF(attribute) == STRSXP && XLENGTH(attribute) == 1) {
    SEXP element = STRING_ELT(attribute, 0);
    if (element != NA_STRING) {
      EncodingClass encoding = classify_encoding(element);
      if (encoding != ENCODING_ASCII && encoding != ENCODING_UTF8) {
        reading.use = TagUse::Translate;
        return reading;
      }
    }
  }
  Result<std::optional<std::string_view>> text = decode_optional_string(attribute);
  if (!text) {
    reading.use = TagUse::Invalid;
    reading.error.emplace(text.take_error());
    return reading;
  }
  if (!text.value()) {
    reading.use = TagUse::Invalid;
    reading.error.emplace(CallError::message(
        "Invalid `yaml_tag` attribute: expected a single, non-missing string. Must not be NA"));
    return reading;
  }
  if (!tag_from_text(*text.value(), converter_.arena(), reading.tag, reading.error)) {
    reading.use = TagUse::Invalid;
    return reading;
  }
  reading.use = reading.tag == nullptr ? TagUse::None : TagUse::Tag;
  return reading;
}

bool RValueWriter::write_through_tree(SEXP value, std::size_t depth, bool as_value,
                                      bool inline_value) {
  Result<YamlNode> node = converter_.convert_r_value_at(value, depth);
  if (!node) return fail(node.take_error());
  if (as_value)
    emitter_.emit_value(inline_value, node.value());
  else
    emitter_.emit_node(node.value());
  return true;
}

bool RValueWriter::write_node(SEXP value, std::size_t depth) {
  return write_with_attributes(value, depth, false, false);
}

bool RValueWriter::write_value(bool inline_value, SEXP value, std::size_t depth) {
  // Most values have no attributes, and most of those are single scalars.
  if (!has_attributes(value)) return write_bare_value(inline_value, value, depth);
  return write_with_attributes(value, depth, true, inline_value);
}

// A value as a document's node, or (`as_value`) after its key or "-", read
// with its attributes. What the node is and its length are asked once
// (shape_of). Most such values are named lists without a tag: those take no
// tag reading at all (write_tagged holds it, with its error).
bool RValueWriter::write_with_attributes(SEXP value, std::size_t depth, bool as_value,
                                         bool inline_value) {
  const Attributes attributes = read_attributes(value);
  if (attributes.type == VECSXP && attributes.keys != R_NilValue)
    return write_through_tree(value, depth, as_value, inline_value);
  if (attributes.tag != R_NilValue)
    return write_tagged(value, depth, as_value, inline_value, attributes);
  const ValueShape shape = shape_of(value, attributes.type);
  if (as_value) write_separator_before(shape, inline_value);
  return write_untagged(value, depth, attributes.names, shape);
}

// write_with_attributes for a value with a `yaml_tag` attribute: the tag
// before the node, and an invalid tag reported after the node's own failures.
bool RValueWriter::write_tagged(SEXP value, std::size_t depth, bool as_value, bool inline_value,
                                const Attributes& attributes) {
  TagReading reading = read_tag(attributes.tag);
  if (reading.use == TagUse::Translate)
    return write_through_tree(value, depth, as_value, inline_value);
  const ValueShape shape = shape_of(value, attributes.type);
  switch (reading.use) {
    case TagUse::None:
      if (as_value) write_separator_before(shape, inline_value);
      return write_untagged(value, depth, attributes.names, shape);
    case TagUse::Tag:
      if (as_value) emitter_.write_char(' ');
      emitter_.write_tag(*reading.tag, is_nonempty_collection(shape));
      return write_untagged(value, depth, attributes.names, shape);
    case TagUse::Translate:
    case TagUse::Invalid:
      break;
  }
  if (!write_untagged(value, depth, attributes.names, shape)) return false;
  return fail(std::move(*reading.error));
}

// A value without attributes after its key or "-": what write_with_attributes
// writes for it, with the type and length asked once. A single ASCII string
// that is written plain or as a literal block (no width) goes straight from
// R's bytes.
bool RValueWriter::write_bare_value(bool inline_value, SEXP value, std::size_t depth) {
  const int type = TYPEOF(value);
  switch (type) {
    case NILSXP:
      emitter_.write_pair(' ', '~');
      return true;
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case STRSXP: {
      const R_xlen_t length = XLENGTH(value);
      if (length == 1) {
        if (type != STRSXP) {
          emitter_.write_char(' ');
          return write_scalar_element(value, type);
        }
        SEXP element = STRING_ELT(value, 0);
        if (element == NA_STRING) {
          emitter_.write_pair(' ', '~');
          return true;
        }
        const std::string_view text = strings_.bytes(element);
        if (!emitter_.folds_strings() && emitter_.write_plain_or_literal_value(text)) return true;
        emitter_.write_char(' ');
        return write_string_text(value, 0, text);
      }
      // No attributes: not in I(), a sequence of its elements.
      write_value_separator(inline_value, length);
      return write_atomic_sequence(value, depth, length);
    }
    case VECSXP: {
      // No attributes: no names, a sequence.
      const R_xlen_t length = XLENGTH(value);
      write_value_separator(inline_value, length);
      return write_list(value, depth, R_NilValue, length);
    }
    default:
      break;
  }
  emitter_.write_char(' ');
  return fail(unsupported_type(value));
}

bool RValueWriter::write_untagged(SEXP value, std::size_t depth, SEXP names, ValueShape shape) {
  switch (shape.kind) {
    case ValueKind::Null:
      emitter_.write_null();
      return true;
    case ValueKind::Scalar:
      return write_scalar_element(value, TYPEOF(value));
    case ValueKind::Vector:
      return write_atomic_sequence(value, depth, shape.length);
    case ValueKind::List:
      return write_list(value, depth, names, shape.length);
    case ValueKind::Unsupported:
      break;
  }
  return fail(unsupported_type(value));
}

// The only element of an atomic vector of `type`.
bool RValueWriter::write_scalar_element(SEXP value, int type) {
  switch (type) {
    case LGLSXP:
      return write_element<LogicalVector>(value, 0, LogicalVector::at(value, 0));
    case INTSXP:
      return write_element<IntegerVector>(value, 0, IntegerVector::at(value, 0));
    case REALSXP:
      return write_element<DoubleVector>(value, 0, DoubleVector::at(value, 0));
    case STRSXP:
      return write_element<CharacterVector>(value, 0, CharacterVector::at(value, 0));
    default:
      raise_internal_fault("not an atomic vector");
  }
}

// One element of an atomic vector: null for NA, else its scalar.
template <class Vector>
bool RValueWriter::write_element(SEXP vector, R_xlen_t index, typename Vector::Element element) {
  if (Vector::is_na(element)) {
    emitter_.write_null();
    return true;
  }
  if constexpr (std::is_same_v<Vector, LogicalVector>) {
    emitter_.write_boolean(element != 0);
  } else if constexpr (std::is_same_v<Vector, IntegerVector>) {
    emitter_.write_integer(element);
  } else if constexpr (std::is_same_v<Vector, DoubleVector>) {
    emitter_.write_double(element);
  } else {
    return write_string_text(vector, index, strings_.bytes(element));
  }
  return true;
}

// Element `index` of a character vector (not NA), whose bytes as R stores
// them are `bytes`, written as decode_string_element gives it: text that is
// all ASCII needs no question about its encoding and is written as it is.
bool RValueWriter::write_string_text(SEXP strings, R_xlen_t index, std::string_view bytes) {
  if (is_all_ascii(bytes.data(), bytes.size())) {
    emitter_.write_string(bytes);
    return true;
  }
  Result<DecodedString> decoded = decode_string_element(strings, index);
  if (!decoded) return fail(decoded.take_error());
  emitter_.write_string(decoded.value().text);
  return true;
}

// An atomic vector of any length but 1: a block sequence of its elements.
bool RValueWriter::write_atomic_sequence(SEXP value, std::size_t depth, R_xlen_t length) {
  if (!enter_level(depth, name_sets_)) return false;
  if (length == 0) {
    emitter_.write_inline("[]");
    return true;
  }
  emitter_.enter_collection();
  const bool done = with_vector_type(value, [&](auto vector) {
    using Vector = decltype(vector);
    const bool plain_possible = !emitter_.folds_strings();
    return walk_elements<Vector>(
        value, length,
        [&](R_xlen_t i, typename Vector::Element element) {
          if constexpr (std::is_same_v<Vector, CharacterVector>) {
            // Plain ASCII text, the common case, in one write; anything else
            // as write_string_text writes it.
            if (element != NA_STRING) {
              const std::string_view text = strings_.bytes(element);
              if (plain_possible && emitter_.write_plain_item(i == 0, text)) return true;
              emitter_.begin_scalar_item(i == 0);
              return write_string_text(value, i, text);
            }
          }
          emitter_.begin_scalar_item(i == 0);
          return write_element<Vector>(value, i, element);
        },
        [&](std::size_t elements) { return count_elements(elements); });
  });
  if (!done) return false;
  emitter_.leave_collection();
  return true;
}

bool RValueWriter::write_list(SEXP value, std::size_t depth, SEXP names, R_xlen_t count) {
  if (!enter_level(depth, name_sets_)) return false;
  if (names != R_NilValue) return write_named_mapping(value, names, depth, count);
  if (count == 0) {
    emitter_.write_inline("[]");
    return true;
  }
  emitter_.enter_collection();
  const SEXP* items = static_cast<const SEXP*>(DATAPTR_OR_NULL(value));
  auto item_at = [&](R_xlen_t i) { return items != nullptr ? items[i] : VECTOR_ELT(value, i); };
  for (R_xlen_t i = 0; i < kPrefetchDistance && i < count; ++i) prefetch(item_at(i));
  for (R_xlen_t i = 0; i < count; ++i) {
    if (i + kPrefetchDistance < count) prefetch(item_at(i + kPrefetchDistance));
    if (!count_elements(1)) return false;
    if (i > 0) emitter_.write_entry_break();
    emitter_.write_char('-');
    if (!write_value(true, item_at(i), depth + 1)) return false;
  }
  emitter_.leave_collection();
  return true;
}

// A named list: a block mapping with the names as keys (an NA name is the
// null key), each checked against the earlier names once its value is
// written, as the tree builder's insertion finds a repeated key.
bool RValueWriter::write_named_mapping(SEXP value, SEXP names, std::size_t depth, R_xlen_t count) {
  if (TYPEOF(names) != STRSXP || XLENGTH(names) != count)
    raise_internal_fault("list names are not a character vector of the list's length");
  if (count == 0) {
    emitter_.write_inline("{}");
    return true;
  }
  name_sets_[depth].clear(static_cast<std::size_t>(count));
  emitter_.enter_collection();
  // The values and names of a mapping lie wherever R allocated them: fetch
  // the first few at once, then each a few entries ahead. Both are read
  // through their data pointers when R has them in memory.
  const SEXP* items = static_cast<const SEXP*>(DATAPTR_OR_NULL(value));
  const SEXP* keys = static_cast<const SEXP*>(DATAPTR_OR_NULL(names));
  auto item_at = [&](R_xlen_t i) { return items != nullptr ? items[i] : VECTOR_ELT(value, i); };
  auto key_at = [&](R_xlen_t i) { return keys != nullptr ? keys[i] : STRING_ELT(names, i); };
  for (R_xlen_t i = 0; i < kPrefetchDistance && i < count; ++i) {
    prefetch(item_at(i));
    prefetch(key_at(i));
  }
  for (R_xlen_t i = 0; i < count; ++i) {
    if (i + kPrefetchDistance < count) {
      prefetch(item_at(i + kPrefetchDistance));
      prefetch(key_at(i + kPrefetchDistance));
    }
    if (!count_elements(1)) return false;
    if (i > 0) emitter_.write_entry_break();
    SEXP item = item_at(i);
    // A plain ASCII name, the common case, is a simple key written as it is
    // (plain keys up to kMaxImplicitKeyLength characters are simple).
    SEXP key = key_at(i);
    std::string_view text;
    bool is_na = key == NA_STRING;
    if (!is_na) text = strings_.bytes(key);
    if (!is_na && emitter_.write_plain_key(text)) {
      if (!write_value(false, item, depth + 1)) return false;
    } else {
      // Any other name: NA, text that is not plain, or not ASCII (decoded).
      if (!is_na && !is_all_ascii(text.data(), text.size())) {
        Result<DecodedString> decoded = decode_string_element(names, i);
        if (!decoded) return fail(decoded.take_error());
        text = decoded.value().text;
      }
      if (is_na || is_simple_string_key(text)) {
        if (is_na)
          emitter_.write_null();
        else
          emitter_.write_key_string(text);
        emitter_.write_char(':');
        if (!write_value(false, item, depth + 1)) return false;
      } else {
        emitter_.write_pair('?', ' ');
        emitter_.write_key_string(text);
        emitter_.write_entry_break();
        emitter_.write_char(':');
        if (!write_value(true, item, depth + 1)) return false;
      }
    }
    // name_sets_ may have grown (and moved) while the value was written.
    if (name_sets_[depth].insert(is_na, text)) {
      return fail(duplicate_name_error(is_na, text));
    }
  }
  emitter_.leave_collection();
  return true;
}

}  // namespace quorvel
