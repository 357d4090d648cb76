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
// The cache belongs to its thread, so no lock is needed and an arena filled on
// one thread may be released on another; what a thread holds at its end goes
// back to the system then.
#pragma once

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
    for (std::size_t i = count_; i > 0; --i) {
      if (slots_[i - 1].bytes != bytes) continue;
      char* block = slots_[i - 1].block;
      slots_[i - 1] = slots_[--count_];
      cached_bytes_ -= bytes;
      return block;
    }
    return nullptr;
  }
  // Keeps the block for a later take(), or releases it when the cache is full
  // or its thread is ending.
  void give(char* block, std::size_t bytes) {
    if (closed_ || count_ == kSlots || bytes > kCachedBytesCap - cached_bytes_) {
      release_working_memory(block, bytes);
      return;
    }
    if (!release_registered_) register_release();
    slots_[count_++] = Slot{block, bytes};
    cached_bytes_ += bytes;
  }
  std::size_t cached_bytes() const { return cached_bytes_; }

  // The calling thread's cache. It has no destructor of its own, so that an
  // arena released while the thread ends (a static one, after the thread's
  // other objects are gone) still finds it: the blocks go back to the system
  // by a second thread-local object, and once that has run, every block given
  // is released at once.
  static BlockCache& of_this_thread() {
    thread_local BlockCache cache;
    return cache;
  }

 private:
  struct Slot {
    char* block;
    std::size_t bytes;
  };
  struct Release {
    ~Release() {
      BlockCache& cache = of_this_thread();
      for (std::size_t i = 0; i < cache.count_; ++i)
        release_working_memory(cache.slots_[i].block, cache.slots_[i].bytes);
      cache.count_ = 0;
      cache.cached_bytes_ = 0;
      cache.closed_ = true;
    }
  };
  // Constructs the thread's Release, whose destructor then runs at the
  // thread's end.
  void register_release() {
    thread_local Release release;
    (void)release;
    release_registered_ = true;
  }

  // Geometric blocks from 4 KiB to 1 MiB under a 4 MiB cap: fewer than 32.
  static constexpr std::size_t kSlots = 32;
  Slot slots_[kSlots];
  std::size_t count_;
  std::size_t cached_bytes_;
  bool release_registered_;
  bool closed_;
};

}  // namespace quorvel
