// Syntax errors of the parser: message and position of each fault, the nesting
// limits, and input that must never crash or hang it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loading/parser.hpp"
#include "parse_test_support.hpp"

namespace quorvel {
namespace {

// Feeds texts to the parser and checks where and how it stops: by the message and position of an
// error, or at the end of the stream. A table of rejected texts goes through the shared
// expect_rejected helper, while other tests use parse_all, which collects a run's event kinds and
// its error in the struct below. The nesting tests work out the offset of the first bracket or
// dash past a limit. The last test drives the Parser directly over every truncation of its samples
// and checks that it stops after a bounded number of events.
struct ParseRun {
  std::vector<EventKind> kinds;
  bool ok = true;
  ParseError error;
};

// A failed run keeps the kinds of the events that came before the fault. error is filled only on
// failure, so look at ok before reading it.
ParseRun parse_all(std::string_view input) {
  ParseRun run;
  run.ok = testing_support::for_each_event(
      input, [&](const ParseEvent& event) { run.kinds.push_back(event.kind); }, &run.error);
  return run;
}

// The caret under each input marks the reported position.
const testing_support::Rejected kErrorCases[] = {
    {"a: b: c", "mapping values are not allowed in this context", 3, 1, 4},
    //   ^
    {"key: - a\n", "block sequence entries are not allowed in this context", 5, 1, 6},
    //     ^
    {"--- a: b\n", "mapping values are not allowed in this context", 5, 1, 6},
    //     ^
    {"a\n  b: c", "mapping values are not allowed in this context", 5, 2, 4},
    //      ^ (line 2: a two-line key)
    {"[a, b", "unclosed flow sequence", 5, 1, 6},
    //      ^
    {"{a: 1", "unclosed flow mapping", 5, 1, 6},
    //      ^
    {"[ , ]", "while parsing a node, did not find expected node content", 2, 1, 3},
    //   ^
    {"- a\n- b\nc: d", "while parsing a block collection, did not find expected '-' indicator", 8,
     3, 1},
    //          ^ (line 3)
    {"\"abc", "unclosed quoted scalar", 4, 1, 5},
    //     ^
    {"\"a\n---\nb\"", "unclosed quoted scalar", 3, 2, 1},
    //    ^ (line 2)
    {"foo: \"bar\n\tbaz\"", "invalid indentation in quoted scalar", 11, 2, 2},
    {"foo: [\"bar\nbaz\"]", "invalid indentation in quoted scalar", 11, 2, 1},
    //        ^ (line 2: a flow collection inside a block, its quoted lines go further in)
    {"a:\n  b: ['x\n  y']", "invalid indentation in quoted scalar", 14, 3, 3},
    //             ^ (line 2, after the tab)
    {"*x", "while parsing node, found unknown anchor", 0, 1, 1},
    // ^
    {"a: &x 1\n---\nb: *x", "while parsing node, found unknown anchor", 15, 3, 4},
    //                 ^ (line 3)
    {"!e!x y", "the handle wasn't declared", 0, 1, 1},
    // ^
    {"%YAML 1.2\n%YAML 1.2\n---\n", "duplicate version directive", 10, 2, 1},
    //           ^ (line 2)
    {"%TAG !a! x:\n%TAG !a! y:\n---\n",
     "the TAG directive must only be given at most once per handle in the same document", 12, 2, 1},
    {"a: 1\n%YAML 1.2\n", "missing explicit document end marker before directive", 5, 2, 1},
    {"%YAML 1.2\n...\n", "did not find expected <document start>", 10, 2, 1},
    {"a: b\n... x", "invalid content after document end marker", 9, 2, 5},
    {"a: \"b\"#c", "comments must be separated from other tokens by whitespace", 6, 1, 7},
    //        ^
    {"foo:\n\tbar", "tab cannot be used as indentation", 5, 2, 1},
    {"- \t- a", "tabs disallowed within this context (block indentation)", 3, 1, 4},
    //     ^
    {"a: |0\n", "while scanning a block scalar, found an indentation indicator equal to 0", 4, 1,
     5},
    //     ^
    {"a: |x\n", "while scanning a block scalar, did not find expected comment or line break", 4, 1,
     5},
    {"a: |\n   \n  b\n", "wrongly indented line in block scalar", 3, 1, 4},
    {"\"\\q\"", "while parsing a quoted scalar, found unknown escape character", 1, 1, 2},
    //  ^
    {"\"\\xZZ\"", "while parsing a quoted scalar, did not find expected hexadecimal number", 1, 1,
     2},
    {"\"\\uD800\"", "while parsing a quoted scalar, found invalid Unicode character escape code", 1,
     1, 2},
    {"@x", "unexpected character: `@'", 0, 1, 1},
    {"[\xC3\xA9, \x01]", "unexpected character: `\\x01'", 5, 1, 5},
    //      ^ (columns count characters: the é is one)
    {"a: b\x01"
     "c",
     "unexpected character: `\\x01'", 4, 1, 5},
    {"&",
     "while scanning an anchor or alias, did not find expected alphabetic or numeric character", 0,
     1, 1},
    {"!<x", "while scanning a verbatim tag, did not find the expected '>'", 3, 1, 4},
    {"!a%ZZ x", "while parsing a tag, found an invalid escape sequence", 2, 1, 3},
    {"!a%FF x", "while parsing a tag, found an incorrect leading UTF-8 byte", 1, 1, 2},
    //  ^ (the tag's suffix)
    {"!<tag:\xC3\xA9> x", "while scanning a verbatim tag, did not find the expected '>'", 6, 1, 7},
    //        ^ (tag characters are ASCII; others come %-escaped)
    {"!a\xC3\xA9 x", "while scanning a tag, did not find expected whitespace or line break", 2, 1,
     3},
    {"%TAG !e! tag:\xC3\xA9\n--- !e!x a\n", "invalid global tag character", 13, 1, 14},
    {"!a%C3%28 x", "while parsing a tag, found an incorrect trailing UTF-8 byte", 1, 1, 2},
    {"!a%ED%A0%80 x", "while parsing a tag, found an invalid UTF-8 codepoint", 1, 1, 2},
    {"- !!str, x", "while scanning a tag, did not find expected whitespace or line break", 7, 1, 8},
    {"%", "while scanning a directive, could not find expected directive name", 1, 1, 2},
    {"%YAML x", "while scanning a YAML directive, did not find expected version number", 6, 1, 7},
    {"%YAML 2.0\n---\na\n", "while scanning a YAML directive, found an unsupported major version",
     6, 1, 7},
    {"%YAML  010.2\n---\n", "while scanning a YAML directive, found an unsupported major version",
     7, 1, 8},
    {"%YAML 1.2 x\n---", "while scanning a directive, did not find expected comment or line break",
     10, 1, 11},
    {"%TAG x y", "while parsing a tag directive, did not find expected '!'", 5, 1, 6},
    {"- [a, - b]", "\"-\" is only valid inside a block", 6, 1, 7},
    {"- [-, -]", "plain scalar cannot start with '-' followed by ,[]{}", 3, 1, 4},
    {"[ a\n  : b ]", "simple key expected", 6, 2, 3},
    {"a: 1\n]", "misplaced bracket", 5, 2, 1},
    {"a:\n  b: [\n  c]", "invalid indentation in flow construct", 12, 3, 3},
    {"a: 1\nb\n", "simple key expect ':'", 5, 2, 1},
};

// A quoted scalar or flow collection met by a line indented too little is
// unclosed unless it closes on that line; then the fault is the indentation.
// The position is the line's first character, as for any indentation fault.
const testing_support::Rejected kUnclosedCases[] = {
    {"a: 'abc\nb: 1", "unclosed quoted scalar", 8, 2, 1},
    {"a: \"abc\nb: \"x\"", "unclosed quoted scalar", 8, 2, 1},  // a quote that opens one
    {"a: \"x\\\"\nb: 1", "unclosed quoted scalar", 8, 2, 1},    // an escaped quote
    {"a: 'it''s\nb: 1", "unclosed quoted scalar", 10, 2, 1},    // a doubled quote
    {"a: [x, 'y\nb: 1", "unclosed quoted scalar", 10, 2, 1},
    {"a: {x: 1\nb: 2", "unclosed flow mapping", 9, 2, 1},
    {"a: [x, [y]\nb: 2", "unclosed flow sequence", 11, 2, 1},      // the inner one closed
    {"a:\n  b: [\n  c # ]", "unclosed flow sequence", 12, 3, 3},   // a bracket in a comment
    {"a:\n  b: [\n  ']', c", "unclosed flow sequence", 12, 3, 3},  // a bracket in quotes
    {"[a\n---\nb", "unclosed flow sequence", 3, 2, 1},
    {"{a: 1\n...\n", "unclosed flow mapping", 6, 2, 1},
    {"a:\n  b: [\n  don't]", "invalid indentation in flow construct", 12, 3, 3},
    {"a:\n  b: [\n  '[', {c: d}]", "invalid indentation in flow construct", 12, 3, 3},
    {"a:\n  b: 'x\n  y'", "invalid indentation in quoted scalar", 13, 3, 3},
    {"a:\n  b: \"x\n  y\\\"\" # c", "invalid indentation in quoted scalar", 13, 3, 3},
    {"k: [a, [b] c]", "while parsing a flow sequence, expected ',' or ']'", 11, 1, 12},
    {"{a: 1 ]", "while parsing a flow mapping, did not find expected ',' or '}'", 6, 1, 7},
};

TEST(ParserErrors, UnclosedConstructsAreToldFromBadIndentation) {
  for (const testing_support::Rejected& c : kUnclosedCases) testing_support::expect_rejected(c);
}

TEST(ParserErrors, MessageAndPositionOfEachFault) {
  // The ASSERT in the helper leaves only the helper, so one text wrongly accepted does not keep
  // the remaining rows from being checked. In the rows, offsets count bytes from 0, while lines
  // and columns count from 1.
  for (const testing_support::Rejected& c : kErrorCases) testing_support::expect_rejected(c);
}

// The counterpart of the quoted indentation faults: continuation lines of a
// quoted scalar in a flow collection are fine when indented further than the
// enclosing block, and at any indentation outside blocks.
TEST(ParserErrors, QuotedLinesInFlowIndentedFurtherAreAccepted) {
  // The second and third texts are rows of the error table with one more space before the last
  // line. There "baz" at indentation 0 and "y" at 2 are refused, because the enclosing block
  // mappings stand at 0 and 2; here they stand at 1 and 3. The first text has no block around it,
  // so indentation 0 will do.
  const char* inputs[] = {
      "[\"bar\nbaz\"]",
      "foo: [\"bar\n baz\"]",
      "a:\n  b: ['x\n   y']",
      "- {'a':\n  'b\n c'}",
  };
  for (const char* input : inputs) {
    ParseRun run = parse_all(input);
    EXPECT_TRUE(run.ok) << input << ": " << run.error.message;
    EXPECT_EQ(run.kinds.back(), EventKind::StreamEnd) << input;
  }
}

// Versions a YAML 1.2 reader takes: any 1.x (and 0.x), with leading zeros.
TEST(ParserErrors, VersionDirectivesOfMajorVersionOneAreAccepted) {
  // "01.12" shows that leading zeros do not matter and that the minor version may have two digits.
  // The major version decides: the error table refuses 2.0 and 010.2.
  const char* inputs[] = {"%YAML 1.2\n--- a\n", "%YAML 1.1\n--- a\n", "%YAML 1.3\n--- a\n",
                          "%YAML 01.12\n--- a\n", "%YAML 0.9\n--- a\n"};
  for (const char* input : inputs) {
    ParseRun run = parse_all(input);
    EXPECT_TRUE(run.ok) << input << ": " << run.error.message;
    // The directive brings no event of its own, so the count is that of a document with a single
    // scalar.
    EXPECT_EQ(run.kinds.size(), 5u) << input;  // stream, document, scalar, document end, stream end
  }
}

TEST(ParserErrors, FormattedText) {
  ParseRun run = parse_all("[a");
  ASSERT_FALSE(run.ok);
  EXPECT_EQ(format_parse_error(run.error),
            "YAML parse error: unclosed flow sequence at byte 2 line 1 column 3");
  ParseRun first = parse_all("@");
  EXPECT_EQ(format_parse_error(first.error),
            "YAML parse error: unexpected character: `@' at byte 0 line 1 column 1");
}

TEST(ParserErrors, NoEventAfterAnError) {
  Parser parser("[a, }");
  ParseEvent event;
  int events = 0;
  while (parser.next(event)) ++events;
  EXPECT_EQ(events, 4);  // stream, document, sequence, scalar
  // Once next has failed it must go on failing, and the message and position of the first error
  // must still be there after the extra call.
  EXPECT_FALSE(parser.next(event));
  EXPECT_EQ(parser.error().message, "while parsing a node, did not find expected node content");
  // The "}" is the fifth byte of "[a, }", after the bracket, the scalar, the comma and the space.
  EXPECT_EQ(parser.error().mark.offset, 4u);
}

// ---- limits ------------------------------------------------------------------------

std::string repeat(std::string_view piece, std::size_t count) {
  std::string text;
  // Takes the full length at once, as the longest texts here run to two million bytes.
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(ParserLimits, FlowNestingStopsAt255) {
  ParseRun deepest = parse_all(repeat("[", 255) + repeat("]", 255));
  EXPECT_TRUE(deepest.ok) << deepest.error.message;
  ParseRun too_deep = parse_all(repeat("[", 256) + repeat("]", 256));
  ASSERT_FALSE(too_deep.ok);
  EXPECT_EQ(too_deep.error.message, "recursion limit exceeded");
  // 255 brackets take offsets 0 to 254, so the first one too many stands at 255. The closing
  // brackets that follow play no part.
  EXPECT_EQ(too_deep.error.mark.offset, 255u);  // the 256th bracket
  ParseRun mixed = parse_all(repeat("{a: ", 256) + repeat("}", 256));
  ASSERT_FALSE(mixed.ok);
  EXPECT_EQ(mixed.error.message, "recursion limit exceeded");
  // Braces count towards the same limit as brackets. Each "{a: " is 4 bytes, so the 256th brace
  // stands at 255 * 4 = 1020.
  EXPECT_EQ(mixed.error.mark.offset, 255u * 4);
}

TEST(ParserLimits, TotalNestingStopsAt1000) {
  // 1000 block sequences, one per line, deeper and deeper.
  std::string block;
  // Each dash stands one column further in than the one above, so it opens a new sequence inside
  // the last one instead of adding an item to it.
  for (int level = 0; level < 1000; ++level) block += std::string(level, ' ') + "-\n";
  // The scalar is indented past the last dash, at column 999 counted from 0, and so belongs to the
  // deepest sequence. It is no level itself: 1000 levels with a scalar inside are accepted.
  block += std::string(1000, ' ') + "x\n";
  ParseRun deepest = parse_all(block);
  EXPECT_TRUE(deepest.ok) << deepest.error.message;

  ParseRun one_more = parse_all(repeat("- ", 1001) + "x");
  ASSERT_FALSE(one_more.ok);
  EXPECT_EQ(one_more.error.message, "recursion limit exceeded");
  // The dashes are 2 bytes apart, so the first 1000 fill offsets 0 to 1999.
  EXPECT_EQ(one_more.error.mark.offset, 2000u);  // the 1001st "-"

  // Block and flow count together: 800 block levels and 201 flow levels.
  ParseRun mixed = parse_all(repeat("- ", 800) + repeat("[", 201) + repeat("]", 201));
  ASSERT_FALSE(mixed.ok);
  EXPECT_EQ(mixed.error.message, "recursion limit exceeded");
  // 201 flow levels are under the flow limit of 255, so only the total can stop this text. 800
  // dashes and 200 brackets make 1000 levels, and the next bracket stands at 1600 + 200 = 1800.
  EXPECT_EQ(mixed.error.mark.offset, 1600u + 200u);
}

TEST(ParserLimits, HugeNestingFailsFastWithoutRecursion) {
  struct Case {
    std::string input;
    std::size_t offset;
  };
  // None of these collections is closed, and each text is far longer than the limits allow. The
  // error must point at the first opener past the limit. In the last row "a:", the line break and
  // a space take 4 bytes and the mapping uses one level, so 999 dashes fit and the next one stands
  // at 4 + 1998 = 2002.
  const Case cases[] = {
      {repeat("- ", 1000000), 2000},
      {repeat("[", 1000000), 255},
      {repeat("{", 1000000), 255},
      {"a:\n " + repeat("- ", 1000000), 4 + 999 * 2},  // the mapping is one level
  };
  for (const Case& c : cases) {
    ParseRun run = parse_all(c.input);
    ASSERT_FALSE(run.ok);
    EXPECT_EQ(run.error.message, "recursion limit exceeded");
    EXPECT_EQ(run.error.mark.offset, c.offset);
  }
}

// ---- hostile bytes ---------------------------------------------------------------------

// The whole literal, NUL bytes included.
template <std::size_t N>
std::string with_nul(const char (&literal)[N]) {
  // Giving the length keeps the NUL bytes inside, where a string made from the bare pointer would
  // end at the first one. N counts the terminator too, so one is taken off.
  return std::string(literal, N - 1);
}

TEST(ParserInput, NeverCrashesOnArbitraryBytes) {
  // Truncations of texts that use every construct, invalid UTF-8 and NUL bytes:
  // each must end in StreamEnd or an error, within a bounded number of events.
  const std::string samples[] = {
      "%YAML 1.2\n%TAG !e! tag:e.com,2000:\n--- !e!x &a\n? [a, {b: c}]\n: - 'q''s'\n  - "
      "\"e\\x41\\u00e9\"\n"
      "  - |+2\n    lit\n\n  - >-\n   fold\n   ed\n  - *a\n...\n",
      with_nul("a: \xFF\xFE\n- \xC3\n\"\xE2\x82\"\n"),
      with_nul("a\0b: [\0]\n'\0'\n\"\\\0\""),
      "\xEF\xBB\xBF- \xEF\xBB\xBF\n\r\n\r- x\r",
  };
  for (const std::string& sample : samples) {
    // Cuts each sample after every byte, from the empty text to the whole one, so input also ends
    // in the middle of escapes, multi-byte characters, directives and block scalar headers.
    for (std::size_t length = 0; length <= sample.size(); ++length) {
      // Declared before the parser and the event, so the bytes they may refer to outlive both.
      std::string text = sample.substr(0, length);
      Parser parser(text);
      ParseEvent event;
      std::size_t events = 0;
      bool ended = false;
      // Unlike for_each_event, this loop does not leave at StreamEnd: it goes on until next
      // returns false, so a parser that kept producing events after the end would be caught too.
      while (parser.next(event)) {
        // The bound grows with the text, and the added 10 leaves room for the stream events of an
        // empty one: there at most 9 events pass.
        ASSERT_LT(++events, 10 * text.size() + 10) << "runaway on: " << text;
        for (char c : event.text) (void)c;  // the text must be readable
        if (event.kind == EventKind::StreamEnd) ended = true;
      }
      EXPECT_TRUE(ended || !parser.error().message.empty()) << text;
      // An offset equal to the size is allowed, since an error at the end of the input points just
      // past the last byte, as at 2 for "[a".
      EXPECT_LE(parser.error().mark.offset, text.size());
    }
  }
}

}  // namespace
}  // namespace quorvel
