// The DocumentLoader: builds one node tree per document from parser events.
//
// The loader keeps its own stacks instead of recursing, so nesting costs heap,
// not C stack. Children of the open sequences accumulate on one shared scratch
// stack and move into an exact-size arena array when their sequence ends. The
// stack grows in fixed segments that never move, so a long sequence costs no
// reallocation and copying of the items gathered so far, and the memory it
// touches is its deepest extent, once. Open mappings collect entries in a
// MappingBuilder per mapping depth, reused from one mapping to the next. Anchored nodes are kept by
// value: a finished subtree is never changed again, so the anchor table needs no copy of its own,
// and every alias makes a real deep copy in the arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/arena.hpp"
#include "core/limits.hpp"
#include "core/node.hpp"
#include "loading/events.hpp"
#include "loading/merge_keys.hpp"

namespace quorvel {

// Why the loader refused an event.
enum class LoadFault : std::uint8_t {
  None,
  ExcessiveAliasing,  // alias copies would pass the node budget
  TooDeep,            // an alias copy would nest collections past kMaxNestingDepth
  BadMerge,           // a merge key's value is not a mapping or a sequence of them
};

// A stack of nodes in segments of kSegmentNodes that never move: pushing never
// copies what is already there, and a popped segment is kept for the next push.
class NodeStack {
 public:
  std::size_t size() const { return size_; }

  void push(YamlNode node) {
    if (top_ == end_) next_segment();
    new (top_++) YamlNode(node);
    ++size_;
  }

  // Copies the nodes from position `first` to the top into `out` (arena
  // storage), and pops them.
  void pop_into(std::size_t first, YamlNode* out);

 private:
  // 8192 nodes (128 KiB) per segment: large enough that the segment change is
  // rare, small enough that a short load touches little of it.
  static constexpr std::size_t kSegmentShift = 13;
  static constexpr std::size_t kSegmentNodes = std::size_t{1} << kSegmentShift;

  // Segments are raw storage: a slot is written before it is read, and only
  // the slots a load uses are ever touched.
  struct SegmentRelease {
    void operator()(YamlNode* segment) const { ::operator delete(segment); }
  };

  void next_segment();

  std::vector<std::unique_ptr<YamlNode, SegmentRelease>> segments_;
  YamlNode* top_ = nullptr;  // the next free slot in the top segment
  YamlNode* end_ = nullptr;  // the end of the top segment
  std::size_t size_ = 0;
};

class DocumentLoader {
 public:
  // Nodes, text and tags go to `arena`, which must outlive the documents.
  // With `early_resolution` scalars are typed as they arrive (resolve_scalar);
  // otherwise they stay Representation nodes. Alias copies may create at most
  // `alias_node_budget` nodes in all. With `merge_keys` every mapping's merge
  // keys are merged as it finishes (merge_keys.hpp); that needs the keys
  // unresolved, so early resolution leaves it off.
  DocumentLoader(Arena& arena, bool early_resolution, std::size_t alias_node_budget,
                 bool merge_keys = false);

  // Takes the next event, in the order the parser reports them. An alias
  // whose copy would pass the alias node budget or kMaxNestingDepth is refused,
  // taking nothing; the caller reports the fault. Most events are untagged,
  // unanchored scalars whose text lies in the input, inside a collection:
  // they go straight to their place here, inlined into the caller.
  LoadFault take(const ParseEvent& event) {
    if (event.kind == EventKind::Scalar && event.text_borrowed && !event.has_tag &&
        event.anchor_id == 0 && !early_resolution_ && !frames_.empty()) {
      place(YamlNode::representation(event.text, event.style), 1, 0);
      return LoadFault::None;
    }
    return take_event(event);
  }

  // Whether the current document's root node is complete and waits for its
  // DocumentEnd.
  bool root_complete() const { return has_root_ && frames_.empty(); }

  // Nodes created by alias copies so far.
  std::size_t alias_nodes() const { return alias_nodes_; }

  // After a BadMerge: the merge key and what its value is.
  const MergeFault& merge_fault() const { return merge_fault_; }

  // Hands over the finished documents, in order.
  std::vector<YamlNode> take_documents() { return std::move(documents_); }

 private:
  // An open collection: its kind, properties, where its children are kept,
  // the number of nodes below it so far (counted for the alias budget) and
  // the deepest collection nesting below it so far.
  struct Frame {
    NodeKind kind;
    const YamlTag* tag;
    std::uint64_t anchor_id;
    std::size_t first_item;  // Sequence: its first child on scratch_
    std::size_t builder;     // Mapping: its MappingBuilder in builders_
    std::size_t nodes;       // nodes in the subtree, itself included
    std::size_t height;      // collections nested below it, itself excluded
    bool key_pending;        // Mapping: pending_key holds a key waiting for its value
    YamlNode pending_key;    // meaningful only while key_pending
  };

  // An anchored node, the size of its subtree in nodes and its collection
  // nesting (0 for a scalar).
  struct Anchored {
    YamlNode node;
    std::size_t nodes = 0;
    std::size_t height = 0;
    bool defined = false;
  };

  struct TagHash {
    std::size_t operator()(const YamlTag& tag) const {
      std::hash<std::string_view> hash;
      return hash(tag.handle) * 31 + hash(tag.suffix);
    }
  };

  LoadFault take_event(const ParseEvent& event);
  const YamlTag* intern_tag(const YamlTag& tag);
  // Nodes are passed by value (two words, in registers): a node stored to
  // memory by its two words and read back whole at once right after would
  // wait for the stores, as the processor cannot forward them to the wider load.
  void insert(YamlNode node, std::uint64_t anchor_id, std::size_t nodes, std::size_t height);
  // Places a finished node into the innermost open collection: a sequence
  // item, a pending mapping key or the value for the pending key.
  void place(YamlNode node, std::size_t nodes, std::size_t height) {
    Frame& top = frames_.back();
    top.nodes += nodes;
    if (height > top.height) top.height = height;
    if (top.kind == NodeKind::Sequence) {
      scratch_.push(node);
      return;
    }
    // A mapping. The pending key is marked by a flag rather than by a BadValue
    // on the key stack: a BadValue is itself a valid key (an alias to an open
    // anchor, or a core-tagged key that does not resolve), and treating it as
    // "no key" would shift every later key and value of the mapping by one.
    if (!top.key_pending) {
      top.pending_key = node;
      top.key_pending = true;
      return;
    }
    builders_[top.builder].insert(top.pending_key, node);
    top.key_pending = false;
  }
  void push_collection(const ParseEvent& event, NodeKind kind);
  LoadFault finish_collection();
  LoadFault insert_alias(std::uint64_t anchor_id);

  Arena& arena_;
  bool early_resolution_;
  bool merge_keys_;
  std::size_t alias_node_budget_;
  std::size_t alias_nodes_ = 0;

  std::vector<YamlNode> documents_;
  std::vector<Frame> frames_;  // the open collections, innermost last
  bool has_root_ = false;      // the document's root is complete
  YamlNode root_;
  // Children of the open sequences; a long sequence makes it large.
  NodeStack scratch_;
  std::vector<MappingBuilder> builders_;  // one per open mapping depth
  MergeScratch merge_scratch_;
  MergeFault merge_fault_;
  std::size_t open_mappings_ = 0;
  std::vector<Anchored> anchors_;  // by anchor id
  std::unordered_map<YamlTag, const YamlTag*, TagHash> tags_;
  const YamlTag* last_tag_ = nullptr;
};

}  // namespace quorvel
