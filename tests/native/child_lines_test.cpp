// The lines of a block collection's children: where each begins, the lines
// it takes with the comments above it, and the blank lines around them.
#include "editing/child_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "editing/source_map.hpp"

namespace quorvel {
namespace {

// The child of the root collection at `position` (from 0: the keys of a
// mapping, the items of a sequence).
std::size_t root_child(const SourceMap& map, std::size_t position) {
  const std::size_t root = static_cast<std::size_t>(map.documents[0].root);
  std::size_t child = root + 1;
  const bool mapping = map.nodes[root].kind == MappedKind::Mapping;
  for (std::size_t k = 0; k < (mapping ? 2 * position : position); ++k)
    child = static_cast<std::size_t>(map.nodes[child].last) + 1;
  return child;
}

std::string_view slice(std::string_view text, std::size_t from, std::size_t to) {
  return text.substr(from, to - from);
}

TEST(ChildLines, EntriesAndItemsWithTheirCommentsAndBlankLines) {
  struct Case {
    const char* text;
    std::size_t position;
    const char* first;  // the text from `first` on, as far as it is given
    const char* lines;  // [start, end), or "" for none
    std::size_t indent;
    bool blank_above;
    bool blank_below;
  };
  const Case cases[] = {
      {"a: 1\n\n# about b\nb: 2  # two\n\nc: 3\n", 1, "b: 2", "# about b\nb: 2  # two\n", 0, true,
       true},
      {"a: 1\nb:\n  - x\n  - y\nc: 3\n", 1, "b:", "b:\n  - x\n  - y\n", 0, false, false},
      {"- 1\n  # two\n-   2\n", 1, "-   2", "  # two\n-   2\n", 0, false, false},
      {"? k\n: v\nz: 1\n", 0, "? k", "? k\n: v\n", 0, false, false},
      {"a: |\n  x\n\nb: 1\n", 0, "a: |", "a: |\n  x\n", 0, false, true},
      // A comment after a tab ends the last line; other content does not.
      {"a: 1\t# c\nb: 2\n", 0, "a: 1", "a: 1\t# c\n", 0, false, false},
      {"a: [1,\n  2] \nb: 2\n", 0, "a: [1", "a: [1,\n  2] \n", 0, false, false},
      // A "#" inside the text of a key before the child is no comment.
      {"a#b: 1\nc: 2\n", 1, "c: 2", "c: 2\n", 0, false, false},
      // CRLF line ends.
      {"a: 1\r\n\r\nb: 2\r\n\r\n", 1, "b: 2", "b: 2\r\n", 0, true, true},
  };
  for (const Case& c : cases) {
    SourceMap map;
    std::string error;
    ASSERT_TRUE(build_source_map(c.text, false, map, error)) << c.text << error;
    std::string_view text = c.text;
    ChildLines lines = child_lines(map, text, root_child(map, c.position));
    ASSERT_NE(lines.first, kNoOffset) << c.text;
    EXPECT_EQ(text.substr(lines.first, std::string_view(c.first).size()), c.first) << c.text;
    ASSERT_NE(lines.start, kNoOffset) << c.text;
    EXPECT_EQ(slice(text, lines.start, lines.end), c.lines) << c.text;
    EXPECT_EQ(lines.indent, c.indent) << c.text;
    EXPECT_EQ(lines.blank_above, c.blank_above) << c.text;
    EXPECT_EQ(lines.blank_below_end != kNoOffset, c.blank_below) << c.text;
  }
}

TEST(ChildLines, ChildrenSharingALineHaveNoLinesOfTheirOwn) {
  // The first entry of a compact item: its end but no start.
  SourceMap map;
  std::string error;
  const std::string text = "- name: a  # n\n  image: x\n";
  ASSERT_TRUE(build_source_map(text, false, map, error));
  const std::size_t item = static_cast<std::size_t>(map.documents[0].root) + 1;
  ChildLines lines = child_lines(map, text, item + 1);  // the key "name"
  EXPECT_EQ(text.substr(lines.first, 4), "name");
  EXPECT_EQ(lines.indent, 2u);
  EXPECT_EQ(lines.start, kNoOffset);
  EXPECT_EQ(lines.end, text.find("  image"));
  // The item itself begins its line.
  ChildLines whole = child_lines(map, text, item);
  EXPECT_EQ(whole.first, 0u);
  EXPECT_EQ(whole.start, 0u);
  EXPECT_EQ(whole.end, text.size());
}

}  // namespace
}  // namespace quorvel
