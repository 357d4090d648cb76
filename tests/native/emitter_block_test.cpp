// Literal and folded block scalars, folding to a width, and the cases where
// a block would not read back as its string.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "emitter/yaml_emitter.hpp"
#include "emitter_test_support.hpp"

namespace quorvel {
namespace {

using testing_support::format_single;
using testing_support::no_width;
using testing_support::Trees;
using testing_support::width_of;

// Pins the exact text the emitter gives to strings that take a block style, and to similar strings
// that must stay plain or quoted. Table rows pair a string and a width with the expected output;
// format_single writes a tree built with Trees, and the two texts are compared byte for byte. The
// tables go from a value under a short key, to other places in a tree, to the end of a document. A
// sweep then moves single characters through a long line, and break_line is called directly,
// without a tree, on a table of its own.
struct BlockCase {
  const char* name;
  EmitWidth width;
  std::string text;      // the value of key "k" in a top-level mapping
  std::string expected;  // format_yaml() text
};

// 33 characters. At width 20 with an indentation of 2, 18 columns are left: "one two three four"
// fills them exactly and "five six seven" goes to the next line.
const std::string kSeven = "one two three four five six seven";

// The key, its colon and a space take 3 columns, so a text stays beside the key while 3 plus its
// written width is within the limit. Quotes belong to that width: "#aa bb" would need 3 + 8 = 11
// columns at width 10, so it becomes a folded block, where it needs no quotes and its 6 characters
// fit on one line.
TEST(EmitterBlock, ValuesOfATopLevelKey) {
  // In a folded block a lone line break reads back as a space, and n line feeds need n empty
  // lines, so the two after delta give two empty lines. Width 12 leaves 10 columns, and "gamma
  // delta" has 11 characters, hence the split. The 2 in |2- states the indentation; without it a
  // reader would count the text's own leading space as indentation. Some C++ literals are cut
  // after a hex escape because a following b would be taken as another hex digit.
  const std::vector<BlockCase> cases = {
      {"folds to the width", width_of(20), kSeven, "k: >-\n  one two three four\n  five six seven"},
      {"folds with a final line feed, ending the text with it", width_of(20), kSeven + "\n",
       "k: >\n  one two three four\n  five six seven\n"},
      {"paragraphs", width_of(12), "alpha beta gamma delta\n\nshort",
       "k: >-\n  alpha beta\n  gamma\n  delta\n\n\n  short"},
      {"width 1 puts every word on its own line", width_of(1), "aaaa bbbb cccc dddd eeee",
       "k: >-\n  aaaa\n  bbbb\n  cccc\n  dddd\n  eeee"},
      {"no break candidate", width_of(10), "nospacesatallinthistextxx",
       "k: nospacesatallinthistextxx"},
      {"a word longer than the width stays whole", width_of(10), std::string(25, 'x') + " y",
       "k: >-\n  " + std::string(25, 'x') + "\n  y"},
      {"double spaces are no break candidates", width_of(10), "aaaa  bbbb  cccc  dddd",
       "k: aaaa  bbbb  cccc  dddd"},
      {"a text that fits is not folded", width_of(20), "short text", "k: short text"},
      {"digits without a space are quoted, not folded", width_of(13), "0123456789",
       "k: \"0123456789\""},
      {"leading space: literal with indicator", no_width(), " lead\nx", "k: |2-\n   lead\n  x"},
      {"empty line inside, final line feed ending the text", no_width(), "a\n\nb\n",
       "k: |\n  a\n\n  b\n"},
      {"ends with two line feeds: quoted", no_width(), "a\nb\n\n", "k: \"a\\nb\\n\\n\""},
      {"line feeds only: quoted", no_width(), "\n\n", "k: \"\\n\\n\""},
      {"one line feed only: quoted", no_width(), "\n", "k: \"\\n\""},
      {"the indicator looks past leading line feeds", no_width(), "\n a", "k: |2-\n\n   a"},
      {"leading tab takes the indicator", no_width(), "\tx\ny", "k: |2-\n  \tx\n  y"},
      {"carriage return: quoted", no_width(), "a\r\nb", "k: \"a\\r\\nb\""},
      {"an unsafe character on a later line drops the lines written before", no_width(),
       "ok line\nfine line\nbad\x01", "k: \"ok line\\nfine line\\nbad\\u0001\""},
      {"a later line with an unsafe character after a line feed", no_width(),
       "\n\nab\ncd\xc2\x80\n", "k: \"\\n\\nab\\ncd\xc2\x80\\n\""},
      {"paragraphs that fit are literal, not folded", width_of(20), "ab cd\n\nef",
       "k: |-\n  ab cd\n\n  ef"},
      {"above U+D7FFF: quoted", no_width(), "a\n\xF3\x98\x80\x80", "k: \"a\\n\xF3\x98\x80\x80\""},
      {"just below U+D8000: literal", no_width(), "a\n\xF3\x97\xBF\xBF",
       "k: |-\n  a\n  \xF3\x97\xBF\xBF"},
      {"trailing spaces stay on their lines", no_width(), "a  \nb", "k: |-\n  a  \n  b"},
      {"lines of spaces are content", no_width(), "a\n   \nb", "k: |-\n  a\n     \n  b"},
      {"U+0085 and U+2028 are not line breaks", no_width(),
       "a\xC2\x85"
       "b\nc\xE2\x80\xA8",
       "k: |-\n  a\xC2\x85"
       "b\n  c\xE2\x80\xA8"},
      {"byte order mark inside: quoted, not literal", no_width(),
       "a\n\xEF\xBB\xBF"
       "b",
       "k: \"a\\n\xEF\xBB\xBF"
       "b\""},
      {"byte order mark inside: quoted, not folded", width_of(5), "abc def ghi\xEF\xBB\xBF",
       "k: \"abc def ghi\xEF\xBB\xBF\""},
      {"three line feeds keep a paragraph out of folding", width_of(10), "aaaa bbbb\n\n\ncccc",
       "k: |-\n  aaaa bbbb\n\n\n  cccc"},
      {"folded paragraph with leading space refused", width_of(10), "aaaa bbbb\n\n cccc dddd",
       "k: |-\n  aaaa bbbb\n\n   cccc dddd"},
      {"quoted width decides the fold", width_of(10), "#aa bb", "k: >-\n  #aa bb"},
      {"multi-byte characters count once", width_of(12),
       "\xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9",
       "k: >-\n  \xC3\xA9\xC3\xA9\xC3\xA9 \xC3\xA9\xC3\xA9\n  \xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"},
  };
  for (const BlockCase& c : cases) {
    // Declared before the node is built, so the storage behind the nodes lasts through the
    // comparison and is released before the next row.
    Trees t;
    EXPECT_EQ(format_single(t.map({{t.str("k"), t.str(c.text)}}), c.width), c.expected) << c.name;
  }
}

TEST(EmitterBlock, PlacesAndLevels) {
  // Stands ahead of the table because the rows hold nodes built in it until the loop ends.
  Trees t;
  struct PlaceCase {
    const char* name;
    EmitWidth width;
    YamlNode node;
    std::string expected;
  };
  // The first row needs 15 columns for key and colon plus 18 for the text, too many for width 20,
  // but 2 + 18 fits exactly on its own line. One mapping deeper the indentation is 4, which leaves
  // 16 columns, so kSeven takes three lines of 13, 13 and 5 characters. At width 1 the indentation
  // alone exceeds the limit; the words then stand one to a line instead of the block being given
  // up.
  const std::vector<PlaceCase> cases = {
      {"does not fit after the key but fits its own line", width_of(20),
       t.map({{t.str("key_name_long"), t.str("one two three four")}}),
       "key_name_long: >-\n  one two three four"},
      {"nested value folds to the deeper indentation", width_of(20),
       t.map({{t.str("k"), t.map({{t.str("j"), t.str(kSeven)}})}}),
       "k:\n  j: >-\n    one two three\n    four five six\n    seven"},
      {"the only document", width_of(20), t.str(kSeven),
       ">-\n  one two three four\n  five six seven"},
      {"sequence item", width_of(20), t.seq({t.str(kSeven)}),
       "- >-\n  one two three four\n  five six seven"},
      {"nested sequence item", no_width(), t.seq({t.seq({t.str("a\nb")})}), "- - |-\n    a\n    b"},
      {"tagged literal", no_width(), t.map({{t.str("k"), t.local("t", t.str("a\nb"))}}),
       "k: !t |-\n  a\n  b"},
      {"a multi-line simple key is quoted, never a block", width_of(5),
       t.map({{t.str("aa bb\ncc dd"), t.integer(1)}}), "\"aa bb\\ncc dd\": 1"},
      {"width smaller than the indentation", width_of(1),
       t.map({{t.str("k"), t.map({{t.str("j"), t.str("aa bb")}})}}), "k:\n  j: >-\n    aa\n    bb"},
  };
  for (const PlaceCase& c : cases) EXPECT_EQ(format_single(c.node, c.width), c.expected) << c.name;
}

// A single document has no line break after its last line, so a final block
// with "clip" chomping would lose the line feed it ends with; the text of such
// a document ends with one line feed. Documents of a multi-document text end
// with a line feed anyway.
TEST(EmitterBlock, FinalClippedBlockKeepsItsLineFeed) {
  struct EndCase {
    const char* name;
    EmitWidth width;
    std::string text;
    std::string expected;
  };
  // A block marked |- or >- reads back without a final line feed, so its text stops at the last
  // character. Two final line feeds lead to quotes, where the escapes carry both.
  const std::vector<EndCase> cases = {
      {"top-level literal", no_width(), "a\nb\n", "|\n  a\n  b\n"},
      {"top-level folded", width_of(20), kSeven + "\n",
       ">\n  one two three four\n  five six seven\n"},
      {"stripped block needs nothing", no_width(), "a\nb", "|-\n  a\n  b"},
      {"quoted needs nothing", no_width(), "a\nb\n\n", "\"a\\nb\\n\\n\""},
  };
  for (const EndCase& c : cases) {
    Trees t;
    EXPECT_EQ(format_single(t.str(c.text), c.width), c.expected) << c.name;
  }
  Trees t;
  // Both values end with a line feed, but only the last one in the text needs it added: the block
  // under a is already ended by the line break before b.
  YamlNode last_value = t.map({{t.str("a"), t.str("x\n")}, {t.str("b"), t.seq({t.str("y\n")})}});
  EXPECT_EQ(format_single(last_value), "a: |\n  x\nb:\n  - |\n    y\n");
  YamlNode documents[] = {t.str("a\n"), t.str("b\n")};
  // The line feed that closes a document also ends its block, so one is expected there, not two.
  EXPECT_EQ(emit_documents(documents, 2, true, EmitWidth{}), "---\n|\n  a\n---\n|\n  b\n");
}

// A character that may not stand in a block keeps a multi-line text out of
// the literal style wherever it stands in the line; tabs may stand anywhere.
TEST(EmitterBlock, EveryPlaceOfAnUnsafeCharacterIsFound) {
  Trees t;
  const std::vector<std::string> unsafe = {"\x01", "\x08",     "\x0b",     "\x0d",        "\x1f",
                                           "\x7f", "\xc2\x80", "\xc2\x9f", "\xef\xbb\xbf"};
  const std::string line = "abcdefghijklmnopqrstuvwx";  // three blocks of eight bytes
  const std::string long_line = line + line;            // three steps of sixteen
  for (const std::string& character : unsafe) {
    // Runs up to and including the size, so the character is also tried after the last byte: 49
    // places in a line of 48 bytes.
    for (std::size_t at = 0; at <= long_line.size(); ++at) {
      // The leading "first" line makes the text multi-line, which would be written as a literal
      // block if the character allowed it.
      std::string text = "first\n" + long_line.substr(0, at) + character + long_line.substr(at);
      std::string written = format_single(t.str(text));
      // The first byte is enough to tell the styles apart, since a literal block would begin with
      // '|'. The mask in the message keeps bytes above 0x7F from printing as negative numbers
      // where char is signed.
      EXPECT_EQ(written.front(), '"')
          << "unsafe byte " << static_cast<int>(character[0] & 0xFF) << " at " << at;
    }
  }
  // Safe characters that are not printable ASCII (a tab, two-, three- and
  // four-byte characters, U+0085) stay in the block at every place, also
  // across the sixteen-byte steps of a long line.
  for (const char* character : {"\t", "\xc3\xa9", "\xc2\x85", "\xe6\xbc\xa2", "\xf0\x9f\x98\x80"}) {
    for (std::size_t at = 0; at <= long_line.size(); ++at) {
      std::string line_with = long_line.substr(0, at) + character + long_line.substr(at);
      // Uses the line twice, so the character is met both in a line that ends with a line feed and
      // in one that ends with the text.
      std::string text = "first\n" + line_with + "\n" + line_with;
      EXPECT_EQ(format_single(t.str(text)), "|-\n  first\n  " + line_with + "\n  " + line_with)
          << "byte " << static_cast<int>(character[0] & 0xFF) << " at " << at;
    }
  }
}

TEST(EmitterBlock, BreakLine) {
  struct BreakCase {
    std::string text;
    std::size_t available;
    std::vector<std::string> lines;  // empty: not broken
  };
  // The limit is inclusive: "a b c" has 5 characters and is left alone at 5, while at 3 it gives
  // "a b" and "c". A word longer than the limit stays whole. A break replaces a single space
  // between two other characters, so the spaces at the ends of " lead trail " stay with their
  // words, and neither a tab nor a space beside a tab is a place to break.
  const std::vector<BreakCase> cases = {
      {"a b c", 5, {}},
      {"a b c", 3, {"a b", "c"}},
      {"a b c", 0, {"a", "b", "c"}},
      {"aaa bbb", 2, {"aaa", "bbb"}},
      {" lead trail ", 3, {" lead", "trail "}},
      {"a\tb c", 2, {"a\tb", "c"}},
      {"a \tb c", 2, {"a \tb", "c"}},
      {"x", 0, {}},
      {"", 0, {}},
  };
  for (const BreakCase& c : cases) {
    std::vector<std::string_view> lines;
    std::vector<std::size_t> scratch;
    bool broken = break_line(c.text, c.available, lines, scratch);
    // The result and the lines must agree: a text that isn't broken returns false and, by the next
    // check, leaves the vector empty.
    EXPECT_EQ(broken, !c.lines.empty()) << c.text;
    // The views are copied into strings so that both sides of the comparison have the same type.
    EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.end()), c.lines) << c.text;
  }
}

}  // namespace
}  // namespace quorvel
