// The %TAG directives of one document: the prefix of each named handle, found
// in constant time however many directives there are.
//
// An open-addressing table of slots in one array (a handle's hash, the handle
// as it stands in the input, where its prefix lies in one text of all
// prefixes): adding and finding a handle touch one run of adjacent slots, so
// that many directives cost no allocation each and little memory traffic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

class TagDirectives {
 public:
  bool empty() const { return count_ == 0; }
  // Empties the table; a large one gives its memory back, so that clearing
  // it at each later document costs nothing.
  void clear() {
    if (count_ == 0) return;
    if (slots_.size() > 64) {
      std::vector<Slot>().swap(slots_);
      std::string().swap(prefixes_);
    } else {
      slots_.assign(slots_.size(), Slot());
      prefixes_.clear();
    }
    count_ = 0;
  }
  // Adds `handle` (a view that outlives the table's use) with its prefix;
  // false when the handle is there already.
  bool add(std::string_view handle, std::string_view prefix) {
    if ((count_ + 1) * 2 > slots_.size()) grow();
    std::uint64_t hash = hash_of(handle);
    Slot* slot = &slots_[slot_index(handle, hash)];
    if (slot->handle != nullptr) return false;
    slot->hash = hash;
    slot->handle = handle.data();
    slot->handle_size = handle.size();
    slot->prefix_offset = prefixes_.size();
    slot->prefix_size = prefix.size();
    prefixes_.append(prefix);
    ++count_;
    return true;
  }
  // Sets `prefix` to the prefix of `handle` (a view valid until the next add()
  // or clear()); false when the handle was not declared.
  bool find(std::string_view handle, std::string_view& prefix) const {
    if (count_ == 0) return false;
    const Slot* slot = &slots_[slot_index(handle, hash_of(handle))];
    if (slot->handle == nullptr) return false;
    prefix = std::string_view(prefixes_.data() + slot->prefix_offset, slot->prefix_size);
    return true;
  }

 private:
  struct Slot {
    std::uint64_t hash = 0;
    const char* handle = nullptr;  // null: a free slot
    std::size_t handle_size = 0;
    std::size_t prefix_offset = 0;
    std::size_t prefix_size = 0;
  };

  static std::uint64_t hash_of(std::string_view text) {
    std::uint64_t hash = 0xCBF29CE484222325ULL;  // FNV-1a
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ULL;
    return hash ^ (hash >> 29);
  }
  // The slot of `handle`, or the free slot where it would go (linear probing;
  // the table is at most half full, so a free slot is always met).
  std::size_t slot_index(std::string_view handle, std::uint64_t hash) const {
    std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
      const Slot& slot = slots_[at];
      if (slot.handle == nullptr) return at;
      if (slot.hash == hash && std::string_view(slot.handle, slot.handle_size) == handle) return at;
    }
  }
  void grow() {
    std::vector<Slot> old(slots_.empty() ? 8 : slots_.size() * 2);
    old.swap(slots_);
    std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
      if (slot.handle == nullptr) continue;
      std::size_t at = static_cast<std::size_t>(slot.hash) & mask;
      while (slots_[at].handle != nullptr) at = (at + 1) & mask;
      slots_[at] = slot;
    }
  }

  std::vector<Slot> slots_;  // a power of two in size, or empty
  std::string prefixes_;
  std::size_t count_ = 0;
};

}  // namespace quorvel
