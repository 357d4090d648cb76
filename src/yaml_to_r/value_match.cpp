// Whether a loaded node reads as an R value (value_match.hpp), by the rules
// the conversion follows (build_steps.cpp, scalars.cpp, sequences.cpp):
//
//   scalar    null: NULL; a boolean, integer (a double outside R's integer
//             range), floating point or string: a vector of length 1 of that
//             type, no attributes
//   sequence  items of one scalar class (nulls fitting any, integers and
//             doubles making doubles), not all null: an atomic vector of that
//             class, nulls as NA, no attributes; any other: a list of the
//             items' values, no attributes
//   mapping   a list of the values with the attribute names (each string
//             key's text, "" for any other key), and where some key is not a
//             string also yaml_keys, the list of every key's value
//
// and identical()'s equality of what the conversion would make with the
// value: doubles equal as numbers (0 and -0 alike), NA only to NA and any
// other NaN to any other NaN; strings by their bytes where R holds the value's
// string as UTF-8 or ASCII (the conversion's string is the one R caches for
// those bytes); attributes as a set.
#include "yaml_to_r/value_match.hpp"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "yaml_to_r/documents.hpp"
#include "yaml_to_r/reuse.hpp"

namespace quorvel {
namespace {

bool same_double(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) {
    return std::isnan(a) && std::isnan(b) && (R_IsNA(a) != 0) == (R_IsNA(b) != 0);
  }
  return a == b;
}

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Whether the CHARSXP `element` is identical() to the string the conversion
// makes of `text`: the same bytes, held as UTF-8 or as ASCII (R marks every
// string of ASCII bytes so, whatever encoding it was made with). A string in
// another encoding would have to be translated to tell: not known.
//
// A short text is compared byte by byte with the string's NUL-terminated
// bytes (an R string holds no NUL, so a NUL in either ends the match), which
// spares the calls for its length and a memcmp on the strings most scalars
// and keys are.
constexpr std::size_t kShortText = 32;

bool same_string(SEXP element, std::string_view text) {
  if (element == NA_STRING) return false;
  const char* bytes = CHAR(element);
  bool ascii;
  if (text.size() < kShortText) {
    unsigned char seen = 0;
    for (char c : text) {
      if (*bytes == '\0' || *bytes++ != c) return false;
      seen |= static_cast<unsigned char>(c);
    }
    if (*bytes != '\0') return false;
    ascii = seen < 0x80;
  } else {
    if (static_cast<std::size_t>(LENGTH(element)) != text.size() ||
        std::memcmp(bytes, text.data(), text.size()) != 0)
      return false;
    ascii = is_ascii(text);
  }
  return ascii || Rf_getCharCE(element) == CE_UTF8;
}

// The data of `value` when it is a plain vector of `type` and `count`
// elements with its data in memory: no attributes, and not an ALTREP vector
// without data (whose elements could cost an allocation to read); else null.
template <class Element>
const Element* plain_data(SEXP value, SEXPTYPE type, std::size_t count) {
  if (static_cast<SEXPTYPE>(TYPEOF(value)) != type ||
      static_cast<std::size_t>(XLENGTH(value)) != count || has_attributes(value))
    return nullptr;
  return static_cast<const Element*>(DATAPTR_OR_NULL(value));
}

// The elements of a character vector when they can be read without an
// allocation; else null.
const SEXP* readable_strings(SEXP value, std::size_t count) {
  if (TYPEOF(value) != STRSXP || static_cast<std::size_t>(XLENGTH(value)) != count) return nullptr;
  return static_cast<const SEXP*>(DATAPTR_OR_NULL(value));
}

class ValueMatch {
 public:
  ValueMatch(ConversionContext& context, std::vector<MatchedValue>& matched,
             const KnownValues* known)
      : context_(context), matched_(matched), known_(known) {}

  bool reads_as(YamlNode& node, SEXP value) {
    // A tagged scalar is left for the conversion to resolve (and to name,
    // where its text does not fit its tag).
    if (node.kind() == NodeKind::Representation && node.tag() != nullptr) return false;
    if (known_ != nullptr && known_->holds(node, value)) {
      marks_.push_back(matched_.size());
      return kept(node, value, true);
    }
    resolve_scalar_node(context_, node);
    switch (node.kind()) {
      case NodeKind::Value:
        return scalar_reads_as(node, value);
      case NodeKind::Sequence:
        return kept(node, value, sequence_reads_as(node, value));
      case NodeKind::Mapping:
        return kept(node, value, mapping_reads_as(node, value));
      default:
        // Tagged nodes, and nodes that have no value.
        return false;
    }
  }

  static bool scalar_reads_as(const YamlNode& node, SEXP value) {
    switch (node.scalar_kind()) {
      case ScalarKind::Null:
        return value == R_NilValue;
      case ScalarKind::Boolean: {
        const int* data = plain_data<int>(value, LGLSXP, 1);
        return data != nullptr && data[0] == (node.boolean() ? 1 : 0);
      }
      case ScalarKind::Integer:
        if (fits_r_integer(node.integer())) {
          const int* data = plain_data<int>(value, INTSXP, 1);
          return data != nullptr && data[0] == static_cast<int>(node.integer());
        } else {
          const double* data = plain_data<double>(value, REALSXP, 1);
          return data != nullptr && same_double(data[0], static_cast<double>(node.integer()));
        }
      case ScalarKind::FloatingPoint: {
        const double* data = plain_data<double>(value, REALSXP, 1);
        return data != nullptr && same_double(data[0], node.real());
      }
      case ScalarKind::String: {
        const SEXP* data = plain_data<SEXP>(value, STRSXP, 1);
        return data != nullptr && same_string(data[0], node.text());
      }
    }
    return false;
  }

 private:
  // A collection that reads as its value stands for every match found inside
  // it, which its parent's conversion never reaches.
  bool kept(const YamlNode& node, SEXP value, bool same) {
    if (same) {
      matched_.resize(marks_.back());
      matched_.emplace_back(&node, value);
    }
    marks_.pop_back();
    return same;
  }

  // The items of a simplified sequence against the atomic vector `value`.
  static bool vector_reads_as(ItemClass sequence, const YamlNode* items, std::size_t count,
                              SEXP value) {
    switch (sequence) {
      case ItemClass::Logical: {
        const int* data = plain_data<int>(value, LGLSXP, count);
        if (data == nullptr) return false;
        for (std::size_t i = 0; i < count; ++i) {
          const YamlNode& item = items[i];
          int expected =
              item.scalar_kind() == ScalarKind::Null ? NA_LOGICAL : (item.boolean() ? 1 : 0);
          if (data[i] != expected) return false;
        }
        return true;
      }
      case ItemClass::Integer: {
        const int* data = plain_data<int>(value, INTSXP, count);
        if (data == nullptr) return false;
        for (std::size_t i = 0; i < count; ++i) {
          const YamlNode& item = items[i];
          int expected = item.scalar_kind() == ScalarKind::Null ? NA_INTEGER
                                                                : static_cast<int>(item.integer());
          if (data[i] != expected) return false;
        }
        return true;
      }
      case ItemClass::Double: {
        const double* data = plain_data<double>(value, REALSXP, count);
        if (data == nullptr) return false;
        for (std::size_t i = 0; i < count; ++i) {
          const YamlNode& item = items[i];
          double expected = item.scalar_kind() == ScalarKind::Integer
                                ? static_cast<double>(item.integer())
                            : item.scalar_kind() == ScalarKind::FloatingPoint ? item.real()
                                                                              : NA_REAL;
          if (!same_double(data[i], expected)) return false;
        }
        return true;
      }
      case ItemClass::Character: {
        const SEXP* data = plain_data<SEXP>(value, STRSXP, count);
        if (data == nullptr) return false;
        for (std::size_t i = 0; i < count; ++i) {
          const YamlNode& item = items[i];
          if (item.scalar_kind() == ScalarKind::Null) {
            if (data[i] != NA_STRING) return false;
          } else if (!same_string(data[i], item.text())) {
            return false;
          }
        }
        return true;
      }
      default:
        return false;
    }
  }

  bool sequence_reads_as(YamlNode& node, SEXP value) {
    marks_.push_back(matched_.size());
    YamlNode* items = node.items();
    const std::size_t count = node.size();
    // A tagged item could make a vector or keep a list: its class is left
    // unknown, and so is the sequence's value.
    for (std::size_t i = 0; i < count; ++i)
      if (items[i].kind() == NodeKind::Representation && items[i].tag() != nullptr) return false;
    ItemClass sequence = sequence_class(context_, items, count);
    if (sequence != ItemClass::NotScalar) return vector_reads_as(sequence, items, count, value);
    if (TYPEOF(value) != VECSXP) return false;
    const std::size_t length = static_cast<std::size_t>(XLENGTH(value));
    auto item_reads_as = [&](std::size_t i, std::size_t j) {
      return reads_as(items[i], VECTOR_ELT(value, static_cast<R_xlen_t>(j)));
    };
    if (length == count) {
      bool same = !has_attributes(value);
      for (std::size_t i = 0; i < count; ++i) same = item_reads_as(i, i) && same;
      return same;
    }
    // Items added or taken away: the parts alike at either end are still
    // found, for the conversion to take.
    std::size_t head = 0;
    while (head < count && head < length && item_reads_as(head, head)) ++head;
    for (std::size_t tail = 0; tail < count - head && tail < length - head; ++tail)
      if (!item_reads_as(count - 1 - tail, length - 1 - tail)) break;
    return false;
  }

  bool mapping_reads_as(YamlNode& node, SEXP value) {
    marks_.push_back(matched_.size());
    if (TYPEOF(value) != VECSXP) return false;
    const std::size_t count = node.size();
    const std::size_t length = static_cast<std::size_t>(XLENGTH(value));
    SEXP names = R_NilValue;
    SEXP keys = R_NilValue;
    bool same = names_and_keys_of(value, &names, &keys) != 0 && length == count;
    const SEXP* name_data = readable_strings(names, length);
    const bool named = name_data != nullptr;
    same = same && named;
    // The keys, and whether each names its entry as the value's names do.
    bool aligned = named && length == count;
    bool string_keys = true;
    for (std::size_t i = 0; i < count; ++i) {
      YamlNode& key = node.entry(i).key;
      if (key.kind() == NodeKind::Representation && key.tag() != nullptr) {
        same = aligned = false;
        continue;
      }
      resolve_scalar_node(context_, key);
      const bool string_key =
          key.kind() == NodeKind::Value && key.scalar_kind() == ScalarKind::String;
      string_keys = string_keys && string_key;
      if (aligned && !same_string(name_data[i], string_key ? key.text() : std::string_view()))
        same = aligned = false;
    }
    if (same) {
      if (string_keys) {
        same = keys == R_NilValue;
      } else {
        same = TYPEOF(keys) == VECSXP && !has_attributes(keys) &&
               static_cast<std::size_t>(XLENGTH(keys)) == count;
        for (std::size_t i = 0; same && i < count; ++i)
          same = reads_as(node.entry(i).key, VECTOR_ELT(keys, static_cast<R_xlen_t>(i)));
      }
    }
    if (aligned) {
      for (std::size_t i = 0; i < count; ++i)
        same = reads_as(node.entry(i).value, VECTOR_ELT(value, static_cast<R_xlen_t>(i))) && same;
      return same;
    }
    // Entries added, taken away or renamed: each entry with a string key is
    // compared with the value's entry of that name, for the conversion to
    // take the parts alike; looked for first at the same distance from the
    // last one found (an entry added or taken away shifts those after it),
    // then by its name.
    if (!named) return false;
    std::unordered_map<std::string_view, R_xlen_t> by_name;
    bool indexed = false;
    std::ptrdiff_t shift = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const YamlNode& key = node.entry(i).key;
      if (key.kind() != NodeKind::Value || key.scalar_kind() != ScalarKind::String) continue;
      const std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) + shift;
      R_xlen_t found = -1;
      if (at >= 0 && static_cast<std::size_t>(at) < length &&
          same_string(name_data[at], key.text())) {
        found = static_cast<R_xlen_t>(at);
      } else {
        if (!indexed) {
          indexed = true;
          for (R_xlen_t j = static_cast<R_xlen_t>(length); j-- > 0;) {
            SEXP name = name_data[j];
            if (name != NA_STRING) by_name[std::string_view(CHAR(name), LENGTH(name))] = j;
          }
        }
        auto hit = by_name.find(key.text());
        if (hit == by_name.end()) continue;
        found = hit->second;
        shift = static_cast<std::ptrdiff_t>(found) - static_cast<std::ptrdiff_t>(i);
      }
      reads_as(node.entry(i).value, VECTOR_ELT(value, found));
    }
    return false;
  }

  ConversionContext& context_;
  std::vector<MatchedValue>& matched_;
  const KnownValues* known_;
  // Per open collection, the size of `matched_` when it was entered.
  std::vector<std::size_t> marks_;
};

}  // namespace

bool node_reads_as(ConversionContext& context, YamlNode& node, SEXP value,
                   std::vector<MatchedValue>& matched, const KnownValues* known) {
  ValueMatch match(context, matched, known);
  return match.reads_as(node, value);
}

namespace {

// The value of the trees made around the parts found alike (value_match.hpp,
// documents_value_sharing).
class SharingBuild {
 public:
  SharingBuild(LoadedDocuments& documents, const KnownValues& known,
               const std::vector<MatchedValue>& matched)
      : documents_(documents),
        context_(true, nullptr, documents.arena),
        known_(known),
        matched_(matched) {
    context_.source = documents.source;
  }

  // The value of `node`, walked against `value`, in `out`: a part of `value`
  // (then `holder` holds nothing), or a new object `holder` protects.
  Status build(YamlNode& node, SEXP value, SEXP& out, ProtectedObject& holder) {
    if (known_.holds(node, value) ||
        (node.kind() == NodeKind::Value && ValueMatch::scalar_reads_as(node, value))) {
      out = value;
      return Status(Unit{});
    }
    SEXP names = R_NilValue;
    if (node.kind() == NodeKind::Mapping && lined_up_mapping(node, value, names))
      return build_list(node, value, names, out, holder);
    if (node.kind() == NodeKind::Sequence && lined_up_list(node, value))
      return build_list(node, value, R_NilValue, out, holder);
    const bool collection =
        node.kind() != NodeKind::Value && node.kind() != NodeKind::Representation;
    Result<ProtectedObject> converted =
        convert_node(documents_, node, collection ? &reuse_table() : nullptr);
    if (!converted) return converted.take_error();
    holder = std::move(converted.value());
    out = holder.get();
    return Status(Unit{});
  }

 private:
  // A mapping whose string keys are the first names of the list `value` (no
  // attribute but names and yaml_keys): its value is a list of its values
  // named so; `names` is then the value's names where they can stand as its
  // own, else R_NilValue.
  bool lined_up_mapping(const YamlNode& node, SEXP value, SEXP& names) {
    if (TYPEOF(value) != VECSXP) return false;
    const std::size_t count = node.size();
    const auto length = static_cast<std::size_t>(XLENGTH(value));
    SEXP keys = R_NilValue;
    if (length < count || names_and_keys_of(value, &names, &keys) == 0) return false;
    const SEXP* name_data = readable_strings(names, length);
    if (name_data == nullptr) return false;
    for (std::size_t i = 0; i < count; ++i) {
      const YamlNode& key = node.entry(i).key;
      if (key.kind() != NodeKind::Value || key.scalar_kind() != ScalarKind::String ||
          !same_string(name_data[i], key.text()))
        return false;
    }
    // The value's names are taken as they are only where they are all of
    // them and carry nothing of their own.
    if (length != count || has_attributes(names)) names = R_NilValue;
    return true;
  }

  // A sequence the conversion makes a list of (not a vector) and the list
  // `value` of as many items.
  bool lined_up_list(YamlNode& node, SEXP value) {
    if (TYPEOF(value) != VECSXP || static_cast<std::size_t>(XLENGTH(value)) != node.size())
      return false;
    YamlNode* items = node.items();
    for (std::size_t i = 0; i < node.size(); ++i)
      if (items[i].kind() == NodeKind::Representation && items[i].tag() != nullptr) return false;
    return sequence_class(context_, items, node.size()) == ItemClass::NotScalar;
  }

  // The list of the children's values of a lined-up mapping (named `names`,
  // or the value's first names where that is R_NilValue) or sequence.
  Status build_list(YamlNode& node, SEXP value, SEXP names, SEXP& out, ProtectedObject& holder) {
    const std::size_t count = node.size();
    const bool mapping = node.kind() == NodeKind::Mapping;
    Result<ProtectedObject> list = allocate_vector(VECSXP, count);
    if (!list) return list.take_error();
    for (std::size_t i = 0; i < count; ++i) {
      YamlNode& child = mapping ? node.entry(i).value : node.item(i);
      SEXP element = R_NilValue;
      ProtectedObject made;
      Status built = build(child, VECTOR_ELT(value, static_cast<R_xlen_t>(i)), element, made);
      if (!built) return built;
      SET_VECTOR_ELT(list.value().get(), static_cast<R_xlen_t>(i), element);
    }
    if (mapping) {
      if (names == R_NilValue) {
        SEXP all = R_NilValue;
        SEXP keys = R_NilValue;
        names_and_keys_of(value, &all, &keys);
        Result<ProtectedObject> first = allocate_vector(STRSXP, count);
        if (!first) return first.take_error();
        for (std::size_t i = 0; i < count; ++i)
          SET_STRING_ELT(first.value().get(), static_cast<R_xlen_t>(i),
                         STRING_ELT(all, static_cast<R_xlen_t>(i)));
        Status named = set_attribute(list.value().get(), R_NamesSymbol, first.value().get());
        if (!named) return named;
      } else {
        Status named = set_attribute(list.value().get(), R_NamesSymbol, names);
        if (!named) return named;
      }
    }
    holder = std::move(list.value());
    out = holder.get();
    return Status(Unit{});
  }

  // The parts found alike by node, for the conversion of a node that does not
  // line up: made on first use (an edit of one scalar needs none).
  const ReuseTable& reuse_table() {
    if (!reuse_made_) {
      reuse_made_ = true;
      reuse_.reserve(matched_.size());
      for (const MatchedValue& part : matched_) reuse_.add(part.first, part.second);
    }
    return reuse_;
  }

  LoadedDocuments& documents_;
  ConversionContext context_;
  const KnownValues& known_;
  const std::vector<MatchedValue>& matched_;
  ReuseTable reuse_;
  bool reuse_made_ = false;
};

}  // namespace

Result<ProtectedObject> documents_value_sharing(LoadedDocuments& documents, bool multi, SEXP value,
                                                const KnownValues& known,
                                                const std::vector<MatchedValue>& matched) {
  SharingBuild sharing(documents, known, matched);
  std::vector<YamlNode>& roots = documents.roots;
  Status built = Status(Unit{});
  ProtectedObject result;
  if (!multi) {
    if (roots.empty()) return ProtectedObject::hold(R_NilValue);
    SEXP out = R_NilValue;
    built = sharing.build(roots.front(), value, out, result);
    if (built && !result.get()) return ProtectedObject::hold(out);
  } else {
    Result<ProtectedObject> list = allocate_vector(VECSXP, roots.size());
    if (!list) return list.take_error();
    const bool lined_up =
        TYPEOF(value) == VECSXP && static_cast<std::size_t>(XLENGTH(value)) == roots.size();
    for (std::size_t d = 0; built && d < roots.size(); ++d) {
      SEXP element = R_NilValue;
      ProtectedObject made;
      if (lined_up) {
        built = sharing.build(roots[d], VECTOR_ELT(value, static_cast<R_xlen_t>(d)), element, made);
      } else {
        Result<ProtectedObject> converted = convert_node(documents, roots[d]);
        if (converted) {
          made = std::move(converted.value());
          element = made.get();
        } else {
          built = converted.take_error();
        }
      }
      if (built) SET_VECTOR_ELT(list.value().get(), static_cast<R_xlen_t>(d), element);
    }
    if (built) return list;
  }
  if (built) return result;
  return built.take_error();
}

}  // namespace quorvel
