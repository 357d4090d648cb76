// The debug dump's string notation over the generated printable table.
#include "debug_dump/printable.hpp"

#include <algorithm>

#include "core/utf8.hpp"

namespace quorvel {

// Printable ASCII is answered at once; every other code takes a binary search, which relies on the
// table being sorted and disjoint.
bool is_printable_code_point(std::uint32_t code) {
  if (code >= 0x20 && code < 0x7F) return true;
  const CodeRange* end = kNotPrintableRanges + kNotPrintableRangeCount;
  // The first range whose last code point is at or above `code`.
  const CodeRange* range = std::lower_bound(
      kNotPrintableRanges, end, code,
      [](const CodeRange& candidate, std::uint32_t value) { return candidate.last < value; });
  // The range found ends at or above `code`, so `code` lies inside it unless it comes before
  // `first`. A code past the last range counts as printable.
  return range == end || code < range->first;
}

namespace {

void append_code_escape(std::string& out, std::uint32_t code) {
  static const char kHexDigits[] = "0123456789abcdef";
  // Eight hex digits hold any 32-bit value.
  char digits[8];
  int count = 0;
  // The body runs at least once, so zero still gives one digit. Digits come out lowest first and
  // are written back in reverse.
  do {
    digits[count++] = kHexDigits[code & 0xF];
    code >>= 4;
  } while (code != 0);
  out += "\\u{";
  while (count > 0) out.push_back(digits[--count]);
  out.push_back('}');
}

// The length of the well-formed UTF-8 character at `at`, or 0.
std::size_t well_formed_length(std::string_view text, std::size_t at) {
  std::size_t length =
      static_cast<std::size_t>(utf8_sequence_length(static_cast<unsigned char>(text[at])));
  // The length check comes first, so a character cut off by the end of the text gives 0.
  if (length == 0 || text.size() - at < length) return 0;
  return is_valid_utf8(text.substr(at, length)) ? length : 0;
}

}  // namespace

void append_string_notation(std::string& out, std::string_view text) {
  out.push_back('"');
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x80) {
      switch (byte) {
        case '\t':
          out += "\\t";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\0':
          out += "\\0";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '"':
          out += "\\\"";
          break;
        default:
          if (is_printable_code_point(byte))
            out.push_back(static_cast<char>(byte));
          else
            append_code_escape(out, byte);
      }
      ++at;
      continue;
    }
    std::size_t length = well_formed_length(text, at);
    if (length == 0) {
      append_code_escape(out, 0xFFFD);
      ++at;
      continue;
    }
    // `at` must stay on the character's first byte, since the append below copies the original
    // bytes from there.
    std::size_t next = at;
    std::uint32_t code = utf8_decode(text, next);
    if (is_printable_code_point(code))
      out.append(text.data() + at, length);
    else
      append_code_escape(out, code);
    at = next;
  }
  out.push_back('"');
}

}  // namespace quorvel
