// Finding the body after a front matter (see front_matter.hpp).
#include "loading/front_matter.hpp"

#include "core/char_classes.hpp"

namespace quorvel {

namespace {

// Whether the line at `p` is a document marker line ("---" or "...").
bool is_marker_line(std::string_view text, std::size_t p) {
  if (text.size() - p < 3) return false;
  const char c = text[p];
  if ((c != '-' && c != '.') || text[p + 1] != c || text[p + 2] != c) return false;
  return text.size() - p == 3 || is_blank(text[p + 3]) || is_break(text[p + 3]);
}

// The start of the line after the one holding `p`, or the text's size.
std::size_t next_line(std::string_view text, std::size_t p) {
  while (p < text.size() && !is_break(text[p])) ++p;
  if (p < text.size() && text[p] == '\r') ++p;
  if (p < text.size() && text[p] == '\n') ++p;
  return p;
}

bool is_blank_line(std::string_view text, std::size_t p) {
  while (p < text.size() && is_blank(text[p])) ++p;
  return p == text.size() || is_break(text[p]);
}

}  // namespace

std::optional<FrontMatterBody> front_matter_body(std::string_view text) {
  std::size_t p = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::size_t line = 1;
  while (p < text.size() && is_blank_line(text, p)) {
    p = next_line(text, p);
    ++line;
  }
  if (p >= text.size() || text[p] != '-' || !is_marker_line(text, p)) return std::nullopt;
  // The closing marker: the next marker line.
  do {
    p = next_line(text, p);
    ++line;
    if (p >= text.size()) return std::nullopt;
  } while (!is_marker_line(text, p));
  FrontMatterBody body;
  body.first_line = line + 1;
  bool holds_text = false;
  // Past the three marker characters: whatever follows on that line (a
  // comment, say) belongs to what comes after the front matter.
  for (std::size_t q = p + 3; q < text.size(); ++q) {
    const char c = text[q];
    if (c == '\n' || (c == '\r' && (q + 1 == text.size() || text[q + 1] != '\n'))) {
      if (q + 1 < text.size()) ++line;
    } else if (!is_blank(c) && c != '\r' && !holds_text) {
      holds_text = true;
      if (line < body.first_line) body.first_line = line;
    }
  }
  if (!holds_text) return std::nullopt;
  body.last_line = line;
  return body;
}

}  // namespace quorvel
