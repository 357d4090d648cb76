// The most input one read takes, and how a larger one is refused.
#pragma once

#include <cstddef>

namespace quorvel {

// A YAML text becomes one R string, which holds at most 2^31 - 1 bytes: a
// file, a decompressed stream or a connection is refused as soon as it has
// more, before it can take the memory a larger one would (a compression
// bomb, /dev/zero, an endless pipe). The readers take the limit as an
// argument so that the tests can show the same check on a small input.
inline constexpr std::size_t kMaxInputBytes = 2147483647;

inline constexpr const char kInputTooLarge[] =
    "input is larger than 2 GB, the most R can hold in one string";

}  // namespace quorvel
