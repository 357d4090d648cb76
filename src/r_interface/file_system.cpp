// The platform side of file input and output (see file_system.hpp).
#include "r_interface/file_system.hpp"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace quorvel {

// A failure to close is dropped here, so a caller that must know of one calls close() first; that
// leaves -1 behind and this does nothing.
FileDescriptor::~FileDescriptor() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

int FileDescriptor::close() {
  int result = ::close(descriptor_);
  // Cleared even when the close failed, so the destructor can't close a number the system may
  // since have given to another file.
  descriptor_ = -1;
  return result == 0 ? 0 : errno;
}

int write_all(int descriptor, std::string_view text) {
  const char* rest = text.data();
  std::size_t left = text.size();
  // Empty text returns 0 without any write. A text of 2.5 GiB takes at least three passes: 1, 1
  // and 0.5 GiB.
  while (left > 0) {
    // One write of at most 1 GiB: Windows takes an unsigned int count, and
    // Linux writes no more than about 2 GiB at once anyway.
    const std::size_t chunk = left < (std::size_t{1} << 30) ? left : (std::size_t{1} << 30);
#ifdef _WIN32
    const int written = ::_write(descriptor, rest, static_cast<unsigned int>(chunk));
#else
    const ssize_t written = ::write(descriptor, rest, chunk);
#endif
    if (written < 0) {
      // Nothing was written, so `rest` and `left` still stand and the same chunk is tried again.
      if (errno == EINTR) continue;
      return errno;
    }
    // No errno goes with a count of 0, and looping on could spin forever.
    if (written == 0) return kWriteMadeNoProgress;
    rest += written;
    left -= static_cast<std::size_t>(written);
  }
  return 0;
}

int flush_to_device(int descriptor) {
#ifdef _WIN32
  return ::_commit(descriptor) == 0 ? 0 : errno;
#else
  while (::fsync(descriptor) != 0) {
    if (errno == EINTR) continue;
    // A file system that cannot flush (EINVAL: not supported there) has
    // already taken the data as far as it can.
    return errno == EINVAL ? 0 : errno;
  }
  return 0;
#endif
}

std::int64_t regular_file_size(int descriptor) {
#ifdef _WIN32
  struct _stati64 status;
  // -1 keeps a pipe or device apart from an empty regular file, which gives 0.
  if (::_fstati64(descriptor, &status) != 0 || (status.st_mode & _S_IFMT) != _S_IFREG) return -1;
#else
  struct stat status;
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) return -1;
#endif
  return static_cast<std::int64_t>(status.st_size);
}

bool ends_with_line_break(int descriptor, std::int64_t size) {
  char last = 0;
#ifdef _WIN32
  // Unlike pread below, this moves the file position. A size of 0 asks for offset -1, which fails
  // and gives false.
  if (::_lseeki64(descriptor, size - 1, SEEK_SET) != size - 1) return false;
  if (::_read(descriptor, &last, 1) != 1) return false;
#else
  ssize_t got;
  do {
    got = ::pread(descriptor, &last, 1, static_cast<off_t>(size - 1));
  } while (got < 0 && errno == EINTR);
  if (got != 1) return false;
#endif
  return last == '\n' || last == '\r';
}

int truncate_file(int descriptor, std::int64_t size) {
#ifdef _WIN32
  // Returns the error code itself, so errno isn't consulted.
  return ::_chsize_s(descriptor, size);
#else
  while (::ftruncate(descriptor, static_cast<off_t>(size)) != 0)
    if (errno != EINTR) return errno;
  return 0;
#endif
}

int rename_over(const std::string& from, const std::string& to) {
#ifdef _WIN32
  // Without MOVEFILE_COPY_ALLOWED a move to another volume fails, reported as EXDEV just as rename
  // does.
  if (::MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return 0;
  switch (::GetLastError()) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_NOT_SAME_DEVICE:
      return EXDEV;
    case ERROR_DISK_FULL:
      return ENOSPC;
    default:
      return EACCES;
  }
#else
  return std::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
#endif
}

#ifdef _WIN32
BrokenPipeScope::BrokenPipeScope() {}
BrokenPipeScope::~BrokenPipeScope() {}
#else
BrokenPipeScope::BrokenPipeScope() {
  struct sigaction ignore = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  // `previous_` is filled only on success; the destructor tests `saved_` so as not to install an
  // indeterminate handler.
  saved_ = ::sigaction(SIGPIPE, &ignore, &previous_) == 0;
}

BrokenPipeScope::~BrokenPipeScope() {
  if (saved_) ::sigaction(SIGPIPE, &previous_, nullptr);
}
#endif

}  // namespace quorvel
