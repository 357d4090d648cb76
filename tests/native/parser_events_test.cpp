// The events of the parser beyond the notation of the test suite: anchor ids,
// tags as delivered, empty nodes, spans, borrowed text and how far the parser
// reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "loading/event_notation.hpp"
#include "loading/parser.hpp"
#include "parse_test_support.hpp"

namespace quorvel {
namespace {

// A copy of the parts of an event that outlive the next one.
struct SeenEvent {
  EventKind kind;
  std::string notation;
  std::uint64_t anchor_id;
  bool empty;
  bool borrowed;
  std::string text;
  std::string handle;
  std::string suffix;
  Span span;
};

std::vector<SeenEvent> events_of(std::string_view input, bool* ok = nullptr) {
  std::vector<SeenEvent> seen;
  bool success = testing_support::for_each_event(input, [&](const ParseEvent& event) {
    seen.push_back(SeenEvent{event.kind, event_notation(event), event.anchor_id, event.empty,
                             event.text_borrowed, std::string(event.text),
                             std::string(event.tag.handle), std::string(event.tag.suffix),
                             event.span});
  });
  if (ok) *ok = success;
  return seen;
}

const SeenEvent* find_scalar(const std::vector<SeenEvent>& events, std::size_t nth) {
  for (const SeenEvent& event : events)
    if (event.kind == EventKind::Scalar || event.kind == EventKind::Alias)
      if (nth-- == 0) return &event;
  return nullptr;
}

TEST(ParserEvents, AnchorIdsCountOverTheWholeStream) {
  // Ids count definitions in text order across documents; a name defined again
  // refers to the newer definition from then on.
  std::vector<SeenEvent> events =
      events_of("- &a x\n- &b y\n- *a\n- &a z\n- *a\n---\n- &a w\n- *a\n");
  std::vector<std::uint64_t> ids;
  for (const SeenEvent& event : events)
    if (event.kind == EventKind::Scalar || event.kind == EventKind::Alias)
      ids.push_back(event.anchor_id);
  EXPECT_EQ(ids, (std::vector<std::uint64_t>{1, 2, 1, 3, 3, 4, 4}));
}

TEST(ParserEvents, TagsArriveResolved) {
  struct Case {
    const char* input;
    const char* handle;
    const char* suffix;
  };
  const Case cases[] = {
      {"!!int 5", "tag:yaml.org,2002:", "int"},
      {"!point x", "!", "point"},
      {"! x", "!", ""},
      {"%TAG !! tag:example.com,2000:\n--- !!int 5", "tag:example.com,2000:", "int"},
      {"%TAG ! tag:example.com,2000:app/\n--- !foo x", "tag:example.com,2000:app/", "foo"},
      {"%TAG !e! tag:example.com,2000:app/\n--- !e!tag%21 x", "tag:example.com,2000:app/", "tag!"},
      {"!<tag:yaml.org,2002:str> x", "tag:yaml.org,2002:", "str"},
      {"!<tag:yaml.org,2002:binary> x", "", "tag:yaml.org,2002:binary"},
      {"!<!bar> x", "", "!bar"},
      {"!caf%C3%A9 x", "!", "caf\xC3\xA9"},  // other characters come %-escaped as UTF-8
      {"!<tag:x.org,2000:%C3%A9> x", "", "tag:x.org,2000:\xC3\xA9"},
  };
  for (const Case& c : cases) {
    bool ok = false;
    std::vector<SeenEvent> events = events_of(c.input, &ok);
    ASSERT_TRUE(ok) << c.input;
    const SeenEvent* scalar = find_scalar(events, 0);
    ASSERT_NE(scalar, nullptr) << c.input;
    EXPECT_EQ(scalar->handle, c.handle) << c.input;
    EXPECT_EQ(scalar->suffix, c.suffix) << c.input;
  }
}

TEST(ParserEvents, TagDirectivesBelongToOneDocument) {
  bool ok = true;
  events_of("%TAG !e! tag:e.com,2000:\n--- !e!a x\n--- !e!b y\n", &ok);
  EXPECT_FALSE(ok);
}

TEST(ParserEvents, EmptyNodes) {
  // No content and no properties: "~"; properties without content: "".
  struct Case {
    const char* input;
    std::size_t nth;
    const char* text;
    const char* notation;
  };
  const Case cases[] = {
      {"key:", 1, "~", "=VAL :"},      {"key: !!str", 1, "", "=VAL <tag:yaml.org,2002:str> :"},
      {"key: &k", 1, "", "=VAL &k :"}, {": v", 0, "~", "=VAL :"},
      {"- ", 0, "~", "=VAL :"},        {"", 0, nullptr, nullptr},
      {"---\n...", 0, "~", "=VAL :"},  {"[a, ]", 1, nullptr, nullptr},
      {"{a, b: }", 1, "~", "=VAL :"},
  };
  for (const Case& c : cases) {
    bool ok = false;
    std::vector<SeenEvent> events = events_of(c.input, &ok);
    ASSERT_TRUE(ok) << c.input;
    const SeenEvent* scalar = find_scalar(events, c.nth);
    if (c.text == nullptr) {
      if (scalar) {
        EXPECT_FALSE(scalar->empty) << c.input;
      }
      continue;
    }
    ASSERT_NE(scalar, nullptr) << c.input;
    EXPECT_TRUE(scalar->empty) << c.input;
    EXPECT_EQ(scalar->text, c.text) << c.input;
    EXPECT_EQ(scalar->notation, c.notation) << c.input;
  }
}

TEST(ParserEvents, TextIsBorrowedOnlyWhenNotDecoded) {
  struct Case {
    const char* input;
    const char* text;
    bool borrowed;
  };
  const Case cases[] = {
      {"plain words", "plain words", true},
      {"'single'", "single", true},
      {"\"double\"", "double", true},
      {"'it''s'", "it's", false},
      {"\"tab\\there\"", "tab\there", false},
      {"two\n lines", "two lines", false},
      {"\"two\n\n lines\"", "two\nlines", false},
      {"|\n  block\n", "block\n", false},
      {">-\n  a\n  b\n\n  c\n", "a b\nc", false},
  };
  for (const Case& c : cases) {
    std::vector<SeenEvent> events = events_of(c.input);
    const SeenEvent* scalar = find_scalar(events, 0);
    ASSERT_NE(scalar, nullptr) << c.input;
    EXPECT_EQ(scalar->text, c.text) << c.input;
    EXPECT_EQ(scalar->borrowed, c.borrowed) << c.input;
  }
}

TEST(ParserEvents, SpansPointAtTheSource) {
  std::vector<SeenEvent> events = events_of("a: [b, 'c']\nd: \xC3\xA9t\xC3\xA9\n");
  const SeenEvent* c = find_scalar(events, 2);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->text, "c");
  EXPECT_EQ(c->span.start.offset, 7u);
  EXPECT_EQ(c->span.end.offset, 10u);
  const SeenEvent* ete = find_scalar(events, 4);
  ASSERT_NE(ete, nullptr);
  EXPECT_EQ(ete->span.start.line, 2u);
  EXPECT_EQ(ete->span.start.column, 3u);
  EXPECT_EQ(ete->span.end.column, 6u);  // three characters, five bytes
  EXPECT_EQ(ete->span.end.offset, 20u);
}

// Columns count characters, whether the line is ASCII, starts ASCII and turns
// to UTF-8 far into the line, or mixes both; each plain scalar's span is checked
// against the characters counted directly in the input.
TEST(ParserEvents, ColumnsCountCharactersOnEveryLine) {
  const std::string long_ascii(100, 'x');
  const std::string accents = "\xC3\xA9\xC3\xA9";  // two characters, four bytes
  const std::string inputs[] = {
      "a: b\n" + accents + ": c\nd: " + accents + " e\n",
      long_ascii + ": " + accents + "\n" + accents + long_ascii + ": y\n",
      "- [" + long_ascii + ", " + accents + ", z]\n- " + accents + " " + long_ascii + " w\n",
      "k:\n  - " + accents + "\n  - " + long_ascii + "\n  - q\n",
  };
  for (const std::string& input : inputs) {
    std::size_t checked = 0;
    for (const SeenEvent& event : events_of(input)) {
      if (event.kind != EventKind::Scalar) continue;
      const Mark& start = event.span.start;
      const Mark& end = event.span.end;
      ASSERT_EQ(input.compare(start.offset, event.text.size(), event.text), 0) << input;
      ASSERT_EQ(end.offset, start.offset + event.text.size()) << input;
      std::size_t line_start = input.rfind('\n', start.offset == 0 ? 0 : start.offset - 1);
      line_start = line_start == std::string::npos || start.offset == 0 ? 0 : line_start + 1;
      auto characters = [&](std::size_t to) {
        std::size_t count = 0;
        for (std::size_t i = line_start; i < to; ++i)
          count += (static_cast<unsigned char>(input[i]) & 0xC0) != 0x80;
        return count;
      };
      std::size_t line = 1;
      for (std::size_t i = 0; i < start.offset; ++i) line += input[i] == '\n';
      EXPECT_EQ(start.line, line) << event.text;
      EXPECT_EQ(start.column, characters(start.offset)) << event.text;
      EXPECT_EQ(end.column, characters(end.offset)) << event.text;
      ++checked;
    }
    EXPECT_GE(checked, 4u) << input;
  }
}

TEST(ParserEvents, LineBreaksAndByteOrderMarks) {
  struct Case {
    const char* input;
    const char* expected;
  };
  const Case cases[] = {
      {"a: 1\r\nb: |\r\n  x\r\n  y\r\n", "+MAP|=VAL :a|=VAL :1|=VAL :b|=VAL |x\\ny\\n|-MAP"},
      {"a: 1\rb: 2\r", "+MAP|=VAL :a|=VAL :1|=VAL :b|=VAL :2|-MAP"},
      {"\xEF\xBB\xBF"
       "a\n...\n\xEF\xBB\xBF"
       "b\n",
       "=VAL :a|-DOC ...|+DOC|=VAL :b"},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const SeenEvent& event : events_of(c.input)) {
      if (event.kind == EventKind::StreamStart || event.kind == EventKind::StreamEnd) continue;
      if (event.notation == "+DOC" && joined.empty()) continue;
      if (event.notation == "-DOC" && event.kind == EventKind::DocumentEnd) continue;
      if (!joined.empty()) joined += '|';
      joined += event.notation;
    }
    EXPECT_EQ(joined, c.expected) << c.input;
  }
}

// The parser reads no further than the next event needs: the end of a
// document followed by "---" is known at that marker, so the body of an R
// Markdown file after its front matter is never tokenized. The second body
// fails at its first character, so reaching DocumentEnd proves it was not read.
TEST(ParserEvents, StopsAtTheEndOfTheFirstDocument) {
  struct Case {
    std::string text;
    bool body_is_yaml;
  };
  const Case cases[] = {
      {"---\ntitle: x\n---\n\nBody with: colons, [brackets, `code` and | pipes\n", true},
      {"---\ntitle: x\n---\n`code` first, then: [unclosed\n", false},
      {"title: x\n--- @\n", false},
  };
  for (const Case& c : cases) {
    Parser parser(c.text);
    ParseEvent event;
    std::vector<std::string> notations;
    while (parser.next(event)) {
      notations.push_back(event_notation(event));
      if (event.kind == EventKind::DocumentEnd) break;
    }
    ASSERT_EQ(notations.size(), 7u) << c.text << parser.error().message;
    EXPECT_EQ(notations[3], "=VAL :title");
    EXPECT_EQ(notations[4], "=VAL :x");
    EXPECT_EQ(notations[6], "-DOC");
    EXPECT_EQ(event.span.start.offset, c.text.find("---", 1));  // at the second marker
    // Going on reads the body.
    bool ok = true;
    while ((ok = parser.next(event)) && event.kind != EventKind::StreamEnd) {
    }
    EXPECT_EQ(ok, c.body_is_yaml) << c.text;
  }
}

}  // namespace
}  // namespace quorvel
