// Round trip of the emitter through the loader: random trees (seeded) are
// written, loaded again with scalars typed, and must equal the trees they were
// written from, with and without a width, one document or several.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "emitter_test_support.hpp"
#include "loading/load.hpp"

namespace quorvel {
namespace {

using testing_support::Trees;

// Generates random trees and checks that what the emitter writes for them loads back as an equal
// tree. RandomTrees draws nodes, strings and widths from one seeded generator and places the nodes
// in the Trees passed in, which must outlive them. The tests write a tree with emit_documents,
// load the text with load_typed and compare the roots with nodes_equal. One test writes single
// documents without framing, the other writes up to three with it.
class RandomTrees {
 public:
  explicit RandomTrees(std::uint64_t seed) : random_(seed) {}

  // Recursion ends because children get a greater depth and depth 4 or more gives a scalar. Above
  // that, 35 % of the nodes are scalars; the rest split into one fifth sequences, two fifths
  // mappings and two fifths tagged nodes. The tagged content is a plain scalar, sequence or
  // mapping, so a tag isn't put directly on another tag.
  YamlNode node(Trees& t, int depth) {
    if (depth >= 4 || chance(0.35)) return scalar(t);
    switch (pick(5)) {
      case 0:
        return sequence(t, depth);
      case 1:
      case 2:
        return mapping(t, depth);
      case 3:
        return t.local(tag_suffix(), chance(0.5) ? scalar(t) : sequence(t, depth));
      default:
        return t.local(tag_suffix(), mapping(t, depth));
    }
  }

  // Joins 0 to 8 pieces at random, so the empty string occurs, and so do combinations no single
  // piece has, such as "a" + ": " + "#".
  std::string text() {
    // Each piece is complete UTF-8, so any joined text is valid as well. Keep that when adding
    // pieces: half a character would turn a round into a test of malformed input. The last piece
    // has 23 characters with single spaces, which gives the smaller widths something to fold.
    static const std::vector<std::string> pieces = {"a",
                                                    "b",
                                                    "word",
                                                    "0",
                                                    "1",
                                                    " ",
                                                    "  ",
                                                    "\t",
                                                    "\n",
                                                    "\n\n",
                                                    ":",
                                                    ": ",
                                                    "#",
                                                    " #",
                                                    "-",
                                                    "- ",
                                                    "?",
                                                    "'",
                                                    "\"",
                                                    "\\",
                                                    ",",
                                                    "[",
                                                    "]",
                                                    "{",
                                                    "}",
                                                    "!",
                                                    "&",
                                                    "*",
                                                    "|",
                                                    ">",
                                                    "%",
                                                    "@",
                                                    "`",
                                                    "~",
                                                    ".",
                                                    "\xC2\x85",
                                                    "\xE2\x80\xA8",
                                                    "\xEF\xBB\xBF",
                                                    "\xC2\xA0",
                                                    "\xC3\xA9",
                                                    "\xF0\x9F\x98\x80",
                                                    "\r",
                                                    "\x01",
                                                    "\x7F",
                                                    "\xC2\x80",
                                                    "yes",
                                                    "null",
                                                    "true",
                                                    "1e3",
                                                    "0x1F",
                                                    ".inf",
                                                    "---",
                                                    "...",
                                                    "007",
                                                    "-0",
                                                    "one two three four five"};
    std::string text;
    int count = pick(9);
    for (int i = 0; i < count; ++i) text += pieces[pick(static_cast<int>(pieces.size()))];
    return text;
  }

  EmitWidth width() {
    // The small widths lie at or below the indentation of nested values, where no column is left
    // for text.
    static const std::uint64_t widths[] = {1, 2, 5, 10, 20, 40, 80};
    if (chance(0.3)) return EmitWidth{};
    // The 7 is the length of the array above; the two must change together.
    return EmitWidth{true, widths[pick(7)]};
  }

  // Gives 0 to n - 1, so n must be positive. The remainder is taken on the unsigned 64-bit draw
  // before the cast, which keeps the result from going negative.
  int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(random_) < p; }

 private:
  // The cases 4 and 5 both fall to the default, so a third of the scalars are strings, the kind
  // with the most ways to be written.
  YamlNode scalar(Trees& t) {
    switch (pick(6)) {
      case 0:
        return t.null();
      case 1:
        return t.boolean(chance(0.5));
      case 2: {
        // The two limits of the 64-bit range check that neither writing nor loading passes through
        // a narrower or floating type.
        static const std::int64_t values[] = {0,
                                              1,
                                              -1,
                                              7,
                                              std::numeric_limits<std::int64_t>::min(),
                                              std::numeric_limits<std::int64_t>::max(),
                                              1234567890123};
        return t.integer(values[pick(7)]);
      }
      case 3: {
        // Holds both zeros, the smallest subnormal, the largest finite value and the non-finite
        // ones. Since NaN differs from itself under ==, a round with NaN passes only if
        // nodes_equal treats two NaN nodes as equal.
        static const double values[] = {
            0.0,   -0.0,     1.0,      0.1,    1.0 / 3,
            1e300, 5e-324,   1e-7,     2.5e16, std::numeric_limits<double>::max(),
            NAN,   INFINITY, -INFINITY};
        // Scales an integer below one million by a power of two from -50 to 49, which is exact: 3
        // with exponent -1 gives 1.5. The other 70 % come from the table, and 13 is its length.
        return t.real(chance(0.3) ? std::ldexp(static_cast<double>(pick(1000000)), pick(100) - 50)
                                  : values[pick(13)]);
      }
      default:
        return t.str(text());
    }
  }

  YamlNode sequence(Trees& t, int depth) {
    std::vector<YamlNode> items;
    int count = pick(4);
    for (int i = 0; i < count; ++i) items.push_back(node(t, depth + 1));
    // The node refers to an array and a count, so the items are copied into the arena; the local
    // vector is gone once the method returns.
    return YamlNode::sequence(t.arena().copy_array(items.data(), items.size()), items.size());
  }

  YamlNode mapping(Trees& t, int depth) {
    MappingBuilder builder;
    int count = pick(4);
    for (int i = 0; i < count; ++i) {
      // Most keys are scalars. The others are arbitrary nodes started two levels deeper, which
      // keeps them small while still covering collections and tagged nodes as keys. Keys may
      // repeat, two nulls for instance; the tree the builder makes of them is the one written and
      // compared.
      YamlNode key = chance(0.15) ? node(t, depth + 2) : scalar(t);
      builder.insert(key, node(t, depth + 1));
    }
    return builder.finish(t.arena());
  }

  std::string tag_suffix() {
    // The empty suffix stands for a tag written as a lone "!".
    static const char* suffixes[] = {"foo", "point", "x-y_z.1", "a:b", ""};
    return suffixes[pick(5)];
  }

  // All draws advance this one state, so adding, removing or reordering a draw changes every later
  // tree of the same seed.
  std::mt19937_64 random_;
};

// Loads `text` with scalars typed as the core schema reads them.
bool load_typed(const std::string& text, LoadedDocuments& documents, std::string& error) {
  LoadOptions options;
  // Lets the loader take several documents, so a text that wrongly splits in two shows up as a
  // wrong number of roots.
  options.multi = true;
  options.early_resolution = true;
  return load_yaml_documents(text, options, documents, error);
}

TEST(EmitterRoundTrip, RandomTreesReadBackEqual) {
  RandomTrees random(20240611);
  int failures = 0;
  // Stops after five failures, so a general fault doesn't fill the log with thousands of trees.
  for (int round = 0; round < 3000 && failures < 5; ++round) {
    Trees t;
    YamlNode tree = random.node(t, 0);
    EmitWidth width = random.width();
    std::string text = emit_documents(&tree, 1, false, width);
    LoadedDocuments loaded;
    std::string error;
    bool ok = load_typed(text, loaded, error);
    // The order matters: the root is read only after loading succeeded and exactly one root is
    // known to exist.
    if (!ok || loaded.roots.size() != 1 || !nodes_equal(loaded.roots[0], tree)) {
      ++failures;
      ADD_FAILURE() << "round " << round << " width " << (width.limited ? width.width : 0) << "\n"
                    << text << "\n"
                    << error;
    }
  }
}

TEST(EmitterRoundTrip, SeveralDocumentsReadBackEqual) {
  RandomTrees random(20240612);
  for (int round = 0; round < 200; ++round) {
    Trees t;
    std::vector<YamlNode> trees;
    // Gives 0 to 3 documents. With none the text is empty and must load as no roots at all.
    int count = random.pick(4);
    // Starts at depth 1, one level shallower than the test above, to keep texts of several trees
    // readable.
    for (int i = 0; i < count; ++i) trees.push_back(random.node(t, 1));
    std::string text = emit_documents(trees.data(), trees.size(), true, random.width());
    LoadedDocuments loaded;
    std::string error;
    ASSERT_TRUE(load_typed(text, loaded, error)) << text << "\n" << error;
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
    // position.
    ASSERT_EQ(loaded.roots.size(), trees.size()) << text;
    for (std::size_t i = 0; i < trees.size(); ++i)
      ASSERT_TRUE(nodes_equal(loaded.roots[i], trees[i])) << text;
  }
}

}  // namespace
}  // namespace quorvel
