// The arena's block sizes with and without a size hint, and that what it
// hands out stays intact and aligned across many blocks.
#include "core/arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "core/block_cache.hpp"
#include "core/huge_pages.hpp"

namespace quorvel {
namespace {

struct HintCase {
  const char* name;
  std::size_t hint;                 // 0: no hint
  std::size_t first_block;          // bytes reserved by the first small allocation
  std::size_t reserved_for_64_mib;  // bytes reserved after 64 MiB in 1 KiB pieces, at most
  bool large_from_start;            // every block is a large (huge-page) block
};

TEST(Arena, BlockSizesFollowTheHint) {
  const std::size_t mib = std::size_t{1} << 20;
  const std::vector<HintCase> cases = {
      // Geometric growth to 1 MiB blocks: 64 MiB plus at most one block.
      {"no hint", 0, 4096, 65 * mib, false},
      {"hint below two huge-page blocks", 8 * mib - 1, 4096, 65 * mib, false},
      // Blocks of 4 MiB from the first on: at most one block of slack.
      {"hint of two huge-page blocks", 8 * mib, 4 * mib, 68 * mib, true},
      {"hint below four huge-page blocks", 16 * mib - 1, 4 * mib, 68 * mib, true},
      {"hint of four huge-page blocks", 16 * mib, 4 * mib, 68 * mib, true},
      {"huge hint", std::size_t{1} << 40, 4 * mib, 68 * mib, true},
  };
  for (const HintCase& c : cases) {
    Arena arena;
    if (c.hint != 0) arena.expect_bytes(c.hint);
    arena.allocate(16, 8);
    EXPECT_EQ(arena.bytes_reserved(), c.first_block) << c.name;
    EXPECT_EQ(arena.large_blocks(), c.large_from_start ? 1u : 0u) << c.name;
    for (std::size_t total = 16; total < 64 * mib; total += 1024) arena.allocate(1024, 8);
    EXPECT_GE(arena.bytes_reserved(), 64 * mib) << c.name;
    EXPECT_LE(arena.bytes_reserved(), c.reserved_for_64_mib) << c.name;
    if (c.large_from_start) {
      EXPECT_EQ(arena.large_blocks() * 4 * mib, arena.bytes_reserved()) << c.name;
    } else {
      EXPECT_EQ(arena.large_blocks(), 0u) << c.name;
    }
  }
}

struct LargeRequestCase {
  const char* name;
  std::size_t hint;     // 0: no hint
  std::size_t request;  // bytes asked for after a small allocation
  bool own_block;       // the request gets a block of just its size
};

// A large request takes a block of its own and leaves the current block in
// use, so the unused end of that block is not lost.
TEST(Arena, LargeRequestsTakeTheirOwnBlockAndKeepTheCurrentOne) {
  const std::size_t mib = std::size_t{1} << 20;
  const std::vector<LargeRequestCase> cases = {
      {"quarter of the next 8 KiB block", 0, 2048, false},
      {"more than a quarter of the next block", 0, 2049, true},
      {"larger than any block", 0, 3 * mib, true},
      {"quarter of a huge-page block", 16 * mib, mib, false},
      {"more than a quarter of a huge-page block", 16 * mib, mib + 1, true},
      {"several huge-page blocks", 16 * mib, 9 * mib + 5, true},
  };
  for (const LargeRequestCase& c : cases) {
    Arena arena;
    if (c.hint != 0) arena.expect_bytes(c.hint);
    auto* first = static_cast<unsigned char*>(arena.allocate(16, 8));
    std::size_t reserved = arena.bytes_reserved();
    // Fill the first block but for a little, so that the request cannot fit it.
    arena.allocate(reserved - 16 - 64, 8);
    auto* large = static_cast<unsigned char*>(arena.allocate(c.request, 64));
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(large) % 64, 0u) << c.name;
    std::memset(large, 0x5A, c.request);
    std::size_t after_request = arena.bytes_reserved();
    if (c.own_block) {
      EXPECT_EQ(after_request, reserved + c.request + 64) << c.name;
      // The rest of the first block still serves small requests.
      auto* small = static_cast<unsigned char*>(arena.allocate(32, 8));
      EXPECT_EQ(arena.bytes_reserved(), after_request) << c.name;
      EXPECT_GT(small, first) << c.name;
      EXPECT_LT(small, first + reserved) << c.name;
    } else {
      EXPECT_LT(after_request - reserved, c.request * 5) << c.name;  // a regular block
      EXPECT_GT(after_request - reserved, c.request + 64) << c.name;
    }
    EXPECT_EQ(large[c.request - 1], 0x5A) << c.name;
  }
}

TEST(Arena, ContentsSurviveAcrossLargeBlocksAndStayAligned) {
  Arena arena;
  arena.expect_bytes(std::size_t{256} << 20);
  std::vector<std::pair<unsigned char*, std::size_t>> pieces;
  for (std::size_t i = 0; i < 20000; ++i) {
    std::size_t size = 1 + (i * 7919) % 5000;
    std::size_t align = std::size_t{1} << (i % 7);
    auto* piece = static_cast<unsigned char*>(arena.allocate(size, align));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(piece) % align, 0u) << i;
    std::memset(piece, static_cast<int>(i & 0xFF), size);
    pieces.emplace_back(piece, size);
  }
  // One request larger than any block gets a block of its own.
  auto* large = static_cast<unsigned char*>(arena.allocate(std::size_t{80} << 20, 64));
  std::memset(large, 0xAB, std::size_t{80} << 20);
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const unsigned char* piece = pieces[i].first;
    for (std::size_t at = 0; at < pieces[i].second; at += 97)
      ASSERT_EQ(piece[at], static_cast<unsigned char>(i & 0xFF)) << i;
  }
  EXPECT_EQ(large[(std::size_t{80} << 20) - 1], 0xAB);
}

// The blocks of a released arena serve the next arena (the first block comes
// back at the same address, filled by its new owner), up to the cache's cap;
// a large request's own block is never kept.
TEST(Arena, ReleasedBlocksServeTheNextArenaUpToTheCap) {
  BlockCache& cache = BlockCache::instance();
  cache.release_all();
  ASSERT_EQ(cache.cached_bytes(), 0u);
  void* first = nullptr;
  {
    Arena arena;
    first = arena.allocate(100, 8);
    std::memset(first, 0x11, 100);
    for (int i = 0; i < 6; ++i) arena.allocate(1000, 8);  // a second block, of 8 KiB
  }
  EXPECT_EQ(cache.cached_bytes(), 4096u + 8192u);
  {
    Arena arena;
    auto* again = static_cast<unsigned char*>(arena.allocate(100, 8));
    EXPECT_EQ(static_cast<void*>(again), first);
    std::memset(again, 0x22, 100);
    EXPECT_EQ(again[99], 0x22);
    EXPECT_EQ(cache.cached_bytes(), 8192u);
  }
  EXPECT_EQ(cache.cached_bytes(), 4096u + 8192u);
  {
    Arena arena;
    arena.allocate(std::size_t{3} << 20, 8);  // its own block: not an arena size
  }
  EXPECT_EQ(cache.cached_bytes(), 4096u + 8192u);
  {
    Arena arena;  // 64 MiB in 1 MiB blocks: far more than the cache keeps
    for (std::size_t total = 0; total < (std::size_t{64} << 20); total += 1024)
      arena.allocate(1024, 8);
  }
  EXPECT_GT(cache.cached_bytes(), std::size_t{3} << 20);
  EXPECT_LE(cache.cached_bytes(), BlockCache::kCachedBytesCap);
  cache.release_all();
  EXPECT_EQ(cache.cached_bytes(), 0u);
}

// Arenas filled and released on several threads at once keep what they were
// given (the cache hands a block to one arena only).
TEST(Arena, ArenasOnSeveralThreadsKeepTheirContents) {
  std::vector<std::thread> threads;
  std::vector<int> faults(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &faults] {
      for (int round = 0; round < 200; ++round) {
        Arena arena;
        std::vector<unsigned char*> pieces;
        for (int i = 0; i < 40; ++i) {
          auto* piece = static_cast<unsigned char*>(arena.allocate(900, 8));
          std::memset(piece, t * 50 + i, 900);
          pieces.push_back(piece);
        }
        for (int i = 0; i < 40; ++i)
          faults[t] += pieces[i][0] != t * 50 + i || pieces[i][899] != t * 50 + i;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(faults, std::vector<int>(4, 0));
  EXPECT_LE(BlockCache::instance().cached_bytes(), BlockCache::kCachedBytesCap);
}

struct WorkingMemoryCase {
  const char* name;
  std::size_t bytes;
  bool huge_page_aligned;  // a block mapped for huge pages (Linux only)
};

// Working memory of every size class is writable from end to end and keeps
// what was written; the large blocks are mapped aligned to a huge page on
// Linux, so that all of them can be backed by huge pages.
TEST(WorkingMemory, BlocksOfEverySizeAreWholeAndLargeOnesAligned) {
  const std::size_t mib = std::size_t{1} << 20;
  const std::vector<WorkingMemoryCase> cases = {
      {"small", 4096, false},
      {"below the huge-page threshold", kHugePageAllocation - 1, false},
      {"the huge-page threshold", kHugePageAllocation, true},
      {"not a whole number of huge pages", 5 * mib + 3, true},
  };
  for (const WorkingMemoryCase& c : cases) {
    std::unique_ptr<char, WorkingMemoryRelease> block(
        static_cast<char*>(allocate_working_memory(c.bytes)), WorkingMemoryRelease{c.bytes});
    ASSERT_NE(block.get(), nullptr) << c.name;
    for (std::size_t at = 0; at < c.bytes; at += 4093) block.get()[at] = static_cast<char>(at);
    block.get()[c.bytes - 1] = 'z';
    for (std::size_t at = 0; at + 1 < c.bytes; at += 4093)
      ASSERT_EQ(block.get()[at], static_cast<char>(at)) << c.name;
    EXPECT_EQ(block.get()[c.bytes - 1], 'z') << c.name;
#if defined(__linux__)
    if (c.huge_page_aligned) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.get()) % kHugePageSize, 0u) << c.name;
    }
#endif
  }
}

}  // namespace
}  // namespace quorvel
