// The scanner's quick paths against what they must keep: plain runs tested
// eight bytes at a time end at the same byte as one byte at a time, keys
// settled long after their first token was queued still come out in place,
// quoted scalars are handed out as views only when nothing needs decoding, and
// comments and block scalar lines, searched sixteen bytes at a time, end at
// their line break, and indentation passed eight spaces at a time ends where
// one space at a time does.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "loading/event_notation.hpp"
#include "loading/parser.hpp"
#include "parse_test_support.hpp"

namespace quorvel {
namespace {

struct Scalar {
  std::string text;
  bool borrowed;
  Span span;
};

// The scalars of the whole text, or none when it fails.
std::vector<Scalar> scalars_of(const std::string& input,
                               std::vector<std::string>* notation = nullptr) {
  std::vector<Scalar> scalars;
  ParseError error;
  bool ok = testing_support::for_each_event(
      input,
      [&](const ParseEvent& event) {
        if (notation != nullptr) notation->push_back(event_notation(event));
        if (event.kind == EventKind::Scalar)
          scalars.push_back(Scalar{std::string(event.text), event.text_borrowed, event.span});
      },
      &error);
  if (ok) return scalars;
  ADD_FAILURE() << "rejected: " << format_parse_error(error) << "\n" << input;
  return {};
}

void expect_mark(const Mark& mark, std::size_t offset, std::size_t line, std::size_t column,
                 const std::string& what) {
  EXPECT_EQ(mark.offset, offset) << what;
  EXPECT_EQ(mark.line, line) << what;
  EXPECT_EQ(mark.column, column) << what;
}

TEST(ScannerRuns, PlainRunsEndAtTheirFirstStoppingByte) {
  // Each run is a key of the given length and a value after ": ", placed so
  // that the byte ending it falls at every offset of an eight-byte block, in
  // block context (eight bytes at a time) and in flow context.
  struct Case {
    std::string unit;        // repeated to make the key
    std::size_t characters;  // characters per unit
  };
  const std::vector<Case> cases = {{"a", 1}, {"é", 1}, {"a:b", 3}, {"a-", 2}, {"\xE2\x82\xAC", 1}};
  for (const Case& c : cases) {
    for (std::size_t units = 1; units <= 19; ++units) {
      std::string key;
      for (std::size_t i = 0; i < units; ++i) key += c.unit;
      std::size_t key_columns = units * c.characters;
      for (bool flow : {false, true}) {
        std::string input = flow ? "{" + key + ": v}" : key + ": v\n";
        std::size_t start = flow ? 1 : 0;
        std::vector<Scalar> scalars = scalars_of(input);
        std::string what = input;
        ASSERT_EQ(scalars.size(), 2u) << what;
        EXPECT_EQ(scalars[0].text, key) << what;
        EXPECT_TRUE(scalars[0].borrowed) << what;
        expect_mark(scalars[0].span.start, start, 1, start, what);
        expect_mark(scalars[0].span.end, start + key.size(), 1, start + key_columns, what);
        EXPECT_EQ(scalars[1].text, "v") << what;
        expect_mark(scalars[1].span.start, start + key.size() + 2, 1, start + key_columns + 2,
                    what);
      }
    }
  }
}

TEST(ScannerRuns, PlainRunsStopAtEveryBlankAndControlCharacter) {
  // A value run ends before white space, and ':' only ends it before a blank.
  struct Case {
    std::string input;
    std::string value;
  };
  const std::vector<Case> cases = {
      {"k: abcdefghijkl # note\n", "abcdefghijkl"},
      {"k: abcdefghijkl\tx\n", "abcdefghijkl\tx"},
      {"k: abcdefghij:kl\n", "abcdefghij:kl"},
      {"k: abcdefghijkl\r\n", "abcdefghijkl"},
      {"k: abcdefghijklmnop", "abcdefghijklmnop"},
      {"k: abcdefgh\n  ijklmnop\n", "abcdefgh ijklmnop"},
      {"k: abcdefgh\n\n  ijklmnop\n", "abcdefgh\nijklmnop"},
      {"k: a\xC2\x85"
       "bcdefghij\n",
       "a\xC2\x85"
       "bcdefghij"},
  };
  for (const Case& c : cases) {
    std::vector<Scalar> scalars = scalars_of(c.input);
    ASSERT_EQ(scalars.size(), 2u) << c.input;
    EXPECT_EQ(scalars[1].text, c.value) << c.input;
  }
}

TEST(ScannerRuns, CommentsAndBlockLinesEndAtTheirLineBreak) {
  // A comment and a literal line of every length up to past two sixteen-byte
  // steps, ended by each line break (or by the end of the text): the token
  // after them starts on the next line, and the line keeps every byte,
  // '#' and the other quotes and indicators among them.
  const std::vector<std::string> breaks = {"\n", "\r\n", "\r"};
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string body;
    for (std::size_t i = 0; i < length; ++i) body += "ab #:'\"x\t"[i % 9];
    for (const std::string& line_break : breaks) {
      std::string what = "length " + std::to_string(length) + " break " +
                         std::to_string(line_break.size()) + (line_break == "\r" ? " (CR)" : "");
      std::string commented = "a: 1 #" + body + line_break + "b: 2";
      std::vector<Scalar> scalars = scalars_of(commented);
      ASSERT_EQ(scalars.size(), 4u) << what;
      expect_mark(scalars[2].span.start, 6 + length + line_break.size(), 2, 0, what);

      std::string literal = "k: |\n  x" + body + line_break + "  y\nn: 3\n";
      scalars = scalars_of(literal);
      ASSERT_EQ(scalars.size(), 4u) << what;
      EXPECT_EQ(scalars[1].text, "x" + body + "\ny\n") << what;
      expect_mark(scalars[2].span.start, literal.size() - 5, 4, 0, what);
    }
    std::vector<Scalar> last = scalars_of("k: |\n  x" + body);
    ASSERT_EQ(last.size(), 2u) << length;
    EXPECT_EQ(last[1].text, "x" + body + "\n") << length;
  }
}

TEST(ScannerRuns, KeysSettleInPlaceAcrossManyQueuedTokens) {
  // Hundreds of keys, so that the queue is compacted many times while keys
  // are settled; each key and value keeps its text and line, and keys of
  // every kind of first token (plain, quoted, anchor, alias, flow collection)
  // open the mapping once.
  std::string input;
  const std::size_t lines = 700;
  for (std::size_t i = 0; i < lines; ++i)
    input += "key" + std::to_string(i) + ": value" + std::to_string(i) + "\n";
  std::vector<Scalar> scalars = scalars_of(input);
  ASSERT_EQ(scalars.size(), 2 * lines);
  for (std::size_t i = 0; i < lines; ++i) {
    EXPECT_EQ(scalars[2 * i].text, "key" + std::to_string(i));
    EXPECT_EQ(scalars[2 * i].span.start.line, i + 1);
    EXPECT_EQ(scalars[2 * i].span.start.column, 0u);
    EXPECT_EQ(scalars[2 * i + 1].text, "value" + std::to_string(i));
  }

  struct Case {
    std::string input;
    std::string events;
  };
  const std::vector<Case> cases = {
      {"a: 1\n", "+STR|+DOC|+MAP|=VAL :a|=VAL :1|-MAP|-DOC|-STR"},
      {"'a': 1\n\"b\": 2\n", "+STR|+DOC|+MAP|=VAL 'a|=VAL :1|=VAL \"b|=VAL :2|-MAP|-DOC|-STR"},
      {"&x a: *x\n", "+STR|+DOC|+MAP|=VAL &x :a|=ALI *x|-MAP|-DOC|-STR"},
      {"[a, b]: c\n", "+STR|+DOC|+MAP|+SEQ []|=VAL :a|=VAL :b|-SEQ|=VAL :c|-MAP|-DOC|-STR"},
      {"- a: 1\n  b: 2\n",
       "+STR|+DOC|+SEQ|+MAP|=VAL :a|=VAL :1|=VAL :b|=VAL :2|-MAP|-SEQ|-DOC|-STR"},
      {"{a: 1, [b]: 2}\n",
       "+STR|+DOC|+MAP {}|=VAL :a|=VAL :1|+SEQ []|=VAL :b|-SEQ|=VAL :2|-MAP|-DOC|-STR"},
      {"[a: 1, b]\n", "+STR|+DOC|+SEQ []|+MAP {}|=VAL :a|=VAL :1|-MAP|=VAL :b|-SEQ|-DOC|-STR"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> notation;
    scalars_of(c.input, &notation);
    std::string joined;
    for (const std::string& line : notation) joined += (joined.empty() ? "" : "|") + line;
    EXPECT_EQ(joined, c.events) << c.input;
  }
}

TEST(ScannerRuns, QuotedScalarsAreViewsOnlyWithoutDecoding) {
  struct Case {
    std::string input;
    std::string text;
    bool borrowed;
  };
  const std::vector<Case> cases = {
      {"\"abcdefghijkl\"", "abcdefghijkl", true},
      {"'abcdefghijkl'", "abcdefghijkl", true},
      {"\"\"", "", true},
      {"'it''s'", "it's", false},
      {"\"a\\tb\"", "a\tb", false},
      {"\"a\\\"b\"", "a\"b", false},
      {"'a\"b'", "a\"b", true},
      {"\"a\\b\"", "a\b", false},
      {"\"ab\n  cd\"", "ab cd", false},
      {"'ab\n\n  cd'", "ab\ncd", false},
  };
  for (const Case& c : cases) {
    std::vector<Scalar> scalars = scalars_of(c.input);
    ASSERT_EQ(scalars.size(), 1u) << c.input;
    EXPECT_EQ(scalars[0].text, c.text) << c.input;
    EXPECT_EQ(scalars[0].borrowed, c.borrowed) << c.input;
    // It ends after the closing quote, on the last line.
    std::size_t lines =
        1 + static_cast<std::size_t>(std::count(c.input.begin(), c.input.end(), '\n'));
    std::size_t last_line = c.input.rfind('\n') == std::string::npos ? 0 : c.input.rfind('\n') + 1;
    expect_mark(scalars[0].span.end, c.input.size(), lines, c.input.size() - last_line, c.input);
  }
}

TEST(ScannerRuns, IndentationOfEveryDepthIsPassedAsOneRun) {
  // Indentation is passed eight spaces at a step: keys at every depth up to
  // past two steps start at their column, a plain scalar goes on over a
  // deeper line and ends before a line at its block's depth (the quick end
  // test), and a tab after the spaces still counts as no indentation.
  for (std::size_t depth = 1; depth <= 20; ++depth) {
    std::string in(depth, ' ');
    std::string input = "k:\n" + in + "a: 1\n" + in + "b: x\n" + in + " y\n" + in + "c: 2\n";
    std::string what = "depth " + std::to_string(depth);
    std::vector<Scalar> scalars = scalars_of(input);
    ASSERT_EQ(scalars.size(), 7u) << what;
    EXPECT_EQ(scalars[4].text, "x y") << what;
    expect_mark(scalars[1].span.start, 3 + depth, 2, depth, what);
    std::size_t c_line = 3 + 2 * (depth + 5) + (depth + 3);  // where the line of "c" starts
    expect_mark(scalars[5].span.start, c_line + depth, 5, depth, what);
    expect_mark(scalars[4].span.end, c_line - 1, 4, depth + 2, what);

    ParseError error;
    std::string tabbed = "k:\n" + in + "a: 1\n" + in + "\tb: 2\n";
    EXPECT_FALSE(testing_support::for_each_event(
        tabbed, [](const ParseEvent&) {}, &error))
        << what;
    EXPECT_EQ(error.message, "tab cannot be used as indentation") << what;
    expect_mark(error.mark, 3 + 2 * depth + 5, 3, depth, what);
  }
}

}  // namespace
}  // namespace quorvel
