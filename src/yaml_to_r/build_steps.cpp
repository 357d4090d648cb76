// The documents as a stream of build steps for the C layer's value builder.
//
// The builder (r_interface/value_builder.h) makes a whole result in one
// protected call and pulls its steps from here one at a time, so an R object
// costs its allocation and nothing more: no protected call, continuation token
// or protection-list cell per object. The walk keeps its own stack of open
// collections instead of recursing, and runs between the builder's R calls,
// never during one.
//
// The steps come in document order per collection: first every item (or
// value) that is not a scalar, in order, then the scalars and names in one
// step; then, for a mapping with a key that is not a string, the keys that are
// not scalars and the scalar keys. Tag handlers run in that order, R errors (a
// string R refuses) and the conversion's own failures arise in it, and a
// failure of the walk ends the build at once.
//
// A tagged node whose tag has a handler is built as its inner value, and a
// step then calls the handler on that value and puts the result in its place,
// so handlers of nodes inside it have run before it. A mapping with handled
// keys takes each entry's key before its value: the key's inner value is built
// in the entry's slot, handed to the handler, and the result is held by the
// walk (and replaced in the slot by the value) until the names and, when a
// result is not a plain string, the `yaml_keys` list are made from it.
#include <algorithm>
#include <exception>
#include <optional>
#include <string_view>
#include <vector>

#include "core/char_classes.hpp"
#include "core/internal_fault.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/value_builder.h"
#include "yaml_to_r/context.hpp"
#include "yaml_to_r/reuse.hpp"

namespace quorvel {
namespace {

// Core tags whose meaning R already holds in the value's type: they leave no
// attribute behind.
bool is_self_evident_core_type(std::string_view suffix) { return is_core_type(suffix); }

bool needs_tag_attribute(const YamlTag& tag) {
  if (tag.is_core() && is_self_evident_core_type(tag.suffix)) return false;
  return !(tag.handle.empty() && tag.suffix.empty());
}

// Entries of the builder's string cache: a power of two from one per 64 bytes
// of node tree, about one per two nodes (room for the distinct short strings
// of a typical document), at least 256 and at most 32768 (768 KB, room for
// the keys and short values of a few megabytes of configuration), so that a
// small call does not pay for clearing a large table.
constexpr std::size_t kStringCacheMinEntries = 256;
constexpr std::size_t kStringCacheMaxEntries = 32768;

std::size_t string_cache_entries(std::size_t tree_bytes) {
  std::size_t entries = kStringCacheMinEntries;
  while (entries < kStringCacheMaxEntries && entries * 64 < tree_bytes) entries *= 2;
  return entries;
}

// One open collection of the walk, a tagged node waiting for its attribute,
// or a value waiting for its handler.
struct WalkFrame {
  enum class Kind : std::uint8_t { List, Mapping, Keys, Tag, Handler };
  Kind kind;
  bool keys_open = false;        // Keys: the keys list has been opened
  bool handled_keys = false;     // Mapping, Keys: some key has a handler
  bool key_taken = false;        // Mapping with handled keys: entry `next`'s key is done
  bool for_key = false;          // Handler: the result is a key's, kept by the walk
  std::size_t count = 0;         // items or entries
  std::size_t next = 0;          // the next item or entry to look at
  std::size_t slot = 0;          // the node's position in the list that holds it
  std::size_t handled_base = 0;  // Mapping, Keys: its first record in `handled_`
  YamlNode* items = nullptr;
  MapEntry* entries = nullptr;
  const YamlTag* tag = nullptr;
  SEXP function = nullptr;  // Handler
};

// A handler's result for a key: held until the mapping's keys are made, and its
// text when it is a plain string (one element, not NA, no attribute), which
// then names the entry.
struct HandledKey {
  std::size_t entry = 0;
  ProtectedObject result;
  std::optional<std::string_view> name;
};

class StepWalk;

// What the builder is given: its callbacks and, behind them, the walk.
struct WalkSource {
  BuildSource source;
  StepWalk* walk;
};

class StepWalk {
 public:
  StepWalk(ConversionContext& context, std::size_t tree_bytes) : context_(context) {
    source_.walk = this;
    source_.source.next = &StepWalk::next_callback;
    source_.source.fill = &StepWalk::fill_callback;
    open_lists_.resize(kMaxOpenLists);
    source_.source.open_lists = open_lists_.data();
    depth_names_.assign(kMaxOpenLists, nullptr);
    source_.source.depth_names = depth_names_.data();
    source_.source.open_capacity = static_cast<R_xlen_t>(open_lists_.size());
    std::size_t cache_entries = string_cache_entries(tree_bytes);
    string_cache_.assign(cache_entries, CachedString{nullptr, nullptr, nullptr, 0, 0});
    source_.source.string_cache = string_cache_.data();
    source_.source.string_cache_mask = static_cast<std::uint32_t>(cache_entries - 1);
  }

  // The whole value of `node`.
  void start_node(YamlNode& node) { root_ = &node; }
  // A list of one value per node, never simplified itself.
  void start_list(YamlNode* nodes, std::size_t count) {
    root_items_ = nodes;
    root_count_ = count;
    root_is_list_ = true;
  }

  // Runs the builder over the walk: the value, or the first failure.
  bool build(ProtectedObject& out) {
    NativeResult word = build_value(&source_.source);
    if (fault_) std::rethrow_exception(fault_);
    if (native_result_failed(word)) {
      return context_.fail(CallError::r_unwind(native_result_object(word)));
    }
    if (context_.error) return false;
    return context_.take(ProtectedObject::hold(native_result_object(word)), out);
  }

 private:
  static StepWalk& of(BuildSource* source) { return *reinterpret_cast<WalkSource*>(source)->walk; }

  // The callbacks run under the builder's C frames: nothing may escape them.
  static int next_callback(BuildSource* source, BuildStep* step) {
    StepWalk& walk = of(source);
    try {
      return walk.next(*step) ? 1 : 0;
    } catch (...) {
      walk.fault_ = std::current_exception();
      return 0;
    }
  }
  static void fill_callback(BuildSource* source, SEXP vector) {
    StepWalk& walk = of(source);
    try {
      write_atomic_data(walk.vector_class_, walk.vector_items_, walk.vector_count_, vector);
    } catch (...) {
      walk.fault_ = std::current_exception();
    }
  }

  bool next(BuildStep& step) {
    // The records of the mapping closed by the last step, whose texts that
    // step used.
    while (handled_.size() > handled_in_use_) handled_.pop_back();
    if (key_result_pending_) {
      key_result_pending_ = false;
      if (!keep_key_result()) return false;
    }
    step = BuildStep{};
    if (root_ != nullptr) {
      YamlNode& root = *root_;
      root_ = nullptr;
      return visit(root, 0, step);
    }
    if (root_is_list_) {
      root_is_list_ = false;
      return open_list(WalkFrame::Kind::List, root_items_, nullptr, root_count_, 0, step);
    }
    while (!stack_.empty()) {
      WalkFrame& frame = stack_.back();
      switch (frame.kind) {
        case WalkFrame::Kind::List:
          while (frame.next < frame.count) {
            std::size_t i = frame.next++;
            YamlNode& item = frame.items[i];
            resolve_scalar_node(context_, item);
            if (item.kind() != NodeKind::Value) return visit(item, i, step);
          }
          return close_list(step);
        case WalkFrame::Kind::Mapping:
          while (frame.next < frame.count) {
            std::size_t i = frame.next;
            if (frame.handled_keys && !frame.key_taken) {
              frame.key_taken = true;
              YamlNode& key = frame.entries[i].key;
              resolve_scalar_node(context_, key);
              if (SEXP function = handler_of(key)) {
                return visit_handled(*key.inner(), function, true, i, step);
              }
            }
            frame.next++;
            frame.key_taken = false;
            YamlNode& value = frame.entries[i].value;
            resolve_scalar_node(context_, value);
            if (value.kind() != NodeKind::Value) return visit(value, i, step);
          }
          return close_mapping(step);
        case WalkFrame::Kind::Keys:
          if (!frame.keys_open) {
            // Open the keys list first, on the mapping just closed.
            frame.keys_open = true;
            step.kind = BUILD_STEP_OPEN_KEYS;
            step.slot = static_cast<R_xlen_t>(frame.slot);
            step.count = static_cast<R_xlen_t>(frame.count);
            return true;
          }
          while (frame.next < frame.count) {
            std::size_t i = frame.next++;
            if (const HandledKey* handled = handled_key(frame, i)) {
              if (handled->name) continue;
              step.kind = BUILD_STEP_OBJECT;
              step.slot = static_cast<R_xlen_t>(i);
              step.object = handled->result.get();
              return true;
            }
            YamlNode& key = frame.entries[i].key;
            if (key.kind() != NodeKind::Value) return visit(key, i, step);
          }
          return close_keys(step);
        case WalkFrame::Kind::Tag: {
          std::size_t slot = frame.slot;
          const YamlTag& tag = *frame.tag;
          stack_.pop_back();
          tag_text_.assign(tag.handle).append(tag.suffix);
          if (!native_text(context_, tag_text_, single_string_)) return false;
          step.kind = BUILD_STEP_TAG;
          step.slot = static_cast<R_xlen_t>(slot);
          step.strings = &single_string_;
          return true;
        }
        case WalkFrame::Kind::Handler: {
          step.kind = BUILD_STEP_CALL_HANDLER;
          step.slot = static_cast<R_xlen_t>(frame.slot);
          step.object = frame.function;
          key_result_pending_ = frame.for_key;
          key_result_entry_ = frame.slot;
          stack_.pop_back();
          --source_.source.cache_frozen;
          return true;
        }
      }
    }
    return false;
  }

  // The handler of a tagged node, or null.
  SEXP handler_of(const YamlNode& node) const {
    if (context_.handlers == nullptr || node.kind() != NodeKind::Tagged) return nullptr;
    return find_handler(*context_.handlers, *node.tag());
  }

  // The value of `inner` at `slot`, then the handler's call on it.
  bool visit_handled(YamlNode& inner, SEXP function, bool for_key, std::size_t slot,
                     BuildStep& step) {
    WalkFrame frame{WalkFrame::Kind::Handler};
    frame.slot = slot;
    frame.function = function;
    frame.for_key = for_key;
    stack_.push_back(frame);
    ++source_.source.cache_frozen;
    return visit(inner, slot, step);
  }

  // Keeps the result of a key's handler, which the next value replaces in its
  // slot, for the names and keys of the mapping on top.
  [[gnu::noinline]] bool keep_key_result() {
    SEXP result = source_.source.handler_result;
    Result<std::optional<std::string_view>> text = decode_optional_string(result);
    if (!text) return context_.fail(text.take_error());
    Result<ProtectedObject> held = ProtectedObject::hold(result);
    if (!held) return context_.fail(held.take_error());
    HandledKey handled;
    handled.entry = key_result_entry_;
    if (text.value() && !has_attributes(result)) handled.name = *text.value();
    handled.result = std::move(held.value());
    handled_.push_back(std::move(handled));
    handled_in_use_ = handled_.size();
    return true;
  }

  // The kept handler result of entry `i` of the mapping `frame`, or null. A
  // mapping's records are the last ones, in entry order.
  const HandledKey* handled_key(const WalkFrame& frame, std::size_t i) const {
    if (!frame.handled_keys) return nullptr;
    auto first = handled_.begin() + static_cast<std::ptrdiff_t>(frame.handled_base);
    auto found = std::lower_bound(
        first, handled_.end(), i,
        [](const HandledKey& record, std::size_t entry) { return record.entry < entry; });
    return found != handled_.end() && found->entry == i ? &*found : nullptr;
  }

  // The first step of a node's value, which goes to `slot` of the open list.
  bool visit(YamlNode& node, std::size_t slot, BuildStep& step) {
    if (context_.reuse != nullptr) {
      if (SEXP value = context_.reuse->find(&node)) {
        step.kind = BUILD_STEP_OBJECT;
        step.slot = static_cast<R_xlen_t>(slot);
        step.object = value;
        return true;
      }
    }
    resolve_scalar_node(context_, node);
    switch (node.kind()) {
      case NodeKind::Value:
        if (!scalar_list_element(context_, node, single_element_)) return false;
        step.kind = BUILD_STEP_ELEMENT;
        step.slot = static_cast<R_xlen_t>(slot);
        step.elements = &single_element_;
        return true;
      case NodeKind::Sequence:
        if (context_.simplify) {
          ItemClass sequence = sequence_class(context_, node.items(), node.size());
          if (sequence != ItemClass::NotScalar) {
            return atomic_vector(sequence, node.items(), node.size(), slot, step);
          }
        }
        return open_list(WalkFrame::Kind::List, node.items(), nullptr, node.size(), slot, step);
      case NodeKind::Mapping: {
        bool handled_keys = has_handled_key(node);
        if (!open_list(WalkFrame::Kind::Mapping, nullptr, node.entries(), node.size(), slot,
                       step)) {
          return false;
        }
        stack_.back().handled_keys = handled_keys;
        stack_.back().handled_base = handled_.size();
        return true;
      }
      case NodeKind::Tagged:
        if (SEXP function = handler_of(node)) {
          return visit_handled(*node.inner(), function, false, slot, step);
        }
        if (needs_tag_attribute(*node.tag())) {
          WalkFrame frame{WalkFrame::Kind::Tag};
          frame.slot = slot;
          frame.tag = node.tag();
          stack_.push_back(frame);
        }
        return visit(*node.inner(), slot, step);
      case NodeKind::Alias:
      case NodeKind::BadValue:
      case NodeKind::Representation:
        break;
    }
    return fail_on_node(context_, node);
  }

  bool open_list(WalkFrame::Kind kind, YamlNode* items, MapEntry* entries, std::size_t count,
                 std::size_t slot, BuildStep& step) {
    if (count > static_cast<std::size_t>(R_XLEN_T_MAX)) {
      return context_.fail(CallError::message("List length exceeds R's largest vector length"));
    }
    WalkFrame frame{kind};
    frame.count = count;
    frame.slot = slot;
    frame.items = items;
    frame.entries = entries;
    stack_.push_back(frame);
    step.kind = BUILD_STEP_OPEN_LIST;
    step.slot = static_cast<R_xlen_t>(slot);
    step.count = static_cast<R_xlen_t>(count);
    return true;
  }

  bool atomic_vector(ItemClass sequence, YamlNode* items, std::size_t count, std::size_t slot,
                     BuildStep& step) {
    if (count > static_cast<std::size_t>(R_XLEN_T_MAX)) {
      return context_.fail(CallError::message("Vector length exceeds R's largest vector length"));
    }
    step.slot = static_cast<R_xlen_t>(slot);
    step.count = static_cast<R_xlen_t>(count);
    if (sequence == ItemClass::Character) {
      if (!native_strings_of(context_, items, count)) return false;
      step.kind = BUILD_STEP_STRINGS;
      step.strings = context_.strings.data();
      return true;
    }
    vector_class_ = sequence;
    vector_items_ = items;
    vector_count_ = count;
    step.kind = BUILD_STEP_VECTOR;
    step.vector_type = sequence == ItemClass::Logical   ? LGLSXP
                       : sequence == ItemClass::Integer ? INTSXP
                                                        : REALSXP;
    return true;
  }

  // The scalar items of the list on top, in one step that closes it.
  bool close_list(BuildStep& step) {
    WalkFrame frame = stack_.back();
    stack_.pop_back();
    context_.elements.resize(frame.count);
    for (std::size_t i = 0; i < frame.count; ++i) {
      if (!fill_element(frame.items[i], context_.elements[i])) return false;
    }
    step.kind = BUILD_STEP_CLOSE_LIST;
    step.count = static_cast<R_xlen_t>(frame.count);
    step.elements = context_.elements.data();
    return true;
  }

  // The element record of one item: a scalar's value, or for a collection
  // the list its own steps already put into the slot.
  bool fill_element(const YamlNode& node, ListElement& element) {
    if (node.kind() != NodeKind::Value) {
      element.kind = LIST_ELEMENT_KEEP_EXISTING;
      return true;
    }
    return scalar_list_element(context_, node, element);
  }

  // The names and scalar values of the mapping on top; a mapping with a key
  // that is not a string leaves a Keys frame for its `yaml_keys`.
  bool close_mapping(BuildStep& step) {
    WalkFrame& frame = stack_.back();
    const std::size_t count = frame.count;
    const MapEntry* entries = frame.entries;
    context_.elements.resize(count);
    context_.strings.resize(count);
    bool non_string_key = false;
    for (std::size_t i = 0; i < count; ++i) {
      const YamlNode& key = entries[i].key;
      resolve_scalar_node(context_, const_cast<YamlNode&>(key));
      std::optional<std::string_view> name;
      if (const HandledKey* handled = handled_key(frame, i)) {
        name = handled->name;
      } else if (key.kind() == NodeKind::Value && key.scalar_kind() == ScalarKind::String) {
        name = key.text();
      }
      if (name) {
        if (!native_text(context_, *name, context_.strings[i])) return false;
      } else {
        context_.strings[i] = NativeString{"", 0, 0};
        non_string_key = true;
      }
      if (!fill_element(entries[i].value, context_.elements[i])) return false;
    }
    step.kind = BUILD_STEP_CLOSE_LIST;
    step.count = static_cast<R_xlen_t>(count);
    step.elements = count == 0 ? &single_element_ : context_.elements.data();
    step.strings = count == 0 ? &single_string_ : context_.strings.data();
    if (non_string_key) {
      // The same frame walks the keys next; its list opens on the next step.
      frame.kind = WalkFrame::Kind::Keys;
      frame.next = 0;
    } else {
      pop_mapping_frame();
    }
    return true;
  }

  // Drops the mapping on top; the handler results it kept go on the next step,
  // once the builder has made the step that reads their texts.
  void pop_mapping_frame() {
    handled_in_use_ = stack_.back().handled_base;
    stack_.pop_back();
  }

  // The scalar keys of the keys list on top, in one step that closes it.
  bool close_keys(BuildStep& step) {
    const WalkFrame& frame = stack_.back();
    context_.elements.resize(frame.count);
    for (std::size_t i = 0; i < frame.count; ++i) {
      ListElement& element = context_.elements[i];
      if (const HandledKey* handled = handled_key(frame, i)) {
        if (!handled->name) {
          element.kind = LIST_ELEMENT_KEEP_EXISTING;
          continue;
        }
        Result<NativeString> string = to_native_string(*handled->name);
        if (!string) return context_.fail(string.take_error());
        element = ListElement{LIST_ELEMENT_STRING, 0, 0.0, string.value()};
      } else if (!fill_element(frame.entries[i].key, element)) {
        return false;
      }
    }
    step.kind = BUILD_STEP_CLOSE_LIST;
    step.count = static_cast<R_xlen_t>(frame.count);
    step.elements = context_.elements.data();
    pop_mapping_frame();
    return true;
  }

  // Whether a key of the mapping is a tagged node with a handler. Resolving the
  // keys here, before their turn, changes nothing: resolution has no effect
  // but the rewritten node.
  bool has_handled_key(YamlNode& node) {
    if (context_.handlers == nullptr) return false;
    for (std::size_t i = 0; i < node.size(); ++i) {
      YamlNode& key = node.entry(i).key;
      resolve_scalar_node(context_, key);
      if (handler_of(key) != nullptr) return true;
    }
    return false;
  }

  WalkSource source_{};
  ConversionContext& context_;
  std::vector<SEXP> open_lists_;
  std::vector<SEXP> depth_names_;
  std::vector<CachedString> string_cache_;
  std::vector<WalkFrame> stack_;

  YamlNode* root_ = nullptr;
  YamlNode* root_items_ = nullptr;
  std::size_t root_count_ = 0;
  bool root_is_list_ = false;

  // The data of the last BUILD_STEP_VECTOR, for fill_callback.
  ItemClass vector_class_ = ItemClass::Unset;
  const YamlNode* vector_items_ = nullptr;
  std::size_t vector_count_ = 0;

  // Records of single-element steps, and of an empty mapping's close.
  ListElement single_element_{LIST_ELEMENT_NULL, 0, 0.0, {"", 0, 0}};
  NativeString single_string_{"", 0, 0};
  std::string tag_text_;
  // The handler results of the keys of the open mappings, innermost last.
  std::vector<HandledKey> handled_;
  // How many records of `handled_` belong to mappings still open.
  std::size_t handled_in_use_ = 0;
  // The last step called a key's handler: its result is kept on the next step.
  bool key_result_pending_ = false;
  std::size_t key_result_entry_ = 0;
  std::exception_ptr fault_;
};

}  // namespace

bool build_documents(ConversionContext& context, LoadedDocuments& documents, bool multi,
                     ProtectedObject& out) {
  StepWalk walk(context, documents.arena.bytes_used());
  if (multi) {
    walk.start_list(documents.roots.data(), documents.roots.size());
  } else {
    walk.start_node(documents.roots.front());
  }
  return walk.build(out);
}

bool build_node(ConversionContext& context, LoadedDocuments& documents, YamlNode& node,
                ProtectedObject& out) {
  StepWalk walk(context, documents.arena.bytes_used());
  walk.start_node(node);
  return walk.build(out);
}

}  // namespace quorvel
