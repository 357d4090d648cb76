/*
 * Frees both stores of reusable load memory and returns their summed byte counts.
 */
#include "kept_memory.hpp"

#include "core/block_cache.hpp"
#include "scanner.hpp"

namespace quorvel {

std::size_t release_kept_load_memory() {
  return BlockCache::instance().release_all() + Scanner::release_spare_storage();
}

}  // namespace quorvel
