// Bump allocator for node trees.
//
// A loaded stream, or a set of trees built from R values, lives in one Arena:
// nodes, child arrays, mapping entries, tags and decoded scalar text are carved
// out of large blocks and released together when the arena goes. Nothing placed
// in an arena has a destructor that must run, so a tree costs no per-node free
// and no per-scalar heap allocation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/block_cache.hpp"
#include "core/huge_pages.hpp"

namespace quorvel {

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&&) = default;
  Arena& operator=(Arena&&) = default;

  // Uninitialised storage for `bytes` bytes aligned to `align` (a power of two).
  void* allocate(std::size_t bytes, std::size_t align) {
    std::uintptr_t at = (reinterpret_cast<std::uintptr_t>(cursor_) + align - 1) & ~(align - 1);
    std::size_t padding = at - reinterpret_cast<std::uintptr_t>(cursor_);
    if (cursor_ == nullptr || padding + bytes > remaining_) return allocate_slow(bytes, align);
    cursor_ += padding + bytes;
    remaining_ -= padding + bytes;
    used_ += bytes;
    return reinterpret_cast<void*>(at);
  }

  // An array of n default-constructed T; T must be trivially destructible.
  template <class T>
  T* allocate_array(std::size_t n) {
    static_assert(std::is_trivially_destructible<T>::value, "arena objects are never destroyed");
    if (n == 0) return nullptr;
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T* items = static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
    for (std::size_t i = 0; i < n; ++i) new (items + i) T();
    return items;
  }

  // A copy of the items [first, first + n) in the arena.
  template <class T>
  T* copy_array(const T* first, std::size_t n) {
    static_assert(std::is_trivially_copyable<T>::value, "arena arrays are copied bytewise");
    if (n == 0) return nullptr;
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    T* items = static_cast<T*>(allocate(n * sizeof(T), alignof(T)));
    std::memcpy(static_cast<void*>(items), first, n * sizeof(T));
    return items;
  }

  // A copy of the text in the arena; the empty text needs no storage.
  std::string_view copy_text(std::string_view text) {
    if (text.empty()) return std::string_view();
    char* data = static_cast<char*>(allocate(text.size(), 1));
    std::memcpy(data, text.data(), text.size());
    return std::string_view(data, text.size());
  }

  // A hint that about `bytes` more bytes will be asked for (a load announces a
  // multiple of its input size). From a hint of kHugeHint on, every later
  // block is kHugePageAllocation bytes (4 MiB) and may be backed by huge pages
  // (core/huge_pages.hpp): touching fresh memory page by page costs more
  // than building the tree in it, and large trees touch a lot of it. Blocks
  // of one fixed size keep the unused end of the last block small. A smaller
  // hint changes nothing.
  void expect_bytes(std::size_t bytes) {
    if (bytes < kHugeHint) return;
    largest_block_ = kHugePageAllocation;
    next_block_ = kHugePageAllocation;
  }

  // Bytes handed out so far (without block slack).
  std::size_t bytes_used() const { return used_; }
  // Bytes reserved from the system.
  std::size_t bytes_reserved() const { return reserved_; }
  // Blocks of kHugePageAllocation bytes or more, those that may be backed by
  // huge pages.
  std::size_t large_blocks() const { return large_blocks_; }

 private:
  // Blocks grow geometrically from 4 KiB to 1 MiB, so small trees stay small and
  // large ones cost few system allocations. A request of more than a quarter
  // of the next block (a long sequence's items, a long scalar's text) gets a
  // block of its own, of just its size, and the current block stays in use:
  // the unused end of an abandoned block is thus at most a quarter block.
  static constexpr std::size_t kFirstBlock = 4096;
  static constexpr std::size_t kLargestBlock = 1 << 20;
  // The smallest hint that switches to huge-page blocks: two such blocks. A
  // fresh process's allocator hands smaller blocks out as new mappings, and
  // every 4 KiB page of them is faulted in on its own.
  static constexpr std::size_t kHugeHint = 2 * kHugePageAllocation;

  void* allocate_slow(std::size_t bytes, std::size_t align) {
    if (bytes > next_block_ / 4) return allocate_own_block(bytes, align);
    std::size_t block = next_block_;
    if (next_block_ < largest_block_) {
      next_block_ *= 2;
      if (next_block_ > largest_block_) next_block_ = largest_block_;
    }
    cursor_ = add_block(block);
    remaining_ = block;
    return allocate(bytes, align);
  }

  void* allocate_own_block(std::size_t bytes, std::size_t align) {
    if (bytes > SIZE_MAX - align) throw std::bad_alloc();
    std::size_t block = bytes + align;
    char* memory = add_block(block);
    std::uintptr_t at =
        (reinterpret_cast<std::uintptr_t>(memory) + align - 1) & ~std::uintptr_t(align - 1);
    used_ += bytes;
    return reinterpret_cast<void*>(at);
  }

  // A block of the arena's own sizes, which the process's BlockCache may hold
  // from an arena released before; any other size is fresh working memory.
  static bool is_cached_size(std::size_t block) {
    return block >= kFirstBlock && block <= kLargestBlock && (block & (block - 1)) == 0;
  }

  char* add_block(std::size_t block) {
    const bool cached = is_cached_size(block);
    // The slot first, so that a failure to grow the list cannot lose the block.
    blocks_.emplace_back(nullptr, BlockRelease{block, cached});
    char* memory = cached ? BlockCache::instance().take(block) : nullptr;
    if (memory == nullptr) memory = static_cast<char*>(allocate_working_memory(block));
    blocks_.back().reset(memory);
    reserved_ += block;
    if (block >= kHugePageAllocation) ++large_blocks_;
    return blocks_.back().get();
  }

  // Gives a block of the arena's own sizes to the process's cache, and
  // releases any other.
  struct BlockRelease {
    std::size_t bytes = 0;
    bool cached = false;
    void operator()(char* memory) const {
      if (cached) {
        BlockCache::instance().give(memory, bytes);
      } else {
        release_working_memory(memory, bytes);
      }
    }
  };

  std::vector<std::unique_ptr<char, BlockRelease>> blocks_;
  char* cursor_ = nullptr;
  std::size_t remaining_ = 0;
  std::size_t next_block_ = kFirstBlock;
  std::size_t largest_block_ = kLargestBlock;
  std::size_t used_ = 0;
  std::size_t reserved_ = 0;
  std::size_t large_blocks_ = 0;
};

}  // namespace quorvel
