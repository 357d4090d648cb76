// The memory that loads keep for the next load: the arena blocks of released
// trees (core/block_cache.hpp) and the scanner's queue and scratch storage.
// Both are capped; a program that is done loading for a while (R between two
// top-level calls) releases them here.
#pragma once

#include <cstddef>

namespace quorvel {

// Releases all of it; the bytes released.
std::size_t release_kept_load_memory();

}  // namespace quorvel
