// The operating-system file operations under the file routines (file_io.cpp),
// over the POSIX interface and its Windows counterparts. Each gives an errno
// value (0 on success) rather than a message, so that its caller phrases the
// failure; nothing here touches R.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#ifndef _WIN32
#include <signal.h>
#endif

namespace quorvel {

// Owns one open descriptor and closes it on every path.
class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor();
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return descriptor_; }
  bool is_open() const { return descriptor_ >= 0; }
  // Closes now; the errno of a failed close, or 0.
  int close();

 private:
  int descriptor_;
};

// What write_all gives when a write reports 0 bytes written (no errno).
inline constexpr int kWriteMadeNoProgress = -1;

// Writes all of `text`: an interrupted or partial write is continued. 0, the
// errno of the failing write, or kWriteMadeNoProgress.
int write_all(int descriptor, std::string_view text);

// Flushes the file's data to its device; 0 or the errno.
int flush_to_device(int descriptor);

// The file's size when it is a regular file, else -1.
std::int64_t regular_file_size(int descriptor);

// Whether the byte before `size` (the file's end) is a line break. False when
// it cannot be read (a file opened for writing only): then nothing is known.
bool ends_with_line_break(int descriptor, std::int64_t size);

// Cuts a regular file back to `size` bytes; 0 or the errno.
int truncate_file(int descriptor, std::int64_t size);

// Renames `from` over `to`, replacing `to` in one step; 0 or the errno.
int rename_over(const std::string& from, const std::string& to);

// While it lives, SIGPIPE is ignored: a write to a pipe or FIFO whose reader
// has gone fails with EPIPE rather than raising the signal, whose R handler
// would jump out of the write loop and past every destructor. The previous
// handler is put back when the scope ends.
class BrokenPipeScope {
 public:
  BrokenPipeScope();
  ~BrokenPipeScope();
  BrokenPipeScope(const BrokenPipeScope&) = delete;
  BrokenPipeScope& operator=(const BrokenPipeScope&) = delete;

 private:
#ifndef _WIN32
  struct sigaction previous_;
  bool saved_ = false;
#endif
};

}  // namespace quorvel
