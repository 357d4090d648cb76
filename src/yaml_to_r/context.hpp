// The conversion of node trees to R values, as seen from inside: the context
// of one conversion and the steps the files of this folder call on each other.
//
// The walk of build_steps.cpp describes a whole result to the C layer's value
// builder, which makes it in one protected call, tag handlers included. Every
// step returns a bool; the first failure is kept in the context (a sticky
// error, as a parser keeps its first problem) and the walk stops at once.
//
// Scratch storage (element records, string records) lives in the context and
// is reused by every list: a list fills its records only after all of its
// children are made, so one set of buffers serves the whole walk and a call
// costs no heap allocation per scalar or per list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "core/arena.hpp"
#include "core/internal_fault.hpp"
#include "core/node.hpp"
#include "loading/document_loader.hpp"
#include "loading/load.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/r_values.hpp"
#include "yaml_to_r/handlers.hpp"

namespace quorvel {

class ReuseTable;

// The most lists the walk holds open at once: loading keeps collections within
// kMaxNestingDepth levels, every level opens at most one list at a time (a
// mapping's keys list opens after its list closed), and the root holder and
// the list of documents take one each.
inline constexpr std::size_t kMaxOpenLists = kMaxNestingDepth + 2;

// A scalar whose text does not fit its core tag ("!!int abc"): the node it
// became (a BadValue, in place) and what it held, for the error's message.
struct InvalidScalar {
  const YamlNode* node;
  std::string_view text;
  std::string_view suffix;
};

struct ConversionContext {
  ConversionContext(bool simplify_items, const HandlerTable* handler_table, Arena& node_arena)
      : simplify(simplify_items), handlers(handler_table), arena(node_arena) {}

  // Whether sequences of compatible scalars become atomic vectors.
  bool simplify;
  // The caller's tag handlers; null when there are none.
  const HandlerTable* handlers;
  // Where resolution places the inner node of a tagged scalar.
  Arena& arena;
  // The first failure; once set, every step returns false.
  std::optional<CallError> error;
  // The text the trees were loaded from (LoadedDocuments::source).
  std::string_view source;
  // Plain scalars are typed by the YAML 1.1 forms (core/yaml_1_1.hpp) rather
  // than the YAML 1.2 core schema.
  bool yaml_1_1 = false;
  // Nodes whose R value is already made (reading an edited text back); null
  // for an ordinary conversion.
  const ReuseTable* reuse = nullptr;
  // Every scalar resolution turned into a BadValue so far; a failure on one
  // of those nodes names the scalar.
  std::vector<InvalidScalar> invalid_scalars;

  // Scratch buffers, filled by one step and consumed by the builder before
  // the next.
  std::vector<ListElement> elements;
  std::vector<NativeString> strings;

  bool fail(CallError failure) {
    error.emplace(std::move(failure));
    return false;
  }
  // Moves a helper's result into `out`, or records its failure. Out of line,
  // so that its code is not repeated at every call site.
  [[gnu::noinline]] bool take(Result<ProtectedObject>&& result, ProtectedObject& out) {
    if (!result) return fail(result.take_error());
    out = std::move(result.value());
    return true;
  }
};

// ---- scalars (scalars.cpp) -------------------------------------------------------
// Rewrites a Representation node into a Value, a Tagged around a Value, or a
// BadValue.
void resolve_representation(ConversionContext& context, YamlNode& node);
// resolve_representation for a Representation node; any other node is left as
// it is, so a second call does nothing. Inline: the walk asks this of a node
// several times, and most calls find it resolved.
inline void resolve_scalar_node(ConversionContext& context, YamlNode& node) {
  if (node.kind() == NodeKind::Representation) resolve_representation(context, node);
}
// Whether an Integer fits R's integer range (-2147483647 to 2147483647; the
// pattern of -2147483648 is R's integer NA).
inline bool fits_r_integer(std::int64_t value) {
  return value >= -2147483647 && value <= 2147483647;
}

// ---- the entry (documents.cpp) ----------------------------------------------------
// The failure of a node that has no R value (an Alias or a BadValue).
bool fail_on_node(ConversionContext& context, const YamlNode& node);
// The failure of a text with a NUL, which no R string can hold (YAML can write
// one: "\0" in double quotes, "%00" in a tag): names the first scalar or tag
// of the source that holds one.
bool fail_on_nul(ConversionContext& context);

// The failure of a text longer than an R string can be.
bool fail_on_long_text(ConversionContext& context, std::string_view text);

// The string record of a scalar's or tag's text. Text read in place lies in the
// source, which holds no NUL; only decoded text is looked at for one. Called
// for every string of the result: the record is written here, the rare
// failures are out of line.
inline bool native_text(ConversionContext& context, std::string_view text, NativeString& out) {
  const char* begin = context.source.data();
  bool in_source =
      text.data() >= begin && text.data() + text.size() <= begin + context.source.size();
  if (!in_source && !text.empty() && std::memchr(text.data(), '\0', text.size()) != nullptr)
    return fail_on_nul(context);
  if (text.size() > kMaxRStringBytes) return fail_on_long_text(context, text);
  out = NativeString{text.data(), static_cast<int32_t>(text.size()), 0};
  return true;
}

// The list element record of a resolved scalar (a Value node); inline, as it is
// asked for every scalar of a list.
inline bool scalar_list_element(ConversionContext& context, const YamlNode& node,
                                ListElement& out) {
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
      out.kind = LIST_ELEMENT_STRING;
      return native_text(context, node.text(), out.string);
    }
  }
  raise_internal_fault("a Value node holds an unknown scalar kind");
}

// ---- build steps (build_steps.cpp) -----------------------------------------------
// The routine's result through the C layer's value builder: with `multi` a list
// of the documents' values, otherwise the value of the first document (there
// must be one).
bool build_documents(ConversionContext& context, LoadedDocuments& documents, bool multi,
                     ProtectedObject& out);
// The value of one node of the documents' trees, as build_documents makes a
// document's.
bool build_node(ConversionContext& context, LoadedDocuments& documents, YamlNode& node,
                ProtectedObject& out);

// ---- sequences (sequences.cpp) ---------------------------------------------------
// The R type an item contributes to a simplified vector. Null items fit any
// class; Unset means no class has been seen yet.
enum class ItemClass { Unset, Null, Logical, Integer, Double, Character, NotScalar };
// Resolves the items and gives the class of the whole sequence, or NotScalar
// when it does not simplify (an item that is not a scalar, two incompatible
// classes, or only nulls).
ItemClass sequence_class(ConversionContext& context, YamlNode* items, std::size_t count);
// Writes the items into `vector`, a logical, integer or double vector of
// `count` elements made for them (Logical, Integer or Double class). The data
// accessors cannot raise an R error on a vector of the right type.
void write_atomic_data(ItemClass sequence, const YamlNode* items, std::size_t count, SEXP vector);
// The string records of a Character sequence, in the context's `strings`.
bool native_strings_of(ConversionContext& context, const YamlNode* items, std::size_t count);

}  // namespace quorvel
