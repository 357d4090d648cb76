// What error messages show of the text: where an unclosed construct opened,
// the anchor an alias names, positions found from byte offsets, the source
// line with its caret, printable text, and nodes found again in their text.
#include <gtest/gtest.h>

#include <string>

#include "loading/parser.hpp"
#include "loading/source_excerpt.hpp"
#include "loading/source_search.hpp"
#include "parse_test_support.hpp"

namespace quorvel {
namespace {

ParseError first_error(std::string_view input) {
  ParseError error;
  if (testing_support::for_each_event(
          input, [](const ParseEvent&) {}, &error))
    ADD_FAILURE() << "no error in: " << input;
  return error;
}

struct OpeningCase {
  const char* input;
  std::size_t error_offset;
  bool has_opening;
  std::size_t opening_offset;
  std::size_t opening_line;
  std::size_t opening_column;  // from 0
};

TEST(ErrorContext, UnclosedConstructsNameWhereTheyOpened) {
  const OpeningCase cases[] = {
      {"a: [1, 2", 8, true, 3, 1, 3},
      {"a: {x: 1", 8, true, 3, 1, 3},
      {"a: [1, 2\nb: 3", 9, true, 3, 1, 3},    // the scanner's indentation fault
      {"- [a, {b: [c]\n", 14, true, 6, 1, 6},  // the innermost open one, not the closed one
      {"x:\n  - [1 [2]]", 10, true, 7, 2, 4},  // the scanner read ahead into the inner '['
      {"[\n  [a, b],\n  {c: d}\n", 21, true, 0, 1, 0},
      {"a: \"abc", 7, true, 3, 1, 3},
      {"a: 'abc", 7, true, 3, 1, 3},
      {"a: \"abc\nb: 1", 8, true, 3, 1, 3},
      {"- 'it''s\n-x", 9, true, 2, 1, 2},
      {"a: \"x\n---\n\"", 6, true, 3, 1, 3},
      // Faults that are not about an unclosed construct name none.
      {"a: [1, 2]]", 9, false, 0, 0, 0},
      {"a:\n\tb: 1", 3, false, 0, 0, 0},
      {"[a]: b: c", 5, false, 0, 0, 0},
  };
  for (const OpeningCase& c : cases) {
    ParseError error = first_error(c.input);
    EXPECT_EQ(error.mark.offset, c.error_offset) << c.input << ": " << error.message;
    EXPECT_EQ(error.has_opening, c.has_opening) << c.input << ": " << error.message;
    if (!c.has_opening || !error.has_opening) continue;
    EXPECT_EQ(error.opening.offset, c.opening_offset) << c.input;
    EXPECT_EQ(error.opening.line, c.opening_line) << c.input;
    EXPECT_EQ(error.opening.column, c.opening_column) << c.input;
  }
}

TEST(ErrorContext, AnUnknownAliasNamesItsAnchor) {
  EXPECT_EQ(first_error("a: *nope").anchor, "nope");
  EXPECT_EQ(first_error("--- &a 1\n--- [*a]").anchor, "a");
  EXPECT_EQ(first_error("a: [1, 2").anchor, "");
}

TEST(ErrorContext, PositionsFromOffsetsCountAsTheScanner) {
  struct Case {
    const char* text;
    std::size_t offset, line, column;
  } cases[] = {
      {"abc", 0, 1, 0},
      {"abc", 3, 1, 3},
      {"a\nbc", 3, 2, 1},
      {"a\r\nbc", 3, 2, 0},            // \r\n is one break
      {"a\r\nbc", 2, 1, 2},            // between its two bytes: still line 1
      {"a\rbc", 3, 2, 1},              // a lone \r is a break
      {"\xC3\xA9\xC3\xA9x", 4, 1, 2},  // columns count characters
      {"\xEF\xBB\xBFk: v", 6, 1, 3},   // a byte order mark takes no column
      {"a\n\xEF\xBB\xBFk", 5, 2, 1},   // except where it does not open the text
      {"ab", 99, 1, 2},                // past the end: the end
  };
  for (const Case& c : cases) {
    Mark mark = mark_at_offset(c.text, c.offset);
    EXPECT_EQ(mark.line, c.line) << c.text << " @" << c.offset;
    EXPECT_EQ(mark.column, c.column) << c.text << " @" << c.offset;
  }
  // The same positions the parser reports for its faults.
  for (const char* input : {"a: 1\r\n b: 2",
                            "\xEF\xBB\xBF"
                            "a: [\xC3\xA9, 2",
                            "- x\r\r- [a, b"}) {
    ParseError error = first_error(input);
    Mark mark = mark_at_offset(input, error.mark.offset);
    EXPECT_EQ(mark.line, error.mark.line) << input;
    EXPECT_EQ(mark.column, error.mark.column) << input;
  }
}

TEST(ErrorContext, TheSourceLineWithACaret) {
  const std::string long_line = "k: " + std::string(100, 'x') + "!";
  struct Case {
    std::string text;
    std::size_t offset;
    std::string expected;
  } cases[] = {
      {"a: 1\nb: [x", 8, "\n2: b: [x\n      ^"},
      {"a: [1, 2", 8, "\n1: a: [1, 2\n           ^"},  // at the end of the line
      {"a: 1\n", 5, "\n2: \n   ^"},                    // an empty last line
      {"a: 1\r\nb: 2\r\n", 6, "\n2: b: 2\n   ^"},
      {"\tb: 1", 1, "\n1: \\tb: 1\n     ^"},           // a tab shows as \t
      {"x\x01y: z", 2, "\n1: x\\x01y: z\n        ^"},  // C0 controls as \xNN
      {"\xC3\xA9\xE2\x80\xAE: z", 5, "\n1: \xC3\xA9\\u202E: z\n          ^"},
      {"\xC3\xA9t\xC3\xA9: [", 7, "\n1: \xC3\xA9t\xC3\xA9: [\n        ^"},
      {"\xEF\xBB\xBFk: [", 6, "\n1: k: [\n      ^"},
      {long_line, long_line.size() - 1,
       "\n1: ..." + std::string(71, 'x') + "!\n" + std::string(77, ' ') + "^"},
      {long_line, 3, "\n1: k: " + std::string(69, 'x') + "...\n      ^"},
      {long_line, 53, "\n1: ..." + std::string(72, 'x') + "...\n" + std::string(42, ' ') + "^"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(source_excerpt(c.text, mark_at_offset(c.text, c.offset)), c.expected)
        << c.text << " @" << c.offset;
  }
}

TEST(ErrorContext, PrintableTextIsEscapedAndCut) {
  EXPECT_EQ(printable_excerpt("abc", 10), "abc");
  EXPECT_EQ(printable_excerpt("a\nb\tc\r", 10), "a\\nb\\tc\\r");
  EXPECT_EQ(printable_excerpt("\xC2\x85\xEF\xBB\xBF\xE2\x80\xA8", 20), "\\u0085\\uFEFF\\u2028");
  EXPECT_EQ(printable_excerpt("\x7F", 10), "\\x7F");
  EXPECT_EQ(printable_excerpt("\xFF"
                              "a",
                              10),
            "\\xFFa");  // not UTF-8: the byte
  EXPECT_EQ(printable_excerpt("abcdef", 4), "abcd...");
  EXPECT_EQ(printable_excerpt("\xC3\xA9\xC3\xA9\xC3\xA9", 2), "\xC3\xA9\xC3\xA9...");
  EXPECT_EQ(printable_excerpt("ab\ncd", 3), "ab...");  // an escape is not split
  EXPECT_EQ(printable_excerpt("", 3), "");
}

TEST(ErrorContext, NodesAreFoundAgainInTheirText) {
  std::optional<Mark> folded = find_core_tagged_scalar("a: 1\nb: !!int 1\n  2", "int", "1 2");
  ASSERT_TRUE(folded.has_value());
  EXPECT_EQ(folded->line, 2u);
  EXPECT_EQ(folded->column, 3u);
  std::optional<Mark> empty = find_core_tagged_scalar("- !!int 1\n- !!int\n", "int", "");
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->line, 2u);
  EXPECT_FALSE(find_core_tagged_scalar("a: !!int 1", "bool", "1").has_value());
  EXPECT_FALSE(find_core_tagged_scalar("a: '1'", "int", "1").has_value());

  std::optional<AliasPlace> inside = find_alias_inside_its_anchor("- &a 1\n- &b [*a, {k: *b}]");
  ASSERT_TRUE(inside.has_value());
  EXPECT_EQ(inside->name, "b");
  EXPECT_EQ(inside->mark.offset, 21u);
  // An alias after its anchor's node has closed is fine.
  EXPECT_FALSE(find_alias_inside_its_anchor("a: &x [1]\nb: *x").has_value());
}

}  // namespace
}  // namespace quorvel
