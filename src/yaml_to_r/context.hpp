// The conversion of node trees to R values, as seen from inside: the context
// that travels down the recursion and the steps the files of this folder call
// on each other.
//
// Two routes share these steps. The walk of build_steps.cpp describes a whole
// result to the C layer's value builder, which makes it in one protected call;
// the recursive conversion (convert_node and the files it calls) makes each
// list through protected calls of its own and serves the nodes with tag
// handlers, which the walk hands over to it.
//
// Every step returns a bool and writes its R value to an out parameter; the
// first failure is kept in the context (a sticky error, as a parser keeps its
// first problem) and every frame above returns false at once. A frame of the
// recursion therefore holds no CallError of its own, which keeps the C stack
// small at the loader's deepest nesting.
//
// Scratch storage (element records, string records) lives in the context and
// is reused by every list: a list fills its records only after all of its
// children are converted, so one set of buffers serves the whole recursion and
// a call costs no heap allocation per scalar or per list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/arena.hpp"
#include "loading/load.hpp"
#include "loading/loader.hpp"
#include "core/node.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/r_values.hpp"
#include "yaml_to_r/handlers.hpp"

namespace quorvel {

// The deepest the dispatch may recurse (convert_node frames). Loading keeps
// collections within kMaxTreeDepth levels (1000), and a level costs at most two
// frames (a Tagged wrapper and the collection inside it), so this limit never
// binds on a loaded tree; it guards the invariant. A level costs a few hundred
// bytes of C stack (convert_node, the collection step and back; the steps that
// do not recurse run in frames of their own), so the deepest conversion stays
// well below 1 MB.
inline constexpr std::size_t kMaxConversionDepth = 2 * kMaxTreeDepth + 2;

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
  // Depth of the convert_node recursion.
  std::size_t depth = 0;
  // The text the trees were loaded from (LoadedDocuments::source).
  std::string_view source;
  // Every scalar resolution turned into a BadValue so far; a failure on one
  // of those nodes names the scalar.
  std::vector<InvalidScalar> invalid_scalars;

  // Converted children of the open small collections, innermost last: such a
  // collection makes its list once, after its children, and moves them in.
  std::vector<ProtectedObject> children;

  // Scratch buffers, filled and consumed between two recursive calls.
  std::vector<ListElement> elements;
  std::vector<NativeString> strings;
  std::vector<std::size_t> positions;
  std::string tag_text;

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

// A collection of at most this many entries keeps its converted children on
// the context's stack until all are done and then makes its list in one call
// (no early allocation, no second hold of the list). A larger one allocates its
// list when the first child needs it and stores each child at once, so the
// children held at any time stay few (this many per open collection).
inline constexpr std::size_t kPendingChildrenLimit = 32;

// The children a collection has put on the context's stack; they are released
// when it goes, on success and on failure.
class PendingChildren {
 public:
  explicit PendingChildren(ConversionContext& context)
      : context_(context), base_(context.children.size()) {}
  ~PendingChildren() {
    context_.children.erase(context_.children.begin() + static_cast<std::ptrdiff_t>(base_),
                            context_.children.end());
  }
  PendingChildren(const PendingChildren&) = delete;
  PendingChildren& operator=(const PendingChildren&) = delete;

  void push(ProtectedObject&& child) { context_.children.push_back(std::move(child)); }
  // The i-th child pushed by this collection.
  SEXP get(std::size_t i) const { return context_.children[base_ + i].get(); }

 private:
  ConversionContext& context_;
  std::size_t base_;
};

// Puts `value` at position `index` of `list`, a list this conversion made.
// SET_VECTOR_ELT raises an R error (a jump) only for a target that is not a
// list or an index out of range; here that would be a broken invariant, so it
// is checked first and reported as an internal fault instead.
[[noreturn, gnu::noinline, gnu::cold]] void raise_bad_store();
inline void store_element(SEXP list, std::size_t index, SEXP value) {
  if (TYPEOF(list) != VECSXP || index >= static_cast<std::size_t>(XLENGTH(list))) {
    raise_bad_store();
  }
  SET_VECTOR_ELT(list, static_cast<R_xlen_t>(index), value);
}

// ---- scalars (scalars.cpp) -------------------------------------------------------
// Rewrites a Representation node into a Value, a Tagged around a Value, or a
// BadValue; any other node is left as it is, so a second call does nothing.
void resolve_scalar_node(ConversionContext& context, YamlNode& node);
// The R value of a resolved scalar (a Value node).
bool convert_scalar(ConversionContext& context, const YamlNode& node, ProtectedObject& out);
// The list element record of a resolved scalar (a Value node).
bool scalar_list_element(ConversionContext& context, const YamlNode& node, ListElement& out);
// Whether an Integer fits R's integer range (-2147483647 to 2147483647; the
// pattern of -2147483648 is R's integer NA).
inline bool fits_r_integer(std::int64_t value) {
  return value >= -2147483647 && value <= 2147483647;
}

// ---- dispatch (convert.cpp) ------------------------------------------------------
// The R value of any node.
bool convert_node(ConversionContext& context, YamlNode& node, ProtectedObject& out);
// The failure of a node that has no R value (an Alias or a BadValue).
bool fail_on_node(ConversionContext& context, const YamlNode& node);

// ---- build steps (build_steps.cpp) -----------------------------------------------
// The routine's result through the C layer's value builder: with `multi` a list
// of the documents' values, otherwise the value of the first document (there
// must be one).
bool build_documents(ConversionContext& context, LoadedDocuments& documents, bool multi,
                     ProtectedObject& out);

// ---- sequences (sequences.cpp) ---------------------------------------------------
// The R type an item contributes to a simplified vector. Null items fit any
// class; Unset means no class has been seen yet.
enum class ItemClass { Unset, Null, Logical, Integer, Double, Character, NotScalar };
// The class of a resolved node.
ItemClass item_class(const YamlNode& node);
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
// Makes `list` a list of `count` elements unless it exists already.
bool ensure_list(ConversionContext& context, std::size_t count, ProtectedObject& list);
// Makes the list of a collection from the `count` element records in the
// context's scratch, where every non-scalar position is KEEP_EXISTING: fills
// `list` when it exists (its children are stored already); otherwise makes a
// new list and moves the pending children into those positions, in order.
// `names` may be null.
bool finish_list(ConversionContext& context, ProtectedObject& list, const PendingChildren& pending,
                 std::size_t count, const NativeString* names, ProtectedObject& out);
// A list with one element per node, never simplified itself.
bool convert_node_list(ConversionContext& context, YamlNode* nodes, std::size_t count,
                       ProtectedObject& out);
// An atomic vector when the items qualify, otherwise convert_node_list.
bool simplify_sequence(ConversionContext& context, YamlNode* items, std::size_t count,
                       ProtectedObject& out);

// ---- mappings (mappings.cpp) -----------------------------------------------------
bool convert_mapping(ConversionContext& context, YamlNode& node, ProtectedObject& out);

// ---- tagged nodes (tagged.cpp) ---------------------------------------------------
// Converts `inner` and passes its value to the handler `function`.
bool apply_handler(ConversionContext& context, SEXP function, YamlNode& inner,
                   ProtectedObject& out);
// A Tagged node without a handler: the inner value, with `yaml_tag` unless the
// tag is one of the core tags that carry no information in R.
bool convert_tagged_without_handler(ConversionContext& context, YamlNode& node,
                                    ProtectedObject& out);

}  // namespace quorvel
