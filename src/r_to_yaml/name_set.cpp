// The names of one mapping (see name_set.hpp).
#include "r_to_yaml/name_set.hpp"

#include <functional>

namespace quorvel {

bool NameSet::insert_slowly(bool is_na, std::string_view text) {
  if (is_na) {
    if (has_na_) return true;
    has_na_ = true;
    return false;
  }
  if (slots_.empty()) {
    if (met_before(text)) return true;
    names_.push_back(text);
    if (names_.size() <= kLinearLimit) return false;
    // From here on a table: hash every name met so far.
    names_.pop_back();
    for (std::string_view name : names_) hashes_.push_back(std::hash<std::string_view>()(name));
    return grow_and_insert(text, std::hash<std::string_view>()(text));
  }
  const std::size_t hash = std::hash<std::string_view>()(text);
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    std::uint32_t slot = slots_[at];
    if (slot == 0) break;
    if (hashes_[slot - 1] == hash && names_[slot - 1] == text) return true;
  }
  if (2 * (names_.size() + 1) > slots_.size()) return grow_and_insert(text, hash);
  names_.push_back(text);
  hashes_.push_back(hash);
  place(static_cast<std::uint32_t>(names_.size() - 1), hash);
  return false;
}

// Adds a name known to be new and rebuilds the table at least twice as large
// as the names it holds.
bool NameSet::grow_and_insert(std::string_view text, std::size_t hash) {
  names_.push_back(text);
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
