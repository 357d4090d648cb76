// Arena blocks kept between loads.
//
// A program that reads one small text after another (R reading configuration
// files, a service answering requests) would otherwise hand each tree's blocks
// back when the tree goes and get fresh ones for the next: the allocator gives
// the freed memory back to the system, and every 4 KiB page of the next tree's
// blocks is faulted in again, which costs a small load more than building its
// tree. The cache keeps the blocks of the arena's own sizes (kFirstBlock to
// kLargestBlock, see arena.hpp) that a released arena gives back, up to
// kCachedBytesCap bytes in all, and the next arena takes them in place of new
// ones. Blocks of other sizes (a large request's own block, the huge-page
// blocks of large loads) are released at once, as before: a large load gains
// nothing from them, and the memory kept idle stays small.
//
// R releases the cache when it is idle, after each top-level call (see
// loading/kept_memory.hpp): the blocks serve the loads of one call, such as a
// loop over many small files, and do not stay held while the user works.
//
// There is one cache for the process. It is a plain object without a
// destructor, set up before any code runs, so that an arena released at any
// time, even while the program ends, finds it; the blocks it holds at the end
// go back to the system with the process (they stay reachable from it, so leak
// checkers do not count them). A thread that finds another one at the cache
// does without it for that block, rather than wait: R calls come from one
// thread, and other users of the core lose only the reuse.
#pragma once

#include <atomic>
#include <cstddef>

#include "core/huge_pages.hpp"

namespace quorvel {

class BlockCache {
 public:
  // The most bytes kept idle: all the blocks of a tree of about 2 MiB (a text
  // of a megabyte or so), the sizes most loads have.
  static constexpr std::size_t kCachedBytesCap = std::size_t{4} << 20;

  // A kept block of exactly `bytes`, or null.
  char* take(std::size_t bytes) {
    if (!lock()) return nullptr;
    char* block = nullptr;
    for (std::size_t i = count_; i > 0; --i) {
      if (slots_[i - 1].bytes != bytes) continue;
      block = slots_[i - 1].block;
      slots_[i - 1] = slots_[--count_];
      cached_bytes_ -= bytes;
      break;
    }
    unlock();
    return block;
  }
  // Keeps the block for a later take(), or releases it when the cache is full.
  void give(char* block, std::size_t bytes) {
    bool kept = false;
    if (lock()) {
      kept = count_ < kSlots && bytes <= kCachedBytesCap - cached_bytes_;
      if (kept) {
        slots_[count_++] = Slot{block, bytes};
        cached_bytes_ += bytes;
      }
      unlock();
    }
    if (!kept) release_working_memory(block, bytes);
  }
  // Releases every kept block; the bytes released (0 when another thread is
  // at the cache: it keeps its blocks until the next call).
  std::size_t release_all() {
    if (!lock()) return 0;
    std::size_t released = cached_bytes_;
    for (std::size_t i = 0; i < count_; ++i)
      release_working_memory(slots_[i].block, slots_[i].bytes);
    count_ = 0;
    cached_bytes_ = 0;
    unlock();
    return released;
  }
  std::size_t cached_bytes() const { return cached_bytes_; }

  static BlockCache& instance() {
    static BlockCache cache;  // constant-initialised: no constructor or destructor runs
    return cache;
  }

 private:
  struct Slot {
    char* block;
    std::size_t bytes;
  };
  bool lock() { return !busy_.exchange(true, std::memory_order_acquire); }
  void unlock() { busy_.store(false, std::memory_order_release); }

  // Geometric blocks from 4 KiB to 1 MiB under a 4 MiB cap: fewer than 32.
  static constexpr std::size_t kSlots = 32;
  Slot slots_[kSlots];
  std::size_t count_;
  std::size_t cached_bytes_;
  std::atomic<bool> busy_;
};

}  // namespace quorvel
