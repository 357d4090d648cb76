// The set of a mapping's names met so far, with which the direct writer finds
// a repeated key as the tree builder's insertion does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace quorvel {

// The names of one mapping met so far, to find a repeated one. Names are
// compared as decoded UTF-8 text; an NA name is a key of its own (null).
//
// Each name is kept with two words read from its bytes once, when it is
// added: for a name of up to 16 bytes the two words and the length hold all
// of its bytes (so two such names are equal exactly when length and words
// are), for a longer one its first and last eight bytes (the rest is compared
// only when those agree). Most mappings are small, and a new name is compared
// with each earlier one by length and words, without a look at the bytes.
class NameSet {
 public:
  // Forget all names; about `expected` names will follow.
  void clear(std::size_t expected);
  // Adds the name; true when it was already there.
  bool insert(bool is_na, std::string_view text);

 private:
  // Mappings up to this many names are searched name by name: a table costs
  // more than a few comparisons.
  static constexpr std::size_t kLinearLimit = 16;

  struct Name {
    const char* data;
    std::size_t size;
    std::uint64_t head;
    std::uint64_t tail;
    bool same_text(const Name& other) const;
  };
  static Name name_of(std::string_view text);
  static std::size_t hash_of(const Name& name);

  bool grow_and_insert(const Name& name, std::size_t hash);
  void place(std::uint32_t index, std::size_t hash);

  bool has_na_ = false;
  std::vector<Name> names_;
  std::vector<std::size_t> hashes_;   // parallel to names_ once the table is used
  std::vector<std::uint32_t> slots_;  // index + 1 into names_, 0 for an empty slot
};

}  // namespace quorvel
