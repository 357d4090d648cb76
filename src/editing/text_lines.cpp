// Lines of a text (see text_lines.hpp).
#include "editing/text_lines.hpp"

#include "core/line_scan.hpp"

namespace quorvel {

// Needs an offset of at most the text's size. In "a\r\nb" lines start at 0 and 3, but not at 2.
bool is_line_start(std::string_view text, std::size_t offset) {
  if (offset == 0) return true;
  const char before = text[offset - 1];
  if (before == '\n') return true;
  return before == '\r' && (offset == text.size() || text[offset] != '\n');
}

// Steps back at most to offset 0, which counts as a line start.
std::size_t line_start(std::string_view text, std::size_t offset) {
  while (!is_line_start(text, offset)) --offset;
  return offset;
}

std::size_t line_end(std::string_view text, std::size_t offset) {
  const char* end = text.data() + text.size();
  const char* found = find_line_break(text.data() + offset, end);
  if (found == end) return text.size();
  std::size_t at = static_cast<std::size_t>(found - text.data()) + 1;
  // Takes both bytes of a CRLF as one break: from offset 0 of "a\r\nb" the result is 3.
  if (*found == '\r' && at < text.size() && text[at] == '\n') ++at;
  return at;
}

LineBreak line_break_of(std::string_view text) {
  const std::size_t feed = text.find('\n');
  // Only the first line feed decides, even where later lines end differently.
  if (feed != std::string_view::npos)
    return feed > 0 && text[feed - 1] == '\r' ? LineBreak::CarriageFeed : LineBreak::Feed;
  return text.find('\r') != std::string_view::npos ? LineBreak::Carriage : LineBreak::Feed;
}

}  // namespace quorvel
