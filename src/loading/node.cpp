// Equality, hashing, deep copy and ordered insertion of node trees.
#include "node.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quorvel {

// Throws on each call and never returns normally; the size goes into the message and is not
// checked here, so the caller decides what counts as too large.
void refuse_node_size(std::size_t size) {
  throw std::length_error("a node of " + std::to_string(size) + " items or bytes is too large");
}

namespace {

// Two absent tags are equal and an absent tag differs from a present one; the null test comes
// first because the comparison below dereferences both. Handle and suffix are compared separately,
// so "!a" + "b" and "!" + "ab" differ although they join to the same text.
bool tags_equal(const YamlTag* a, const YamlTag* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

bool doubles_equal(double a, double b) {
  // NaN compares unequal to itself under ==, so without this line a NaN key could never be found
  // again and would be inserted twice.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b;
}

// FNV-1a over bytes, mixed per field so that field boundaries count.
struct Hasher {
  std::uint64_t state = 1469598103934665603ULL;
  void bytes(const void* data, std::size_t size) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) {
      state ^= p[i];
      state *= 1099511628211ULL;
    }
  }
  // Feeds the in-memory bytes of the value, so hashes depend on the machine's byte order and suit
  // lookups within one process, not storage.
  void word(std::uint64_t value) { bytes(&value, sizeof value); }
  // The length goes in before the bytes: "ab" then "c" feeds 2, ab, 1, c, while "a" then "bc"
  // feeds 1, a, 2, bc, so the two pairs give different input.
  void text(std::string_view value) {
    word(value.size());
    bytes(value.data(), value.size());
  }
};

void hash_tag(Hasher& hasher, const YamlTag* tag) {
  // The presence word keeps a missing tag apart from a tag whose parts are empty.
  hasher.word(tag != nullptr);
  if (tag != nullptr) {
    hasher.text(tag->handle);
    hasher.text(tag->suffix);
  }
}

// Walks the subtree depth first and feeds the same fields that nodes_equal compares. A field added
// to one must be added to the other: if equal nodes hashed differently, MappingBuilder would miss
// duplicate keys.
void hash_into(Hasher& hasher, const YamlNode& node) {
  hasher.word(static_cast<std::uint64_t>(node.kind()));
  switch (node.kind()) {
    case NodeKind::Representation:
      hasher.text(node.text());
      hasher.word(static_cast<std::uint64_t>(node.style()));
      hash_tag(hasher, node.tag());
      break;
    case NodeKind::Value:
      hasher.word(static_cast<std::uint64_t>(node.scalar_kind()));
      switch (node.scalar_kind()) {
        case ScalarKind::Null: break;
        case ScalarKind::Boolean: hasher.word(node.boolean()); break;
        case ScalarKind::Integer: hasher.word(static_cast<std::uint64_t>(node.integer())); break;
        case ScalarKind::FloatingPoint: {
          double value = node.real();
          // NaN has many bit patterns, and since doubles_equal treats them as one value they are
          // folded into one pattern before the bits are hashed.
          if (std::isnan(value)) value = std::nan("");
          if (value == 0.0) value = 0.0;  // -0.0 hashes as 0.0
          std::uint64_t bits;
          std::memcpy(&bits, &value, sizeof bits);
          hasher.word(bits);
          break;
        }
        case ScalarKind::String: hasher.text(node.text()); break;
      }
      break;
    case NodeKind::Sequence:
      // The size comes before the children so that nesting counts: [[a], b] feeds sizes 2 and 1,
      // [[a, b]] feeds 1 and 2, though the leaves are the same.
      hasher.word(node.size());
      for (std::size_t i = 0; i < node.size(); ++i) hash_into(hasher, node.item(i));
      break;
    case NodeKind::Mapping:
      hasher.word(node.size());
      for (std::size_t i = 0; i < node.size(); ++i) {
        hash_into(hasher, node.entry(i).key);
        hash_into(hasher, node.entry(i).value);
      }
      break;
    case NodeKind::Tagged:
      hash_tag(hasher, node.tag());
      hash_into(hasher, *node.inner());
      break;
    case NodeKind::Alias: hasher.word(node.anchor_id()); break;
    case NodeKind::BadValue: break;
  }
}

}  // namespace

// Recursive, one call level per level of nesting. Kinds are compared first because the accessors
// read unions that are valid only for the matching kind. Scalar kinds must match too, so the
// integer 1 and the double 1.0 are different keys.
bool nodes_equal(const YamlNode& a, const YamlNode& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case NodeKind::Representation:
      return a.style() == b.style() && a.text() == b.text() && tags_equal(a.tag(), b.tag());
    case NodeKind::Value:
      if (a.scalar_kind() != b.scalar_kind()) return false;
      switch (a.scalar_kind()) {
        case ScalarKind::Null: return true;
        case ScalarKind::Boolean: return a.boolean() == b.boolean();
        case ScalarKind::Integer: return a.integer() == b.integer();
        case ScalarKind::FloatingPoint: return doubles_equal(a.real(), b.real());
        case ScalarKind::String: return a.text() == b.text();
      }
      return false;
    case NodeKind::Sequence:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!nodes_equal(a.item(i), b.item(i))) return false;
      return true;
    // Entry order counts: {a: 1, b: 2} does not equal {b: 2, a: 1}.
    case NodeKind::Mapping:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!nodes_equal(a.entry(i).key, b.entry(i).key)) return false;
        if (!nodes_equal(a.entry(i).value, b.entry(i).value)) return false;
      }
      return true;
    case NodeKind::Tagged:
      return tags_equal(a.tag(), b.tag()) && nodes_equal(*a.inner(), *b.inner());
    case NodeKind::Alias: return a.anchor_id() == b.anchor_id();
    case NodeKind::BadValue: return true;
  }
  return false;
}

std::uint64_t node_hash(const YamlNode& node) {
  Hasher hasher;
  hash_into(hasher, node);
  return hasher.state;
}

// Gives each collection in the subtree a new array in `arena` and recurses into its children. Text
// and tag pointers still refer to the source's storage, which therefore has to outlive the copy as
// well.
YamlNode deep_copy(const YamlNode& node, Arena& arena) {
  switch (node.kind()) {
    case NodeKind::Sequence: {
      YamlNode* items = arena.allocate_array<YamlNode>(node.size());
      for (std::size_t i = 0; i < node.size(); ++i) items[i] = deep_copy(node.item(i), arena);
      return YamlNode::sequence(items, node.size());
    }
    case NodeKind::Mapping: {
      MapEntry* entries = arena.allocate_array<MapEntry>(node.size());
      for (std::size_t i = 0; i < node.size(); ++i) {
        entries[i].key = deep_copy(node.entry(i).key, arena);
        entries[i].value = deep_copy(node.entry(i).value, arena);
      }
      return YamlNode::mapping(entries, node.size());
    }
    case NodeKind::Tagged: {
      YamlNode* inner = arena.allocate_array<YamlNode>(1);
      *inner = deep_copy(*node.inner(), arena);
      return YamlNode::tagged(node.tag(), inner);
    }
    default:
      return node;  // scalars: text and tags are shared, immutable storage
  }
}

// ---- MappingBuilder ------------------------------------------------------------

namespace {
// Up to this many entries a linear search beats hashing.
constexpr std::size_t kLinearSearchLimit = 16;
}  // namespace

// Emptying index_ and hashes_ together with entries_ matters: insert takes an empty hashes_ as the
// sign that no entry has been hashed yet, and stale slots would point at positions that are gone.
void MappingBuilder::clear() {
  entries_.clear();
  dead_.clear();
  index_.clear();
  hashes_.clear();
  live_ = 0;
}

void MappingBuilder::reserve(std::size_t count) {
  entries_.reserve(count);
  dead_.reserve(count);
}

// Refills the table from hashes_, which must already hold one hash per entry. The capacity is a
// power of two, so `& mask` replaces a modulo: 40 entries need 80 slots and get 128. Dead entries
// are left out, and a slot holds position + 1 because 0 means free.
void MappingBuilder::rebuild_index() {
  std::size_t capacity = 64;
  while (capacity < entries_.size() * 2) capacity *= 2;
  index_.assign(capacity, 0);
  std::size_t mask = capacity - 1;
  for (std::size_t position = 0; position < entries_.size(); ++position) {
    if (dead_[position]) continue;
    std::size_t slot = hashes_[position] & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(position + 1);
  }
}

// Replacing never edits in place: the old entry is marked dead and a new one is appended with the
// old key. Inserting a, b, a leaves position 0 dead and 1 and 2 live, so finish yields b, a.
bool MappingBuilder::insert(const YamlNode& key, const YamlNode& value) {
  bool use_index = entries_.size() >= kLinearSearchLimit;
  std::uint64_t hash = 0;
  if (use_index || !hashes_.empty()) hash = node_hash(key);

  std::size_t found = SIZE_MAX;
  std::size_t found_slot = SIZE_MAX;
  if (!use_index) {
    for (std::size_t position = 0; position < entries_.size(); ++position) {
      if (!dead_[position] && nodes_equal(entries_[position].key, key)) {
        found = position;
        break;
      }
    }
  } else {
    if (hashes_.empty()) {
      // Switching to the hash index: hash the entries collected so far.
      hashes_.reserve(entries_.capacity());
      for (const MapEntry& entry : entries_) hashes_.push_back(node_hash(entry.key));
    }
    // Rebuilding once the entries reach half the slots keeps free slots in the table, which the
    // probe loop below needs in order to stop.
    if (index_.empty() || entries_.size() * 2 >= index_.size()) rebuild_index();
    std::size_t mask = index_.size() - 1;
    std::size_t slot = hash & mask;
    while (index_[slot] != 0) {
      std::size_t position = index_[slot] - 1;
      // The stored hash is compared first, so the recursive comparison runs only on a full 64-bit
      // match.
      if (hashes_[position] == hash && nodes_equal(entries_[position].key, key)) {
        found = position;
        found_slot = slot;
        break;
      }
      slot = (slot + 1) & mask;
    }
    // On a miss the probe stopped at a free slot, which the new entry takes. On a hit the old
    // entry's slot is reused; the hash is the same, so probe chains stay intact.
    found_slot = found == SIZE_MAX ? slot : found_slot;
  }

  YamlNode kept_key = key;
  if (found != SIZE_MAX) {
    // Copied out before push_back, which may move the array.
    kept_key = entries_[found].key;
    dead_[found] = 1;
    --live_;
  }
  entries_.push_back(MapEntry{kept_key, value});
  dead_.push_back(0);
  if (!hashes_.empty() || use_index) hashes_.push_back(hash);
  ++live_;
  // The size after push_back is the new entry's position + 1, the form the index stores.
  if (use_index) index_[found_slot] = static_cast<std::uint32_t>(entries_.size());
  return found != SIZE_MAX;
}

YamlNode MappingBuilder::finish(Arena& arena) {
  // Without a replaced key the entries are already in order and go over in one
  // copy; otherwise the live ones are gathered.
  MapEntry* entries;
  std::size_t count = live_;
  if (live_ == entries_.size()) {
    entries = arena.copy_array(entries_.data(), count);
  } else {
    entries = static_cast<MapEntry*>(arena.allocate(live_ * sizeof(MapEntry), alignof(MapEntry)));
    std::size_t next = 0;
    for (std::size_t position = 0; position < entries_.size(); ++position)
      if (!dead_[position]) std::memcpy(static_cast<void*>(entries + next++), &entries_[position], sizeof(MapEntry));
  }
  // The node points at the arena copy, so clearing the builder afterwards does not touch it.
  YamlNode node = YamlNode::mapping(entries, count);
  clear();
  return node;
}

// Linear search by nodes_equal. `mapping` must be a Mapping, which is not checked; the result
// points into its entry array and is not a copy.
const MapEntry* find_entry(const YamlNode& mapping, const YamlNode& key) {
  for (std::size_t i = 0; i < mapping.size(); ++i)
    if (nodes_equal(mapping.entry(i).key, key)) return &mapping.entry(i);
  return nullptr;
}

}  // namespace quorvel
