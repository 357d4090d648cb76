// The set of a mapping's names met so far, with which the direct writer finds
// a repeated key as the tree builder's insertion does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace quorvel {

// The names of one mapping met so far, to find a repeated one. Names are
// compared as decoded UTF-8 text; an NA name is a key of its own (null).
class NameSet {
 public:
  // Forget all names; about `expected` names will follow. Inline: it runs
  // once per mapping, and most mappings are small and never used the table.
  void clear(std::size_t expected) {
    has_na_ = false;
    names_.clear();
    hashes_.clear();
    slots_.clear();
    if (names_.capacity() < expected) names_.reserve(expected);
  }
  // Adds the name; true when it was already there. The search of a small
  // mapping is inline: it runs once per entry of every mapping.
  bool insert(bool is_na, std::string_view text) {
    if (is_na || !slots_.empty() || names_.size() >= kLinearLimit)
      return insert_slowly(is_na, text);
    if (met_before(text)) return true;
    names_.push_back(text);
    return false;
  }

 private:
  // Whether `text` is among names_, searched name by name. Most names of a
  // mapping differ in length or first byte: those two are compared before
  // any call to compare the bytes.
  bool met_before(std::string_view text) const {
    const std::size_t size = text.size();
    for (std::string_view name : names_)
      if (name.size() == size &&
          (size == 0 || (name[0] == text[0] && std::memcmp(name.data(), text.data(), size) == 0)))
        return true;
    return false;
  }

  // Mappings up to this many names are searched name by name: a table costs
  // more than a few comparisons.
  static constexpr std::size_t kLinearLimit = 16;

  // insert for an NA name, and for mappings past kLinearLimit names.
  bool insert_slowly(bool is_na, std::string_view text);
  bool grow_and_insert(std::string_view text, std::size_t hash);
  void place(std::uint32_t index, std::size_t hash);

  bool has_na_ = false;
  std::vector<std::string_view> names_;
  std::vector<std::size_t> hashes_;   // parallel to names_ once the table is used
  std::vector<std::uint32_t> slots_;  // index + 1 into names_, 0 for an empty slot
};

}  // namespace quorvel
