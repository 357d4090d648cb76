// File input and output over the POSIX file interface, so that failures carry
// the system's error code ("{description} (os error N)"). Every descriptor is
// closed on every path by FileDescriptor.
#include "r_interface/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/utf8.hpp"

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0  // Windows only: no line-ending translation
#endif

namespace quorvel {

namespace {

class FileDescriptor {
 public:
  explicit FileDescriptor(int descriptor) : descriptor_(descriptor) {}
  ~FileDescriptor() {
    if (descriptor_ >= 0) ::close(descriptor_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return descriptor_; }
  bool is_open() const { return descriptor_ >= 0; }
  // Closes now; the errno of a failed close, or 0.
  int close() {
    int result = ::close(descriptor_);
    descriptor_ = -1;
    return result == 0 ? 0 : errno;
  }

 private:
  int descriptor_;
};

CallError read_failure(const std::string& path, const std::string& reason) {
  return CallError::message("Failed to read `" + path + "`: " + reason);
}

CallError write_failure(const std::string& path, const std::string& reason) {
  return CallError::message("Failed to write `" + path + "`: " + reason);
}

}  // namespace

std::string os_error_reason(int code) {
  std::string description = std::strerror(code);
  while (!description.empty() && (description.back() == ' ' || description.back() == '\n' ||
                                  description.back() == '\r' || description.back() == '\t'))
    description.pop_back();
  return description + " (os error " + std::to_string(code) + ")";
}

Result<std::string> read_text_file(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_BINARY));
  if (!file.is_open()) return read_failure(path, os_error_reason(errno));
  std::string buffer;
  struct stat status;
  if (::fstat(file.get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0)
    buffer.resize(static_cast<std::size_t>(status.st_size));
  std::size_t filled = 0;
  while (true) {
    ssize_t got;
    if (filled < buffer.size()) {
      got = ::read(file.get(), &buffer[filled], buffer.size() - filled);
    } else {
      // The buffer is full: a small probe finds the end of the file without
      // growing it, so a file read at its reported size is read once.
      char probe[4096];
      got = ::read(file.get(), probe, sizeof probe);
      if (got > 0) {
        buffer.resize(filled);
        buffer.append(probe, static_cast<std::size_t>(got));
        buffer.resize(buffer.capacity());
      }
    }
    if (got < 0) {
      if (errno == EINTR) continue;
      return read_failure(path, os_error_reason(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  buffer.resize(filled);
  file.close();
  if (!is_valid_utf8(buffer)) return read_failure(path, "stream did not contain valid UTF-8");
  return buffer;
}

Status write_text_file(const std::string& path, std::string_view text, bool append) {
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_BINARY | (append ? O_APPEND : O_TRUNC);
  FileDescriptor file(::open(path.c_str(), flags, 0666));
  if (!file.is_open()) return write_failure(path, os_error_reason(errno));
  const char* rest = text.data();
  std::size_t left = text.size();
  while (left > 0) {
    ssize_t written = ::write(file.get(), rest, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      return write_failure(path, os_error_reason(errno));
    }
    if (written == 0) return write_failure(path, "failed to write whole buffer");
    rest += written;
    left -= static_cast<std::size_t>(written);
  }
  if (int code = file.close()) return write_failure(path, os_error_reason(code));
  return ok_status();
}

}  // namespace quorvel
