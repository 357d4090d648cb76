// The limits every direction shares, each in one place.
#pragma once

#include <cstddef>

namespace quorvel {

// Collections nest at most this deep, in every direction: the parser refuses
// deeper text, the loader deeper alias copies, and writing refuses deeper R
// values. Every walk that recurses over a tree or an R value (deep copies,
// equality, hashing, the emitter, the debug dump, the R walks) therefore stays
// within a bounded C stack, and every text written can be read back.
inline constexpr std::size_t kMaxNestingDepth = 1000;

// Flow collections nest at most this deep. A flow collection costs the scanner
// a simple key slot and the parser a state per level; the limit keeps hostile
// input such as a million "[" from growing them and bounds the look-ahead cost
// per token.
inline constexpr std::size_t kMaxFlowDepth = 255;

// YAML limits an implicit key to 1024 characters: the scanner looks no
// further ahead for the ':' of a key (in bytes, which bounds its work), and
// the emitter writes a key wider than this as a complex key ("? key").
inline constexpr std::size_t kMaxImplicitKeyLength = 1024;

}  // namespace quorvel
