// Grammar rules beyond the test suite's sample, each next to the valid forms
// around it: byte order marks, unreadable bytes, control characters and the
// characters only quotes may hold, block scalars without content lines, block
// scalar headers on lines of their own, reserved directives, tabs before ':'
// and in empty lines, compact collections after an empty key, anchors before
// flow collections, long implicit keys, verbatim tags, escaped surrogate
// pairs; how messages show characters; and the time of many %TAG directives.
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

std::string repeat(const std::string& unit, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += unit;
  return text;
}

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
  const char* kMapping = "mapping values are not allowed in this context";
  const char* kEntries = "block sequence entries are not allowed in this context";
  const char* kAnchor = "while scanning an anchor, did not find expected whitespace or line break";
  const char* kVerbatim =
      "while parsing a verbatim tag, found neither a local tag nor a global URI";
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
      // Only one byte order mark per document prefix, and none inside a document.
      {"t\n" BOM "\n" BOM "x\n", kBom, 2, 2, 1},
      {"a: 1\n" BOM BOM "b: 2\n", kBom, 5, 2, 1},
      // After the ':' of an empty key a block collection needs a line of its own.
      {": u: v", kMapping, 2, 1, 3},
      {": - a", kEntries, 2, 1, 3},
      {": ? a", kMapping, 2, 1, 3},
      {"a: 1\n: - b\n", kEntries, 7, 2, 3},
      // The properties of a node are separated from its content.
      {"&a[x]", kAnchor, 2, 1, 3},
      {"&a{x: y}", kAnchor, 2, 1, 3},
      {"- &a[x]\n", kAnchor, 4, 1, 5},
      {"[&a[x]]", kAnchor, 3, 1, 4},
      // An empty line holding a tab is no line of a multi-line scalar less
      // indented than it: the quoted one is unclosed, the plain one ends.
      {"a: \"x\n\t\n y\"", "invalid indentation in quoted scalar", 6, 2, 1},
      {"- a: 'x\n \t\n   y'", "invalid indentation in quoted scalar", 9, 2, 2},
      {"a: x\n\t\n y\n", "while parsing a block mapping, did not find expected key", 8, 3, 2},
      // An implicit key of more than 1024 characters, in block and flow context.
      {repeat("\xC3\xA9", 1025) + ": v", kMapping, 2050, 1, 1026},
      {"[" + repeat("\xC3\xA9", 1025) + ": v]", "simple key expected", 2051, 1, 1027},
      // A verbatim tag is a local tag or a global URI.
      {"!<!> a", kVerbatim, 0, 1, 1},
      {"!<$:?> a", kVerbatim, 0, 1, 1},
      {"!<1a:b> a", kVerbatim, 0, 1, 1},
      {"!<ab> a", kVerbatim, 0, 1, 1},
      {"- !<a_b:c> x", kVerbatim, 2, 1, 3},
  };
  for (const Rejected& c : cases) testing_support::expect_rejected(c);
}

// DEL, the C1 controls but NEL, U+FEFF, U+FFFE and U+FFFF stand only inside
// quotes: in plain and block scalars, comments, anchors and reserved
// directives they are refused at the character.
TEST(ParserGrammar, QuotedOnlyCharactersRefusedOutsideQuotes) {
  struct Case {
    std::string input;
    const char* shown;
    std::size_t offset;
    std::size_t line;
    std::size_t column;
  };
  const std::string long_quote = "- \"" + std::string(20000, 'x') + "\x7F\"\n- a\x7F\n";
  const Case cases[] = {
      {"a: b\x7F"
       "c\n",
       "\\x7F", 4, 1, 5},
      {"a: x" BOM "y\n", "U+FEFF", 4, 1, 5},
      {"- \xC2\x80\n", "U+0080", 2, 1, 3},
      {"- a\xC2\x9F\n", "U+009F", 3, 1, 4},
      {"k: \xEF\xBF\xBF", "U+FFFF", 3, 1, 4},
      {"|\n \xEF\xBF\xBE\n", "U+FFFE", 3, 2, 2},
      {"a: >\n x\n y\x7F\n", "\\x7F", 10, 3, 3},
      {"# \xC2\x9F\na\n", "U+009F", 2, 1, 3},
      {"a # \xEF\xBF\xBF\n", "U+FFFF", 4, 1, 5},
      {"&\xC2\x9F"
       "a x\n",
       "U+009F", 1, 1, 2},
      {"%FOO \x7F\n--- a\n", "\\x7F", 5, 1, 6},
      {"[\"\x7F\", \x7F]", "\\x7F", 6, 1, 7},  // the quotes end, so does the leave
      {"'a' # " BOM "\n", "U+FEFF", 6, 1, 7},
      {long_quote, "\\x7F", 20009, 2, 4},
  };
  for (const Case& c : cases) {
    std::string message =
        std::string("found `") + c.shown + "', which may only stand inside quotes";
    testing_support::expect_rejected({c.input, message.c_str(), c.offset, c.line, c.column});
  }
}

struct Accepted {
  std::string input;
  std::string events;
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
      // Quoted scalars hold every character that only quotes may hold, on any
      // line; NEL, U+FEFD and U+FFFD stand anywhere.
      {"- 'a\x7F\n  \xC2\x80" BOM "\xEF\xBF\xBE\xEF\xBF\xBF'\n",
       "+STR +DOC +SEQ =VAL 'a\x7F \xC2\x80" BOM "\xEF\xBF\xBE\xEF\xBF\xBF -SEQ -DOC -STR"},
      {"\"a\\\n \xC2\x9F\" # c\n", "+STR +DOC =VAL \"a\xC2\x9F -DOC -STR"},
      {"a\xC2\x85: |\n \xEF\xBB\xBD\xEF\xBF\xBD\n",
       "+STR +DOC +MAP =VAL :a\xC2\x85 =VAL |\xEF\xBB\xBD\xEF\xBF\xBD\\n -MAP -DOC -STR"},
      // Any number of document prefixes, each with its byte order mark,
      // between documents.
      {"a\n...\n" BOM BOM "--- b\n", "+STR +DOC =VAL :a -DOC ... +DOC --- =VAL :b -DOC -STR"},
      {"t\n" BOM "\n" BOM, "+STR +DOC =VAL :t -DOC -STR"},
      {"t\n" BOM "# c\n" BOM "# d\n--- u\n", "+STR +DOC =VAL :t -DOC +DOC --- =VAL :u -DOC -STR"},
      // A compact collection after the ':' of an explicit key; on its own line
      // after an empty key.
      {"? a\n: - b\n", "+STR +DOC +MAP =VAL :a +SEQ =VAL :b -SEQ -MAP -DOC -STR"},
      {"? a\n: u: v\n", "+STR +DOC +MAP =VAL :a +MAP =VAL :u =VAL :v -MAP -MAP -DOC -STR"},
      {"? x: y\n: - b\n",
       "+STR +DOC +MAP +MAP =VAL :x =VAL :y -MAP +SEQ =VAL :b -SEQ -MAP -DOC -STR"},
      {":\n  - a\n", "+STR +DOC +MAP =VAL : +SEQ =VAL :a -SEQ -MAP -DOC -STR"},
      {": v\n", "+STR +DOC +MAP =VAL : =VAL :v -MAP -DOC -STR"},
      // An anchor before a flow collection, separated; before a flow indicator
      // that ends its empty node.
      {"&a [x]", "+STR +DOC +SEQ [] &a =VAL :x -SEQ -DOC -STR"},
      {"[&a, &b]", "+STR +DOC +SEQ [] =VAL &a : =VAL &b : -SEQ -DOC -STR"},
      {"{&a : b}", "+STR +DOC +MAP {} =VAL &a : =VAL :b -MAP -DOC -STR"},
      // A tab after the indentation of an empty line, or anywhere at the top
      // level where lines need no indentation.
      {"a: \"x\n \t\n y\"", "+STR +DOC +MAP =VAL :a =VAL \"x\\ny -MAP -DOC -STR"},
      {"\"x\n\t\ny\"", "+STR +DOC =VAL \"x\\ny -DOC -STR"},
      {"a: x\n \t\n y\n", "+STR +DOC +MAP =VAL :a =VAL :x\\ny -MAP -DOC -STR"},
      {"a: x\n\t\nb: y\n", "+STR +DOC +MAP =VAL :a =VAL :x =VAL :b =VAL :y -MAP -DOC -STR"},
      // Implicit keys of 1024 characters (2048 bytes), in block and flow context.
      {repeat("\xC3\xA9", 1024) + ": v",
       "+STR +DOC +MAP =VAL :" + repeat("\xC3\xA9", 1024) + " =VAL :v -MAP -DOC -STR"},
      {"[" + repeat("\xC3\xA9", 1024) + ": v]",
       "+STR +DOC +SEQ [] +MAP {} =VAL :" + repeat("\xC3\xA9", 1024) +
           " =VAL :v -MAP -SEQ -DOC -STR"},
      // Verbatim local and global tags.
      {"!<!x> a", "+STR +DOC =VAL <!x> :a -DOC -STR"},
      {"!<a+b.c-9:x> a", "+STR +DOC =VAL <a+b.c-9:x> :a -DOC -STR"},
      {"!<tag:yaml.org,2002:str> a", "+STR +DOC =VAL <tag:yaml.org,2002:str> :a -DOC -STR"},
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
  // Characters that may stand only inside quotes are found as well, and told
  // apart by quoted_only_length.
  enum Kind { kUnreadable, kQuotedOnly, kReadable };
  struct Fault {
    std::string bytes;
    Kind kind;
  };
  const Fault faults[] = {
      {std::string(1, '\0'), kUnreadable},
      {"\x01", kUnreadable},
      {"\x0B", kUnreadable},
      {"\x1F", kUnreadable},
      {"\xFF", kUnreadable},
      {"\xC2", kUnreadable},
      {"\xE0\x80\xAF", kUnreadable},
      {"\xF4\x90\x80\x80", kUnreadable},
      {"\x7F", kQuotedOnly},
      {"\xC2\x80", kQuotedOnly},
      {"\xC2\x9F", kQuotedOnly},
      {BOM, kQuotedOnly},
      {"\xEF\xBF\xBE", kQuotedOnly},
      {"\xEF\xBF\xBF", kQuotedOnly},
      {"\t\n\r", kReadable},
      {"\x7E", kReadable},
      {"\xC2\x85", kReadable},
      {"\xC2\xA0", kReadable},
      {"\xEF\xBB\xBE", kReadable},
      {"\xEF\xBF\xBD", kReadable},
      {"\xF0\x9F\x98\x80", kReadable},
      {"\xED\x9F\xBF", kReadable},
  };
  for (const Fault& fault : faults) {
    for (std::size_t before = 0; before < 70; ++before) {
      std::string text =
          std::string(before, 'a') + fault.bytes + "b\xC3\xA9" + std::string(40, 'c');
      const char* begin = text.data();
      const char* end = begin + text.size();
      const char* found = find_unreadable_byte(begin, end, end);
      if (fault.kind == kReadable) {
        EXPECT_GE(found, end) << before;
        continue;
      }
      ASSERT_EQ(found - begin, static_cast<std::ptrdiff_t>(before)) << before;
      int length = quoted_only_length(found, end);
      EXPECT_EQ(length, fault.kind == kQuotedOnly ? static_cast<int>(fault.bytes.size()) : 0)
          << before;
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
