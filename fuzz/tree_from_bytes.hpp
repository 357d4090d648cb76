// Node trees of the shapes the R side makes, drawn from fuzz bytes.
//
// The bytes are read as a stream of choices (an exhausted stream reads as
// zeros), so every byte string is a tree and small mutations make small
// changes. Trees hold only what the R to YAML conversion builds: Values of every
// scalar kind (NaN, infinities and -0.0 included; strings of any valid UTF-8,
// control characters included), sequences, mappings with distinct keys (complex
// keys included) and tags with the handle "!" and the suffixes the `yaml_tag`
// attribute gives ("x", "!int", "<urn:a>", "").
#pragma once

#include <cstddef>
#include <cstdint>

#include "emitter/emitter.hpp"
#include "core/arena.hpp"
#include "core/node.hpp"

namespace quorvel::fuzzing {

class ByteChoices {
 public:
  ByteChoices(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
  // A number below `count` (count >= 1).
  std::size_t below(std::size_t count) { return byte() % count; }
  std::uint64_t word() {
    std::uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = (value << 8) | byte();
    return value;
  }
  bool exhausted() const { return at_ >= size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Nesting of generated trees stops at this depth, and a tree holds at most
// this many nodes: enough for every layout case, small enough to stay fast.
inline constexpr int kMaxTreeDepth = 7;
inline constexpr int kMaxTreeNodes = 400;

YamlNode tree_from_bytes(ByteChoices& choices, Arena& arena);

// No limit or one of a few widths from 1 to 80.
EmitWidth width_from_byte(std::uint8_t byte);

}  // namespace quorvel::fuzzing
