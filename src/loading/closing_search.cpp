// Looking ahead on one line for the end of a construct, for error messages.
#include "loading/closing_search.hpp"

#include "core/char_classes.hpp"

namespace quorvel {

namespace {

// Just past the closing quote of a quoted scalar whose text goes on at `p`,
// or null when the line ends first.
const char* past_closing_quote(const char* p, const char* end, bool single) {
  const char quote = single ? '\'' : '"';
  while (p < end && !is_break(*p)) {
    if (single && *p == '\'' && p + 1 < end && p[1] == '\'') {
      p += 2;
    } else if (!single && *p == '\\' && p + 1 < end && !is_break(p[1])) {
      p += 2;
    } else if (*p == quote) {
      return p + 1;
    } else {
      ++p;
    }
  }
  return nullptr;
}

}  // namespace

bool quoted_scalar_closes_on_line(const char* from, const char* end, bool single) {
  const char* after = past_closing_quote(from, end, single);
  if (after == nullptr) return false;
  return after == end || is_blankz(*after) || *after == ':' || *after == ',' || *after == ']' ||
         *after == '}';
}

bool flow_collection_closes_on_line(const char* from, const char* end) {
  int depth = 0;  // collections opened on this line and not yet closed
  for (const char* p = from; p < end && !is_break(*p);) {
    const char c = *p;
    // A quote begins a scalar only where a scalar may begin.
    if ((c == '\'' || c == '"') &&
        (p == from || is_blank(p[-1]) || is_flow_indicator(p[-1]) || p[-1] == ':')) {
      p = past_closing_quote(p + 1, end, c == '\'');
      if (p == nullptr) return false;
      continue;
    }
    if (c == '#' && (p == from || is_blank(p[-1]))) return false;
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') {
      if (depth == 0) return true;
      --depth;
    }
    ++p;
  }
  return false;
}

}  // namespace quorvel
