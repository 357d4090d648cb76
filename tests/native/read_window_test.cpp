// The window an edited text is read back by: which root entries it spans,
// when there is none, what its own read must show, and the root spliced from
// it.
#include "editing/read_window.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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

// The window of `edited` as "begin-end first-tail", or "none".
std::string window_of(std::string_view original, std::string_view edited) {
  SourceMap map;
  std::string error;
  EXPECT_TRUE(build_source_map(original, false, map, error)) << error;
  Loaded loaded;
  load(original, false, nullptr, loaded);
  EXPECT_TRUE(loaded.ok);
  std::size_t root_size = loaded.documents.roots.empty() ? 0 : loaded.documents.roots[0].size();
  std::optional<ReadWindow> window = find_read_window(map, original, edited, root_size);
  if (!window) return "none";
  return std::to_string(window->begin) + "-" + std::to_string(window->end) + " " +
         std::to_string(window->first) + "-" + std::to_string(window->tail);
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
      // An entry removed: the window closes at the key right after it.
      {base.c_str(), "a: 1\nc: 3\nd: 4\n", "0-5 0-2"},
      // An entry added before a key, ending with a line feed.
      {base.c_str(), "a: 1\nb: [x, y]\nn: 0\nc: 3\nd: 4\n", "5-20 1-2"},
      // Text before a key without a line feed joins the key's line.
      {base.c_str(), "a: 1\nb: [x, y]\n#c: 3\nd: 4\n", "5-21 1-3"},
      // Comment lines above a key stay inside the window before it.
      {"a: 1\nb: 2\n# about c\nc: 3\n", "a: 1\nb: 5\n# about c\nc: 3\n", "5-20 1-2"},
      // No root key unchanged before the change, or after it.
      {base.c_str(), "z: 1\nb: [x, y]\nc: 3\nd: 4\n", "none"},
      {base.c_str(), "a: 1\nb: [x, y]\nc: 3\nd: 5\n", "none"},
      {base.c_str(), base.c_str(), "none"},
      // Roots and texts a window cannot stand for.
      {"a: &x 1\nb: 2\nc: *x\n", "a: &x 1\nb: 5\nc: *x\n", "none"},
      {"%YAML 1.2\n---\na: 1\nb: 2\nc: 3\n", "%YAML 1.2\n---\na: 1\nb: 5\nc: 3\n", "none"},
      {"{a: 1, b: 2, c: 3}", "{a: 1, b: 5, c: 3}", "none"},
      {"!m\na: 1\nb: 2\nc: 3\n", "!m\na: 1\nb: 5\nc: 3\n", "none"},
      {"? a\n: 1\nb: 2\nc: 3\n", "? a\n: 1\nb: 5\nc: 3\n", "none"},
      {"a: 1\nb: 2\na: 3\nc: 4\n", "a: 1\nb: 5\na: 3\nc: 4\n", "none"},
      {"  a: 1\n  b: 2\n  c: 3\n", "  a: 1\n  b: 5\n  c: 3\n", "none"},
  };
  for (const Case& test : cases)
    EXPECT_EQ(window_of(test.original, test.edited), test.window) << test.edited;
}

TEST(ReadWindow, CheckAcceptsOnlyOneImplicitDocumentWithABlockMappingAtItsStart) {
  struct Case {
    const char* text;
    bool fits;
  };
  const std::vector<Case> cases = {
      {"b: 2\nc: [1, {d: e}]\n", true},
      {"b: !t 2\n", true},
      {"b: 2\n...\n", false},
      {"b: 2\n---\nc: 3\n", false},
      {"b: &x 2\n", false},
      {"b: *x\n", false},
      {"{b: 2}\n", false},
      {"- b\n", false},
      {"b\n", false},
      {"!t\nb: 2\n", false},
      {"&x\nb: 2\n", false},
      {"# c\nb: 2\n", false},
  };
  for (const Case& test : cases) {
    WindowCheck check;
    Loaded loaded;
    load(test.text, true, &check, loaded);
    EXPECT_EQ(loaded.ok && check.fits(), test.fits) << test.text;
  }
}

TEST(ReadWindow, SplicedRootTakesTheWindowsEntriesBetweenTheOriginals) {
  Loaded original;
  load("a: 1\nb: 2\nc: 3\nd: 4\n", false, nullptr, original);
  ASSERT_TRUE(original.ok);
  const YamlNode& root = original.documents.roots[0];
  std::vector<YamlNode> keys;
  for (std::size_t i = 0; i < root.size(); ++i) keys.push_back(root.entry(i).key);
  ReadWindow window;
  window.first = 1;
  window.tail = 3;
  auto splice = [&](const char* text, YamlNode& out) {
    Loaded part;
    load(text, true, nullptr, part);
    EXPECT_TRUE(part.ok) << text;
    return splice_root(root, keys, part.documents.roots[0], window, original.documents.arena, out);
  };
  YamlNode spliced;
  ASSERT_TRUE(splice("b: 5\nx: 6\ny: 7\n", spliced));
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < spliced.size(); ++i)
    texts.push_back(std::string(spliced.entry(i).key.text()) + "=" +
                    std::string(spliced.entry(i).value.text()));
  EXPECT_EQ(texts, (std::vector<std::string>{"a=1", "b=5", "x=6", "y=7", "d=4"}));
  // A key of the window that an entry outside it has too.
  EXPECT_FALSE(splice("b: 5\nd: 6\n", spliced));
  EXPECT_FALSE(splice("a: 5\n", spliced));
}

}  // namespace
}  // namespace quorvel
