// The debug dump's tree notation: exact renderings of hand-built trees, the
// float and string notations as tables, and whole texts loaded with early
// resolution.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "debug_dump/dump.hpp"
#include "debug_dump/float_notation.hpp"
#include "debug_dump/printable.hpp"
#include "loading/load.hpp"

namespace quorvel {
namespace {

// Renders values and node trees through the debug dump and compares the complete text, so a
// changed space, comma or line break fails a test. Small helpers turn the appending notation
// functions into ones that return a string, and the tables run through them row by row. Trees are
// either built by hand with an arena or loaded from YAML text with early resolution; both end in
// render_debug_dump, so one expected text can check both ways. The arena or the loaded documents
// stay in scope until the text is rendered.
std::string float_text(double value) {
  std::string out;
  append_float_notation(out, value);
  return out;
}

// The view carries its own length, so a string with a zero byte inside reaches the notation whole.
std::string string_text(std::string_view value) {
  std::string out;
  append_string_notation(out, value);
  return out;
}

// The rows pin both borders of the positional form: 1e-4 is still written as 0.0001 while 9.99e-5
// is scientific, and 9999999999999998.0 is positional while 1e16 is scientific. A whole number
// gets ".0" only in the positional form. Zero is positional and keeps its sign; NaN loses it.
TEST(DebugDumpFloatNotation, ShortestDigitsPositionalOrScientific) {
  const double inf = std::numeric_limits<double>::infinity();
  // Shortest means the fewest digits that read back as the same double: 4.9406564584124654e-324
  // needs only the digit 5, but 0.30000000000000004 needs all 17.
  const std::vector<std::pair<double, std::string>> cases = {
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {1.0, "1.0"},
      {-1.0, "-1.0"},
      {0.5, "0.5"},
      {123.456, "123.456"},
      {12.0, "12.0"},
      {0.1, "0.1"},
      {0.30000000000000004, "0.30000000000000004"},
      {1e-4, "0.0001"},
      {1.5e-4, "0.00015"},
      {9.99e-5, "9.99e-5"},
      {1e-5, "1e-5"},
      {1.5e-5, "1.5e-5"},
      {1e15, "1000000000000000.0"},
      {9999999999999998.0, "9999999999999998.0"},
      {1e16, "1e16"},
      {1e20, "1e20"},
      {-2.5e20, "-2.5e20"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {4.9406564584124654e-324, "5e-324"},
      {9223372036854775808.0, "9.223372036854776e18"},
      {std::nan(""), "NaN"},
      {-std::nan(""), "NaN"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  // Comparing texts rather than doubles is what makes the NaN and -0.0 rows work: NaN equals
  // nothing, and 0.0 == -0.0 holds.
  for (const auto& c : cases) EXPECT_EQ(float_text(c.first), c.second) << c.second;
}

TEST(DebugDumpStringNotation, EscapesAndNonPrintableCharacters) {
  // The row with a zero byte passes the length 3, because a string made from the bare literal
  // would end at the zero and hold only "a".
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "\"\""},
      {"plain text", "\"plain text\""},
      {"it's", "\"it's\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"a\\b", "\"a\\\\b\""},
      {"\t\r\n", "\"\\t\\r\\n\""},
      {std::string("a\0b", 3), "\"a\\0b\""},
      {"\x01\x1f\x7f", "\"\\u{1}\\u{1f}\\u{7f}\""},
      {"100%", "\"100%\""},
      {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                        // é stands as itself
      {"e\xCC\x81", "\"e\\u{301}\""},                            // combining acute accent (Mn)
      {"\xC2\x85", "\"\\u{85}\""},                               // next line (Cc)
      {"\xC2\xA0", "\"\\u{a0}\""},                               // no-break space (Zs)
      {"a b", "\"a b\""},                                        // U+0020 stands as itself
      {"\xE2\x80\x8B", "\"\\u{200b}\""},                         // zero width space (Cf)
      {"\xE2\x80\xA8\xE2\x80\xA9", "\"\\u{2028}\\u{2029}\""},    // Zl, Zp
      {"\xEF\xBB\xBF", "\"\\u{feff}\""},                         // byte order mark (Cf)
      {"\xEE\x80\x80", "\"\\u{e000}\""},                         // private use (Co)
      {"\xF0\x9F\x98\x80", "\"\xF0\x9F\x98\x80\""},              // emoji stands as itself
      {"\xF4\x8F\xBF\xBF", "\"\\u{10ffff}\""},                   // unassigned (Cn)
      {"\xE4\xB8\xAD", "\"\xE4\xB8\xAD\""},                      // CJK ideograph
      {"\xE0\xA4\x95\xE0\xA4\xBE", "\"\xE0\xA4\x95\\u{93e}\""},  // Devanagari vowel sign (Mc)
      {"\xFF", "\"\\u{fffd}\""},                                 // not UTF-8
      {"a\xC3", "\"a\\u{fffd}\""},                               // truncated character
  };
  for (const auto& c : cases) EXPECT_EQ(string_text(c.first), c.second) << c.second;
}

TEST(DebugDumpStringNotation, PrintableTableIsSortedAndDisjoint) {
  // ASSERT stops the test here on a short table; with an empty one, the count minus one at the end
  // would wrap around.
  ASSERT_GT(kNotPrintableRangeCount, 100u);
  for (std::size_t i = 0; i < kNotPrintableRangeCount; ++i) {
    EXPECT_LE(kNotPrintableRanges[i].first, kNotPrintableRanges[i].last) << i;
    // The first range has no predecessor, and i - 1 would wrap at zero.
    if (i > 0) {
      // Stricter than disjoint: ranges that merely touch fail too. After a range ending at 31, one
      // starting at 32 gives 32 > 32, which is false, so the two have to be merged into one.
      EXPECT_GT(kNotPrintableRanges[i].first, kNotPrintableRanges[i - 1].last + 1) << i;
    }
  }
  // Both ends of a range are inclusive, and the last one reaches the highest Unicode code point.
  EXPECT_EQ(kNotPrintableRanges[kNotPrintableRangeCount - 1].last, 0x10FFFFu);
}

// ---- trees built by hand ---------------------------------------------------------

TEST(DebugDumpTree, EmptyListOfDocuments) { EXPECT_EQ(render_debug_dump({}), "[]"); }

// The dump of the mapping {"a": 1}, built by hand or loaded from "a: 1".
const char* const kMappingOfAToOne =
    "[\n"
    "    Mapping(\n"
    "        {\n"
    "            Value(\n"
    "                String(\n"
    "                    \"a\",\n"
    "                ),\n"
    "            ): Value(\n"
    "                Integer(\n"
    "                    1,\n"
    "                ),\n"
    "            ),\n"
    "        },\n"
    "    ),\n"
    "]";

// The same constant is compared with the loaded text "a: 1" further down, so a hand-built and a
// loaded mapping have to render identically.
TEST(DebugDumpTree, MappingOfStringToInteger) {
  Arena arena;
  MappingBuilder builder;
  builder.insert(YamlNode::string_value("a"), YamlNode::integer_value(1));
  std::vector<YamlNode> documents = {builder.finish(arena)};
  EXPECT_EQ(render_debug_dump(documents), kMappingOfAToOne);
}

// One tree shows which nodes get the Value(...) layer: null, booleans, numbers and strings do,
// while Tagged, BadValue, Sequence and Mapping stand directly in the list.
TEST(DebugDumpTree, TaggedScalarsCollectionsAndEmptyValues) {
  Arena arena;
  // The tagged node is given the addresses of this local and of the inner node, so both have to
  // live until the dump is rendered.
  YamlTag tag{"!", "point"};
  YamlNode* inner = arena.allocate_array<YamlNode>(1);
  *inner = YamlNode::integer_value(-3);
  YamlNode* items = arena.allocate_array<YamlNode>(6);
  items[0] = YamlNode::tagged(&tag, inner);
  items[1] = YamlNode::null_value();
  items[2] = YamlNode::bool_value(false);
  items[3] = YamlNode::bad_value();
  // An empty collection needs no array: a null pointer with count zero renders as [] or {} on one
  // line.
  items[4] = YamlNode::sequence(nullptr, 0);
  items[5] = YamlNode::mapping(nullptr, 0);
  std::vector<YamlNode> documents = {YamlNode::sequence(items, 6), YamlNode::double_value(1e20)};
  EXPECT_EQ(render_debug_dump(documents),
            "[\n"
            "    Sequence(\n"
            "        [\n"
            "            Tagged(\n"
            "                Tag {\n"
            "                    handle: \"!\",\n"
            "                    suffix: \"point\",\n"
            "                },\n"
            "                Value(\n"
            "                    Integer(\n"
            "                        -3,\n"
            "                    ),\n"
            "                ),\n"
            "            ),\n"
            "            Value(\n"
            "                Null,\n"
            "            ),\n"
            "            Value(\n"
            "                Boolean(\n"
            "                    false,\n"
            "                ),\n"
            "            ),\n"
            "            BadValue,\n"
            "            Sequence(\n"
            "                [],\n"
            "            ),\n"
            "            Mapping(\n"
            "                {},\n"
            "            ),\n"
            "        ],\n"
            "    ),\n"
            "    Value(\n"
            "        FloatingPoint(\n"
            "            1e20,\n"
            "        ),\n"
            "    ),\n"
            "]");
}

// The line feed is written as the two characters \n, so the indentation of the tree does not
// depend on what a string holds.
TEST(DebugDumpTree, LineBreaksInsideAStringKeepTheItemOnOneLine) {
  std::vector<YamlNode> documents = {YamlNode::string_value("two\nlines")};
  EXPECT_EQ(render_debug_dump(documents),
            "[\n"
            "    Value(\n"
            "        String(\n"
            "            \"two\\nlines\",\n"
            "        ),\n"
            "    ),\n"
            "]");
}

// ---- texts loaded with early resolution ----------------------------------------

std::string dump_text(const std::string& text) {
  // The roots are rendered while this local still exists; the returned string no longer depends on
  // it.
  LoadedDocuments documents;
  LoadOptions options;
  // Needed for texts such as "--- 1\n--- 2", which hold more than one document.
  options.multi = true;
  options.early_resolution = true;
  std::string error;
  // A failed load comes back as text, so the comparison in the test shows the message. It cannot
  // pass for a dump, which starts with "[".
  if (!load_yaml_documents(text, options, documents, error)) return "error: " + error;
  return render_debug_dump(documents.roots);
}

// The dump of a one-entry mapping "x: <value>" whose value renders as `value`
// (written at depth 0, without indentation).
std::string dump_of_x(const std::string& value) {
  std::string indented;
  for (char c : value) {
    indented += c;
    // The value sits three levels deep at four spaces each, so every line after its first gets
    // twelve more. In "Value(\n    Null,\n)" the second line ends up with 16 spaces; the first
    // line needs none because it follows "): ".
    if (c == '\n') indented += "            ";
  }
  return "[\n    Mapping(\n        {\n            Value(\n                String(\n"
         "                    \"x\",\n                ),\n            ): " +
         indented + ",\n        },\n    ),\n]";
}

TEST(DebugDumpLoaded, DocumentedExample) {
  EXPECT_EQ(dump_text("a: 1"), kMappingOfAToOne);
  // A text without content gives no document at all, not one document holding null.
  EXPECT_EQ(dump_text(""), "[]");
  EXPECT_EQ(dump_text("# nothing but a comment"), "[]");
  EXPECT_EQ(dump_text("--- 1\n--- 2"),
            "[\n    Value(\n        Integer(\n            1,\n        ),\n    ),\n"
            "    Value(\n        Integer(\n            2,\n        ),\n    ),\n]");
}

// Core tags steer the typing and then vanish, so "!!int 12" and "12" render alike, and a text that
// does not fit its tag gives BadValue. Quotes keep digits a string. A custom tag wraps the value,
// which is typed by the same rules inside it: 1 is an integer, '1' a string.
TEST(DebugDumpLoaded, ScalarsAreTypedWhileLoading) {
  const std::string integer_12 = "Value(\n    Integer(\n        12,\n    ),\n)";
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"x: !!int 12", integer_12},
      {"x: 12", integer_12},
      {"x: 100", "Value(\n    Integer(\n        100,\n    ),\n)"},
      {"x: !!int abc", "BadValue"},
      {"x: !!bool True", "BadValue"},
      {"x: \"12\"", "Value(\n    String(\n        \"12\",\n    ),\n)"},
      {"x: 1.0e20", "Value(\n    FloatingPoint(\n        1e20,\n    ),\n)"},
      {"x: 0.00001", "Value(\n    FloatingPoint(\n        1e-5,\n    ),\n)"},
      {"x: .nan", "Value(\n    FloatingPoint(\n        NaN,\n    ),\n)"},
      {"x: ~", "Value(\n    Null,\n)"},
      {"x: 100%", "Value(\n    String(\n        \"100%\",\n    ),\n)"},
      {"x: !point 1",
       "Tagged(\n    Tag {\n        handle: \"!\",\n        suffix: \"point\",\n    },\n"
       "    Value(\n        Integer(\n            1,\n        ),\n    ),\n)"},
      {"x: !point '1'",
       "Tagged(\n    Tag {\n        handle: \"!\",\n        suffix: \"point\",\n    },\n"
       "    Value(\n        String(\n            \"1\",\n        ),\n    ),\n)"},
      {"x: !!seq [a]",
       "Sequence(\n    [\n        Value(\n            String(\n                \"a\",\n"
       "            ),\n        ),\n    ],\n)"},
      {"x: &a [*a]", "Sequence(\n    [\n        BadValue,\n    ],\n)"},
  };
  for (const auto& c : cases) EXPECT_EQ(dump_text(c.first), dump_of_x(c.second)) << c.first;
}

// The layout is pinned by the literal texts above, so here the expected side is rendered from a
// built tree and only structure and entry order are at stake.
TEST(DebugDumpLoaded, TwoLinesGiveOneMappingOfTwoEntries) {
  Arena arena;
  MappingBuilder builder;
  builder.insert(YamlNode::string_value("a"), YamlNode::integer_value(1));
  builder.insert(YamlNode::string_value("b"), YamlNode::integer_value(2));
  std::vector<YamlNode> expected = {builder.finish(arena)};
  EXPECT_EQ(dump_text("a: 1\nb: 2"), render_debug_dump(expected));
}

TEST(DebugDumpLoaded, ParseErrorsAreReportedNotRendered) {
  // rfind with position 0 can match only at the very start, so a result of 0 means the prefix is
  // there; the rest of the message is left open.
  EXPECT_EQ(dump_text("*a").rfind("error: YAML parse error: ", 0), 0u);
}

}  // namespace
}  // namespace quorvel
