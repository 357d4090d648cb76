// R values to node trees.
//
// RValueConverter walks an R value and builds its YamlNode tree in an Arena:
// atomic vectors become scalars or sequences, lists become sequences or
// mappings (by their names, or by their `yaml_keys` attribute), and the
// `yaml_tag` attribute wraps any node in a Tagged node. It only reads R
// storage: vectors through their data pointers (or per element for ALTREP
// vectors that have none), attributes by walking the attribute pairlist, and
// strings through decode_string_element as views into R's string storage, so
// no R call that can jump is made, except the interrupt check now and then.
//
// Formatting writes most values without a tree (value_writer.hpp); it asks
// this walk for the trees of lists with `yaml_keys` and of values whose tag R
// must translate. The tree of every R value is still what the text is written
// from in meaning: the direct writer writes exactly the text of this tree.
//
// The walk recurses once per nested collection, under kMaxNestingDepth.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/arena.hpp"
#include "core/limits.hpp"
#include "core/node.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/r_bridge.h"
#include "r_interface/r_values.hpp"

namespace quorvel {

// The interrupt check runs once per this many R elements visited, so that a
// long format can be stopped (Ctrl-C, setTimeLimit) at little cost.
inline constexpr std::size_t kInterruptInterval = 1 << 16;

// Counts the R elements a walk has visited and asks R for a pending interrupt
// once every kInterruptInterval of them. Both walks over R values (the tree
// builder here and the direct writer) keep one.
class InterruptPacer {
 public:
  // Adds `elements`; false, with R's interrupt left in `error`, when a check
  // was due and R has an interrupt pending.
  // Adds `elements` when that brings no check due: the walks' quick test.
  bool count_within_interval(std::size_t elements) {
    if (kInterruptInterval - since_check_ <= elements) return false;
    since_check_ += elements;
    return true;
  }
  bool count(std::size_t elements, std::optional<CallError>& error) {
    since_check_ += elements;
    if (since_check_ < kInterruptInterval) return true;
    since_check_ = 0;
    Status interrupt = check_interrupt();
    if (interrupt) return true;
    error.emplace(interrupt.take_error());
    return false;
  }

 private:
  std::size_t since_check_ = 0;
};

inline std::string nesting_message() {
  return "R value nests deeper than " + std::to_string(kMaxNestingDepth) +
         " levels; YAML conversion stops there";
}

// The failure of a list whose names repeat `name` (NA when `is_na`), as both
// walks tell it.
CallError duplicate_name_error(bool is_na, std::string_view name);

// What both walks over R values keep: the first failure met, the interrupt
// pacing, and the one nesting check.
class WalkErrors {
 protected:
  bool fail(CallError error) {
    error_.emplace(std::move(error));
    return false;
  }

  // Entering a collection `depth` levels deep: refused at kMaxNestingDepth,
  // else `levels` (the walk's scratch, one per depth) has room for it.
  template <class Level>
  bool enter_level(std::size_t depth, std::vector<Level>& levels) {
    if (depth >= kMaxNestingDepth) return fail(CallError::message(nesting_message()));
    if (levels.size() <= depth) levels.resize(depth + 1);
    return true;
  }

  std::optional<CallError> error_;
  InterruptPacer pacer_;
};

class RValueConverter : private WalkErrors {
 public:
  explicit RValueConverter(Arena& arena) : arena_(arena) {}

  // The tree of `value`, its nodes and tags in the arena; strings refer to R's
  // storage, which outlives the tree.
  Result<YamlNode> convert_r_value(SEXP value);
  // The same for a value found `depth` collections deep in a larger value, so
  // that the nesting limit counts the levels above it.
  Result<YamlNode> convert_r_value_at(SEXP value, std::size_t depth);

  // The arena the trees are built in.
  Arena& arena() { return arena_; }

  // A guess at the length of the YAML text of everything converted so far:
  // the bytes of its strings and a few characters per node.
  std::size_t estimated_text_size() const { return text_bytes_ + 12 * node_count_ + 64; }

 private:
  bool convert(SEXP value, std::size_t depth, YamlNode& out);
  bool convert_untagged(SEXP value, std::size_t depth, YamlNode& out);
  bool convert_atomic(SEXP value, std::size_t depth, YamlNode& out);
  bool convert_list(SEXP value, std::size_t depth, YamlNode& out);
  bool convert_with_keys(SEXP value, SEXP keys, std::size_t depth, YamlNode& out);
  bool convert_with_names(SEXP value, SEXP names, std::size_t depth, YamlNode& out);
  bool apply_tag(SEXP tag_attribute, YamlNode& node);
  template <class Vector>
  bool convert_element(SEXP vector, R_xlen_t index, typename Vector::Element element,
                       YamlNode& out);
  bool count_elements(std::size_t count);

  Arena& arena_;
  std::vector<MappingBuilder> builders_;  // one per nesting depth, reused
  std::size_t text_bytes_ = 0;
  std::size_t node_count_ = 0;
};

// The text of the `yaml_tag` attribute turned into a tag (handle "!"), or no
// tag for a blank text; `error` is set for the invalid tags "!!" and
// "tag:yaml.org,2002:". Suffixes that are not part of the text are made in
// `arena`.
bool tag_from_text(std::string_view text, Arena& arena, const YamlTag*& tag,
                   std::optional<CallError>& error);

}  // namespace quorvel
