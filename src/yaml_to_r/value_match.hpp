// Whether a loaded node reads as a given R value, decided on the tree
// without making the node's R value: the question an edit asks of every part
// of its original ("is this part of the file unchanged?") before it converts
// anything.
//
// The answer is one-sided: true only where the conversion of the node (with
// simplify, without handlers, by the YAML 1.2 core schema, as the edit reads
// its original) gives a value that R's identical() finds equal to the value;
// false where it does not, and also wherever the walk cannot tell cheaply (a
// tagged node, a value with attributes the conversion never sets, an ALTREP
// vector, a string R would have to translate to compare). A false answer
// costs only speed: its node is then converted as usual.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/node.hpp"
#include "loading/load.hpp"
#include "r_interface/r_values.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {

// A node and an R value that its conversion is identical() to.
using MatchedValue = std::pair<const YamlNode*, SEXP>;

// Collections found by an earlier walk to read as R values, by the storage
// of their children: a node of another tree that holds the same storage (a
// subtree of the original spliced unchanged into an edited text's tree) is
// the same subtree, and reads as the same value. The values must outlive the
// table (the edit's original keeps the value it was compared with).
class KnownValues {
 public:
  void add(const YamlNode& node, SEXP value) {
    if (const void* storage = storage_of(node)) known_[storage] = Known{node.size(), value};
  }
  // Whether `node` is known to read as exactly the object `value`.
  bool holds(const YamlNode& node, SEXP value) const {
    const void* storage = storage_of(node);
    if (storage == nullptr) return false;
    auto found = known_.find(storage);
    return found != known_.end() && found->second.size == node.size() &&
           found->second.value == value;
  }
  bool empty() const { return known_.empty(); }
  void reserve(std::size_t count) { known_.reserve(count); }

 private:
  struct Known {
    std::size_t size;
    SEXP value;
  };
  static const void* storage_of(const YamlNode& node) {
    if (node.kind() == NodeKind::Sequence) return node.items();
    if (node.kind() == NodeKind::Mapping) return node.entries();
    return nullptr;
  }
  std::unordered_map<const void*, Known> known_;
};

// Whether `node` converts to a value identical() to `value`. Untagged
// scalars are resolved on the way (as the conversion resolves them, so that
// it finds them done); tagged ones are left alone, and so keep what the
// conversion's own error message needs. The largest collections of the tree
// found to read as their part of `value`, below a node that does not, are
// added to `matched` (the whole node when it reads as `value`): a conversion
// given them (ReuseTable) takes those parts of `value` in their place.
//
// A collection that `known` (may be null) holds with the very object it
// meets in `value` reads as it without a look inside.
//
// The walk recurses along the tree, which loading keeps within
// kMaxNestingDepth levels; it reads R values only through accessors that
// neither allocate nor jump.
bool node_reads_as(ConversionContext& context, YamlNode& node, SEXP value,
                   std::vector<MatchedValue>& matched, const KnownValues* known = nullptr);

// The value of the documents' trees (as convert_documents makes it, with
// simplify, without handlers) after node_reads_as walked them against `value`
// (a list of one value per document with `multi`): each collection `known`
// holds with its part of `value` is that part; each mapping whose string keys
// are the first names of its part of `value`, and each sequence that makes a
// list of as many items as its part, is a new list of its children's values
// made the same way (named with the value's own names); every other node is
// converted, taking the parts in `matched`. The value is identical() to the
// conversion's, and costs only what differs from `value`. Where a node has no
// value, its error is the first met in this order, which need not be the one
// the whole conversion names first (whose trees this one has resolved).
Result<ProtectedObject> documents_value_sharing(LoadedDocuments& documents, bool multi, SEXP value,
                                                const KnownValues& known,
                                                const std::vector<MatchedValue>& matched);

}  // namespace quorvel
