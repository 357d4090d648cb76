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

#include "core/internal_fault.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_values.hpp"
#include "r_to_yaml/format.hpp"
#include "r_to_yaml/r_access.hpp"

namespace quorvel {

// ---- NameSet ------------------------------------------------------------------

void NameSet::clear(std::size_t expected) {
  has_na_ = false;
  names_.clear();
  hashes_.clear();
  slots_.clear();
  names_.reserve(expected);
}

bool NameSet::insert(bool is_na, std::string_view text) {
  if (is_na) {
    if (has_na_) return true;
    has_na_ = true;
    return false;
  }
  if (slots_.empty()) {
    for (std::string_view name : names_)
      if (name == text) return true;
    names_.push_back(text);
    if (names_.size() <= kLinearLimit) return false;
    // From here on a table: hash every name met so far.
    names_.pop_back();
    for (std::string_view name : names_) hashes_.push_back(std::hash<std::string_view>()(name));
    return grow_and_insert(text, std::hash<std::string_view>()(text));
  }
  const std::size_t hash = std::hash<std::string_view>()(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint32_t slot = slots_[at];
    if (slot == 0) break;
    if (hashes_[slot - 1] == hash && names_[slot - 1] == text) return true;
  }
  if (2 * (names_.size() + 1) > slots_.size()) return grow_and_insert(text, hash);
  names_.push_back(text);
  hashes_.push_back(hash);
  place(static_cast<std::uint32_t>(names_.size() - 1), hash);
  return false;
}

// Adds a name known to be new and rebuilds the table at least twice as large
// as the names it holds.
bool NameSet::grow_and_insert(std::string_view text, std::size_t hash) {
  names_.push_back(text);
  hashes_.push_back(hash);
  std::size_t size = 64;
  while (size < 2 * names_.size()) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < names_.size(); ++i) place(static_cast<std::uint32_t>(i), hashes_[i]);
  return false;
}

void NameSet::place(std::uint32_t index, std::size_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = index + 1;
}

// ---- the size estimate -----------------------------------------------------------

namespace {

// Of a vector with more elements than this, only this many evenly spaced
// ones are looked at, and the sum is scaled to the whole.
constexpr R_xlen_t kEstimateSample = 64;
// The estimate looks at no more than this many values in all, and not below
// this depth; what is left out makes the guess smaller, never wrong: the text
// grows as it needs to.
constexpr std::size_t kEstimateBudget = 4096;
constexpr std::size_t kEstimateDepth = 64;

// The bytes of the strings of a character vector.
double string_bytes(SEXP strings) {
  const R_xlen_t count = XLENGTH(strings);
  if (count == 0) return 0;
  const SEXP* data = static_cast<const SEXP*>(DATAPTR_OR_NULL(strings));
  if (data == nullptr) return 8.0 * static_cast<double>(count);
  const R_xlen_t step = count <= kEstimateSample ? 1 : count / kEstimateSample;
  double sum = 0, seen = 0;
  for (R_xlen_t i = 0; i < count; i += step, ++seen)
    if (data[i] != NA_STRING) sum += LENGTH(data[i]);
  return sum * static_cast<double>(count) / seen;
}

double estimate(SEXP value, std::size_t depth, std::size_t& budget) {
  if (depth > kEstimateDepth || budget == 0) return 0;
  --budget;
  // A line break, the indentation and "- " or ": " before every element.
  const double per_element = 2.0 * static_cast<double>(depth) + 3;
  const int type = TYPEOF(value);
  if (type != LGLSXP && type != INTSXP && type != REALSXP && type != STRSXP && type != VECSXP)
    return 4;  // NULL, or a type that fails (XLENGTH is only asked of vectors)
  const double count = static_cast<double>(XLENGTH(value));
  switch (type) {
    case LGLSXP:
      return count * (per_element + 5);
    case INTSXP:
      return count * (per_element + 8);
    case REALSXP:
      return count * (per_element + 20);
    case STRSXP:
      return count * (per_element + 2) + string_bytes(value);
    case VECSXP: {
      const R_xlen_t length = XLENGTH(value);
      double total = count * per_element;
      SEXP names = ATTRIB(value) == R_NilValue ? R_NilValue : find_attribute(value, R_NamesSymbol);
      if (TYPEOF(names) == STRSXP) total += string_bytes(names);
      const R_xlen_t step = length <= kEstimateSample ? 1 : length / kEstimateSample;
      double children = 0, seen = 0;
      for (R_xlen_t i = 0; i < length && budget > 0; i += step, ++seen)
        children += estimate(VECTOR_ELT(value, i), depth + 1, budget);
      return seen > 0 ? total + children * count / seen : total;
    }
    default:
      return 4;
  }
}

}  // namespace

std::size_t estimate_text_size(SEXP value) {
  std::size_t budget = kEstimateBudget;
  double guess = estimate(value, 0, budget);
  // Block scalars indent every line, which the sample does not see.
  guess += guess / 8 + 4096;
  // Past a gigabyte the guess only starts the text; it grows from there.
  return guess > 1e9 ? static_cast<std::size_t>(1e9) : static_cast<std::size_t>(guess);
}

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

// The bytes of a string that is not NA, as R stores them (the encoding is
// asked only when they are not all ASCII).
inline std::string_view element_bytes(SEXP element) {
  const int length = LENGTH(element);
  return std::string_view(CHAR(element), length > 0 ? static_cast<std::size_t>(length) : 0);
}

// The attributes of list elements lie in pairlist cells of their own, and
// the names they hold in a vector of its own, wherever R allocated them; the
// walk reads both first thing for every element. So, in the loop over a
// list's elements (whose headers are fetched kPrefetchDistance ahead), the
// first attribute cell of the element kAttributeDistance ahead is fetched,
// and the value of the cell of the element kAttributeValueDistance ahead
// (usually its names), once that cell has had time to arrive.
constexpr R_xlen_t kAttributeDistance = 4;
constexpr R_xlen_t kAttributeValueDistance = 2;

template <class ItemAt>
inline void prefetch_attributes(const ItemAt& item_at, R_xlen_t i, R_xlen_t count) {
  if (i + kAttributeDistance < count) {
    SEXP ahead = item_at(i + kAttributeDistance);
    SEXP cell = ATTRIB(ahead);
    if (cell != R_NilValue) prefetch(cell);
    // A single string's text lies apart from its vector too.
    if (TYPEOF(ahead) == STRSXP) {
      const SEXP* strings = static_cast<const SEXP*>(DATAPTR_OR_NULL(ahead));
      if (strings != nullptr && XLENGTH(ahead) > 0) prefetch(strings[0]);
    }
  }
  if (i + kAttributeValueDistance < count) {
    SEXP cell = ATTRIB(item_at(i + kAttributeValueDistance));
    if (cell != R_NilValue) prefetch(CAR(cell));
  }
}

}  // namespace

bool RValueWriter::write_document(SEXP value) {
  error_.reset();
  return write_node(value, 0);
}

bool RValueWriter::fail(CallError error) {
  error_.emplace(std::move(error));
  return false;
}

bool RValueWriter::enter_collection(std::size_t depth) {
  if (depth >= kMaxNestingDepth) return fail(CallError::message(nesting_message()));
  if (name_sets_.size() <= depth) name_sets_.resize(depth + 1);
  return true;
}

// Also where a text past its limit (format_documents) is given up.
bool RValueWriter::count_elements(std::size_t count) {
  if (emitter_.text_exceeded()) return fail(formatted_text_too_long());
  return pacer_.count(count, error_);
}

// The attribute read as the tree builder's apply_tag reads it, with one
// exception: a single string that R must translate is left to the tree
// builder, which translates it after walking the node.
RValueWriter::Attributes RValueWriter::read_attributes(SEXP value) {
  Attributes attributes;
  for (SEXP cell = ATTRIB(value); cell != R_NilValue; cell = CDR(cell)) {
    // The first cell of a name counts, as for Rf_getAttrib (R keeps one).
    SEXP tag = TAG(cell);
    SEXP* slot = tag == R_NamesSymbol           ? &attributes.names
                 : tag == quorvel_sym_yaml_keys ? &attributes.keys
                 : tag == quorvel_sym_yaml_tag  ? &attributes.tag
                                                : nullptr;
    if (slot != nullptr && *slot == R_NilValue) *slot = CAR(cell);
  }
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

// Whether the untagged node of `value` is a sequence or mapping with at least
// one entry (lists with `yaml_keys` go through the tree and are not asked).
bool RValueWriter::is_nonempty_collection(SEXP value) const {
  switch (TYPEOF(value)) {
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case STRSXP:
      return XLENGTH(value) > 1;
    case VECSXP:
      return XLENGTH(value) > 0;
    default:
      return false;
  }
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
  const Attributes attributes = read_attributes(value);
  if (TYPEOF(value) == VECSXP && attributes.keys != R_NilValue)
    return write_through_tree(value, depth, false, false);
  if (attributes.tag == R_NilValue) return write_untagged(value, depth, attributes.names);
  TagReading reading = read_tag(attributes.tag);
  switch (reading.use) {
    case TagUse::None:
      return write_untagged(value, depth, attributes.names);
    case TagUse::Translate:
      return write_through_tree(value, depth, false, false);
    case TagUse::Tag:
      emitter_.write_tag(*reading.tag, is_nonempty_collection(value));
      return write_untagged(value, depth, attributes.names);
    case TagUse::Invalid:
      break;
  }
  if (!write_untagged(value, depth, attributes.names)) return false;
  return fail(std::move(*reading.error));
}

bool RValueWriter::write_value(bool inline_value, SEXP value, std::size_t depth) {
  // Most values have no attributes, and most of those are single scalars.
  if (ATTRIB(value) == R_NilValue) return write_bare_value(inline_value, value, depth);
  const Attributes attributes = read_attributes(value);
  if (TYPEOF(value) == VECSXP && attributes.keys != R_NilValue)
    return write_through_tree(value, depth, true, inline_value);
  if (attributes.tag == R_NilValue)
    return write_untagged_value(inline_value, value, depth, attributes.names);
  TagReading reading = read_tag(attributes.tag);
  switch (reading.use) {
    case TagUse::None:
      return write_untagged_value(inline_value, value, depth, attributes.names);
    case TagUse::Translate:
      return write_through_tree(value, depth, true, inline_value);
    case TagUse::Tag:
      emitter_.write_char(' ');
      emitter_.write_tag(*reading.tag, is_nonempty_collection(value));
      return write_untagged(value, depth, attributes.names);
    case TagUse::Invalid:
      break;
  }
  if (!write_untagged(value, depth, attributes.names)) return false;
  return fail(std::move(*reading.error));
}

// A value without a tag after its key or "-": a space before a scalar or an
// empty collection, a line break before a collection that is a key's value.
bool RValueWriter::write_untagged_value(bool inline_value, SEXP value, std::size_t depth,
                                        SEXP names) {
  if (!inline_value && is_nonempty_collection(value))
    emitter_.write_collection_break();
  else
    emitter_.write_char(' ');
  return write_untagged(value, depth, names);
}

// A value without attributes after its key or "-": what write_untagged_value
// writes, with the type and length asked once. A single ASCII string that is
// written plain or as a literal block (no width) goes straight from R's bytes.
bool RValueWriter::write_bare_value(bool inline_value, SEXP value, std::size_t depth) {
  const int type = TYPEOF(value);
  switch (type) {
    case NILSXP:
      emitter_.write_pair(' ', '~');
      return true;
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case STRSXP:
      if (XLENGTH(value) != 1) break;
      if (type == STRSXP && !emitter_.folds_strings()) {
        SEXP element = STRING_ELT(value, 0);
        if (element != NA_STRING) {
          const std::string_view text = element_bytes(element);
          if (emitter_.write_plain_value(text) || emitter_.write_literal_value(text)) return true;
        }
      }
      emitter_.write_char(' ');
      return write_scalar_element(value, 0);
    default:
      break;
  }
  return write_untagged_value(inline_value, value, depth, R_NilValue);
}

bool RValueWriter::write_untagged(SEXP value, std::size_t depth, SEXP names) {
  switch (TYPEOF(value)) {
    case NILSXP:
      emitter_.write_null();
      return true;
    case LGLSXP:
    case INTSXP:
    case REALSXP:
    case STRSXP:
      if (XLENGTH(value) == 1) return write_scalar_element(value, 0);
      return write_atomic_sequence(value, depth);
    case VECSXP:
      return write_list(value, depth, names);
    case CLOSXP:
    case BUILTINSXP:
    case SPECIALSXP:
      return fail(CallError::message("Unsupported R type Function for YAML conversion"));
    default:
      return fail(CallError::message("Unsupported R type Other for YAML conversion"));
  }
}

bool RValueWriter::write_scalar_element(SEXP value, R_xlen_t index) {
  switch (TYPEOF(value)) {
    case LGLSXP: {
      int element = LOGICAL_ELT(value, index);
      if (element == NA_LOGICAL)
        emitter_.write_null();
      else
        emitter_.write_boolean(element != 0);
      return true;
    }
    case INTSXP: {
      int element = INTEGER_ELT(value, index);
      if (element == NA_INTEGER)
        emitter_.write_null();
      else
        emitter_.write_integer(element);
      return true;
    }
    case REALSXP: {
      double element = REAL_ELT(value, index);
      if (is_r_na(element))
        emitter_.write_null();
      else
        emitter_.write_double(element);
      return true;
    }
    case STRSXP: {
      DecodedString element;
      if (!read_string(value, index, element)) return false;
      if (element.is_na)
        emitter_.write_null();
      else
        emitter_.write_string(element.text);
      return true;
    }
    default:
      raise_internal_fault("not an atomic vector");
  }
}

// Element `index` of a character vector, as decode_string_element gives it;
// text that is all ASCII needs no question about its encoding and is read
// straight from R's storage.
bool RValueWriter::read_string(SEXP strings, R_xlen_t index, DecodedString& out) {
  SEXP element = STRING_ELT(strings, index);
  if (element == NA_STRING) {
    out = DecodedString{true, {}};
    return true;
  }
  const int length = LENGTH(element);
  if (length >= 0) {
    const char* chars = CHAR(element);
    if (is_all_ascii(chars, static_cast<std::size_t>(length))) {
      out = DecodedString{false, std::string_view(chars, static_cast<std::size_t>(length))};
      return true;
    }
  }
  Result<DecodedString> decoded = decode_string_element(strings, index);
  if (!decoded) return fail(decoded.take_error());
  out = decoded.value();
  return true;
}

// An atomic vector of any length but 1: a block sequence of its elements.
// Vectors with a data pointer are read through it; ALTREP vectors without one
// (such as compact sequences) element by element, which never materialises
// them.
bool RValueWriter::write_atomic_sequence(SEXP value, std::size_t depth) {
  if (!enter_collection(depth)) return false;
  const R_xlen_t count = XLENGTH(value);
  if (count == 0) {
    emitter_.write_inline("[]");
    return true;
  }
  emitter_.enter_collection();
  R_xlen_t done = 0;
  while (done < count) {
    // Work in slices so that the interrupt check runs inside long vectors.
    const R_xlen_t end = count - done > static_cast<R_xlen_t>(kInterruptInterval)
                             ? done + static_cast<R_xlen_t>(kInterruptInterval)
                             : count;
    switch (TYPEOF(value)) {
      case LGLSXP:
        if (const int* data = LOGICAL_OR_NULL(value)) {
          for (R_xlen_t i = done; i < end; ++i) {
            emitter_.begin_scalar_item(i == 0);
            if (data[i] == NA_LOGICAL)
              emitter_.write_null();
            else
              emitter_.write_boolean(data[i] != 0);
          }
          break;
        }
        for (R_xlen_t i = done; i < end; ++i) {
          emitter_.begin_scalar_item(i == 0);
          write_scalar_element(value, i);
        }
        break;
      case INTSXP:
        if (const int* data = INTEGER_OR_NULL(value)) {
          for (R_xlen_t i = done; i < end; ++i) {
            emitter_.begin_scalar_item(i == 0);
            if (data[i] == NA_INTEGER)
              emitter_.write_null();
            else
              emitter_.write_integer(data[i]);
          }
          break;
        }
        for (R_xlen_t i = done; i < end; ++i) {
          emitter_.begin_scalar_item(i == 0);
          write_scalar_element(value, i);
        }
        break;
      case REALSXP:
        if (const double* data = REAL_OR_NULL(value)) {
          for (R_xlen_t i = done; i < end; ++i) {
            emitter_.begin_scalar_item(i == 0);
            if (is_r_na(data[i]))
              emitter_.write_null();
            else
              emitter_.write_double(data[i]);
          }
          break;
        }
        for (R_xlen_t i = done; i < end; ++i) {
          emitter_.begin_scalar_item(i == 0);
          write_scalar_element(value, i);
        }
        break;
      default: {  // STRSXP
        // The element pointers, when R has them in memory, to fetch strings
        // ahead.
        const SEXP* strings = static_cast<const SEXP*>(DATAPTR_OR_NULL(value));
        if (strings != nullptr) {
          const bool plain_possible = !emitter_.folds_strings();
          for (R_xlen_t i = done; i < end; ++i) {
            if (i + kPrefetchDistance < count) prefetch(strings[i + kPrefetchDistance]);
            // Plain ASCII text, the common case, in one write; other ASCII
            // text straight from the element; anything else as read_string
            // reads it.
            SEXP element = strings[i];
            if (element == NA_STRING) {
              emitter_.begin_scalar_item(i == 0);
              emitter_.write_null();
              continue;
            }
            const std::string_view text = element_bytes(element);
            if (plain_possible && emitter_.write_plain_item(i == 0, text)) continue;
            emitter_.begin_scalar_item(i == 0);
            if (is_all_ascii(text.data(), text.size())) {
              emitter_.write_string(text);
              continue;
            }
            if (!write_scalar_element(value, i)) return false;
          }
          break;
        }
        for (R_xlen_t i = done; i < end; ++i) {
          emitter_.begin_scalar_item(i == 0);
          if (!write_scalar_element(value, i)) return false;
        }
        break;
      }
    }
    if (!count_elements(static_cast<std::size_t>(end - done))) return false;
    done = end;
  }
  emitter_.leave_collection();
  return true;
}

bool RValueWriter::write_list(SEXP value, std::size_t depth, SEXP names) {
  if (!enter_collection(depth)) return false;
  if (names != R_NilValue) return write_named_mapping(value, names, depth);
  const R_xlen_t count = XLENGTH(value);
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
    prefetch_attributes(item_at, i, count);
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
bool RValueWriter::write_named_mapping(SEXP value, SEXP names, std::size_t depth) {
  const R_xlen_t count = XLENGTH(value);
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
    prefetch_attributes(item_at, i, count);
    if (!count_elements(1)) return false;
    if (i > 0) emitter_.write_entry_break();
    SEXP item = item_at(i);
    // A plain ASCII name, the common case, is a simple key written as it is
    // (plain keys up to kMaxSimpleKeyWidth characters are simple).
    SEXP key = key_at(i);
    std::string_view text;
    bool is_na = key == NA_STRING;
    if (!is_na) text = element_bytes(key);
    if (!is_na && emitter_.write_plain_key(text)) {
      if (!write_value(false, item, depth + 1)) return false;
    } else {
      DecodedString name;
      if (!read_string(names, i, name)) return false;
      is_na = name.is_na;
      text = name.text;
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
      std::string shown = is_na          ? std::string("null")
                          : text.empty() ? std::string("(empty string)")
                                         : std::string(text);
      return fail(
          CallError::message("Duplicate mapping key `" + shown + "`; list names must be unique"));
    }
  }
  emitter_.leave_collection();
  return true;
}

}  // namespace quorvel
