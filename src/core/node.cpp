// Equality, hashing, deep copy and ordered insertion of node trees.
#include "core/node.hpp"

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

namespace quorvel {

void refuse_node_size(std::size_t size) {
  throw std::length_error("a node of " + std::to_string(size) + " items or bytes is too large");
}

void refuse_tag_address(const void*) {
  throw std::length_error("a tag's address does not fit a tagged node");
}

namespace {

bool doubles_equal(double a, double b) {
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  return a == b;
}

// A word-at-a-time hash: every field is folded in as one or more 64-bit words
// by a multiply and a shift, and the state gets a full avalanche at the end so
// that the low bits the hash index uses depend on every word. Text goes in
// with its length first (so that field boundaries count), then eight bytes at
// a time; the last piece is read with fixed-size loads that may overlap bytes
// already taken, which is fine for a hash and avoids a byte loop.
struct Hasher {
  std::uint64_t state = 0x243F6A8885A308D3ULL;
  void word(std::uint64_t value) {
    state = (state ^ value) * 0x9E3779B97F4A7C15ULL;
    state ^= state >> 29;
  }
  static std::uint64_t load64(const char* at) {
    std::uint64_t value;
    std::memcpy(&value, at, 8);
    return value;
  }
  static std::uint64_t load32(const char* at) {
    std::uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
  }
  void text(std::string_view value) {
    const char* at = value.data();
    std::size_t left = value.size();
    word(left);
    if (left >= 8) {
      for (; left > 8; left -= 8, at += 8) word(load64(at));
      word(load64(value.data() + value.size() - 8));
    } else if (left >= 4) {
      word(load32(at) | load32(at + left - 4) << 32);
    } else if (left > 0) {
      const unsigned char* bytes = reinterpret_cast<const unsigned char*>(at);
      word(bytes[0] | std::uint64_t{bytes[left / 2]} << 8 | std::uint64_t{bytes[left - 1]} << 16);
    }
  }
  std::uint64_t finish() const {
    std::uint64_t h = state;
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
  }
};

void hash_tag(Hasher& hasher, const YamlTag* tag) {
  hasher.word(tag != nullptr);
  if (tag != nullptr) {
    hasher.text(tag->handle);
    hasher.text(tag->suffix);
  }
}

// A Representation (the usual mapping key of a load): kind, style and whether
// it has a tag in one word, then its text and its tag.
void hash_representation(Hasher& hasher, const YamlNode& node) {
  hasher.word(static_cast<std::uint64_t>(NodeKind::Representation) |
              static_cast<std::uint64_t>(node.style()) << 8 |
              std::uint64_t{node.tag() != nullptr} << 16);
  hasher.text(node.text());
  if (node.tag() != nullptr) {
    hasher.text(node.tag()->handle);
    hasher.text(node.tag()->suffix);
  }
}

void hash_into(Hasher& hasher, const YamlNode& node) {
  if (node.kind() == NodeKind::Representation) return hash_representation(hasher, node);
  hasher.word(static_cast<std::uint64_t>(node.kind()));
  switch (node.kind()) {
    case NodeKind::Representation:
      break;
    case NodeKind::Value:
      hasher.word(static_cast<std::uint64_t>(node.scalar_kind()));
      switch (node.scalar_kind()) {
        case ScalarKind::Null:
          break;
        case ScalarKind::Boolean:
          hasher.word(node.boolean());
          break;
        case ScalarKind::Integer:
          hasher.word(static_cast<std::uint64_t>(node.integer()));
          break;
        case ScalarKind::FloatingPoint: {
          double value = node.real();
          if (std::isnan(value)) value = std::nan("");
          if (value == 0.0) value = 0.0;  // -0.0 hashes as 0.0
          std::uint64_t bits;
          std::memcpy(&bits, &value, sizeof bits);
          hasher.word(bits);
          break;
        }
        case ScalarKind::String:
          hasher.text(node.text());
          break;
      }
      break;
    case NodeKind::Sequence:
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
    case NodeKind::Alias:
      hasher.word(node.anchor_id());
      break;
    case NodeKind::BadValue:
      break;
  }
}

}  // namespace

bool leaf_nodes_equal(const YamlNode& a, const YamlNode& b) {
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case NodeKind::Representation:
      return a.style() == b.style() && a.text() == b.text() && tags_equal(a.tag(), b.tag());
    case NodeKind::Value:
      if (a.scalar_kind() != b.scalar_kind()) return false;
      switch (a.scalar_kind()) {
        case ScalarKind::Null:
          return true;
        case ScalarKind::Boolean:
          return a.boolean() == b.boolean();
        case ScalarKind::Integer:
          return a.integer() == b.integer();
        case ScalarKind::FloatingPoint:
          return doubles_equal(a.real(), b.real());
        case ScalarKind::String:
          return a.text() == b.text();
      }
      return false;
    case NodeKind::Alias:
      return a.anchor_id() == b.anchor_id();
    case NodeKind::BadValue:
      return true;
    case NodeKind::Sequence:
    case NodeKind::Mapping:
    case NodeKind::Tagged:
      break;
  }
  return false;
}

std::uint64_t node_hash(const YamlNode& node) {
  Hasher hasher;
  if (node.kind() == NodeKind::Representation)
    hash_representation(hasher, node);
  else
    hash_into(hasher, node);
  return hasher.finish();
}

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
// Up to this many entries a linear search over the stored hashes beats the
// index; only a matching hash leads to a full comparison of keys.
constexpr std::size_t kLinearSearchLimit = 16;
// A stored hash always has its top bit set; an entry whose key moved to the
// end is marked dead with the hash 0, which no live key has.
constexpr std::uint64_t kLiveBit = std::uint64_t{1} << 63;
constexpr std::uint64_t kDeadEntry = 0;

// What the linear search compares before a full comparison: for the usual
// key, a Representation, its length, style, whether it has a tag and its
// first and last eight bytes folded together (cheaper than the full hash,
// and equal keys give equal values); for any other key its hash. Unequal keys
// may share a value; the full comparison tells them apart.
std::uint64_t quick_key(const YamlNode& key) {
  if (key.kind() != NodeKind::Representation) return node_hash(key) | kLiveBit;
  std::string_view text = key.text();
  const char* at = text.data();
  std::size_t size = text.size();
  std::uint64_t content = 0;
  if (size >= 8) {
    std::uint64_t last = Hasher::load64(at + size - 8);
    content = Hasher::load64(at) ^ (last << 29 | last >> 35);
  } else if (size >= 4) {
    content = Hasher::load32(at) | Hasher::load32(at + size - 4) << 32;
  } else if (size > 0) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(at);
    content = bytes[0] | std::uint64_t{bytes[size / 2]} << 8 | std::uint64_t{bytes[size - 1]} << 16;
  }
  std::uint64_t shape = static_cast<std::uint64_t>(size) |
                        static_cast<std::uint64_t>(key.style()) << 52 |
                        std::uint64_t{key.tag() != nullptr} << 56;
  return (content * 0x9E3779B97F4A7C15ULL ^ shape) | kLiveBit;
}
}  // namespace

void MappingBuilder::clear() {
  entries_.clear();
  hashes_.clear();
  index_.clear();
  live_ = 0;
}

void MappingBuilder::reserve(std::size_t count) {
  entries_.reserve(count);
  hashes_.reserve(count);
}

// Indexes the entries that have a hash (every entry but one just being
// inserted).
void MappingBuilder::rebuild_index() {
  std::size_t count = hashes_.size();
  std::size_t capacity = 64;
  while (capacity < count * 2) capacity *= 2;
  index_.assign(capacity, 0);
  std::size_t mask = capacity - 1;
  for (std::size_t position = 0; position < count; ++position) {
    if (hashes_[position] == kDeadEntry) continue;
    std::size_t slot = hashes_[position] & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(position + 1);
  }
}

bool MappingBuilder::insert(YamlNode key, YamlNode value) {
  // The new entry is written first, field by field where it lies, and its key
  // is the one searched for: a key or entry kept aside on the stack would be
  // read back as a whole right after its two words were stored, which the
  // processor cannot forward from the smaller stores.
  std::size_t count = entries_.size();
  MapEntry& entry = entries_.emplace_back();
  entry.key = key;
  entry.value = value;
  const YamlNode& new_key = entry.key;
  std::size_t found = SIZE_MAX;
  std::size_t found_slot = SIZE_MAX;
  bool use_index = count >= kLinearSearchLimit;
  std::uint64_t hash;
  if (!use_index) {
    // Small: hashes_ holds quick keys.
    hash = quick_key(new_key);
    for (std::size_t position = 0; position < count; ++position) {
      if (hashes_[position] == hash && nodes_equal(entries_[position].key, new_key)) {
        found = position;
        break;
      }
    }
  } else {
    hash = node_hash(new_key) | kLiveBit;
    if (index_.empty()) {
      // Switching to the index: the quick keys give way to full hashes.
      for (std::size_t position = 0; position < count; ++position)
        if (hashes_[position] != kDeadEntry)
          hashes_[position] = node_hash(entries_[position].key) | kLiveBit;
    }
    if (index_.empty() || count * 2 >= index_.size()) rebuild_index();
    std::size_t mask = index_.size() - 1;
    std::size_t slot = hash & mask;
    while (index_[slot] != 0) {
      std::size_t position = index_[slot] - 1;
      if (hashes_[position] == hash && nodes_equal(entries_[position].key, new_key)) {
        found = position;
        break;
      }
      slot = (slot + 1) & mask;
    }
    found_slot = slot;
  }

  if (found != SIZE_MAX) {
    // The existing key object stays, now at the end.
    entry.key = entries_[found].key;
    hashes_[found] = kDeadEntry;
    --live_;
  }
  hashes_.push_back(hash);
  ++live_;
  if (use_index) index_[found_slot] = static_cast<std::uint32_t>(count + 1);
  return found != SIZE_MAX;
}

const YamlNode* MappingBuilder::find(const YamlNode& key) const {
  const std::size_t count = entries_.size();
  if (index_.empty()) {
    const std::uint64_t hash = quick_key(key);
    for (std::size_t position = 0; position < count; ++position)
      if (hashes_[position] == hash && nodes_equal(entries_[position].key, key))
        return &entries_[position].value;
    return nullptr;
  }
  const std::uint64_t hash = node_hash(key) | kLiveBit;
  const std::size_t mask = index_.size() - 1;
  for (std::size_t slot = hash & mask; index_[slot] != 0; slot = (slot + 1) & mask) {
    const std::size_t position = index_[slot] - 1;
    if (hashes_[position] == hash && nodes_equal(entries_[position].key, key))
      return &entries_[position].value;
  }
  return nullptr;
}

YamlNode MappingBuilder::finish(Arena& arena) {
  // Without a replaced key the entries are already in order and go over in one
  // copy; otherwise the live ones are gathered.
  MapEntry* entries;
  std::size_t count = live_;
  if (count == 0) {
    entries = nullptr;
  } else if (live_ == entries_.size()) {
    if (count > SIZE_MAX / sizeof(MapEntry)) throw std::bad_alloc();
    entries = static_cast<MapEntry*>(arena.allocate(count * sizeof(MapEntry), alignof(MapEntry)));
    std::memcpy(static_cast<void*>(entries), entries_.data(), count * sizeof(MapEntry));
  } else {
    entries = static_cast<MapEntry*>(arena.allocate(live_ * sizeof(MapEntry), alignof(MapEntry)));
    std::size_t next = 0;
    for (std::size_t position = 0; position < entries_.size(); ++position)
      if (hashes_[position] != kDeadEntry)
        std::memcpy(static_cast<void*>(entries + next++), &entries_[position], sizeof(MapEntry));
  }
  YamlNode node = YamlNode::mapping(entries, count);
  clear();
  return node;
}

const MapEntry* find_entry(const YamlNode& mapping, const YamlNode& key) {
  for (std::size_t i = 0; i < mapping.size(); ++i)
    if (nodes_equal(mapping.entry(i).key, key)) return &mapping.entry(i);
  return nullptr;
}

}  // namespace quorvel
