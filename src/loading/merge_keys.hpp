// Merge keys: the `<<` entries of a mapping replaced by the entries of the
// mappings they name, as the merge key type of YAML 1.1 defines it.
//
// The loader merges each mapping as it finishes, so that the mappings a merge
// key names (its children, or copies of anchored mappings) are merged already
// and an anchored mapping is copied by its aliases in its merged form. The
// merged entries are the nodes of the merged mappings themselves, not copies:
// those mappings leave the tree, so every node still has one place in it, and
// the alias copies that brought them were counted by the alias budget.
#pragma once

#include <string>

#include "core/arena.hpp"
#include "core/node.hpp"

namespace quorvel {

// The first line of the error about a merge key whose value cannot be merged.
inline constexpr const char* kBadMergeMessage =
    "A merge key `<<` takes a mapping, an alias of one, or a sequence of them";

// A merge key whose value cannot be merged: the key node (whose text tells
// where it stands when it lies in the loaded text) and what its value is, as
// words that follow "is" ("a scalar", "a sequence whose item 2 is a scalar").
struct MergeFault {
  std::string_view key_text;
  std::string value_words;
};

// Whether `key` is a merge key: a plain `<<`, untagged or with the core tag
// "merge". A quoted "<<" is an ordinary key.
bool is_merge_key(const YamlNode& key);

// Scratch storage of merge_mapping_keys, kept between mappings and left empty.
struct MergeScratch {
  MappingBuilder own;     // the mapping's own entries, by key
  MappingBuilder placed;  // the keys placed so far
};

// Merges the merge keys of `mapping` (a Mapping node) in place. Read in the
// order of the text, each merge key's entry stands for the entries of the
// mapping it names, or of the mappings of the sequence it names in their
// order. Each key stands where it first appears so read, and has the
// mapping's own value when it has one, otherwise that of the earliest merged
// mapping that holds it. On a value that is not a mapping or a sequence of
// mappings, returns false with `fault` set and the mapping unchanged.
bool merge_mapping_keys(YamlNode& mapping, MergeScratch& scratch, Arena& arena, MergeFault& fault);

// Merges the merge keys of every mapping of `root`, a tree loaded without
// merges that nothing else holds (a deep copy), innermost first, as a load
// with merges does while it loads: the tree is then the one such a load
// gives, and the text need not be read again. Returns false, the tree partly
// merged, where a merge key's value cannot be merged (`fault` set) or where a
// key of a mapping holds a merge key: the load inserts that key merged, and
// it may then meet another key, so only a load with merges tells. Recurses
// once per level of nesting, which a loaded tree holds to kMaxNestingDepth.
bool merge_tree_keys(YamlNode& root, MergeScratch& scratch, Arena& arena, MergeFault& fault);

}  // namespace quorvel
