// The growable byte buffer the emitter writes YAML text into.
//
// It is shaped for one long stream of small appends: every append checks the
// room left and copies; growth doubles the capacity, so a text of n bytes is
// copied at most once more in total; callers that can estimate the length
// reserve it first, so that the text is usually written without a copy.
// Buffers of kHugePageAllocation (4 MiB) and more are working memory that may
// be backed by huge pages (core/huge_pages.hpp): the text of a large value
// is megabytes of fresh memory, and faulting it in 4 KiB pages costs more
// than writing it.
// Callers that know a length up front take room once (`room`) and write
// through the pointer.
//
// A text bound for one R string is useless past R's string limit, so a sink
// may be given a limit: growth then stops at the limit while the text fits,
// and its writer asks now and then whether the text has passed it
// (`exceeded`) to give up early. Nothing is added to an append.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "core/compiler.hpp"
#include "core/huge_pages.hpp"

namespace quorvel {

class TextSink {
 public:
  TextSink() = default;
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;
  TextSink(TextSink&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)),
        size_(std::exchange(other.size_, 0)),
        capacity_(std::exchange(other.capacity_, 0)),
        limit_(other.limit_) {}
  TextSink& operator=(TextSink&& other) noexcept {
    if (this != &other) {
      release();
      data_ = std::exchange(other.data_, nullptr);
      size_ = std::exchange(other.size_, 0);
      capacity_ = std::exchange(other.capacity_, 0);
      limit_ = other.limit_;
    }
    return *this;
  }
  ~TextSink() { release(); }

  // Capacity for at least `bytes` bytes in all (no more than the limit).
  void reserve(std::size_t bytes) {
    if (bytes > limit_) bytes = limit_;
    if (bytes > capacity_) reallocate(bytes);
  }
  // The most bytes the text is wanted to hold; see exceeded().
  void set_limit(std::size_t bytes) { limit_ = bytes; }
  // Whether the text has grown past the limit (it holds more than that).
  bool exceeded() const { return size_ > limit_; }
  // Room for `bytes` more bytes; write them through the pointer, then commit.
  char* room(std::size_t bytes) {
    if (capacity_ - size_ < bytes) grow(bytes);
    return data_ + size_;
  }
  void commit(std::size_t bytes) { size_ += bytes; }
  // Drops what was written after the first `size` bytes (a form given up
  // half way).
  void truncate(std::size_t size) {
    if (size < size_) size_ = size;
  }

  void append(const char* bytes, std::size_t count) {
    // An empty view may hold a null pointer, which memcpy must not be given.
    if (count == 0) return;
    std::memcpy(room(count), bytes, count);
    size_ += count;
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void push_back(char c) {
    *room(1) = c;
    ++size_;
  }
  void append_spaces(std::size_t count) {
    std::memset(room(count), ' ', count);
    size_ += count;
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  const char* data() const { return data_; }
  std::string_view view() const { return std::string_view(data_, size_); }

 private:
  // The first capacity when nothing was reserved.
  static constexpr std::size_t kFirstCapacity = 4096;

  // Out of line, so that room() is a compare and a branch wherever it is
  // inlined.
  QUORVEL_NOINLINE void grow(std::size_t bytes) {
    std::size_t wanted = size_ + bytes;
    std::size_t doubled = capacity_ < kFirstCapacity ? kFirstCapacity : 2 * capacity_;
    // A text that may still fit grows no further than the limit.
    if (wanted <= limit_ && doubled > limit_) doubled = limit_;
    reallocate(wanted > doubled ? wanted : doubled);
  }
  void reallocate(std::size_t capacity) {
    // A large buffer takes whole huge pages.
    if (capacity >= kHugePageAllocation && capacity <= SIZE_MAX - kHugePageSize)
      capacity = (capacity + kHugePageSize - 1) & ~(kHugePageSize - 1);
    char* fresh = static_cast<char*>(allocate_working_memory(capacity));
    if (size_ > 0) std::memcpy(fresh, data_, size_);
    release();
    data_ = fresh;
    capacity_ = capacity;
  }
  void release() {
    if (data_ != nullptr) release_working_memory(data_, capacity_);
    data_ = nullptr;
    capacity_ = 0;
  }

  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  std::size_t limit_ = static_cast<std::size_t>(-1);
};

}  // namespace quorvel
