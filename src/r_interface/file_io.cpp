// File input and output over the operating system's file interface
// (file_system.hpp), so that failures carry the system's error code
// ("{description} (os error N)"). Every descriptor is closed on every path.
//
// A file is never left half written. Replacing writes the text to a new file
// in the target's folder, flushes it to the device and renames it over the
// target, so a reader or a failure sees the old file or the new one, never a
// mixture. Appending notes the file's length first and cuts the file back to
// it when a write fails. Pipes, devices and other files that are not regular
// are written in place, as they always are.
#include "r_interface/file_io.hpp"

#include <R_ext/Riconv.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "loading/source_excerpt.hpp"
#include "r_interface/decompression.hpp"
#include "r_interface/file_system.hpp"
#include "r_interface/input_checks.hpp"
#include "r_interface/input_limit.hpp"

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0  // Windows only: no line-ending translation
#endif

namespace quorvel {

namespace {

// Every file error is made here, so that each one is a quorvel_file_error
// naming its file. The path is shown escaped and cut as the parser's
// excerpts are; the field `file` keeps it whole.
CallError file_failure(const char* verb, const std::string& path, const std::string& reason) {
  CallError error = CallError::message(
      ErrorClass::File, std::string("Failed to ") + verb + " `" +
                            printable_excerpt(path, kShownNameLimit) + "`: " + reason);
  error.set_file(path);
  return error;
}

CallError write_failure(const std::string& path, const std::string& reason) {
  return file_failure("write", path, reason);
}

std::string write_reason(int code) {
  return code == kWriteMadeNoProgress ? "failed to write whole buffer" : os_error_reason(code);
}

const char kUnrepresentablePath[] = "the path cannot be represented in the session's encoding";

bool is_ascii(std::string_view text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// The path in the session's native encoding, which the system's file
// functions take (R's own file functions translate the same way); false when
// a character of it has no native form.
bool to_native_path(const std::string& path, std::string& native) {
  if (is_ascii(path) || native_encoding_is_utf8()) {
    native = path;
    return true;
  }
  void* converter = Riconv_open("", "UTF-8");
  if (converter == reinterpret_cast<void*>(-1)) return false;
  native.assign(path.size() + 16, '\0');
  const char* in = path.data();
  std::size_t in_left = path.size();
  char* out = &native[0];
  std::size_t out_left = native.size();
  auto grow = [&] {
    const std::size_t done = native.size() - out_left;
    native.resize(2 * native.size());
    out = &native[done];
    out_left = native.size() - done;
  };
  bool converted = true;
  while (converted && in_left > 0) {
    if (Riconv(converter, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1)) continue;
    if (errno == E2BIG)
      grow();
    else
      converted = false;  // a character without a native form
  }
  // A last call without input ends a shift sequence where the encoding has them.
  while (converted &&
         Riconv(converter, nullptr, nullptr, &out, &out_left) == static_cast<std::size_t>(-1)) {
    if (errno == E2BIG)
      grow();
    else
      converted = false;
  }
  Riconv_close(converter);
  native.resize(native.size() - out_left);
  // A NUL from the conversion would cut the path short: refuse it.
  return converted && native.find('\0') == std::string::npos;
}

// ---- replacing ----------------------------------------------------------------

// A new file beside the target that is removed again unless kept.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile() {
    if (!path_.empty()) ::remove(path_.c_str());
  }

  // Creates an unused name in the folder of `target`, with the permissions a
  // new file of the process gets. The descriptor, or -1 with errno set.
  int create(const std::string& target) {
    static unsigned sequence = 0;
    const std::size_t slash = target.find_last_of(kSeparators);
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // The target's name shows whose file it is; a long one is left out so
    // that the temporary name stays within the system's name limit.
    const std::string stem = folder + "." + (name.size() <= 128 ? name : std::string("quorvel"));
    const unsigned long long process = static_cast<unsigned long long>(::getpid());
    for (int attempt = 0; attempt < 100; ++attempt) {
      const unsigned long long stamp = static_cast<unsigned long long>(
          std::chrono::steady_clock::now().time_since_epoch().count());
      char suffix[64];
      std::snprintf(suffix, sizeof suffix, ".%llx-%x%llx.tmp", process, ++sequence,
                    stamp & 0xffffffull);
      std::string candidate = stem + suffix;
      const int descriptor =
          ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_BINARY, 0666);
      if (descriptor >= 0) {
        path_ = std::move(candidate);
        return descriptor;
      }
      if (errno != EEXIST) return -1;
    }
    errno = EEXIST;
    return -1;
  }
  const std::string& path() const { return path_; }
  // After the rename: nothing left to remove.
  void keep() { path_.clear(); }

 private:
#ifdef _WIN32
  static constexpr const char* kSeparators = "/\\";
#else
  static constexpr const char* kSeparators = "/";
#endif
  std::string path_;
};

// Writes into the file itself (truncated first): for pipes, devices and
// whatever else is not a regular file, where a rename would not reach the
// reader, for device paths, and for a link to a file that does not exist yet.
Status write_in_place(const std::string& path, const std::string& native, std::string_view text) {
  FileDescriptor file(
      ::open(native.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_BINARY, 0666));
  if (!file.is_open()) return write_failure(path, os_error_reason(errno));
  if (int code = write_all(file.get(), text)) return write_failure(path, write_reason(code));
  if (int code = file.close()) return write_failure(path, os_error_reason(code));
  return ok_status();
}

// Whether a path names a device or a process's file ("/dev/stdout",
// "/proc/self/fd/1"): these lead to an open descriptor, which must be written
// to even when it is a regular file; a rename would put a new file where the
// descriptor no longer looks.
bool is_device_path(const std::string& native) {
#ifdef _WIN32
  (void)native;
  return false;
#else
  return native.rfind("/dev/", 0) == 0 || native.rfind("/proc/", 0) == 0;
#endif
}

// Whether the file at `path` still holds exactly `expected`: a file edited
// in place is replaced only while it is the one that was read, so that a
// change another program made in between is not lost.
Status still_as_read(const std::string& path, const std::string_view* expected) {
  if (expected == nullptr) return ok_status();
  Result<std::string> now = read_file_bytes(path, expected->size());
  if (!now || now.value() != *expected)
    return write_failure(path, "the file changed while it was being edited; nothing was written");
  return ok_status();
}

Status checked_write_in_place(const std::string& path, const std::string& native,
                              std::string_view text, const std::string_view* expected) {
  if (Status same = still_as_read(path, expected); !same) return same;
  return write_in_place(path, native, text);
}

Status replace_file(const std::string& path, const std::string& native, std::string_view text,
                    const std::string_view* expected) {
  struct stat status;
  const bool exists = ::stat(native.c_str(), &status) == 0;
  if ((exists && (status.st_mode & S_IFMT) != S_IFREG) || is_device_path(native))
    return checked_write_in_place(path, native, text, expected);
  std::string target = native;
#ifndef _WIN32
  // A symbolic link stays: the file it leads to is the one replaced.
  struct stat link;
  if (::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    if (!exists) return checked_write_in_place(path, native, text, expected);
    char* resolved = ::realpath(native.c_str(), nullptr);
    if (resolved == nullptr) return write_failure(path, os_error_reason(errno));
    target = resolved;
    std::free(resolved);
  }
  // A file we may not write is not replaced behind its back.
  if (exists && ::access(target.c_str(), W_OK) != 0)
    return write_failure(path, os_error_reason(errno));
#endif
  TemporaryFile temporary;
  FileDescriptor file(temporary.create(target));
  if (!file.is_open()) {
    // A folder we may not write to can still hold a file we may write: that
    // file is written in place, as before files were replaced by renaming,
    // without the rename's protection against a failed write.
    if (exists && (errno == EACCES || errno == EPERM))
      return checked_write_in_place(path, native, text, expected);
    return write_failure(path, os_error_reason(errno));
  }
#ifndef _WIN32
  if (exists) {
    // The new file keeps the old one's permissions, and its owner where the
    // process may give it (as root).
    if (::fchmod(file.get(), status.st_mode & 07777) != 0)
      return write_failure(path, os_error_reason(errno));
    if (status.st_uid != ::geteuid() || status.st_gid != ::getegid())
      (void)!::fchown(file.get(), status.st_uid, status.st_gid);
  }
#endif
  if (int code = write_all(file.get(), text)) return write_failure(path, write_reason(code));
  if (int code = flush_to_device(file.get())) return write_failure(path, os_error_reason(code));
  if (int code = file.close()) return write_failure(path, os_error_reason(code));
  // As late as can be: the new text is complete and on the device.
  if (Status same = still_as_read(path, expected); !same) return same;
  if (int code = rename_over(temporary.path(), target))
    return write_failure(path, os_error_reason(code));
  temporary.keep();
  return ok_status();
}

// ---- appending ----------------------------------------------------------------

Status append_to_file(const std::string& path, const std::string& native, std::string_view text) {
  const int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_BINARY;
  // Read access lets the last byte of a regular file be checked; a file we
  // may only write is still appended to. Anything else is opened for writing
  // only: a FIFO opened for reading too would be its own reader, and a write
  // to it would wait for ever once nobody else reads.
  struct stat status;
  const bool regular = ::stat(native.c_str(), &status) == 0 && (status.st_mode & S_IFMT) == S_IFREG;
  int descriptor = regular ? ::open(native.c_str(), O_RDWR | flags, 0666) : -1;
  if (descriptor < 0) descriptor = ::open(native.c_str(), O_WRONLY | flags, 0666);
  FileDescriptor file(descriptor);
  if (!file.is_open()) return write_failure(path, os_error_reason(errno));
  const std::int64_t old_size = regular_file_size(file.get());
  if (!text.empty()) {
    // A file whose last line has no line break would glue the "---" of the
    // new document to that line.
    int code = 0;
    if (old_size > 0 && !ends_with_line_break(file.get(), old_size))
      code = write_all(file.get(), "\n");
    if (code == 0) code = write_all(file.get(), text);
    if (code != 0) {
      // Nothing of a failed append stays (only a regular file can be cut).
      if (old_size >= 0) (void)truncate_file(file.get(), old_size);
      return write_failure(path, write_reason(code));
    }
  }
  if (int code = file.close()) return write_failure(path, os_error_reason(code));
  return ok_status();
}

}  // namespace

CallError read_failure(const std::string& path, const std::string& reason) {
  return file_failure("read", path, reason);
}

std::string os_error_reason(int code) {
  std::string description = std::strerror(code);
  while (!description.empty() && (description.back() == ' ' || description.back() == '\n' ||
                                  description.back() == '\r' || description.back() == '\t'))
    description.pop_back();
  return description + " (os error " + std::to_string(code) + ")";
}

Result<std::string> read_file_bytes(const std::string& path, std::size_t limit) {
  std::string native;
  if (!to_native_path(path, native)) return read_failure(path, kUnrepresentablePath);
  FileDescriptor file(::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_BINARY));
  if (!file.is_open()) return read_failure(path, os_error_reason(errno));
  const std::int64_t size = regular_file_size(file.get());
  if (size > static_cast<std::int64_t>(limit)) return read_failure(path, kInputTooLarge);
  // A regular file is read into a buffer one byte larger than its size, so
  // that its end shows without growing the buffer; anything else (a pipe, a
  // device, a file that grows while it is read) grows it by doubling, never
  // past one byte over the limit.
  std::string buffer(size >= 0 ? static_cast<std::size_t>(size) + 1 : std::size_t{1} << 16, '\0');
  std::size_t filled = 0;
  while (true) {
    if (filled == buffer.size()) {
      if (filled > limit) return read_failure(path, kInputTooLarge);
      buffer.resize(buffer.size() > limit / 2 ? limit + 1 : 2 * buffer.size());
    }
    const ssize_t got = ::read(file.get(), &buffer[filled], buffer.size() - filled);
    if (got < 0) {
      if (errno == EINTR) continue;
      return read_failure(path, os_error_reason(errno));
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > limit) return read_failure(path, kInputTooLarge);
  buffer.resize(filled);
  file.close();
  return buffer;
}

Result<std::string> read_text_file(const std::string& path, std::size_t limit) {
  Result<std::string> bytes = read_file_bytes(path, limit);
  if (!bytes) return bytes;
  std::string text = std::move(bytes.value());
  const Compression compression = compression_of(text);
  if (compression != Compression::None) {
    std::string decompressed;
    std::string reason = decompress(compression, text, limit, decompressed);
    if (!reason.empty()) return read_failure(path, reason);
    std::string().swap(text);
    text.swap(decompressed);
    // A NUL byte in plain text is the parser's to show in its place; one in
    // decompressed text, whose bytes no editor shows, is named here.
    reason = nul_byte_reason(text);
    if (!reason.empty()) return read_failure(path, reason);
  }
  std::string reason = invalid_utf8_reason(text, true);
  if (!reason.empty()) return read_failure(path, reason);
  return text;
}

Result<std::string> read_file_to_edit(const std::string& path, std::size_t limit) {
  Result<std::string> bytes = read_file_bytes(path, limit);
  if (!bytes) return bytes;
  std::string& text = bytes.value();
  if (compression_of(text) != Compression::None)
    return read_failure(path, "a compressed file cannot be edited in place");
  std::string reason = unreadable_text_reason(text);
  if (!reason.empty()) return read_failure(path, reason);
  return bytes;
}

Status write_text_file(const std::string& path, std::string_view text, bool append) {
  std::string native;
  if (!to_native_path(path, native)) return write_failure(path, kUnrepresentablePath);
  BrokenPipeScope broken_pipe;
  return append ? append_to_file(path, native, text) : replace_file(path, native, text, nullptr);
}

Status replace_edited_file(const std::string& path, std::string_view text,
                           std::string_view expected) {
  std::string native;
  if (!to_native_path(path, native)) return write_failure(path, kUnrepresentablePath);
  BrokenPipeScope broken_pipe;
  return replace_file(path, native, text, &expected);
}

}  // namespace quorvel
