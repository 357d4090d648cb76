// Reading an edited text back cheaply: the subtrees of its tree that read
// exactly as subtrees of the original's tree take the R values the original's
// reading already made, so that only what the edit changed is converted.
#pragma once

#include <unordered_map>

#include "core/node.hpp"
#include "loading/load.hpp"
#include "r_interface/r_values.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {

// Nodes of a tree about to be converted, each with the R value it converts to.
class ReuseTable {
 public:
  // The value of `node`, or null.
  SEXP find(const YamlNode* node) const {
    auto found = values_.find(node);
    return found == values_.end() ? nullptr : found->second;
  }
  void add(const YamlNode* node, SEXP value) { values_.emplace(node, value); }
  std::size_t size() const { return values_.size(); }

 private:
  std::unordered_map<const YamlNode*, SEXP> values_;
};

// Fills `table` for the documents of `fresh` (loaded, not yet converted) from
// those of `original`, whose conversion (with simplify, without handlers, as
// `multi` says) is `original_value`, still held by the caller. Subtrees are
// paired where they stand alike (entries by key, items by position from
// either end) and reused only where nodes_equal holds for them; the
// conversion of a subtree depends on nothing outside it, so a reused value is
// the one the fresh subtree would convert to, or one R's identical() cannot
// tell from it (a zero of the other sign). Scalars of both trees are resolved
// on the way, as the conversion would resolve them.
void pair_reusable_values(LoadedDocuments& fresh, LoadedDocuments& original, SEXP original_value,
                          bool multi, ReuseTable& table);

// The same for a `fresh` whose root was spliced from the original's root
// mapping: its entries before `first` and after those that replaced the
// original's entries [first, tail) are the original's entries as loaded (the
// same subtrees), so they take the original's values as they are; the
// entries between are paired with the replaced ones. Needs `multi` FALSE.
void pair_spliced_root(LoadedDocuments& fresh, LoadedDocuments& original, SEXP original_value,
                       std::size_t first, std::size_t tail, ReuseTable& table);

}  // namespace quorvel
