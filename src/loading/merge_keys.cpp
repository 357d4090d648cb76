// Merge keys (merge_keys.hpp).
#include "loading/merge_keys.hpp"

#include <vector>

namespace quorvel {

namespace {

// What a node that cannot be merged is, after "is".
std::string node_words(const YamlNode& node) {
  switch (node.kind()) {
    case NodeKind::Representation:
    case NodeKind::Value:
      return "a scalar";
    case NodeKind::Sequence:
      return "a sequence";
    case NodeKind::Mapping:
      return "a mapping";
    case NodeKind::Tagged:
      return "a tagged node";
    // The loader puts a bad value where an alias lies inside its own anchored node, so these kinds
    // share the words after the switch.
    case NodeKind::Alias:
    case NodeKind::BadValue:
      break;
  }
  return "an alias inside the node its own anchor names";
}

// Whether the value of a merge key can be merged, with `fault` set when not.
bool check_merge_value(const YamlNode& value, MergeFault& fault) {
  if (value.kind() == NodeKind::Mapping) return true;
  // The kind is tested as it stands, so a mapping wrapped in a Tagged node is refused too.
  if (value.kind() != NodeKind::Sequence) {
    fault.value_words = node_words(value);
    return false;
  }
  // An empty sequence passes: its merge key then brings no entries and simply disappears.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value.item(i).kind() == NodeKind::Mapping) continue;
    // Items are counted from 1 in the message: for `[{a: 1}, 5]` the loop stops at i = 1 and
    // reports item 2.
    fault.value_words =
        "a sequence whose item " + std::to_string(i + 1) + " is " + node_words(value.item(i));
    return false;
  }
  return true;
}

// The entries a merge key's value brings, at most.
std::size_t merged_size(const YamlNode& value) {
  // Relies on check_merge_value having accepted the value. Keys that repeat are counted each time,
  // so this is an upper bound.
  if (value.kind() == NodeKind::Mapping) return value.size();
  std::size_t size = 0;
  for (std::size_t i = 0; i < value.size(); ++i) size += value.item(i).size();
  return size;
}

}  // namespace

bool is_merge_key(const YamlNode& key) {
  if (key.kind() != NodeKind::Representation || key.style() != ScalarStyle::Plain ||
      key.text() != "<<")
    return false;
  const YamlTag* tag = key.tag();
  return tag == nullptr || (tag->is_core() && tag->suffix == "merge");
}

bool merge_mapping_keys(YamlNode& mapping, MergeScratch& scratch, Arena& arena, MergeFault& fault) {
  const std::size_t count = mapping.size();
  std::size_t capacity = 0;
  bool any = false;
  // Checks every merge value before anything is changed, so a failure leaves the mapping and the
  // scratch storage as they were.
  for (std::size_t i = 0; i < count; ++i) {
    const MapEntry& entry = mapping.entry(i);
    if (!is_merge_key(entry.key)) {
      ++capacity;
      continue;
    }
    if (!check_merge_value(entry.value, fault)) {
      fault.key_text = entry.key.text();
      return false;
    }
    any = true;
    capacity += merged_size(entry.value);
  }
  if (!any) return true;

  // The own entries must all be known before placing starts, since an own key may follow the merge
  // key that also brings it. `{<<: {a: 1, b: 2}, a: 3}` has capacity 3 and becomes `{a: 3, b: 2}`.
  for (std::size_t i = 0; i < count; ++i) {
    const MapEntry& entry = mapping.entry(i);
    if (!is_merge_key(entry.key)) scratch.own.insert(entry.key, entry.value);
  }
  MapEntry* entries = arena.allocate_array<MapEntry>(capacity);
  std::size_t size = 0;
  // Places an entry unless its key stands earlier; a key of the mapping's own
  // takes its own value wherever it stands.
  auto place = [&](const MapEntry& entry) {
    // Only the key matters in this table, so the value is an empty node; a true result means the
    // key was placed before.
    if (scratch.placed.insert(entry.key, YamlNode())) return;
    const YamlNode* own = scratch.own.find(entry.key);
    entries[size].key = entry.key;
    entries[size].value = own != nullptr ? *own : entry.value;
    ++size;
  };
  auto merge_from = [&](const YamlNode& source) {
    for (std::size_t j = 0; j < source.size(); ++j) place(source.entry(j));
  };
  for (std::size_t i = 0; i < count; ++i) {
    const MapEntry& entry = mapping.entry(i);
    if (!is_merge_key(entry.key)) {
      place(entry);
    } else if (entry.value.kind() == NodeKind::Mapping) {
      merge_from(entry.value);
    } else {
      // Items are placed in sequence order, so the earliest mapping holding a key supplies its
      // value.
      for (std::size_t k = 0; k < entry.value.size(); ++k) merge_from(entry.value.item(k));
    }
  }
  // Both tables must be empty again before the next mapping uses them, or its keys would be
  // mistaken for ones already placed.
  scratch.own.clear();
  scratch.placed.clear();
  mapping = YamlNode::mapping(entries, size);
  return true;
}

namespace {

// Searches without changing anything, stopping at the first merge key found at any depth, inside
// keys as well as values.
bool holds_merge_key(const YamlNode& node) {
  switch (node.kind()) {
    case NodeKind::Sequence:
      for (std::size_t i = 0; i < node.size(); ++i)
        if (holds_merge_key(node.item(i))) return true;
      return false;
    case NodeKind::Mapping:
      for (std::size_t i = 0; i < node.size(); ++i) {
        const MapEntry& entry = node.entry(i);
        if (is_merge_key(entry.key) || holds_merge_key(entry.key) || holds_merge_key(entry.value))
          return true;
      }
      return false;
    case NodeKind::Tagged:
      return holds_merge_key(*node.inner());
    default:
      return false;
  }
}

}  // namespace

bool merge_tree_keys(YamlNode& root, MergeScratch& scratch, Arena& arena, MergeFault& fault) {
  switch (root.kind()) {
    case NodeKind::Sequence:
      for (std::size_t i = 0; i < root.size(); ++i)
        if (!merge_tree_keys(root.item(i), scratch, arena, fault)) return false;
      return true;
    case NodeKind::Mapping:
      for (std::size_t i = 0; i < root.size(); ++i) {
        MapEntry& entry = root.entry(i);
        // Returns without setting `fault`, unlike a bad merge value. A plain `<<` key passes,
        // being a scalar with nothing inside.
        if (holds_merge_key(entry.key)) return false;
        // Values go first because merging this mapping takes over their entries: in `{<<: {<<: {a:
        // 1}}}` the inner mapping must already be `{a: 1}`. It also leaves the shared scratch free
        // for the parent.
        if (!merge_tree_keys(entry.value, scratch, arena, fault)) return false;
      }
      return merge_mapping_keys(root, scratch, arena, fault);
    case NodeKind::Tagged:
      return merge_tree_keys(*root.inner(), scratch, arena, fault);
    default:
      return true;
  }
}

}  // namespace quorvel
