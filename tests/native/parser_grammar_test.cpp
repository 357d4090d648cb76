// Grammar rules beyond the test suite's sample, each next to the valid forms
// around it: byte order marks, unreadable bytes, control characters, block
// scalars without content lines, block scalar headers on lines of their own,
// reserved directives, tabs before ':', escaped surrogate pairs; how messages
// show characters; and the time of many %TAG directives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "loading/event_notation.hpp"
#include "loading/parser.hpp"
#include "loading/text_check.hpp"
#include "parse_test_support.hpp"

namespace quorvel {
namespace {

using testing_support::Rejected;

#define BOM "\xEF\xBB\xBF"

// The events of `input` in the test-suite notation, one space between them,
// and the error, if any.
struct Outcome {
  std::string events;
  bool ok = true;
  ParseError error;
};

Outcome parse(std::string_view input) {
  Outcome outcome;
  outcome.ok = testing_support::for_each_event(
      input,
      [&](const ParseEvent& event) {
        if (!outcome.events.empty()) outcome.events += ' ';
        outcome.events += event_notation(event);
      },
      &outcome.error);
  return outcome;
}

TEST(ParserGrammar, RejectedWithMessageAndPosition) {
  const char* kBom = "a byte order mark may only stand before a document";
  const char* kHeader = "block scalar header must be indented more than its parent";
  const char* kTab = "tabs disallowed within this context (block indentation)";
  const char* kQuestion = "'?' of an explicit key must be followed by a space";
  const char* kEscape =
      "while parsing a quoted scalar, found invalid Unicode character escape code";
  const Rejected cases[] = {
      // A byte order mark inside a document, or between directives and "---".
      {"- a\n" BOM "- b\n", kBom, 4, 2, 1},
      {"a: 1\n" BOM "b: 2\n", kBom, 5, 2, 1},
      {"--- a\n" BOM "b\n", kBom, 6, 2, 1},
      {"a\n" BOM "b\n", kBom, 2, 2, 1},  // not a line of the plain scalar either
      {"a\n" BOM "# c\nb\n", kBom, 2, 2, 1},
      {"%YAML 1.2\n" BOM "--- a\n", kBom, 10, 2, 1},
      // Bytes that are not UTF-8, where the scanner passes them, at the byte.
      {"a\xFF: b\n", "found an invalid UTF-8 byte `\\xFF'", 1, 1, 2},
      {"\"\xC2\"", "found an invalid UTF-8 byte `\\xC2'", 1, 1, 2},
      {"|\n \xC3\n", "found an invalid UTF-8 byte `\\xC3'", 3, 2, 2},
      {"&a\x80 x", "found an invalid UTF-8 byte `\\x80'", 2, 1, 3},
      {"# \xFF\na\n", "found an invalid UTF-8 byte `\\xFF'", 2, 1, 3},
      {"a: |\n  x\n  \xED\xA0\x80\n  y\n", "found an invalid UTF-8 byte `\\xED'", 11, 3,
       3},                                                              // a surrogate
      {"k: \xC0\xAF", "found an invalid UTF-8 byte `\\xC0'", 3, 1, 4},  // overlong
      {"k: '\xE2\x82", "found an invalid UTF-8 byte `\\xE2'", 4, 1,
       5},  // cut short, in an open quote
      {std::string(40, 'x') + "\xF5\x80\x80\x80", "found an invalid UTF-8 byte `\\xF5'", 40, 1, 41},
      {"\"" + std::string(20000, 'x') + "\n\xFF\"", "found an invalid UTF-8 byte `\\xFF'", 20002, 2,
       1},
      // Control characters other than tab, LF and CR, wherever they stand.
      {std::string("#\0\n---\n", 6), "unexpected character: `\\0'", 1, 1, 2},
      {std::string("!\0p a\n", 6), "unexpected character: `\\0'", 1, 1, 2},
      {"%TAG !e! tag:\x01x\n--- a\n", "unexpected character: `\\x01'", 13, 1, 14},
      {std::string("123\0", 4), "unexpected character: `\\0'", 3, 1, 4},
      {"\"a\x0C"
       "b\"",
       "unexpected character: `\\f'", 2, 1, 3},
      {"a: |\n  x\x1F\n", "unexpected character: `\\x1F'", 8, 2, 4},
      {"- \x1B", "unexpected character: `\\e'", 2, 1, 3},
      // A block scalar header on a line of its own, not indented further than
      // its parent collection.
      {"-\n|\n x\n", kHeader, 2, 2, 1},
      {"a:\n|\n", kHeader, 3, 2, 1},
      {"a:\n  b:\n  >\n   x\n", kHeader, 10, 3, 3},
      // Directives must be followed by "---", reserved ones too.
      {"%Y\n\t", "did not find expected <document start>", 4, 2, 2},
      {"%FOO bar\na\n", "did not find expected <document start>", 9, 2, 1},
      // A tab never counts as indentation, before an explicit ':' too.
      {"\t: ", kTab, 1, 1, 2},
      {"\t: a\n", kTab, 1, 1, 2},
      // A lone surrogate escape, or two that make no pair.
      {"\"\\uD834\"", kEscape, 1, 1, 2},
      {"\"\\uDD1E\\uD834\"", kEscape, 1, 1, 2},
      {"\"\\uD834\\uD834\"", kEscape, 1, 1, 2},
      {"\"\\uD834\\U0000DD1E\"", kEscape, 1, 1, 2},
      {"\"\\uD834x\"", kEscape, 1, 1, 2},
      {"\"a\\uD834\\uDD1\"", kEscape, 2, 1, 3},
      // In a flow collection "?" followed by a flow indicator is neither an
      // explicit key (no space after it) nor a plain scalar.
      {"{?}", kQuestion, 1, 1, 2},
      {"[?,]", kQuestion, 1, 1, 2},
      {"[a, ?]]", kQuestion, 4, 1, 5},
      {"{a: [?{b: c}]}", kQuestion, 5, 1, 6},
  };
  for (const Rejected& c : cases) testing_support::expect_rejected(c);
}

struct Accepted {
  std::string input;
  const char* events;
};

TEST(ParserGrammar, AcceptedWithTheirEvents) {
  const Accepted cases[] = {
      // A byte order mark before the first document, after "...", and before
      // "---" (alone or after comment lines) between documents.
      {BOM "a: 1\n", "+STR +DOC +MAP =VAL :a =VAL :1 -MAP -DOC -STR"},
      {"a\n...\n" BOM "b\n", "+STR +DOC =VAL :a -DOC ... +DOC =VAL :b -DOC -STR"},
      {"a\n" BOM "--- b\n", "+STR +DOC =VAL :a -DOC +DOC --- =VAL :b -DOC -STR"},
      {"a\n" BOM "# c\n--- b\n", "+STR +DOC =VAL :a -DOC +DOC --- =VAL :b -DOC -STR"},
      {"a\n" BOM "# c\n", "+STR +DOC =VAL :a -DOC -STR"},
      {"\"a" BOM "b\"", "+STR +DOC =VAL \"a" BOM "b -DOC -STR"},  // content of a quoted scalar
      // Tabs as separation after "-", "?" and ":".
      {"-\ta\n", "+STR +DOC +SEQ =VAL :a -SEQ -DOC -STR"},
      {"?\ta\n:\tb\n", "+STR +DOC +MAP =VAL :a =VAL :b -MAP -DOC -STR"},
      {"a:\tb\n", "+STR +DOC +MAP =VAL :a =VAL :b -MAP -DOC -STR"},
      // Block scalars whose content starts at column 0 at the top level, and
      // headers on a line of their own indented further than their parent.
      {"|\nx\n", "+STR +DOC =VAL |x\\n -DOC -STR"},
      {">\nx\ny\n", "+STR +DOC =VAL >x y\\n -DOC -STR"},
      {"--- |\nx\n", "+STR +DOC --- =VAL |x\\n -DOC -STR"},
      {"a:\n |\n  x\n", "+STR +DOC +MAP =VAL :a =VAL |x\\n -MAP -DOC -STR"},
      {"-\n |\n  x\n", "+STR +DOC +SEQ =VAL |x\\n -SEQ -DOC -STR"},
      {"- |\n x\n", "+STR +DOC +SEQ =VAL |x\\n -SEQ -DOC -STR"},
      // No line of content: the longest line of spaces is the indentation, so
      // the lines before a less indented one are empty lines.
      {"a: |\n   \nb: 1\n", "+STR +DOC +MAP =VAL :a =VAL | =VAL :b =VAL :1 -MAP -DOC -STR"},
      {"a: |+\n   \nb: 1\n", "+STR +DOC +MAP =VAL :a =VAL |\\n =VAL :b =VAL :1 -MAP -DOC -STR"},
      {"|\n \n...\n", "+STR +DOC =VAL | -DOC ... -STR"},
      {"|+\n \n\n--- x\n", "+STR +DOC =VAL |\\n\\n -DOC +DOC --- =VAL :x -DOC -STR"},
      // A last line of spaces without a line break is no empty line, but as
      // the only line after the header it ends like one.
      {"|+\n\n ", "+STR +DOC =VAL |\\n -DOC -STR"},
      {"|+\n\n\n  ", "+STR +DOC =VAL |\\n\\n -DOC -STR"},
      {"|+\n a\n ", "+STR +DOC =VAL |a\\n -DOC -STR"},
      {"- |+\n   ", "+STR +DOC +SEQ =VAL |\\n -SEQ -DOC -STR"},
      // A reserved directive's name is any run of non-space characters.
      {"%Y.\n---\n", "+STR +DOC --- =VAL : -DOC -STR"},
      {"%FOO-bar_1.x/y  p1 p2 # c\n--- a\n", "+STR +DOC --- =VAL :a -DOC -STR"},
      {"%YAML:1.2\n--- a\n", "+STR +DOC --- =VAL :a -DOC -STR"},
      // An escaped surrogate pair is one character.
      {"\"\\uD834\\uDD1E\"", "+STR +DOC =VAL \"\xF0\x9D\x84\x9E -DOC -STR"},
      {"[\"\\ud83d\\ude00x\"]", "+STR +DOC +SEQ [] =VAL \"\xF0\x9F\x98\x80x -SEQ -DOC -STR"},
      {"\"\\uDBFF\\uDFFF\\uD800\\uDC00\"",
       "+STR +DOC =VAL \"\xF4\x8F\xBF\xBF\xF0\x90\x80\x80 -DOC -STR"},
      // "?" with a space after it is an explicit key, with a safe character
      // after it the start of a plain scalar, in a flow collection too.
      {"{? }", "+STR +DOC +MAP {} =VAL : =VAL : -MAP -DOC -STR"},
      {"[? a]", "+STR +DOC +SEQ [] +MAP {} =VAL :a =VAL : -MAP -SEQ -DOC -STR"},
      {"{?x: y}", "+STR +DOC +MAP {} =VAL :?x =VAL :y -MAP -DOC -STR"},
      // DEL and C1 controls are characters of a double-quoted scalar.
      {"\"a\x7F\xC2\x85\"", "+STR +DOC =VAL \"a\x7F\xC2\x85 -DOC -STR"},
  };
  for (const Accepted& c : cases) {
    Outcome outcome = parse(c.input);
    EXPECT_TRUE(outcome.ok) << c.input << ": " << outcome.error.message;
    EXPECT_EQ(outcome.events, c.events) << c.input;
  }
}

TEST(TextCheck, ShownCharacters) {
  struct Case {
    std::string text;
    const char* shown;
  };
  const Case cases[] = {
      {std::string(1, '\0'), "\\0"},
      {"\a", "\\a"},
      {"\b", "\\b"},
      {"\t", "\\t"},
      {"\n", "\\n"},
      {"\v", "\\v"},
      {"\f", "\\f"},
      {"\r", "\\r"},
      {"\x1B", "\\e"},
      {"\x01", "\\x01"},
      {"\x1F", "\\x1F"},
      {"\x7F", "\\x7F"},
      {BOM, "U+FEFF"},
      {"\xC2\x85", "U+0085"},
      {"\xC2\xA0", "U+00A0"},
      {"\xE2\x80\xA8", "U+2028"},
      {"\xEF\xBF\xBE", "U+FFFE"},
      {"\xFF", "\\xFF"},
      {"\xC3", "\\xC3"},
      {"\xED\xA0\x80", "\\xED"},
      {"@", "@"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_character(c.text.data(), c.text.data() + c.text.size()), c.shown) << c.shown;
  }
}

TEST(TextCheck, FindsTheFirstUnreadableByteAtEveryPlace) {
  // Each fault after every length of clean text, so that it falls in every
  // lane of the eight- and thirty-two-byte steps; clean characters around it.
  struct Fault {
    std::string bytes;
    bool unreadable;
  };
  const Fault faults[] = {
      {std::string(1, '\0'), true},
      {"\x01", true},
      {"\x0B", true},
      {"\x1F", true},
      {"\xFF", true},
      {"\xC2", true},
      {"\xE0\x80\xAF", true},
      {"\xF4\x90\x80\x80", true},
      {"\t\n\r", false},
      {"\x7F", false},
      {"\xC2\x85", false},
      {"\xF0\x9F\x98\x80", false},
      {BOM, false},
      {"\xED\x9F\xBF", false},
  };
  for (const Fault& fault : faults) {
    for (std::size_t before = 0; before < 70; ++before) {
      std::string text =
          std::string(before, 'a') + fault.bytes + "b\xC3\xA9" + std::string(40, 'c');
      const char* begin = text.data();
      const char* end = begin + text.size();
      const char* found = find_unreadable_byte(begin, end, end);
      if (fault.unreadable) {
        EXPECT_EQ(found - begin, static_cast<std::ptrdiff_t>(before)) << before;
      } else {
        EXPECT_GE(found, end) << before;
      }
    }
  }
  // A character that starts before the end of the stretch is checked whole.
  std::string text = "ab\xF0\x9F\x98\x80";
  const char* found = find_unreadable_byte(text.data(), text.data() + 3, text.data() + text.size());
  EXPECT_EQ(found, text.data() + text.size());
  std::string cut = "ab\xF0\x9F\x98";
  EXPECT_EQ(find_unreadable_byte(cut.data(), cut.data() + 3, cut.data() + cut.size()),
            cut.data() + 2);
}

// n %TAG directives, each handle then used by a node.
std::string tag_directives(std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i)
    text += "%TAG !h" + std::to_string(i) + "! tag:e.com,2000:" + std::to_string(i) + "/\n";
  text += "---\n";
  for (std::size_t i = 0; i < count; ++i) text += "- !h" + std::to_string(i) + "!x a\n";
  return text;
}

// Every one of many directives is found by its handle (the table that holds
// them grows many times over). How the time grows with their number is
// measured by bench/scaling_bench.R, not here.
TEST(ParserScaling, ManyTagDirectivesEachResolveTheirHandle) {
  const std::size_t count = 20000;
  const std::string text = tag_directives(count);
  Parser parser(text);
  ParseEvent event;
  std::size_t tagged = 0;
  while (parser.next(event) && event.kind != EventKind::StreamEnd) {
    if (event.kind != EventKind::Scalar) continue;
    ASSERT_TRUE(event.has_tag);
    std::string expected = "tag:e.com,2000:" + std::to_string(tagged) + "/";
    ASSERT_EQ(std::string(event.tag.handle), expected) << "node " << tagged;
    ASSERT_EQ(std::string(event.tag.suffix), "x");
    ++tagged;
  }
  EXPECT_EQ(event.kind, EventKind::StreamEnd) << parser.error().message;
  EXPECT_EQ(tagged, count);
}

}  // namespace
}  // namespace quorvel
