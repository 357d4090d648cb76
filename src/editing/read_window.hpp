// Reading an edited text back by the part that changed.
//
// An edit of a large file changes a few bytes. When the original's first
// document is a block mapping at column 0 (the usual configuration file), the
// edited text is the original with some of that mapping's entries rewritten:
// before the first changed byte and after the last one, the bytes are the
// original's. The window of an edited text is the run of whole root entries
// around its changed bytes: from a root key whose first byte comes before the
// first changed byte, to the first root key the change left in place whole,
// after a line break of the edited text. Read alone, the
// window gives the entries that replace the original's entries over the same
// lines; the entries before and after it are the original's, as loaded.
//
// This holds because an entry of a block mapping at column 0 is read from its
// own lines only: it begins at its key, at column 0, and ends before the next
// line that starts at column 0 with other than a comment; nothing in it
// refers to what lies outside (no anchor, alias or directive is allowed where
// a window is used), and the end of the text ends its last entry exactly as
// the next key at column 0 does. The window's own read must show the same
// shape (one implicit document, a block mapping starting at its first byte,
// no anchor or alias), and the keys of all entries are inserted again under
// the loader's rule, so that a key repeated across the window's edges is
// found; anything else is read whole. Nothing here touches R.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "core/arena.hpp"
#include "core/node.hpp"
#include "editing/source_map.hpp"
#include "loading/load.hpp"

namespace quorvel {

// Bytes [begin, end) of the edited text, which replace the original's root
// entries [first, tail): entries before `first` and from `tail` on keep the
// original's bytes.
struct ReadWindow {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t first = 0;
  std::size_t tail = 0;
};

// The window of `edited`, an edit of `original` whose source map is `map`
// (mapped without `multi`), or nothing when the edited text must be read
// whole: the first document is not an untagged block mapping at column 0
// with a scalar key at column 0 on every entry, the text has an anchor or an
// alias, the document has directives, or no root key stands unchanged before
// the first changed byte and after the last. `root_size` is the number of
// entries of the original's loaded root (fewer than mapped keys where a key
// is given twice, which rules the window out).
std::optional<ReadWindow> find_read_window(const SourceMap& map, std::string_view original,
                                           std::string_view edited, std::size_t root_size);

// Watches the load of a window: fits() when it read as one implicit document
// whose root is an untagged, unanchored block mapping starting at the
// window's first byte, with no anchor or alias anywhere.
class WindowCheck final : public EventObserver {
 public:
  void observe(const ParseEvent& event) override;
  bool fits() const { return fits_ && documents_ == 1; }

 private:
  bool fits_ = true;
  bool root_seen_ = false;
  std::size_t documents_ = 0;
};

// The root of the edited text: the original root's entries before
// `window.first`, the entries of `window_root`, then the original's from
// `window.tail`, inserted in that order under the loader's rule into a
// mapping built in `arena`. `original_keys` are the original root's keys as
// loaded (before any conversion typed them). False when a key is given twice:
// the entries then no longer stand where the window says.
bool splice_root(const YamlNode& original_root, const std::vector<YamlNode>& original_keys,
                 const YamlNode& window_root, const ReadWindow& window, Arena& arena,
                 YamlNode& root);

}  // namespace quorvel
