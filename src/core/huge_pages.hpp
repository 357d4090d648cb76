// Large working memory backed by transparent huge pages where the system
// offers them.
//
// A large load touches tens of megabytes of fresh memory (the arena holding
// the trees, the emitter's output buffer). Faulting that memory in 4 KiB pages
// can cost more than building the trees in it; with 2 MiB pages the kernel
// faults and clears it in far fewer, larger steps. Only blocks of 4 MiB or
// more ask for huge pages (for a smaller one the alignment would cost too
// much), and only on Linux, where madvise(MADV_HUGEPAGE) is the request.
//
// The advice goes only to memory mapped here for the block alone, never to
// memory from malloc or operator new: after the first free, glibc can serve a
// 4 MiB request from its main heap, and advice given there would reach the
// memory around it, R's heap among it. Everywhere else, and for smaller
// blocks, the memory comes from operator new.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#if defined(MADV_HUGEPAGE)
#define QUORVEL_MAPPED_HUGE_PAGES 1
#endif
#endif

namespace quorvel {

// The smallest block that asks for huge pages.
inline constexpr std::size_t kHugePageAllocation = std::size_t{4} << 20;
// The size and alignment of a huge page.
inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

namespace huge_pages_detail {

// Whether a block of `bytes` is mapped here (and advised) rather than taken
// from operator new.
inline bool is_mapped(std::size_t bytes) {
#ifdef QUORVEL_MAPPED_HUGE_PAGES
  return bytes >= kHugePageAllocation;
#else
  (void)bytes;
  return false;
#endif
}

#ifdef QUORVEL_MAPPED_HUGE_PAGES
// A block's mapping: its size rounded up to whole huge pages.
inline std::size_t mapped_size(std::size_t bytes) {
  return (bytes + kHugePageSize - 1) & ~(kHugePageSize - 1);
}

// A fresh mapping of mapped_size(bytes), aligned to a huge page and advised:
// one huge page more is mapped, and the unaligned ends are given back.
inline void* map_advised(std::size_t bytes) {
  if (bytes > SIZE_MAX - 2 * kHugePageSize) throw std::bad_alloc();
  const std::size_t size = mapped_size(bytes);
  const std::size_t span = size + kHugePageSize;
  void* mapping = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (mapping == MAP_FAILED) throw std::bad_alloc();
  const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapping);
  const std::uintptr_t aligned = (start + kHugePageSize - 1) & ~std::uintptr_t(kHugePageSize - 1);
  if (aligned > start) munmap(mapping, aligned - start);
  const std::size_t tail = span - (aligned - start) - size;
  if (tail > 0) munmap(reinterpret_cast<void*>(aligned + size), tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, size, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
  return block;
}
#endif

}  // namespace huge_pages_detail

// Memory for `bytes` bytes; a block of kHugePageAllocation or more may be
// backed by huge pages. Release it with release_working_memory and the same
// size. Throws std::bad_alloc when the system has no memory to give.
inline void* allocate_working_memory(std::size_t bytes) {
#ifdef QUORVEL_MAPPED_HUGE_PAGES
  if (huge_pages_detail::is_mapped(bytes)) return huge_pages_detail::map_advised(bytes);
#endif
  return ::operator new(bytes);
}

inline void release_working_memory(void* memory, std::size_t bytes) {
#ifdef QUORVEL_MAPPED_HUGE_PAGES
  if (huge_pages_detail::is_mapped(bytes)) {
    munmap(memory, huge_pages_detail::mapped_size(bytes));
    return;
  }
#else
  (void)bytes;
#endif
  ::operator delete(memory);
}

// Releases working memory of a known size (a deleter for std::unique_ptr).
struct WorkingMemoryRelease {
  std::size_t bytes = 0;
  void operator()(char* memory) const { release_working_memory(memory, bytes); }
};

}  // namespace quorvel
