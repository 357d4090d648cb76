// Reading an edited text back cheaply: the subtrees of its tree that read
// exactly as subtrees of the original's tree take the R values the original's
// reading already made, so that only what the edit changed is converted.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

#include "core/node.hpp"
#include "loading/load.hpp"
#include "r_interface/r_values.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {

// Nodes of a tree about to be converted, each with the R value it converts to.
class ReuseTable {
 public:
  // `identical_values`, if given, has for some R values one that R's
  // identical() finds the same, to be taken in their place.
  explicit ReuseTable(const std::unordered_map<SEXP, SEXP>* identical_values = nullptr)
      : identical_values_(identical_values) {}
  // The value of `node`, or null.
  SEXP find(const YamlNode* node) const {
    auto found = values_.find(node);
    return found == values_.end() ? nullptr : found->second;
  }
  void add(const YamlNode* node, SEXP value) {
    if (identical_values_ != nullptr) {
      auto same = identical_values_->find(value);
      if (same != identical_values_->end()) value = same->second;
    }
    values_.emplace(node, value);
  }
  std::size_t size() const { return values_.size(); }
  void reserve(std::size_t count) { values_.reserve(count); }

 private:
  const std::unordered_map<SEXP, SEXP>* identical_values_;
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

// The same for a `fresh` spliced from the original (read_window.hpp): the
// collection reached from the first document's root by the child positions
// `path` had its children [first, tail) replaced by children read anew; every
// other child of it, and of each node above it, is the original's subtree as
// loaded, and takes the original's value as it is. The new children are
// paired with the replaced ones. Needs `multi` FALSE.
void pair_spliced_path(LoadedDocuments& fresh, LoadedDocuments& original, SEXP original_value,
                       const std::vector<std::size_t>& path, std::size_t first, std::size_t tail,
                       ReuseTable& table);

}  // namespace quorvel
