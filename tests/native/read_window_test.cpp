// The window an edited text is read back by: which children of which
// collection it spans, when there is none, what its own read must show, and
// the tree spliced from it.
#include "editing/read_window.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "window_differential.hpp"

namespace quorvel {
namespace {

struct Loaded {
  LoadedDocuments documents;
  bool ok = false;
};

void load(std::string_view text, bool multi, EventObserver* observer, Loaded& out) {
  LoadOptions options;
  options.multi = multi;
  options.observer = observer;
  std::string error;
  out.ok = load_yaml_documents(text, options, out.documents, error);
}

// The windows of `edited`, innermost first, each as "begin-end first-tail"
// with the path to its collection before it ("1/0/..."), or "none".
std::string windows_of(std::string_view original, std::string_view edited) {
  SourceMap map;
  std::string error;
  EXPECT_TRUE(build_source_map(original, false, map, error)) << error;
  Loaded loaded;
  load(original, false, nullptr, loaded);
  EXPECT_TRUE(loaded.ok);
  if (loaded.documents.roots.empty()) return "no document";
  std::string out;
  for (const ReadWindow& window :
       find_read_windows(map, original, edited, loaded.documents.roots[0])) {
    if (!out.empty()) out += ", ";
    for (std::size_t k : window.path) out += std::to_string(k) + "/";
    out += std::to_string(window.begin) + "-" + std::to_string(window.end) + " " +
           std::to_string(window.first) + "-" + std::to_string(window.tail);
  }
  return out.empty() ? "none" : out;
}

TEST(ReadWindow, SpansTheRootEntriesAroundTheChangedBytes) {
  struct Case {
    const char* original;
    const char* edited;
    const char* window;
  };
  const std::string base = "a: 1\nb: [x, y]\nc: 3\nd: 4\n";  // keys at 0, 5, 15, 20
  const std::vector<Case> cases = {
      {base.c_str(), "a: 1\nb: [x, z]\nc: 3\nd: 4\n", "5-15 1-2"},
      // The change in the first value: the first key's first byte is unchanged.
      {base.c_str(), "a: 2\nb: [x, y]\nc: 3\nd: 4\n", "0-5 0-1"},
      // Whole lines taken away or added before a key (or after the last):
      // the window begins right at the change, and may be empty; or at the
      // child before, which the lines may join.
      {base.c_str(), "a: 1\nc: 3\nd: 4\n", "5-5 1-2, 0-5 0-2"},
      {base.c_str(), "a: 1\nb: [x, y]\nn: 0\nc: 3\nd: 4\n", "15-20 2-2, 5-20 1-2"},
      // The first child taken away: the window is empty, at the text's start.
      {base.c_str(), "b: [x, y]\nc: 3\nd: 4\n", "0-0 0-1"},
      // Text before a key without a line feed joins the key's line, which
      // the window then holds.
      {base.c_str(), "a: 1\nb: [x, y]\n#c: 3\nd: 4\n", "15-21 2-3, 5-21 1-3"},
      // Comment lines above a key stay inside the window before it.
      {"a: 1\nb: 2\n# about c\nc: 3\n", "a: 1\nb: 5\n# about c\nc: 3\n", "5-20 1-2"},
      // A child changed from its first byte.
      {base.c_str(), "z: 1\nb: [x, y]\nc: 3\nd: 4\n", "0-5 0-1"},
      // Not all of a collection's children: without any its lines read as null.
      {"a:\n  - x\nb: 2\n", "a:\nb: 2\n", "0-3 0-1"},
      // A change in the last child: the window runs to the end of the
      // collection's lines, the end of the text for the root, the line of
      // the parent's next child for a nested collection.
      {base.c_str(), "a: 1\nb: [x, y]\nc: 3\nd: 5\n", "20-25 3-4"},
      {base.c_str(), "a: 1\nb: [x, y]\nc: 3\nd: 4\ne: 5\n", "25-30 4-4, 20-30 3-4"},
      {"a: 1\nb: 2", "a: 1\nb: 2c: 3\n", "5-14 1-2"},
      // A child added among the lines after the last: the window begins at
      // the change only where all that follows it, up to the collection's
      // end, are comment lines and blank lines no deeper than its column;
      // else it holds the child before, which a blank line after a "|+"
      // block scalar, a longer whitespace-only line (content of a block
      // scalar with an indentation indicator) or a deeper comment line
      // (content of a block scalar) may belong to.
      {"a: 1\nb: 2\n# c\n", "a: 1\nb: 2\nc: 3\n# c\n", "10-19 2-2, 5-19 1-2"},
      {"a: 1\nb: 2\n\n", "a: 1\nb: 2\nc: 3\n\n", "10-16 2-2, 5-16 1-2"},
      {"a: 1\nb: |+\n  x\n\n", "a: 1\nb: |+\n  x\nc: 3\n\n", "5-21 1-2"},
      {"c: |2\n    x\n   \n", "c: |2\n    x\nd: 1\n   \n", "0-21 0-1"},
      {"a:\n  b: |\n    x\n    # deep\nc: 2\n", "a:\n  b: |\n    x\n  d: 1\n    # deep\nc: 2\n",
       "0/3-34 0-1, 0-34 0-1"},
      {"a:\n  b: 1\n      # deep\nc: 2\n", "a:\n  b: 1\n  d: 1\n      # deep\nc: 2\n",
       "0/3-30 0-1, 0-30 0-1"},
      // A byte order mark inside a window, which only the window's own read
      // would take for the stream's.
      {base.c_str(), "a: 1\n\xEF\xBB\xBF\nb: [x, y]\nc: 3\nd: 4\n", "none"},
      // Empty keys: one could be the value of an explicit key before it.
      {"a: 1\n: 2\nb: 3\n", "a: 1\n: 2\nb: 4\n", "none"},
      {"a: 1\nl:\n  - x\n  - y\nb: 2\n", "a: 1\nl:\n  - x\n  - z\nb: 2\n", "1/14-20 1-2, 5-20 1-2"},
      {base.c_str(), base.c_str(), "none"},
      // Roots and texts a window cannot stand for.
      {"a: &x 1\nb: 2\nc: *x\n", "a: &x 1\nb: 5\nc: *x\n", "none"},
      {"%YAML 1.2\n---\na: 1\nb: 2\nc: 3\n", "%YAML 1.2\n---\na: 1\nb: 5\nc: 3\n", "none"},
      {"{a: 1, b: 2, c: 3}", "{a: 1, b: 5, c: 3}", "none"},
      {"!m\na: 1\nb: 2\nc: 3\n", "!m\na: 1\nb: 5\nc: 3\n", "none"},
      {"? a\n: 1\nb: 2\nc: 3\n", "? a\n: 1\nb: 5\nc: 3\n", "none"},
      {"a: 1\nb: 2\na: 3\nc: 4\n", "a: 1\nb: 5\na: 3\nc: 4\n", "none"},
      // A root mapping at column 2: its keys begin their lines after spaces.
      {"  a: 1\n  b: 2\n  c: 3\n", "  a: 1\n  b: 5\n  c: 3\n", "7-14 1-2"},
      // Each collection on the way down that holds the change gives a
      // window, the innermost first: items of a nested sequence (indentless
      // or not), one removed, one added.
      {"a: 1\nl:\n- x\n- y\n- z\n", "a: 1\nl:\n- x\n- w\n- z\n", "1/12-16 1-2, 5-20 1-2"},
      {"a: 1\nl:\n  - x\n  - y\nb: 2\n", "a: 1\nl:\n  - w\n  - y\nb: 2\n", "1/8-14 0-1, 5-20 1-2"},
      {"a: 1\nl:\n  - x\n  - y\n  - z\n", "a: 1\nl:\n  - x\n  - z\n",
       "1/14-14 1-2, 1/8-14 0-2, 5-20 1-2"},
      {"a: 1\nl:\n  - x\n  - y\n", "a: 1\nl:\n  - x\n  - n\n  - y\n",
       "1/14-20 1-1, 1/8-20 0-1, 5-26 1-2"},
      // An item added after the last, before the parent's next key: the
      // change begins that key's line, and adds to the child before it.
      {"a:\n  - x\n  - y\nb: 1\n", "a:\n  - x\n  - y\n  - z\nb: 1\n",
       "0/15-21 2-2, 0/9-21 1-2, 15-21 1-1, 0-21 0-1"},
      // A nested collection whose children do not begin their own lines:
      // the window is the root's.
      {"a: 1\nl: [x,\n  y, z]\nb: 2\n", "a: 1\nl: [x,\n  w, z]\nb: 2\n", "5-20 1-2"},
      {"a: 1\nl:\n  - x\n  -\n    y\n  - z\nb: 2\n", "a: 1\nl:\n  - x\n  -\n    w\n  - z\nb: 2\n",
       "5-30 1-2"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(windows_of(test.original, test.edited), test.window) << test.edited;
}

TEST(ReadWindow, CheckAcceptsOnlyOneImplicitDocumentWithTheCollectionAtItsColumn) {
  // The window's collection: a mapping (else a sequence) at a column.
  struct Case {
    bool fits;
    const char* text;
    bool mapping;
    std::size_t column;
  };
  const std::vector<Case> cases = {
      {true, "b: 2\nc: [1, {d: e}]\n", true, 0},
      {true, "  b: !t 2\n  c: 3\n", true, 2},
      {true, "- b\n- {c: d}\n", false, 0},
      {true, "  - b\n  - c\n", false, 2},
      {false, "b: 2\n", true, 2},
      {false, "- b\n", true, 0},
      {false, "b: 2\n", false, 0},
      {false, "b: 2\n...\n", true, 0},
      {false, "b: 2\n---\nc: 3\n", true, 0},
      {false, "b: &x 2\n", true, 0},
      {false, "b: *x\n", true, 0},
      {false, "{b: 2}\n", true, 0},
      {false, "b\n", true, 0},
      {false, "!t\nb: 2\n", true, 0},
      {false, "&x\nb: 2\n", true, 0},
      {false, "# c\nb: 2\n", true, 0},
      // Its byte offset is the column, but it stands on the second line.
      {false, "\n b: 2\n", true, 2},
  };
  for (const Case& test : cases) {
    ReadWindow window;
    window.mapping = test.mapping;
    window.column = test.column;
    WindowCheck check(window);
    Loaded loaded;
    load(test.text, true, &check, loaded);
    EXPECT_EQ(loaded.ok && check.fits(), test.fits) << test.text;
  }
}

TEST(ReadWindow, SplicedTreeTakesTheWindowsChildrenBetweenTheOriginals) {
  // The texts of the entries (key=value) or items of a mapping or sequence
  // of scalars.
  auto texts_of = [](const YamlNode& node) {
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < node.size(); ++i) {
      if (node.kind() == NodeKind::Mapping)
        texts.push_back(std::string(node.entry(i).key.text()) + "=" +
                        std::string(node.entry(i).value.text()));
      else
        texts.emplace_back(node.item(i).text());
    }
    return texts;
  };
  struct Case {
    const char* original;
    const char* edited;
    std::vector<std::string> children;  // of the window's collection; empty: refused
  };
  const std::vector<Case> cases = {
      {"a: 1\nb: 2\nc: 3\nd: 4\n",
       "a: 1\nb: 5\nx: 6\nc: 3\nd: 4\n",
       {"a=1", "b=5", "x=6", "c=3", "d=4"}},
      {"k: 0\nm:\n  a: 1\n  'b': 2\n  c: 3\n",
       "k: 0\nm:\n  a: 1\n  'b': 2\n  x: 5\n  c: 3\n",
       {"a=1", "b=2", "x=5", "c=3"}},
      {"k: 0\nl:\n- a\n- b\n- c\n", "k: 0\nl:\n- a\n- c\n", {"a", "c"}},
      // A key of the window that an entry outside it has too, also written
      // in another way that the loader takes for the same key.
      {"a: 1\nb: 2\nc: 3\nd: 4\n", "a: 1\nb: 2\nd: 5\nc: 3\nd: 4\n", {}},
      {"a: 1\nb: 2\nc: 3\nd: 4\n", "a: 1\nb: 2\na : 5\nc: 3\nd: 4\n", {}},
      {"'a': 1\nb: 2\nc: 3\nd: 4\n", "'a': 1\nb: 2\n'a': 5\nd: 4\n", {}},
      // A key given twice inside the window is the window's own read's affair:
      // the window from the child before takes both.
      {"k: 0\nm:\n  'a': 1\n  b: 2\n  c: 3\n",
       "k: 0\nm:\n  'a': 1\n  'a': 5\n  c: 3\n",
       {"a=5", "c=3"}},
  };
  for (const Case& test : cases) {
    SourceMap map;
    std::string error;
    ASSERT_TRUE(build_source_map(test.original, false, map, error)) << error;
    Loaded original;
    load(test.original, false, nullptr, original);
    ASSERT_TRUE(original.ok);
    const YamlNode& root = original.documents.roots[0];
    std::vector<ReadWindow> windows = find_read_windows(map, test.original, test.edited, root);
    ASSERT_FALSE(windows.empty()) << test.edited;
    // The first window, innermost first, that splices, as the read back takes it.
    std::string_view edited = test.edited;
    const ReadWindow* window = nullptr;
    YamlNode spliced;
    bool made = false;
    Loaded part;
    for (const ReadWindow& candidate : windows) {
      YamlNode children = no_children(candidate);
      part = Loaded();
      if (candidate.begin != candidate.end) {
        load(edited.substr(candidate.begin, candidate.end - candidate.begin), true, nullptr, part);
        ASSERT_TRUE(part.ok && part.documents.roots.size() == 1) << test.edited;
        children = part.documents.roots[0];
      }
      window = &candidate;
      made = splice_window(map, test.original, root, candidate, children, original.documents.arena,
                           spliced);
      if (made) break;
    }
    EXPECT_EQ(made, !test.children.empty()) << test.edited;
    if (!made) continue;
    const YamlNode* collection = &spliced;
    for (std::size_t k : window->path)
      collection = collection->kind() == NodeKind::Mapping ? &collection->entry(k).value
                                                           : &collection->item(k);
    EXPECT_EQ(texts_of(*collection), test.children) << test.edited;
    // Everything off the path is the original's own subtree.
    if (!window->path.empty()) {
      EXPECT_EQ(spliced.entry(0).value.text(), "0");
    }
  }
}

// How `edited`, an edit of `original`, is read back: by its window (the tree
// it gives then must be the whole read's) or whole.
struct ReadBack {
  bool original_loads = false;
  bool windowed = false;
  bool whole_loads = false;
  bool same = false;  // the windowed read gives the whole read's tree
};

ReadBack read_back(std::string_view original, std::string_view edited) {
  ReadBack back;
  SourceMap map;
  LoadedDocuments loaded;
  SourceMapBuilder builder(original, map);
  LoadOptions options;
  options.observer = &builder;
  std::string error;
  back.original_loads = load_yaml_documents(original, options, loaded, error);
  if (!back.original_loads) return back;
  LoadedDocuments by_window;
  ReadWindow used;
  back.windowed =
      read_by_window(map, loaded, edited, LoadOptions(), by_window, used) == WindowRead::Read;
  LoadedDocuments whole;
  back.whole_loads = load_yaml_documents(edited, LoadOptions(), whole, error);
  back.same = back.windowed && back.whole_loads && whole.roots.size() == 1 &&
              same_loaded_tree(whole.roots[0], by_window.roots[0]);
  return back;
}

TEST(ReadWindow, ReadsByTheWindowOnlyWhereThatIsSafe) {
  // The window is a run of whole children of a block collection (the
  // innermost that holds the change), from a child that begins before the
  // first changed byte to the first child left in place after it, or to the
  // end of the collection's lines; it is read alone and spliced between the
  // original's children.
  const std::string base = "a: 1\nb: [x, y]\nc: 3\n";
  const std::string records =
      "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2]\n  - id: 3\n";
  std::string records_last = records;
  records_last.replace(records_last.find("id: 3"), 5, "id: 4");
  struct Case {
    std::string original;
    std::string edited;
  };
  // Read by the window: original, edited.
  const std::vector<Case> windowed = {
      {base, "a: 1\nb: [x, z]\nc: 3\n"},
      {base, "a: 1\nb: [x, y]\nb2: {n: 1}\nc: 3\n"},
      {base, "a: 1\nc: 3\n"},
      {base, "a: 5\nb: [x, y]\nc: 3\n"},
      // Lines added to the end of a changed entry belong to it: blank lines
      // kept by "|+", an indentless sequence, a flow sequence over lines.
      {"a: 1\nb: x\n\n\nc: 3\n", "a: 1\nb: |+\n  x\n\n\nc: 3\n"},
      {base, "a: 1\nb:\n- x\n- z\nc: 3\n"},
      {base, "a: 1\nb: [x,\n z]\nc: 3\n"},
      {"---\na: 1\nb: 2\nc: 3\n...\n", "---\na: 1\nb: 5\nc: 3\n...\n"},
      {"a: 1\nb: 2\nc: 3\n---\nbody\n", "a: 1\nb: 5\nc: 3\n---\nbody\n"},
      // Children of a nested collection, where the root has no entry after
      // the change: items changed, removed and added, an entry of a nested
      // mapping.
      {records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2, 5]\n  - id: 3\n"},
      {records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 3\n"},
      {records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - new\n  - id: 2\n    v: [2]\n  - id: 3\n"},
      {"a: 1\nlist:\n- x\n- y\n- z\n", "a: 1\nlist:\n- x\n- [y]\n- z\n"},
      {"a: 1\nm:\n  x: 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  x: 1\n  y: 5\n  z: 3\n"},
      {"- 1\n- 2\n- 3\n", "- 1\n- 5\n- 3\n"},
      // The last child: the window runs to the end of the text, or to the
      // parent's next child.
      {base, "a: 1\nb: [x, y]\nc: 4\n"},
      {base, "a: 1\nb: [x, y]\nc: 3\nd: |+\n  x\n\n"},
      {records, records_last},
      {"a: 1\nlist:\n  - x\n  - y\nb: 2\n", "a: 1\nlist:\n  - x\n  - [y]\nb: 2\n"},
      // A nested window that does not read alone as its collection (here it
      // would hold a new root entry), or whose keys meet a key outside it
      // (plain or quoted), gives way to the window around it.
      {"a: 1\nb:\n  x: 1\n  y: 2\n", "a: 1\nb:\n  x: 1\n  y: 5\nc: 3\n"},
      {"a: 1\nm:\n  x: 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  x: 1\n  y: 2\n  x: 5\n  z: 3\n"},
      {"a: 1\nm:\n  'x': 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  'x': 1\n  y: 2\n  'x' : 5\n  z: 3\n"},
      // Whole lines changed from a child's first byte, taken away, or added
      // before a child or after the last: the window begins at the change.
      {base, "z: 1\nb: [x, y]\nc: 3\n"},
      {base + "d: 4\n", "a: 1\nb: [x, y]\nd: 4\n"},
      {base, "a: 1\nn: [0]\nb: [x, y]\nc: 3\n"},
      {base, base + "d: 4\n"},
      // A child added among the blank lines after a child: before them where
      // they end no "|+" block scalar, which would keep them.
      {"a: 1\nb: |\n  x\n\n# end\n", "a: 1\nb: |\n  x\nc: 3\n\n# end\n"},
      {"a: 1\nb: |+\n  x\n\n", "a: 1\nb: |+\n  x\nc: 3\n\n"},
      {"a: 1\nb: >2+ # folded\n   x\n\nd: 4\n", "a: 1\nb: >2+ # folded\n   x\nc: 3\n\nd: 4\n"},
      // An item added after the last one, before the parent's next key.
      {"a:\n  - x\n  - [y]\nb: 1\n", "a:\n  - x\n  - [y]\n  - z\nb: 1\n"},
      // All of a collection's children taken away: its key's line reads as
      // null, in the window around it.
      {"a:\n  - x\n  - y\n", "a:\n"},
      // Text added before a key without a line feed joins the key's line: the
      // window runs on to the next key.
      {base + "d: 4\n", "a: 1\nb: [x, y]\nn: [1,\n  2]  #c: 3\nd: 4\n"},
  };
  for (const Case& test : windowed) {
    ReadBack back = read_back(test.original, test.edited);
    ASSERT_TRUE(back.original_loads) << test.original;
    EXPECT_TRUE(back.windowed) << test.edited;
    EXPECT_TRUE(back.same) << test.edited;
  }
  // Read whole, and why: original, edited.
  const std::vector<std::pair<const char*, Case>> whole = {
      {"a key again after the window", {base, "a: 1\nb: [x, y]\na: 2\nc: 3\n"}},
      {"a key again before the window", {base, "a: 1\nb: [x, y]\nc: 3\na: 4\n"}},
      {"a document after the changed last entry",
       {"a: 1\nb: 2\n---\nbody\n", "a: 1\nb: 5\n---\nbody\n"}},
      {"a document end marker after the changed last entry",
       {"a: 1\nb: 2\n...\n", "a: 1\nb: 5\n...\n"}},
      {"an alias in the text", {"a: &k 1\nb: 2\nc: *k\n", "a: &k 1\nb: 5\nc: *k\n"}},
      {"an anchor in the window", {base, "a: 1\nb: &k 2\nc: 3\n"}},
      {"a directive", {"%YAML 1.2\n---\na: 1\nb: 2\nc: 3\n", "%YAML 1.2\n---\na: 1\nb: 5\nc: 3\n"}},
      {"a document end marker in the window", {base, "a: 1\nb: 2\n...\nc: 3\n"}},
      {"a change after a document that follows",
       {"a: 1\nb: 2\n---\nbody: 1\n", "a: 1\nb: 2\n---\nbody: 1\nz: 1\n"}},
      {"text after a document end marker", {"a: 1\nb: 2\n...\n", "a: 1\nb: 2\n...\nz: 1\n"}},
      {"a document start marker in the window", {base, "a: 1\nb: 2\n---\nc: 3\n"}},
      {"a flow root", {"{a: 1, b: 2, c: 3}\n", "{a: 1, b: 5, c: 3}\n"}},
      {"an explicit key", {"? a\n: 1\nb: 2\nc: 3\n", "? a\n: 1\nb: 5\nc: 3\n"}},
      {"a tagged root", {"!m\na: 1\nb: 2\nc: 3\n", "!m\na: 1\nb: 5\nc: 3\n"}},
      // A window that is not YAML alone: the whole text's error is met; so
      // is text added to a last line without a line feed.
      {"a window that is not YAML", {base, "a: 1\nb: [x, y\nc: 3\n"}},
      {"text joined to a last line", {"a: 1\nb: 2", "a: 1\nb: 2c: 3\n"}},
  };
  for (const auto& [why, test] : whole) {
    ReadBack back = read_back(test.original, test.edited);
    ASSERT_TRUE(back.original_loads) << why;
    EXPECT_FALSE(back.windowed) << why;
  }
  // A window whose first line has another shape than a child's (a blank
  // line first, a key off the column, a tab, a dash) is not taken for one:
  // read by a window or whole, the edited text reads as the whole read does.
  const std::string nested = "m:\n  x: 1\n  y: 2\n  z: 3\n";
  for (const char* edited : {"m:\n  x: 1\n\n y: 2\n  z: 3\n", "m:\n  x: 1\n   y: 2\n  z: 3\n",
                             "m:\n  x: 1\n\ty: 2\n  z: 3\n", "m:\n  x: 1\n- y\n  z: 3\n"}) {
    ReadBack back = read_back(nested, edited);
    ASSERT_TRUE(back.original_loads);
    if (back.windowed) {
      EXPECT_TRUE(back.same) << edited;
    }
  }
}

// ---- random bytes spliced into files of constructs that end only at the
// next child's line ----------------------------------------------------------

// Values of entries and items: block scalars with their chomping and
// indentation, plain, quoted and flow scalars over lines, indentless
// sequences, nested mappings, comments and blank lines between entries.
const std::vector<std::string> kWindowTestValues = {"plain text\n  continued\n",
                                                    "|\n  lit\n  eral\n",
                                                    "|+\n  keep\n\n",
                                                    ">-\n  folded\n  text\n\n",
                                                    "[1, 2,\n  3]\n",
                                                    "{x: 1,\n  y: 2}\n",
                                                    "\n- 1\n- 2\n",
                                                    "\n  - a\n  - b\n",
                                                    "\n  k: v\n  l:\n    m: n\n",
                                                    "'single\n  quoted'\n",
                                                    "\"double\n  quoted \\\n  esc\"\n",
                                                    "\n\n\n",
                                                    "!!str 12\n",
                                                    "!t x\n",
                                                    "|2\n   indented\n",
                                                    "a # trailing\n# comment\n\n",
                                                    "[a, {b: c}]\n",
                                                    "'it''s'\n",
                                                    ">\n\n  x\n\n  y\n",
                                                    "-1\n",
                                                    "\n  ? a\n  : b\n",
                                                    "1\n"};
const std::vector<std::string> kWindowTestPieces = {
    "\n",     " ",        "  ",    "|+\n", "|\n  x\n", "\n\n",      "'",           "\"",
    "[",      "]",        "{",     "}",    ",",        "#",         " #c",         "- ",
    "? ",     ": ",       "!t ",   "---",  "...",      "\t",        "%",           "x",
    "\n  y",  "\nz: 1",   "\n- 3", "|-",   ">+\n",     "\n ",       "\\",          "a: b",
    "\n\n  ", ">\n  f\n", "\"\n",  "'\n",  "\n#\n",    "\n  - q\n", "\n    r: 1\n"};

class WindowTestWriter {
 public:
  explicit WindowTestWriter(std::uint64_t seed) : random_(seed) {}

  std::size_t below(std::size_t n) { return static_cast<std::size_t>(random_() % n); }
  template <typename T>
  const T& pick(const std::vector<T>& from) {
    return from[below(from.size())];
  }

  // `text` with every line but the first indented by `by` spaces (blank
  // lines stay empty).
  static std::string indent_rest(const std::string& text, std::size_t by) {
    std::string out;
    for (std::size_t at = 0; at < text.size(); ++at) {
      out += text[at];
      if (text[at] == '\n' && at + 1 < text.size() && text[at + 1] != '\n') out.append(by, ' ');
    }
    return out;
  }

  std::string mapping(std::size_t count, std::size_t column, const std::string& prefix) {
    std::string out;
    for (std::size_t i = 1; i <= count; ++i) {
      const std::string& value = pick(kWindowTestValues);
      out += std::string(column, ' ') + prefix + std::to_string(i) + ":" +
             (value[0] == '\n' ? "" : " ") + indent_rest(value, column);
    }
    return out;
  }

  std::string sequence(std::size_t count, std::size_t column) {
    std::vector<std::string> scalars;
    for (const std::string& value : kWindowTestValues)
      if (value[0] != '\n') scalars.push_back(value);
    std::string out;
    for (std::size_t i = 1; i <= count; ++i) {
      if (below(2) == 0) {
        out += std::string(column, ' ') + "- " + indent_rest(pick(scalars), column + 2);
      } else {
        out += std::string(column, ' ') + "- id: " + std::to_string(i) + "\n" +
               mapping(1 + below(3), column + 2, "field");
      }
    }
    return out;
  }

  // As the root mapping, a mapping or a sequence of records nested in it, or
  // the root sequence; some with a "---" before, a second document after,
  // or CRLF line ends.
  std::string document() {
    const std::size_t count = 4 + below(6);
    std::string text;
    switch (below(5)) {
      case 0:
        text = mapping(count, 0, "key");
        break;
      case 1:
        text = "before: 1\nouter:\n" + mapping(count, 2, "key") + "after: [x]\n";
        break;
      case 2:
        text = "before: 1\nlist:\n" + sequence(count, 0) + "after: [x]\n";
        break;
      case 3:
        text = "list:\n" + sequence(count, 2) + "more:\n  deep:\n" + mapping(count, 4, "key");
        break;
      default:
        text = sequence(count, 0);
        break;
    }
    switch (below(4)) {
      case 0:
        return text;
      case 1:
        return "---\n" + text;
      case 2:
        return "# head\n\n" + text + "---\nsecond: 1\n";
      default: {
        std::string crlf;
        for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
        return crlf;
      }
    }
  }

 private:
  std::mt19937_64 random_;
};

TEST(ReadWindow, RandomBytesSplicedAnywhereReadAsTheWholeText) {
  // Wherever the window is used, it reads as the whole text does.
  WindowTestWriter writer(20261218);
  std::size_t windows = 0;
  for (int round = 0; round < 500; ++round) {
    const std::string original = writer.document();
    for (int change = 0; change < 4; ++change) {
      const std::size_t at = writer.below(original.size());
      std::string piece;
      for (std::size_t k = 0, n = 1 + writer.below(3); k < n; ++k)
        piece += writer.pick(kWindowTestPieces);
      const std::size_t skip = std::min(writer.below(4), original.size() - at);
      const std::string edited = original.substr(0, at) + piece + original.substr(at + skip);
      ReadBack back = read_back(original, edited);
      if (!back.original_loads || !back.windowed) continue;
      ++windows;
      EXPECT_TRUE(back.same) << edited;
    }
  }
  EXPECT_GT(windows, 250u);
}

}  // namespace
}  // namespace quorvel
