// The DocumentLoader and load_yaml_documents, the driver that runs the parser
// over a text and feeds the loader.
#include "loading/loader.hpp"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "core/internal_fault.hpp"
#include "loading/load.hpp"
#include "loading/parser.hpp"

namespace quorvel {

void NodeStack::next_segment() {
  std::size_t segment = size_ >> kSegmentShift;
  if (segment == segments_.size()) {
    segments_.emplace_back(nullptr);
    segments_.back().reset(static_cast<YamlNode*>(::operator new(kSegmentNodes * sizeof(YamlNode))));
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

DocumentLoader::DocumentLoader(Arena& arena, bool early_resolution, std::size_t alias_node_budget)
    : arena_(arena), early_resolution_(early_resolution), alias_node_budget_(alias_node_budget) {}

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

void DocumentLoader::finish_collection() {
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
}

LoadFault DocumentLoader::insert_alias(std::uint64_t anchor_id) {
  if (anchor_id >= anchors_.size() || !anchors_[anchor_id].defined) {
    // Not registered, or still open: the alias lies inside its own anchor.
    insert(YamlNode::bad_value(), 0, 1, 0);
    return LoadFault::None;
  }
  const Anchored& entry = anchors_[anchor_id];
  if (entry.nodes > alias_node_budget_ - alias_nodes_) return LoadFault::ExcessiveAliasing;
  if (frames_.size() + entry.height > kMaxTreeDepth) return LoadFault::TooDeep;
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
      finish_collection();
      return LoadFault::None;
    }
  }
  return LoadFault::None;
}

// ---- the driver -----------------------------------------------------------------

namespace {

// The alias expansion guard. Every alias is replaced by a deep copy, so a few
// nested anchors can describe a tree exponentially larger than the text (the
// "billion laughs"). Nodes created by alias copies may number at most
// max(kAliasNodeFloor, kAliasNodesPerInputByte * input bytes): the floor lets
// small documents reuse large anchors freely, and the per-byte allowance keeps
// big inputs that alias a lot loadable while bounding memory to a small
// multiple of what the text itself would build.
constexpr std::size_t kAliasNodeFloor = 1000000;
constexpr std::size_t kAliasNodesPerInputByte = 4;

std::size_t alias_node_budget(std::size_t input_bytes) {
  std::size_t per_byte = input_bytes > SIZE_MAX / kAliasNodesPerInputByte
                             ? SIZE_MAX
                             : input_bytes * kAliasNodesPerInputByte;
  return std::max(kAliasNodeFloor, per_byte);
}

// The stop check is asked once per this many events (a few milliseconds of
// parsing), so that a long load can be interrupted without slowing it down.
constexpr std::uint64_t kEventsBetweenStopChecks = 1 << 16;

class LoadDriver {
 public:
  LoadDriver(std::string_view text, const LoadOptions& options, Arena& arena)
      : parser_(text),
        options_(options),
        loader_(arena, options.early_resolution, alias_node_budget(text.size())) {}

  // false with `error` set after a syntax error; false with `stopped` set
  // after a stop.
  bool run(std::vector<YamlNode>& roots, ParseError& error, bool& stopped);

 private:
  // Requests the next event; false after a syntax error or a stop.
  bool next() {
    if (!parser_.next(event_)) {
      error_ = parser_.error();
      return false;
    }
    if (options_.stop_check != nullptr && ++events_ % kEventsBetweenStopChecks == 0 &&
        options_.stop_check(options_.stop_context)) {
      stopped_ = true;
      return false;
    }
    return true;
  }
  bool fail_at_event(const char* message) {
    error_ = ParseError{message, event_.span.start};
    return false;
  }
  bool take() {
    switch (loader_.take(event_)) {
      case LoadFault::None:
        return true;
      case LoadFault::ExcessiveAliasing:
        return fail_at_event("document contains excessive aliasing");
      case LoadFault::TooDeep:
        // The parser's message for nesting past the same limit.
        return fail_at_event("recursion limit exceeded");
    }
    return true;
  }
  bool load_document();

  Parser parser_;
  const LoadOptions& options_;
  DocumentLoader loader_;
  ParseEvent event_;
  std::uint64_t events_ = 0;
  ParseError error_;
  bool stopped_ = false;
};

// One document: its DocumentStart has been taken; takes the events of its
// root node and its DocumentEnd.
bool LoadDriver::load_document() {
  do {
    if (!next()) return false;
    switch (event_.kind) {
      case EventKind::StreamStart:
      case EventKind::StreamEnd:
      case EventKind::DocumentStart:
      case EventKind::DocumentEnd:
        raise_internal_fault("the parser reported a stream or document event inside a node");
      default:
        break;
    }
    if (!take()) return false;
  } while (!loader_.root_complete());
  if (!next()) return false;
  if (event_.kind != EventKind::DocumentEnd)
    raise_internal_fault("the parser reported a second root node in a document");
  return take();
}

bool LoadDriver::run(std::vector<YamlNode>& roots, ParseError& error, bool& stopped) {
  bool loaded = [&] {
    if (!next()) return false;
    if (event_.kind != EventKind::StreamStart)
      return fail_at_event("did not find expected <stream-start>");
    if (!take()) return false;
    for (;;) {
      if (!next()) return false;
      if (event_.kind == EventKind::StreamEnd) return take();
      // The parser empties its table of anchor names at each document itself.
      if (event_.kind != EventKind::DocumentStart)
        return fail_at_event("did not find expected <document-start>");
      if (!take() || !load_document()) return false;
      // Without multi nothing after the first document is read: later syntax
      // errors are not reported.
      if (!options_.multi) return true;
    }
  }();
  if (!loaded) {
    error = std::move(error_);
    stopped = stopped_;
    roots.clear();
    return false;
  }
  roots = loader_.take_documents();
  return true;
}

}  // namespace

// Trees take one to three times the bytes of their text (a 16-byte node per
// scalar of a few bytes, text mostly borrowed from the input); announcing
// twice the input lets the arena use large blocks for large texts.
constexpr std::size_t kExpectedTreeBytesPerInputByte = 2;

bool load_yaml_documents(std::string_view text, const LoadOptions& options,
                         LoadedDocuments& documents, ParseError& error, bool& stopped) {
  if (text.size() <= SIZE_MAX / kExpectedTreeBytesPerInputByte)
    documents.arena.expect_bytes(text.size() * kExpectedTreeBytesPerInputByte);
  documents.source = text;
  stopped = false;
  LoadDriver driver(text, options, documents.arena);
  return driver.run(documents.roots, error, stopped);
}

bool load_yaml_documents(std::string_view text, const LoadOptions& options,
                         LoadedDocuments& documents, std::string& error_text) {
  ParseError error;
  bool stopped = false;
  if (load_yaml_documents(text, options, documents, error, stopped)) return true;
  error_text = stopped ? std::string("interrupted") : format_parse_error(error);
  return false;
}

}  // namespace quorvel
