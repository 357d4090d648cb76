// Reading an edited text back by the part that changed.
//
// An edit of a large file changes a few bytes: before the first changed byte
// and after the last one, the edited text has the original's bytes. Where the
// change lies among the entries (or items) of a block collection whose
// children each begin a line at the collection's column, the edited text is
// the original with a run of those children rewritten. The window of an
// edited text is that run of whole children, in the innermost such collection
// on the way down from the first document's root: from a child whose first
// byte comes before the first changed byte, to the first child the change
// left in place whole, after a line break of the edited text. Read alone, the
// window gives the children that replace the original's over the same lines;
// the children before and after it, and everything around the collection,
// are the original's, as loaded.
//
// This holds because a child of a block collection is read from its own lines
// only: it begins at its key or '-' at the collection's column and ends before
// the next line that holds other than a comment at that column or less;
// nothing in it refers to what lies outside (no anchor, alias or directive is
// allowed where a window is used), and the end of the text ends the last
// child exactly as the next child's line does. A collection read alone at
// its column has its children read as they are in place. The window's own
// read must show the same shape (one implicit document whose root is an
// untagged block collection of the same kind at the same column, starting on
// the window's first line, with no anchor or alias), and the keys of a
// mapping's entries are inserted again under the loader's rule, so that a key
// repeated across the window's edges is found; anything else is read whole.
// Nothing here touches R.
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

// Bytes [begin, end) of the edited text, which replace the children [first,
// tail) of the collection reached from the first document's root by the
// child positions `path` (entries of a mapping, items of a sequence). That
// collection is node `collection` of the map, a mapping or not, its children
// at `column`.
struct ReadWindow {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::vector<std::size_t> path;
  std::size_t collection = 0;
  bool mapping = false;
  std::size_t column = 0;
  std::size_t first = 0;
  std::size_t tail = 0;
};

// The windows of `edited`, an edit of `original` whose source map is `map`
// (mapped without `multi`) and whose first document loaded as `root`, the
// innermost first: one for each block collection on the way down that holds
// the change between two of its children's lines, or after one child's line
// and before the end of the collection's lines. None when the edited text
// must be read whole: no such collection, or the text has an anchor, an
// alias or a directive. A window whose own read does not fit (WindowCheck)
// gives way to the next one out.
std::vector<ReadWindow> find_read_windows(const SourceMap& map, std::string_view original,
                                          std::string_view edited, const YamlNode& root);

// Watches the load of a window: fits() when it read as one implicit document
// whose root is an untagged, unanchored block collection of the window's
// kind, starting at its column on the window's first line, with no anchor or
// alias anywhere.
class WindowCheck final : public EventObserver {
 public:
  explicit WindowCheck(const ReadWindow& window) : window_(window) {}
  void observe(const ParseEvent& event) override;
  bool fits() const { return fits_ && documents_ == 1; }

 private:
  const ReadWindow& window_;
  bool fits_ = true;
  bool root_seen_ = false;
  std::size_t documents_ = 0;
};

// What an empty window (whole children taken away) reads as: a collection
// of its kind with no children.
YamlNode no_children(const ReadWindow& window);

// The first document of the edited text as loaded: `root` (the original's,
// as loaded and converted) with the window's collection given the children
// of `window_root` in place of its children [first, tail), and each node
// above it copied with that one child replaced; new nodes go to `arena`. A
// mapping's entries are inserted under the loader's rule, the original's keys
// as they were loaded (rebuilt from `map` and `original`). False when a key is
// given twice: the entries then no longer stand where the window says.
bool splice_window(const SourceMap& map, std::string_view original, const YamlNode& root,
                   const ReadWindow& window, const YamlNode& window_root, Arena& arena,
                   YamlNode& spliced);

// How read_by_window went: the edited text was read by a window, it must be
// read whole, or a window's load was stopped (LoadOptions::stop_check).
enum class WindowRead { Read, Whole, Stopped };

// Loads into `fresh` a window of `edited`, an edit of the text `original`
// was loaded from (its first document only, mapped as `map`): the innermost
// window whose own read fits (WindowCheck) and splices, with the first
// document of the edited text as loaded in `fresh` and the window used in
// `used`. Whole, with `fresh` as it was, where none does: a window that is
// not YAML on its own gives way too, so that the whole text's error is the
// one met. The windows read in all stay within twice the edited text's size:
// however deep the nesting, they cannot cost more than reading the text
// whole twice. `options` gives the stop check; the windows are loaded as
// streams of documents, to see that there is one.
WindowRead read_by_window(const SourceMap& map, const LoadedDocuments& original,
                          std::string_view edited, const LoadOptions& options,
                          LoadedDocuments& fresh, ReadWindow& used);

}  // namespace quorvel
