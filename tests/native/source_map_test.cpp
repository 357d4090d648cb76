// The source map behind lossless editing: node ranges (properties included,
// block collections ending with their last child, block scalars without
// their trailing blank lines), the tree links, anchors and aliases, the
// documents, and the first document only without `multi`.
#include "editing/source_map.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// The text of each node's range, in document order.
std::vector<std::string> node_texts(std::string_view text, bool multi = true) {
  SourceMap map;
  std::string error;
  EXPECT_TRUE(build_source_map(text, multi, map, error)) << error;
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < map.nodes.size(); ++i)
    texts.emplace_back(text.substr(map.nodes[i].start, map.nodes[i].end - map.nodes[i].start));
  return texts;
}

TEST(SourceMap, NodeRangesCoverExactlyTheNodeText) {
  struct Case {
    const char* text;
    std::vector<std::string> nodes;
  };
  const std::vector<Case> cases = {
      {"a: 1   # note\nb: 'q'\n", {"a: 1   # note\nb: 'q'", "a", "1", "b", "'q'"}},
      {"k: &x !t\n  - 1\n  - [2, {c: d}]\n# after\n",
       {"k: &x !t\n  - 1\n  - [2, {c: d}]", "k", "&x !t\n  - 1\n  - [2, {c: d}]", "1",
        "[2, {c: d}]", "2", "{c: d}", "c", "d"}},
      {"lit: |\n  one\n  two\n\n\nnext: 2\n",
       {"lit: |\n  one\n  two\n\n\nnext: 2", "lit", "|\n  one\n  two\n", "next", "2"}},
      {"keep: |+\n  one\n\nz: 1\n", {"keep: |+\n  one\n\nz: 1", "keep", "|+\n  one\n\n", "z", "1"}},
      // A line of spaces longer than the content's indentation is content.
      {"foo: |\n  x\n   \n", {"foo: |\n  x\n   \n", "foo", "|\n  x\n   \n"}},
      // With an indentation indicator, the content's indentation is the
      // indicator's, not the first line's: a line of 3 spaces is content
      // under "|2" (" "), a line of 2 is blank.
      {"code: |2\n    indented\n   \nz: 1\n",
       {"code: |2\n    indented\n   \nz: 1", "code", "|2\n    indented\n   \n", "z", "1"}},
      {"code: >2-\n    a\n  \n\nz: 1\n",
       {"code: >2-\n    a\n  \n\nz: 1", "code", ">2-\n    a\n", "z", "1"}},
      {"m:\n  code: |1\n     x\n    \n",
       {"m:\n  code: |1\n     x\n    \n", "m", "code: |1\n     x\n    \n", "code",
        "|1\n     x\n    \n"}},
      {"- |2\r\n    x\r\n   \r\n  \r\n- y\r\n",
       {"- |2\r\n    x\r\n   \r\n  \r\n- y", "|2\r\n    x\r\n   \r\n", "y"}},
      // No content: the header's line; a document end ends the lines.
      {"a: |\n\n\nb: 1\n", {"a: |\n\n\nb: 1", "a", "|\n", "b", "1"}},
      {"|\n x\n\n...\n", {"|\n x\n"}},
      {"- &a a\n-\n- *a\n", {"- &a a\n-\n- *a", "&a a", "", "*a"}},
      {"? k\n", {"? k", "k", ""}},
  };
  for (const Case& test : cases) EXPECT_EQ(node_texts(test.text), test.nodes) << test.text;
}

TEST(SourceMap, LinksParentsSubtreesAnchorsAndAliases) {
  SourceMap map;
  std::string error;
  ASSERT_TRUE(build_source_map("a: &x [1, 2]\nb: *x\n", true, map, error));
  ASSERT_EQ(map.nodes.size(), 7u);
  const std::vector<std::int32_t> parents = {-1, 0, 0, 2, 2, 0, 0};
  const std::vector<std::int32_t> lasts = {6, 1, 4, 3, 4, 5, 6};
  for (std::size_t i = 0; i < map.nodes.size(); ++i) {
    EXPECT_EQ(map.nodes[i].parent, parents[i]) << i;
    EXPECT_EQ(map.nodes[i].last, lasts[i]) << i;
  }
  EXPECT_EQ(map.nodes[2].kind, MappedKind::Sequence);
  EXPECT_EQ(map.nodes[2].style, MappedStyle::Flow);
  EXPECT_EQ(map.nodes[0].style, MappedStyle::Block);
  EXPECT_EQ(map.nodes[6].kind, MappedKind::Alias);
  EXPECT_NE(map.anchor_of(2), 0u);
  EXPECT_EQ(map.anchor_of(6), map.anchor_of(2));
  EXPECT_EQ(map.anchor_of(3), 0u);
  EXPECT_EQ(map.anchors.size(), 2u);
  EXPECT_EQ(map.nodes[3].column, 7u);
}

TEST(SourceMap, DocumentsAndTheFirstDocumentOnly) {
  const std::string text = "# c\n--- a\n...\n--- [b]\n";
  SourceMap map;
  std::string error;
  ASSERT_TRUE(build_source_map(text, true, map, error));
  ASSERT_EQ(map.documents.size(), 2u);
  EXPECT_EQ(text.substr(map.documents[0].start, map.documents[0].end - map.documents[0].start),
            "--- a\n...");
  EXPECT_TRUE(map.documents[0].explicit_start);
  EXPECT_TRUE(map.documents[0].explicit_end);
  EXPECT_EQ(map.documents[1].root, 1);
  EXPECT_EQ(map.document_of(0), 0u);
  EXPECT_EQ(map.document_of(1), 1u);
  // Without multi the text after the first document is not read, even when
  // it is not YAML (the body after front matter).
  const std::string front_matter = "---\ntitle: x\n---\n# Body: not [YAML\n";
  ASSERT_TRUE(build_source_map(front_matter, false, map, error)) << error;
  EXPECT_EQ(map.documents.size(), 1u);
  EXPECT_EQ(map.nodes.size(), 3u);
}

TEST(SourceMap, BlockScalarHeadersAsTheScannerReadThem) {
  struct Case {
    const char* text;
    const char* indicators;  // the header from its "|" or ">"
    Chomping chomping;
    int indentation;
    const char* node;  // the node's text, trailing blank lines left out but for keep
  };
  const Case cases[] = {
      {"a: | # note\n  text\n\nb: 1\n", "|", Chomping::Clip, 0, "| # note\n  text\n"},
      // A tab before a comment holding "+" is no keep chomping.
      {"a: |\t# x|+\n  text\n\nb: 1\n", "|", Chomping::Clip, 0, "|\t# x|+\n  text\n"},
      {"a: >2- # c\n   x\n\nb: 1\n", ">2-", Chomping::Strip, 2, ">2- # c\n   x\n"},
      {"a: !t |+\n  x\n\nb: 1\n", "|+", Chomping::Keep, 0, "!t |+\n  x\n\n"},
  };
  for (const Case& c : cases) {
    SourceMap map;
    std::string error;
    ASSERT_TRUE(build_source_map(c.text, false, map, error)) << c.text << error;
    std::string_view text = c.text;
    const MappedBlockHeader* header = map.block_header_of(2);
    ASSERT_NE(header, nullptr) << c.text;
    EXPECT_EQ(text.substr(header->start, header->end - header->start), c.indicators) << c.text;
    EXPECT_EQ(header->chomping, c.chomping) << c.text;
    EXPECT_EQ(header->indentation, c.indentation) << c.text;
    EXPECT_EQ(text.substr(map.nodes[2].start, map.nodes[2].end - map.nodes[2].start), c.node)
        << c.text;
    EXPECT_EQ(map.block_header_of(1), nullptr) << c.text;
  }
}

TEST(SourceMap, TextThatIsNotYamlGivesTheParseError) {
  SourceMap map;
  std::string error;
  EXPECT_FALSE(build_source_map("a: [1", true, map, error));
  EXPECT_EQ(error.rfind("YAML parse error: ", 0), 0u) << error;
}

}  // namespace
}  // namespace quorvel
