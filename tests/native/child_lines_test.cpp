// The lines of a block collection's children: where each begins, the lines
// it takes with the comments above it, and the blank lines around them.
#include "editing/child_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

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
      // CRLF and CR-only line ends.
      {"a: 1\r\n\r\nb: 2\r\n\r\n", 1, "b: 2", "b: 2\r\n", 0, true, true},
      {"a: 1\r\r# about b\rb: 2  # two\r\rc: 3\r", 1, "b: 2", "# about b\rb: 2  # two\r", 0, true,
       true},
      {"l:\r  - x\r  - y\rc: 3\r", 0, "l:", "l:\r  - x\r  - y\r", 0, false, false},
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

TEST(ChildLines, DeeperCommentAndWhiteSpaceLinesAfterAChildAreItsTrail) {
  struct Case {
    const char* text;
    std::size_t position;
    const char* trail;  // the text from the child's end to its trail's end
    std::size_t depth;  // the most spaces before one of its lines
  };
  const Case cases[] = {
      // Deeper comment lines, past blank lines among them; not the blank
      // lines after the last of them.
      {"a: 1\n      # deep\n\n  # deeper\n\nb: 2\n", 0, "      # deep\n\n  # deeper\n", 6},
      // A comment at the child's column or less ends the trail, deeper lines
      // after it included.
      {"a: 1\n# b's\n  # deep\nb: 2\n", 0, "", 0},
      {"- 1\n  # deep\n-  2\n", 0, "  # deep\n", 2},
      // A line of spaces deeper than the child is part of it; a tab is no
      // indentation.
      {"a: 1\n   \n\t# tab\nb: 2\n", 0, "   \n", 3},
      {"a: 1\r\n   # deep\r\n\r\nb: 2\r\n", 0, "   # deep\r\n", 3},
      {"a: 1\r   # deep\r\rb: 2\r", 0, "   # deep\r", 3},
      // The last child: up to the text's end or the next document marker.
      {"a: 1\n  # deep\n", 0, "  # deep\n", 2},
      {"a: 1\n  # deep\n---\n  # next\n", 0, "  # deep\n", 2},
      {"a: 1\n\n", 0, "", 0},
  };
  for (const Case& c : cases) {
    SourceMap map;
    std::string error;
    ASSERT_TRUE(build_source_map(c.text, false, map, error)) << c.text << error;
    std::string_view text = c.text;
    ChildLines lines = child_lines(map, text, root_child(map, c.position));
    ASSERT_NE(lines.end, kNoOffset) << c.text;
    ASSERT_NE(lines.trail_end, kNoOffset) << c.text;
    EXPECT_EQ(slice(text, lines.end, lines.trail_end), c.trail) << c.text;
    EXPECT_EQ(lines.trail_depth, c.depth) << c.text;
  }
  // A nested mapping's last entry: lines deeper than its own column.
  SourceMap map;
  std::string error;
  const std::string text = "a:\n  b: 1\n    # deep\n  # shallow\nc: 2\n";
  ASSERT_TRUE(build_source_map(text, false, map, error));
  const std::size_t key_b = root_child(map, 0) + 2;
  ChildLines lines = child_lines(map, text, key_b);
  EXPECT_EQ(slice(text, lines.end, lines.trail_end), "    # deep\n");
  EXPECT_EQ(lines.trail_depth, 4u);
}

TEST(ChildLines, TheIndicatorBeforeANodeOutsideComments) {
  struct Case {
    const char* text;
    std::size_t node;
    char indicator;
    bool across_comments;
    const char* found;  // the text from the indicator on, or nullptr for none
  };
  const Case cases[] = {
      {"a: 1\n", 2, ':', false, ": 1"},
      {"a: # c\n  1\n", 2, ':', false, nullptr},
      {"a: # c\n  1\n", 2, ':', true, ": # c"},
      {"- x\n- # c\n  y\n", 2, '-', true, "- # c"},
      {"- x\n- # c\n  y\n", 2, '-', false, nullptr},
      // A "#" after other content than white space starts no comment.
      {"a#: 1\n", 2, ':', false, ": 1"},
      {"a: 1\n", 2, '-', false, nullptr},
  };
  for (const Case& c : cases) {
    SourceMap map;
    std::string error;
    ASSERT_TRUE(build_source_map(c.text, false, map, error)) << c.text << error;
    std::string_view text = c.text;
    const std::size_t at = indicator_before(map, text, c.node, c.indicator, c.across_comments);
    if (c.found == nullptr) {
      EXPECT_EQ(at, kNoOffset) << c.text;
    } else {
      ASSERT_NE(at, kNoOffset) << c.text;
      EXPECT_EQ(text.substr(at, std::string_view(c.found).size()), c.found) << c.text;
    }
  }
}

TEST(ChildLines, TheLeadIsTheFirstByteShownOnTheFirstLine) {
  // Where the lines of a child begin to show: its own first byte, or the
  // "#" of the comment line above it.
  struct Case {
    const char* text;
    std::size_t position;
    const char* lead;  // the text from the lead on, as far as given
  };
  const Case cases[] = {
      {"a: 1\n  # about b\nb: 2\n", 1, "# about b"},
      {"m:\n  a: 1\n  b: 2\n", 0, "m:"},
      {"- x\n-   y\n", 1, "-   y"},
  };
  for (const Case& c : cases) {
    SourceMap map;
    std::string error;
    ASSERT_TRUE(build_source_map(c.text, false, map, error)) << c.text << error;
    std::string_view text = c.text;
    ChildLines lines = child_lines(map, text, root_child(map, c.position));
    ASSERT_NE(lines.lead, kNoOffset) << c.text;
    EXPECT_EQ(text.substr(lines.lead, std::string_view(c.lead).size()), c.lead) << c.text;
  }
}

TEST(ChildLines, WhatTheTextShowsAroundOneNode) {
  // Nodes by index in document order (0 the root).
  struct Case {
    const char* text;
    std::size_t node;
    std::size_t indent;   // mapping_indent: a mapping's keys' column, else its own
    const char* content;  // the text from content_start on, or nullptr for none
    const char* comment;  // the text from the node's end to line_comment_end, or nullptr
  };
  const Case cases[] = {
      {"a: 1\n", 0, 0, "a: 1", nullptr},
      // An explicit first key: the "?" gives the column, on its own line or
      // after the "- " of a compact item.
      {"? a\n: 1\n", 0, 0, "? a", nullptr},
      {"- ? a\n  : 1\n", 1, 2, "? a", nullptr},
      {"  ? a\n  : 1\n", 0, 2, "? a", nullptr},
      {"x:\n  b: 1\n", 2, 2, "b: 1", nullptr},
      // The content after an anchor and a tag on their line; none where a
      // line break or a comment follows them.
      {"a: &v 1.4  # pin\n", 2, 3, "1.4", "  # pin"},
      {"a: &v\t!!float 1.4\n", 2, 3, "1.4", nullptr},
      {"a: &v\n  1.4\n", 2, 3, nullptr, nullptr},
      {"a: &v # c\n  1.4\n", 2, 3, nullptr, nullptr},
      // A comment after a value on its line, with the spacing before it;
      // none after other content or without spacing.
      {"a: 'x'\t# c\r\nb: 2\r\n", 2, 3, "'x'", "\t# c"},
      {"a: [1, 2]  # c\rb: 2\r", 2, 3, "[1, 2]", "  # c"},
      {"a: x#c\n", 2, 3, "x#c", nullptr},
  };
  for (const Case& c : cases) {
    SourceMap map;
    std::string error;
    ASSERT_TRUE(build_source_map(c.text, false, map, error)) << c.text << error;
    std::string_view text = c.text;
    EXPECT_EQ(mapping_indent(map, text, c.node), c.indent) << c.text;
    const std::size_t content = content_start(map, text, c.node);
    if (c.content == nullptr) {
      EXPECT_EQ(content, kNoOffset) << c.text;
    } else {
      ASSERT_NE(content, kNoOffset) << c.text;
      EXPECT_EQ(text.substr(content, std::string_view(c.content).size()), c.content) << c.text;
    }
    const std::size_t comment = line_comment_end(map, text, c.node);
    if (c.comment == nullptr) {
      EXPECT_EQ(comment, kNoOffset) << c.text;
    } else {
      ASSERT_NE(comment, kNoOffset) << c.text;
      EXPECT_EQ(slice(text, map.nodes[c.node].end, comment), c.comment) << c.text;
    }
  }
  // A flow mapping opens with "{"; a single pair in a flow sequence does not.
  SourceMap map;
  std::string error;
  const std::string text = "a: [{b: 1}, c: 2, {}: 3]\n";
  ASSERT_TRUE(build_source_map(text, false, map, error)) << error;
  std::vector<std::size_t> braced;
  for (std::size_t i = 0; i < map.nodes.size(); ++i)
    if (map.nodes[i].kind == MappedKind::Mapping && map.nodes[i].style == MappedStyle::Flow)
      braced.push_back(has_braces(map, text, i) ? 1 : 0);
  EXPECT_EQ(braced, (std::vector<std::size_t>{1, 0, 0, 1}));
}

}  // namespace
}  // namespace quorvel
