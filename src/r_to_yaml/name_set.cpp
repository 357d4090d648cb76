// The names of one mapping (see name_set.hpp).
#include "r_to_yaml/name_set.hpp"

#include <cstring>

namespace quorvel {

namespace {

std::uint64_t load8(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

std::uint64_t load4(const char* at) {
  std::uint32_t word;
  std::memcpy(&word, at, 4);
  return word;
}

}  // namespace

// The two words of a name. Whatever the length up to 16, the bytes the words
// are read from cover every byte of the name (overlapping where it is short),
// so for one length the words differ whenever the names do.
NameSet::Name NameSet::name_of(std::string_view text) {
  const char* bytes = text.data();
  const std::size_t size = text.size();
  Name name{bytes, size, 0, 0};
  if (size >= 8) {
    name.head = load8(bytes);
    name.tail = load8(bytes + size - 8);
  } else if (size >= 4) {
    name.head = load4(bytes) | load4(bytes + size - 4) << 32;
  } else if (size > 0) {
    name.head = static_cast<unsigned char>(bytes[0]) |
                static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[size / 2])) << 8 |
                static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[size - 1])) << 16;
  }
  return name;
}

bool NameSet::Name::same_text(const Name& other) const {
  return size == other.size && head == other.head && tail == other.tail &&
         (size <= 16 || std::memcmp(data + 8, other.data + 8, size - 16) == 0);
}

std::size_t NameSet::hash_of(const Name& name) {
  std::uint64_t mixed = (name.head ^ (name.tail * UINT64_C(0x9E3779B97F4A7C15)) ^ name.size) *
                        UINT64_C(0xBF58476D1CE4E5B9);
  return static_cast<std::size_t>(mixed ^ (mixed >> 31));
}

void NameSet::clear(std::size_t expected) {
  has_na_ = false;
  names_.clear();
  hashes_.clear();
  slots_.clear();
  names_.reserve(expected);
}

bool NameSet::insert(bool is_na, std::string_view text) {
  if (is_na) {
    if (has_na_) return true;
    has_na_ = true;
    return false;
  }
  const Name name = name_of(text);
  if (slots_.empty()) {
    for (const Name& earlier : names_)
      if (earlier.same_text(name)) return true;
    names_.push_back(name);
    if (names_.size() <= kLinearLimit) return false;
    // From here on a table: hash every name met so far.
    names_.pop_back();
    for (const Name& earlier : names_) hashes_.push_back(hash_of(earlier));
    return grow_and_insert(name, hash_of(name));
  }
  const std::size_t hash = hash_of(name);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint32_t slot = slots_[at];
    if (slot == 0) break;
    if (hashes_[slot - 1] == hash && names_[slot - 1].same_text(name)) return true;
  }
  if (2 * (names_.size() + 1) > slots_.size()) return grow_and_insert(name, hash);
  names_.push_back(name);
  hashes_.push_back(hash);
  place(static_cast<std::uint32_t>(names_.size() - 1), hash);
  return false;
}

// Adds a name known to be new and rebuilds the table at least twice as large
// as the names it holds.
bool NameSet::grow_and_insert(const Name& name, std::size_t hash) {
  names_.push_back(name);
  hashes_.push_back(hash);
  std::size_t size = 64;
  while (size < 2 * names_.size()) size *= 2;
  slots_.assign(size, 0);
  for (std::size_t i = 0; i < names_.size(); ++i) place(static_cast<std::uint32_t>(i), hashes_[i]);
  return false;
}

void NameSet::place(std::uint32_t index, std::size_t hash) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t at = hash & mask;
  while (slots_[at] != 0) at = (at + 1) & mask;
  slots_[at] = index + 1;
}

}  // namespace quorvel
