// The DocumentLoader: node trees from parser events, one per document.
#include "loading/document_loader.hpp"

#include <algorithm>
#include <cstring>
#include <new>

#include "core/internal_fault.hpp"

namespace quorvel {

void NodeStack::next_segment() {
  std::size_t segment = size_ >> kSegmentShift;
  if (segment == segments_.size()) {
    segments_.emplace_back(nullptr);
    segments_.back().reset(
        static_cast<YamlNode*>(::operator new(kSegmentNodes * sizeof(YamlNode))));
  }
  top_ = segments_[segment].get();
  end_ = top_ + kSegmentNodes;
}

void NodeStack::pop_into(std::size_t first, YamlNode* out) {
  // Segment by segment, from the one holding `first` to the top.
  std::size_t position = first;
  while (position < size_) {
    std::size_t segment = position >> kSegmentShift;
    std::size_t offset = position & (kSegmentNodes - 1);
    std::size_t count = std::min(kSegmentNodes - offset, size_ - position);
    std::memcpy(static_cast<void*>(out), segments_[segment].get() + offset,
                count * sizeof(YamlNode));
    out += count;
    position += count;
  }
  size_ = first;
  // The top is the slot at `first`; at a segment boundary the next push moves
  // to the following segment.
  std::size_t segment = first >> kSegmentShift;
  std::size_t offset = first & (kSegmentNodes - 1);
  if (offset == 0) {
    top_ = end_ = nullptr;
  } else {
    top_ = segments_[segment].get() + offset;
    end_ = segments_[segment].get() + kSegmentNodes;
  }
}

DocumentLoader::DocumentLoader(Arena& arena, bool early_resolution, std::size_t alias_node_budget,
                               bool merge_keys)
    : arena_(arena),
      early_resolution_(early_resolution),
      merge_keys_(merge_keys && !early_resolution),
      alias_node_budget_(alias_node_budget) {}

// Tags are few per document but repeat on many nodes, so each distinct tag is
// copied into the arena once and shared by every node that carries it.
const YamlTag* DocumentLoader::intern_tag(const YamlTag& tag) {
  if (last_tag_ != nullptr && *last_tag_ == tag) return last_tag_;
  auto found = tags_.find(tag);
  if (found != tags_.end()) return last_tag_ = found->second;
  YamlTag* stored = arena_.allocate_array<YamlTag>(1);
  stored->handle = arena_.copy_text(tag.handle);
  stored->suffix = arena_.copy_text(tag.suffix);
  tags_.emplace(*stored, stored);
  return last_tag_ = stored;
}

// Places a finished node: into the anchor table when it carries an anchor,
// then as the document's root or into the innermost open collection.
void DocumentLoader::insert(YamlNode node, std::uint64_t anchor_id, std::size_t nodes,
                            std::size_t height) {
  if (anchor_id != 0) {
    // The parser numbers anchor definitions 1, 2, 3, ... over the whole text,
    // so the table is dense; an id far beyond the definitions seen so far is
    // a parser fault.
    if (anchor_id > anchors_.size() + (std::size_t{1} << 20))
      raise_internal_fault("anchor id out of sequence: " + std::to_string(anchor_id));
    if (anchor_id >= anchors_.size()) anchors_.resize(anchor_id + 1);
    Anchored& entry = anchors_[anchor_id];
    entry.node = node;
    entry.nodes = nodes;
    entry.height = height;
    entry.defined = true;
  }
  if (frames_.empty()) {
    // A second root before DocumentEnd does not occur with a conforming
    // parser; it is discarded.
    if (!has_root_) {
      root_ = node;
      has_root_ = true;
    }
    return;
  }
  place(node, nodes, height);
}

void DocumentLoader::push_collection(const ParseEvent& event, NodeKind kind) {
  Frame frame;
  frame.kind = kind;
  frame.tag = event.has_tag ? intern_tag(event.tag) : nullptr;
  frame.anchor_id = event.anchor_id;
  frame.first_item = scratch_.size();
  frame.builder = 0;
  frame.nodes = 1;
  frame.height = 0;
  frame.key_pending = false;
  if (kind == NodeKind::Mapping) {
    frame.builder = open_mappings_++;
    if (builders_.size() < open_mappings_) builders_.emplace_back();
  }
  frames_.push_back(frame);
}

LoadFault DocumentLoader::finish_collection() {
  Frame frame = frames_.back();
  frames_.pop_back();
  YamlNode collection;
  if (frame.kind == NodeKind::Sequence) {
    std::size_t count = scratch_.size() - frame.first_item;
    YamlNode* items = nullptr;
    if (count != 0) {
      if (count > SIZE_MAX / sizeof(YamlNode)) throw std::bad_alloc();
      items = static_cast<YamlNode*>(arena_.allocate(count * sizeof(YamlNode), alignof(YamlNode)));
    }
    scratch_.pop_into(frame.first_item, items);
    collection = YamlNode::sequence(items, count);
  } else {
    // A key still pending (the parser always pairs them) is dropped.
    collection = builders_[frame.builder].finish(arena_);
    --open_mappings_;
    // The merged mapping holds no more nodes than the one it replaces, so the
    // counts for the alias budget stay an upper bound.
    if (merge_keys_ && !merge_mapping_keys(collection, merge_scratch_, arena_, merge_fault_))
      return LoadFault::BadMerge;
  }
  std::size_t nodes = frame.nodes;
  const YamlTag* tag = frame.tag;
  // The core "seq" and "map" tags say nothing the kind does not say already.
  if (tag != nullptr && !(tag->is_core() && (tag->suffix == "seq" || tag->suffix == "map"))) {
    YamlNode* inner = arena_.allocate_array<YamlNode>(1);
    *inner = collection;
    collection = YamlNode::tagged(tag, inner);
    ++nodes;
  }
  insert(collection, frame.anchor_id, nodes, frame.height + 1);
  return LoadFault::None;
}

LoadFault DocumentLoader::insert_alias(std::uint64_t anchor_id) {
  if (anchor_id >= anchors_.size() || !anchors_[anchor_id].defined) {
    // Not registered, or still open: the alias lies inside its own anchor.
    insert(YamlNode::bad_value(), 0, 1, 0);
    return LoadFault::None;
  }
  const Anchored& entry = anchors_[anchor_id];
  if (entry.nodes > alias_node_budget_ - alias_nodes_) return LoadFault::ExcessiveAliasing;
  if (frames_.size() + entry.height > kMaxNestingDepth) return LoadFault::TooDeep;
  alias_nodes_ += entry.nodes;
  insert(deep_copy(entry.node, arena_), 0, entry.nodes, entry.height);
  return LoadFault::None;
}

// Every event but the common scalar that take() places itself.
LoadFault DocumentLoader::take_event(const ParseEvent& event) {
  switch (event.kind) {
    case EventKind::StreamStart:
    case EventKind::StreamEnd:
    case EventKind::DocumentStart:
      return LoadFault::None;
    case EventKind::DocumentEnd:
      if (!frames_.empty()) raise_internal_fault("document ended inside an open collection");
      documents_.push_back(has_root_ ? root_ : YamlNode::bad_value());
      has_root_ = false;
      root_ = YamlNode::bad_value();
      return LoadFault::None;
    case EventKind::Alias:
      return insert_alias(event.anchor_id);
    case EventKind::Scalar: {
      std::string_view text = event.text_borrowed ? event.text : arena_.copy_text(event.text);
      const YamlTag* tag = event.has_tag ? intern_tag(event.tag) : nullptr;
      if (!early_resolution_) {
        YamlNode node = YamlNode::representation(text, event.style, tag, arena_);
        if (event.anchor_id == 0 && !frames_.empty())
          place(node, 1, 0);
        else
          insert(node, event.anchor_id, 1, 0);
      } else {
        YamlNode node = resolve_scalar(text, event.style, tag, arena_);
        insert(node, event.anchor_id, node.kind() == NodeKind::Tagged ? 2 : 1, 0);
      }
      return LoadFault::None;
    }
    case EventKind::SequenceStart:
      push_collection(event, NodeKind::Sequence);
      return LoadFault::None;
    case EventKind::MappingStart:
      push_collection(event, NodeKind::Mapping);
      return LoadFault::None;
    case EventKind::SequenceEnd:
    case EventKind::MappingEnd: {
      NodeKind expected =
          event.kind == EventKind::SequenceEnd ? NodeKind::Sequence : NodeKind::Mapping;
      if (frames_.empty() || frames_.back().kind != expected)
        raise_internal_fault("collection end without its start");
      return finish_collection();
    }
  }
  return LoadFault::None;
}

}  // namespace quorvel
