// The source map's queries for the edit: a node's children, a block scalar's
// header line, what a plain scalar reads as, the aliases and anchored nodes.
#include "editing/map_queries.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace quorvel {
namespace {

// Parses small YAML texts into a source map and checks what the queries answer about known nodes.
// Texts enter through one helper; the queries take the map, mostly with the same text, and give
// node indices or byte offsets, which the tests cut back into substrings to compare. Offsets mean
// nothing apart from the text they were taken from, so a test has to pass the very bytes it
// mapped. A failed parse is recorded without stopping the test, because gtest's fatal assertions
// need a function that returns void.
SourceMap map_of(std::string_view text) {
  SourceMap map;
  std::string error;
  EXPECT_TRUE(build_source_map(text, true, map, error)) << text << error;
  return map;
}

// The text of each node in `nodes`.
std::vector<std::string> texts_of(const SourceMap& map, std::string_view text,
                                  const std::vector<std::size_t>& nodes) {
  std::vector<std::string> texts;
  for (std::size_t i : nodes)
    texts.emplace_back(text.substr(map.nodes[i].start, map.nodes[i].end - map.nodes[i].start));
  return texts;
}

TEST(MapQueries, ChildrenInOrderPastEachChildsSubtree) {
  const std::string text = "a: [1, {b: 2}]\nc:\n  - d\n? e\n";
  SourceMap map = map_of(text);
  // The value missing after "? e" still counts as a child: its start equals its end, so its text
  // is empty.
  EXPECT_EQ(texts_of(map, text, node_children(map, 0)),
            (std::vector<std::string>{"a", "[1, {b: 2}]", "c", "- d", "e", ""}));
  // Nodes are numbered parent first: 0 is the root, 1 the key a, 2 the flow sequence. The children
  // of 2 are nodes 3 and 4; b and 2 inside the braces are 5 and 6, and belong to 4 alone.
  const std::vector<std::size_t> flow = node_children(map, 2);
  EXPECT_EQ(texts_of(map, text, flow), (std::vector<std::string>{"1", "{b: 2}"}));
  EXPECT_EQ(texts_of(map, text, node_children(map, flow[1])), (std::vector<std::string>{"b", "2"}));
  EXPECT_TRUE(node_children(map, 1).empty());  // a scalar
}

TEST(MapQueries, BlockHeaderLineAsTheScannerReadIt) {
  struct Case {
    const char* text;
    const char* indicators;  // from `start` to `end`
    const char* rest;        // from `end` to `line_end`
    Chomping chomping;
    // 0 stands for a header without an indentation digit.
    int indentation;
  };
  const Case cases[] = {
      {"a: | # note\n  x\n", "|", " # note\n", Chomping::Clip, 0},
      {"a: >2-\r\n    x\r\n", ">2-", "\r\n", Chomping::Strip, 2},
      // A "+" inside the comment after a tab is no indicator.
      {"a: |\t# x|+\n  y\n", "|", "\t# x|+\n", Chomping::Clip, 0},
      {"- !t |+1\n  z\n", "|+1", "\n", Chomping::Keep, 1},
      {"a: |", "|", "", Chomping::Clip, 0},
  };
  for (const Case& c : cases) {
    SourceMap map = map_of(c.text);
    std::string_view text = c.text;
    // The block scalar is the last node of each text, which spares counting indices; a new case
    // has to keep it last.
    std::optional<BlockHeaderLine> line = block_header_line(map, text, map.nodes.size() - 1);
    ASSERT_TRUE(line) << c.text;
    EXPECT_EQ(text.substr(line->start, line->end - line->start), c.indicators) << c.text;
    EXPECT_EQ(text.substr(line->end, line->line_end - line->end), c.rest) << c.text;
    EXPECT_EQ(line->chomping, c.chomping) << c.text;
    EXPECT_EQ(line->indentation, c.indentation) << c.text;
  }
  SourceMap map = map_of("a: 'q'\n");
  // Node 2 is the quoted scalar and node 0 the mapping: neither has a block header, so the result
  // is empty.
  EXPECT_FALSE(block_header_line(map, "a: 'q'\n", 2));
  EXPECT_FALSE(block_header_line(map, "a: 'q'\n", 0));
}

TEST(MapQueries, PlainKindsOfUntouchedPlainScalarsOnly) {
  const std::string text =
      "- ~\n- true\n- 12\n- 1.5\n- x\n- '12'\n- !!str 12\n- &a 12\n- *a\n-\n- [1]\n";
  SourceMap map = map_of(text);
  std::vector<std::optional<ScalarKind>> kinds;
  for (std::size_t item : node_children(map, 0))
    kinds.push_back(plain_scalar_kind(map, text, item));
  // One entry per item, in order. The last six are empty: quotes, a tag, an anchor, an alias, a
  // missing value and a collection each rule a kind out, even where the text is 12.
  const std::vector<std::optional<ScalarKind>> expected = {
      ScalarKind::Null,   ScalarKind::Boolean, ScalarKind::Integer, ScalarKind::FloatingPoint,
      ScalarKind::String, std::nullopt,        std::nullopt,        std::nullopt,
      std::nullopt,       std::nullopt,        std::nullopt};
  EXPECT_EQ(kinds, expected);
}

TEST(MapQueries, DocumentLinesRunFromTheRootsLineToTheNextMarkerLine) {
  struct Case {
    const char* text;
    std::size_t document;
    const char* lines;  // the text [start, end)
    bool on_marker_line;
  };
  // The byte order mark is a literal of its own because a hex escape takes in as many hex digits
  // as follow, and the a of "a: 1" is one.
  const Case cases[] = {
      {"# c\na: 1\n# after\n---\nb: 2\n", 0, "a: 1\n# after\n", false},
      {"%YAML 1.2\n--- [a, 1]\n... # end\n", 0, "--- [a, 1]\n", true},
      {"\xEF\xBB\xBF"
       "a: 1\n",
       0, "a: 1\n", false},
      {"a: 1\r---\rb: 2\r", 0, "a: 1\r", false},
      {"a: 1\r\n---\r\nb: 2\r\n", 1, "b: 2\r\n", false},
      // A marker needs white space or the end after it.
      {"[a,\n---x]\n", 0, "[a,\n---x]\n", false},
      {"a: 1\n...", 0, "a: 1\n", false},
  };
  for (const Case& c : cases) {
    SourceMap map = map_of(c.text);
    std::string_view text = c.text;
    DocumentLines lines = document_lines(map, text, c.document);
    EXPECT_EQ(text.substr(lines.start, lines.end - lines.start), c.lines) << c.text;
    EXPECT_EQ(lines.on_marker_line, c.on_marker_line) << c.text;
  }
}

TEST(MapQueries, AliasesAndAnchoredNodesInDocumentOrder) {
  const std::string text = "a: &x 1\nb: *x\nc: &y [*x]\n---\n- &z q\n- *z\n";
  SourceMap map = map_of(text);
  // An anchored node's span begins at its anchor, and the alias nested in &y is listed among the
  // aliases below.
  EXPECT_EQ(texts_of(map, text, anchor_nodes(map, false)),
            (std::vector<std::string>{"&x 1", "&y [*x]", "&z q"}));
  EXPECT_EQ(texts_of(map, text, anchor_nodes(map, true)),
            (std::vector<std::string>{"*x", "*x", "*z"}));
  EXPECT_TRUE(anchor_nodes(map_of("a: 1\n"), true).empty());
}

}  // namespace
}  // namespace quorvel
