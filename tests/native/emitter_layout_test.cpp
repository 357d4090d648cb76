// Documents, block collections, simple and complex keys, and tags.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/internal_fault.hpp"
#include "emitter_test_support.hpp"

namespace quorvel {
namespace {

using testing_support::format_single;
using testing_support::Trees;

// Pins how whole documents are laid out: indentation of nested collections, the choice between
// "key: value" and the "? key" form, the place of tags, and the "---" framing. Rows hold a tree
// and its expected text, and format_single writes the tree for an exact comparison. Framing is
// checked through emit_documents, which takes an array of roots and a flag for several documents.
// The last test feeds in node kinds that the emitter rejects and expects an InternalFault instead
// of text.
struct LayoutCase {
  std::string name;
  YamlNode node;
  std::string expected;  // format_yaml() text of one document
};

TEST(EmitterLayout, SingleDocuments) {
  Trees t;
  // One key on each side of the limit for a simple key: 1024 characters still give "key: value",
  // 1025 need the "? " form.
  const std::string key1024(1024, 'k'), key1025(1025, 'k');
  // The leading space forces quotes, so the written width is 1 + 1021 + 2 = 1024; the next string
  // comes to 1025. Counting only the characters of the string would put both on the simple side.
  const std::string quoted_1022 = " " + std::string(1021, 'q');  // 1022 characters + 2 quotes
  const std::string quoted_1023 = " " + std::string(1022, 'q');  // 1023 characters + 2 quotes
  // Nested collections start on the line of their "- ", "? " or ": " marker, and their later
  // entries move in by 2 to line up with the first. A tag breaks this: after "!t" a non-empty
  // collection starts on a new line, while an empty one stays beside the tag as [] or {}. A
  // collection used as a key takes the "? " form even when empty. The key y is quoted because YAML
  // 1.1 reads it as a boolean.
  std::vector<LayoutCase> cases = {
      {"nested collections",
       t.map({{t.str("a"), t.integer(1)},
              {t.str("b"), t.seq({t.str("x"), t.seq({t.str("y"), t.str("z")}),
                                  t.map({{t.str("k"), t.str("v")}, {t.str("k2"), t.null()}})})},
              {t.str("c"), t.map({})},
              {t.str("d"), t.seq({})}}),
       "a: 1\nb:\n  - x\n  - - \"y\"\n    - z\n  - k: v\n    k2: ~\nc: {}\nd: []"},
      {"sequence key is complex", t.map({{t.seq({t.str("p"), t.str("q")}), t.str("complex")}}),
       "? - p\n  - q\n: complex"},
      {"tagged mapping value: the tag line ends with the tag",
       t.map({{t.str("e"), t.local("foo", t.map({{t.str("x"), t.real(1.0)}}))}}),
       "e: !foo\n  x: 1.0"},
      {"top-level tagged mapping", t.local("foo", t.map({{t.str("x"), t.real(1.0)}})),
       "!foo\nx: 1.0"},
      {"three levels of mappings",
       t.map({{t.str("a"), t.map({{t.str("b"), t.map({{t.str("c"), t.integer(1)}})}})}}),
       "a:\n  b:\n    c: 1"},
      {"mapping in a sequence lines up under its first key",
       t.seq({t.map(
           {{t.str("a"), t.integer(1)}, {t.str("b"), t.seq({t.integer(2), t.integer(3)})}})}),
       "- a: 1\n  b:\n    - 2\n    - 3"},
      {"sequence of sequences", t.seq({t.seq({t.seq({t.integer(1)}), t.integer(2)}), t.integer(3)}),
       "- - - 1\n  - 2\n- 3"},
      {"empty collections in place",
       t.seq({t.seq({}), t.map({}), t.map({{t.str("k"), t.seq({})}})}), "- []\n- {}\n- k: []"},
      {"top-level empty sequence", t.seq({}), "[]"},
      {"top-level empty mapping", t.map({}), "{}"},
      {"top-level scalar", t.str("word"), "word"},
      {"tagged scalar", t.local("point", t.str("x")), "!point x"},
      {"tagged empty collections",
       t.map({{t.str("k"), t.local("t", t.seq({}))}, {t.str("m"), t.local("u", t.map({}))}}),
       "k: !t []\nm: !u {}"},
      {"tagged sequence as a sequence item",
       t.seq({t.local("t", t.seq({t.str("a"), t.str("b")})), t.str("c")}),
       "- !t\n  - a\n  - b\n- c"},
      {"tagged sequence as a mapping value",
       t.map({{t.str("k"), t.local("t", t.seq({t.str("a"), t.str("b")}))}}), "k: !t\n  - a\n  - b"},
      {"empty tag suffix", t.local("", t.integer(1)), "! 1"},
      {"secondary-handle form", t.local("!int", t.str("12")), "!!int \"12\""},
      {"verbatim form", t.local("<urn:point>", t.str("p")), "!<urn:point> p"},
      {"other handles are written before the '!'", t.tagged("tag:x,1:", "y", t.str("v")),
       "tag:x,1:!y v"},
      {"mapping key is complex, written compactly",
       t.map({{t.map({{t.str("a"), t.integer(1)}, {t.str("b"), t.integer(2)}}), t.str("v")}}),
       "? a: 1\n  b: 2\n: v"},
      {"value of a complex key is compact",
       t.map({{t.seq({t.integer(1)}),
               t.map({{t.str("x"), t.integer(1)}, {t.str("y"), t.integer(2)}})}}),
       "? - 1\n: x: 1\n  \"y\": 2"},
      {"empty collections as keys are complex",
       t.map({{t.seq({}), t.str("s")}, {t.map({}), t.str("m")}}), "? []\n: s\n? {}\n: m"},
      {"tagged scalar key is simple", t.map({{t.local("t", t.str("x")), t.str("v")}}), "!t x: v"},
      {"tagged sequence key is complex", t.map({{t.local("t", t.seq({t.integer(1)})), t.str("v")}}),
       "? !t\n  - 1\n: v"},
      {"scalar keys of every kind",
       t.map({{t.null(), t.integer(1)},
              {t.boolean(true), t.integer(2)},
              {t.integer(-3), t.integer(3)},
              {t.real(1.5), t.integer(4)},
              {t.str(""), t.integer(5)}}),
       "~: 1\ntrue: 2\n-3: 3\n1.5: 4\n\"\": 5"},
      {"key of 1024 characters is simple", t.map({{t.str(key1024), t.integer(1)}}),
       key1024 + ": 1"},
      {"key of 1025 characters is complex", t.map({{t.str(key1025), t.integer(1)}}),
       "? " + key1025 + "\n: 1"},
      {"quotes count toward the key width (1024)", t.map({{t.str(quoted_1022), t.integer(1)}}),
       "\"" + quoted_1022 + "\": 1"},
      {"quotes count toward the key width (1025)", t.map({{t.str(quoted_1023), t.integer(1)}}),
       "? \"" + quoted_1023 + "\"\n: 1"},
      {"a multi-line simple key is double-quoted", t.map({{t.str("a\nb"), t.str("c\nd")}}),
       "\"a\\nb\": |-\n  c\n  d"},
      {"a long complex key is written in key mode",
       t.map({{t.str(std::string(1030, 'x') + "\nz"), t.integer(1)}}),
       "? \"" + std::string(1030, 'x') + "\\nz\"\n: 1"},
      {"inside a complex mapping key, values after the first key leave key mode",
       t.map({{t.map({{t.str("a"), t.str("x\ny")}}), t.integer(1)}}), "? a: |-\n    x\n    y\n: 1"},
  };
  // The row's name is the only label in a failure message, so a new row needs one that tells it
  // apart.
  for (const LayoutCase& c : cases) EXPECT_EQ(format_single(c.node), c.expected) << c.name;
}

TEST(EmitterLayout, DocumentFraming) {
  Trees t;
  // Shared by the rows below, which vary only how many of the two roots are passed and whether the
  // framing is on.
  YamlNode two[] = {t.str("a"), t.seq({t.integer(1)})};
  struct FramingCase {
    const char* name;
    std::size_t count;
    bool multi;
    std::string expected;
  };
  // With multi, each document gets "---" before it and a line feed after it. Without multi a count
  // of 2 still writes only the first root, and its "---" line depends on the form of the call, as
  // the last row shows.
  const FramingCase cases[] = {
      {"two documents", 2, true, "---\na\n---\n- 1\n"},
      {"no documents with multi (a lone \"---\" would be one null document)", 0, true, ""},
      {"no documents without multi", 0, false, ""},
      {"without multi only the first document, no final line feed", 2, false, "---\na"},
  };
  for (const FramingCase& c : cases)
    EXPECT_EQ(emit_documents(two, c.count, c.multi, EmitWidth{}), c.expected) << c.name;
}

TEST(EmitterLayout, RefusesParserOnlyNodes) {
  Trees t;
  struct RefusedCase {
    const char* name;
    YamlNode node;
  };
  // Puts the rejected kinds at the root, in a sequence, as a mapping key and under a tag, because
  // the check must hold wherever the emitter meets such a node, not just at the top.
  const RefusedCase cases[] = {
      {"representation", YamlNode::representation("x", ScalarStyle::Plain, nullptr)},
      {"alias", YamlNode::alias(3)},
      {"bad value", YamlNode::bad_value()},
      {"inside a sequence", t.seq({t.integer(1), YamlNode::bad_value()})},
      {"as a mapping key", t.map({{YamlNode::alias(1), t.integer(1)}})},
      {"inside a tag", t.local("x", YamlNode::representation("x", ScalarStyle::Plain, nullptr))},
  };
  for (const RefusedCase& c : cases) {
    try {
      // The text is dropped on purpose; what counts is that the call doesn't return.
      format_single(c.node);
      // Reached only when nothing was thrown. It records the failure without leaving the loop, so
      // the remaining rows still run.
      ADD_FAILURE() << c.name << ": no fault raised";
    } catch (const InternalFault& fault) {
      // The message is compared in full, so rewording it in the emitter means changing it here
      // too.
      EXPECT_EQ(fault.message, "parser-only YAML node reached the private emitter") << c.name;
      // Looks only for "emitter" within the path, which keeps the check independent of the
      // directory the build runs in.
      EXPECT_NE(std::string(fault.file).find("emitter"), std::string::npos) << c.name;
    }
  }
}

}  // namespace
}  // namespace quorvel
