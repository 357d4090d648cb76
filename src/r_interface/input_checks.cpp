// The checks of input_checks.hpp.
#include "r_interface/input_checks.hpp"

#include <cstdio>
#include <cstring>

#include "core/utf8.hpp"
#include "loading/source_excerpt.hpp"

namespace quorvel {

// An empty result means the text is valid: utf8_invalid_offset signals that by returning the
// text's size.
std::string invalid_utf8_reason(std::string_view text, bool file_hint) {
  const std::size_t offset = utf8_invalid_offset(text);
  if (offset == text.size()) return "";
  // The bytes before the bad one are UTF-8, so lines and columns count as
  // the parser counts them.
  const Mark mark = mark_at_offset(text, offset);
  // The cast stops a signed char from sign-extending: byte 0xE9 prints as 0xE9, not a cut-off
  // 0xFFFFF. Four characters and the terminator fit in 8.
  char byte[8];
  std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[offset]));
  // The byte offset counts from 0, the column shown is raised by one.
  std::string reason = "stream did not contain valid UTF-8 at byte " + std::to_string(offset) +
                       " line " + std::to_string(mark.line) + " column " +
                       std::to_string(mark.column + 1) + " (byte " + byte + ")";
  if (file_hint)
    reason +=
        "\nA file in another encoding is read with its encoding named: "
        "read_yaml(file(path, encoding = \"latin1\"))";
  return reason;
}

std::string nul_byte_reason(std::string_view bytes) {
  // An empty view may hold a null pointer, which memchr must not be given.
  const void* nul = bytes.empty() ? nullptr : std::memchr(bytes.data(), 0, bytes.size());
  if (nul == nullptr) return "";
  const std::size_t offset = static_cast<std::size_t>(static_cast<const char*>(nul) - bytes.data());
  return "stream contains a NUL byte at byte " + std::to_string(offset);
}

std::string unreadable_text_reason(std::string_view text) {
  // NUL is itself valid UTF-8, so it needs its own check. It wins even over an earlier bad byte:
  // "a", 0xFF, NUL reports byte 2.
  std::string reason = nul_byte_reason(text);
  if (reason.empty()) reason = invalid_utf8_reason(text, false);
  return reason;
}

}  // namespace quorvel
