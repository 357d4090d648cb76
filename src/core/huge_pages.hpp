// Large working memory backed by transparent huge pages where the system
// offers them.
//
// A large load touches tens of megabytes of fresh memory (the arena holding
// the trees, large working vectors). Faulting that memory in 4 KiB pages
// can cost more than building the trees in it; with 2 MiB pages the kernel
// faults and clears it in far fewer, larger steps. Only allocations of 4 MiB
// or more ask for huge pages (for a smaller one the alignment would cost too
// much), and only on Linux, where madvise(MADV_HUGEPAGE) is the request;
// elsewhere the advice is a no-op.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace quorvel {

// The smallest allocation that asks for huge pages.
inline constexpr std::size_t kHugePageAllocation = std::size_t{4} << 20;

// Advice only: the 2 MiB-aligned interior of [memory, memory + size) may be
// backed by huge pages.
inline void advise_huge_pages(void* memory, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  std::uintptr_t start = reinterpret_cast<std::uintptr_t>(memory);
  std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
  (void)memory;
  (void)size;
#endif
}

// The size and alignment of a huge page.
inline constexpr std::size_t kHugePageSize = std::size_t{2} << 20;

// Memory for `bytes` bytes: a large request comes aligned to a huge page and
// advised, so that all of it but the last partial page may be backed by huge
// pages. Release it with release_working_memory and the same size.
inline void* allocate_working_memory(std::size_t bytes) {
  if (bytes < kHugePageAllocation) return ::operator new(bytes);
  void* memory = ::operator new(bytes, std::align_val_t(kHugePageSize));
  advise_huge_pages(memory, bytes);
  return memory;
}

inline void release_working_memory(void* memory, std::size_t bytes) {
  if (bytes < kHugePageAllocation)
    ::operator delete(memory);
  else
    ::operator delete(memory, std::align_val_t(kHugePageSize));
}

// Releases working memory of a known size (a deleter for std::unique_ptr).
struct WorkingMemoryRelease {
  std::size_t bytes = 0;
  void operator()(char* memory) const { release_working_memory(memory, bytes); }
};

// A standard allocator over working memory, for vectors that may grow to
// many megabytes during one load.
template <class T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) {}

  T* allocate(std::size_t count) {
    if (count > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocate_working_memory(count * sizeof(T)));
  }
  void deallocate(T* memory, std::size_t count) {
    release_working_memory(memory, count * sizeof(T));
  }

  template <class U>
  bool operator==(const HugePageAllocator<U>&) const {
    return true;
  }
  template <class U>
  bool operator!=(const HugePageAllocator<U>&) const {
    return false;
  }
};

}  // namespace quorvel
