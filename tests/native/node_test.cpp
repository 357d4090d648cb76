// The node tree: equality and hashing as mapping keys, the insertion rule of
// mappings (small and hash-indexed), lookup and deep copies.
#include "core/node.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Checks the node tree by building nodes by hand, without parsing, and comparing what they read
// back, how they compare and hash, and how a mapping builder orders them. Nodes refer to their
// text, tags, items and entries by address, so each test keeps its arena, strings and tags alive
// for as long as the nodes are read. Builders take keys and values one by one, and finish moves
// the result into an arena. Equality and hashing have to agree, since lookup of keys rests on
// both. The first two tags here are equal in content but are separate objects, which shows whether
// tags are compared by content or by address.
const YamlTag kLocal{"!", "x"};
const YamlTag kLocalCopy{std::string_view("!"), std::string_view("x")};
const YamlTag kOther{"!", "y"};

// The nodes are held by value, but the storage they point to belongs to the arena given to
// equality_cases.
struct EqualityCase {
  const char* name;
  YamlNode a;
  YamlNode b;
  bool equal;
};

// The arena comes from the caller because the returned cases point into it and have to be read
// before it is destroyed.
std::vector<EqualityCase> equality_cases(Arena& arena) {
  const double nan = std::nan("");
  const double inf = std::numeric_limits<double>::infinity();
  YamlNode* inner_one = arena.allocate_array<YamlNode>(1);
  *inner_one = YamlNode::integer_value(1);
  YamlNode* inner_two = arena.allocate_array<YamlNode>(1);
  *inner_two = YamlNode::integer_value(2);
  YamlNode* sequence_12 = arena.allocate_array<YamlNode>(2);
  sequence_12[0] = YamlNode::integer_value(1);
  sequence_12[1] = YamlNode::integer_value(2);
  YamlNode* sequence_21 = arena.allocate_array<YamlNode>(2);
  sequence_21[0] = YamlNode::integer_value(2);
  sequence_21[1] = YamlNode::integer_value(1);
  // Equal items at another address: the pair made from this copy is equal only if sequences
  // compare by content.
  YamlNode* sequence_12_copy = arena.copy_array(sequence_12, 2);
  // One builder makes three mappings, which works because finish leaves it empty. The second has
  // the same pairs as the first in reverse order; the third repeats the first in storage of its
  // own.
  MappingBuilder builder;
  builder.insert(YamlNode::string_value("a"), YamlNode::integer_value(1));
  builder.insert(YamlNode::string_value("b"), YamlNode::integer_value(2));
  YamlNode map_ab = builder.finish(arena);
  builder.insert(YamlNode::string_value("b"), YamlNode::integer_value(2));
  builder.insert(YamlNode::string_value("a"), YamlNode::integer_value(1));
  YamlNode map_ba = builder.finish(arena);
  builder.insert(YamlNode::string_value("a"), YamlNode::integer_value(1));
  builder.insert(YamlNode::string_value("b"), YamlNode::integer_value(2));
  YamlNode map_ab_again = builder.finish(arena);
  // Both NaN and zero are paired with their negated forms, whose bits differ, so neither equality
  // nor the hash can work on the raw bits of a double. The strings with a zero byte carry an
  // explicit length of 3; without it they would end after the a and compare equal.
  return {
      {"NaN equals NaN", YamlNode::double_value(nan), YamlNode::double_value(-nan), true},
      {"0.0 equals -0.0", YamlNode::double_value(0.0), YamlNode::double_value(-0.0), true},
      {"inf equals inf", YamlNode::double_value(inf), YamlNode::double_value(inf), true},
      {"inf differs from -inf", YamlNode::double_value(inf), YamlNode::double_value(-inf), false},
      {"NaN differs from 0", YamlNode::double_value(nan), YamlNode::double_value(0.0), false},
      {"integer 1 differs from double 1", YamlNode::integer_value(1), YamlNode::double_value(1.0),
       false},
      {"integer 1 differs from string 1", YamlNode::integer_value(1), YamlNode::string_value("1"),
       false},
      {"true differs from false", YamlNode::bool_value(true), YamlNode::bool_value(false), false},
      {"null equals null", YamlNode::null_value(), YamlNode::null_value(), true},
      {"null differs from BadValue", YamlNode::null_value(), YamlNode::bad_value(), false},
      {"BadValue equals BadValue", YamlNode::bad_value(), YamlNode::bad_value(), true},
      {"strings compare bytes", YamlNode::string_value(std::string_view("a\0b", 3)),
       YamlNode::string_value(std::string_view("a\0c", 3)), false},
      {"representation equal", YamlNode::representation("1", ScalarStyle::Plain, &kLocal, arena),
       YamlNode::representation("1", ScalarStyle::Plain, &kLocalCopy, arena), true},
      {"representation style differs", YamlNode::representation("1", ScalarStyle::Plain, nullptr),
       YamlNode::representation("1", ScalarStyle::SingleQuoted, nullptr), false},
      {"representation tag absent vs present",
       YamlNode::representation("1", ScalarStyle::Plain, nullptr),
       YamlNode::representation("1", ScalarStyle::Plain, &kLocal, arena), false},
      {"representation differs from its value",
       YamlNode::representation("a", ScalarStyle::Plain, nullptr), YamlNode::string_value("a"),
       false},
      {"sequences equal", YamlNode::sequence(sequence_12, 2),
       YamlNode::sequence(sequence_12_copy, 2), true},
      {"sequence order matters", YamlNode::sequence(sequence_12, 2),
       YamlNode::sequence(sequence_21, 2), false},
      {"sequence length matters", YamlNode::sequence(sequence_12, 2),
       YamlNode::sequence(sequence_12, 1), false},
      {"empty sequence differs from empty mapping", YamlNode::sequence(nullptr, 0),
       YamlNode::mapping(nullptr, 0), false},
      {"mappings equal in the same order", map_ab, map_ab_again, true},
      {"mapping order matters", map_ab, map_ba, false},
      {"tagged equal", YamlNode::tagged(&kLocal, inner_one),
       YamlNode::tagged(&kLocalCopy, inner_one), true},
      {"tagged tag differs", YamlNode::tagged(&kLocal, inner_one),
       YamlNode::tagged(&kOther, inner_one), false},
      {"tagged inner differs", YamlNode::tagged(&kLocal, inner_one),
       YamlNode::tagged(&kLocal, inner_two), false},
      {"alias ids", YamlNode::alias(3), YamlNode::alias(3), true},
      {"alias ids differ", YamlNode::alias(3), YamlNode::alias(4), false},
  };
}

TEST(NodeEquality, TableOfPairsAndHashAgreement) {
  Arena arena;
  for (const EqualityCase& c : equality_cases(arena)) {
    EXPECT_EQ(nodes_equal(c.a, c.b), c.equal) << c.name;
    // Equality has to give the same answer with its sides exchanged.
    EXPECT_EQ(nodes_equal(c.b, c.a), c.equal) << c.name << " (reversed)";
    // Only the first branch is a rule that lookup depends on: equal nodes must hash equally.
    // Unequal nodes may share a hash in general, so a new pair that fails the second branch may be
    // a mere collision.
    if (c.equal)
      EXPECT_EQ(node_hash(c.a), node_hash(c.b)) << c.name;
    else
      EXPECT_NE(node_hash(c.a), node_hash(c.b)) << c.name;  // no collision among these
  }
}

// The hash reads text a word at a time with overlapping loads at the end:
// every byte of every length counts, and equal texts hash equally wherever
// they are stored.
TEST(NodeHash, EveryByteOfTextsOfEveryLengthCounts) {
  // Runs from the empty text, where the inner loop has nothing to change and only the equal hashes
  // are checked, to texts several machine words long.
  for (std::size_t length = 0; length <= 40; ++length) {
    std::string text(length, 'a');
    for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + i % 26);
    // The copy has a buffer of its own, so a hash that took in the address of the text would
    // differ here.
    std::string copy = text;
    for (ScalarStyle style : {ScalarStyle::Plain, ScalarStyle::Literal}) {
      YamlNode node = YamlNode::representation(text, style, nullptr);
      EXPECT_EQ(node_hash(node), node_hash(YamlNode::representation(copy, style, nullptr)))
          << length;
      for (std::size_t at = 0; at < length; ++at) {
        std::string changed = text;
        // '#' lies outside a to z, so the replacement is a real change at each position. At length
        // 10 and position 9, "abcdefghij" becomes "abcdefghi#". The change is made in a copy
        // because node still points into text.
        changed[at] = '#';
        EXPECT_NE(node_hash(node), node_hash(YamlNode::representation(changed, style, nullptr)))
            << "length " << length << " byte " << at;
      }
    }
    // One more byte, or the same text as a string value, is another key.
    EXPECT_NE(node_hash(YamlNode::representation(text, ScalarStyle::Plain, nullptr)),
              node_hash(YamlNode::representation(text + "a", ScalarStyle::Plain, nullptr)))
        << length;
    // The bytes are the same and only the kind of node differs, so the kind has to enter the hash.
    EXPECT_NE(node_hash(YamlNode::representation(text, ScalarStyle::Plain, nullptr)),
              node_hash(YamlNode::string_value(text)))
        << length;
  }
}

// Kind, style, scalar kind, truth value and size share one header word: every
// field reads back as written, whatever the others hold.
TEST(NodeFields, EachFieldReadsBackBesideTheOthers) {
  // Nine characters, the size expected below. Static storage keeps the text in place for the nodes
  // that point to it.
  static const char kText[] = "some text";
  Arena arena;
  struct Case {
    const char* name;
    YamlNode node;
    NodeKind kind;
    ScalarStyle style;
    ScalarKind scalar_kind;
    std::size_t size;
  };
  // The largest size fills its share of the header, so a size that spilled over into the kind or
  // style would show up in the checks of those fields.
  const std::size_t largest = static_cast<std::size_t>(kMaxNodeSize);
  // Fields that do not apply read as defaults: Plain for nodes other than representations, Null
  // for nodes that are not values, and size 0 for booleans. The two largest collections have null
  // storage, which is acceptable only because the test reads their header and none of their items.
  const Case cases[] = {
      {"plain text", YamlNode::representation(kText, ScalarStyle::Plain, nullptr),
       NodeKind::Representation, ScalarStyle::Plain, ScalarKind::Null, 9},
      {"folded empty text", YamlNode::representation("", ScalarStyle::Folded, &kLocal, arena),
       NodeKind::Representation, ScalarStyle::Folded, ScalarKind::Null, 0},
      {"double-quoted text",
       YamlNode::representation(kText, ScalarStyle::DoubleQuoted, &kOther, arena),
       NodeKind::Representation, ScalarStyle::DoubleQuoted, ScalarKind::Null, 9},
      {"true", YamlNode::bool_value(true), NodeKind::Value, ScalarStyle::Plain, ScalarKind::Boolean,
       0},
      {"false", YamlNode::bool_value(false), NodeKind::Value, ScalarStyle::Plain,
       ScalarKind::Boolean, 0},
      {"string", YamlNode::string_value(kText), NodeKind::Value, ScalarStyle::Plain,
       ScalarKind::String, 9},
      {"largest sequence", YamlNode::sequence(nullptr, largest), NodeKind::Sequence,
       ScalarStyle::Plain, ScalarKind::Null, largest},
      {"largest mapping", YamlNode::mapping(nullptr, largest), NodeKind::Mapping,
       ScalarStyle::Plain, ScalarKind::Null, largest},
      {"bad value", YamlNode::bad_value(), NodeKind::BadValue, ScalarStyle::Plain, ScalarKind::Null,
       0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.node.kind(), c.kind) << c.name;
    EXPECT_EQ(c.node.style(), c.style) << c.name;
    EXPECT_EQ(c.node.scalar_kind(), c.scalar_kind) << c.name;
    EXPECT_EQ(c.node.size(), c.size) << c.name;
  }
  // These checks pick cases by position: 3 is true, 4 is false, 1 the folded text and 2 the
  // double-quoted one. A case inserted ahead of them shifts the numbers.
  EXPECT_TRUE(cases[3].node.boolean());
  EXPECT_FALSE(cases[4].node.boolean());
  // Compares addresses: the node gives back the caller's own tag object, so that object must
  // outlive the node.
  EXPECT_EQ(cases[1].node.tag(), &kLocal);
  EXPECT_EQ(cases[2].node.text(), kText);
  // The extreme values need all 64 bits, so a payload that gave up a bit to other fields would
  // fail here or in the anchor id below.
  EXPECT_EQ(YamlNode::integer_value(INT64_MIN).integer(), INT64_MIN);
  EXPECT_EQ(YamlNode::double_value(-0.5).real(), -0.5);
  EXPECT_EQ(YamlNode::alias(UINT64_MAX).anchor_id(), UINT64_MAX);
}

// Tags live outside the two node words: a tagged scalar's text and tag in an
// arena record, a Tagged node's tag address in its header. Text, tag, style
// and size read back for every style and for texts of every length; nodes of
// other kinds have no tag.
TEST(NodeFields, TagsReadBackBesideTextAndInner) {
  Arena arena;
  // Static because the nodes point at these characters and do not copy them.
  static const std::string kLong(1000, 'z');
  struct Case {
    const char* name;
    std::string_view text;
    ScalarStyle style;
    const YamlTag* tag;
  };
  const Case cases[] = {
      {"untagged plain", "abc", ScalarStyle::Plain, nullptr},
      {"tagged plain", "abc", ScalarStyle::Plain, &kLocal},
      {"tagged empty folded", "", ScalarStyle::Folded, &kOther},
      {"tagged long literal", kLong, ScalarStyle::Literal, &kLocalCopy},
      {"untagged single-quoted", "x y", ScalarStyle::SingleQuoted, nullptr},
  };
  for (const Case& c : cases) {
    YamlNode node = YamlNode::representation(c.text, c.style, c.tag, arena);
    EXPECT_EQ(node.kind(), NodeKind::Representation) << c.name;
    EXPECT_EQ(node.text(), c.text) << c.name;
    // Comparing the data pointers proves that the node refers to the caller's bytes, tagged or
    // not. Whoever makes a node from text has to keep that text alive.
    EXPECT_EQ(node.text().data(), c.text.data()) << c.name << ": the text is not copied";
    EXPECT_EQ(node.style(), c.style) << c.name;
    EXPECT_EQ(node.size(), c.text.size()) << c.name;
    EXPECT_EQ(node.tag(), c.tag) << c.name;
    // A tagged node stores only the address of its inner node, so the inner one is placed in the
    // arena and not left as a local variable.
    YamlNode* inner = arena.copy_array(&node, 1);
    YamlNode tagged = YamlNode::tagged(&kOther, inner);
    EXPECT_EQ(tagged.kind(), NodeKind::Tagged) << c.name;
    EXPECT_EQ(tagged.tag(), &kOther) << c.name;
    EXPECT_EQ(tagged.inner(), inner) << c.name;
    // The header holds the tag's address here, so a tagged node reports size 0 whatever its inner
    // node holds.
    EXPECT_EQ(tagged.size(), 0u) << c.name;
    EXPECT_TRUE(nodes_equal(deep_copy(tagged, arena), tagged)) << c.name;
  }
  // Asking any of these kinds for a tag gives null, including the string, which has text but is a
  // value and not a representation.
  for (const YamlNode& untagged : {YamlNode::integer_value(-1), YamlNode::string_value("abc"),
                                   YamlNode::sequence(nullptr, 0), YamlNode::bad_value()})
    EXPECT_EQ(untagged.tag(), nullptr);
}

// One past the limit is the smallest size that must be refused; the test of the fields above
// accepts the limit itself. The null storage shows that the size alone decides.
TEST(NodeFields, SizesPastTheLargestAreRefused) {
  const std::size_t too_large = static_cast<std::size_t>(kMaxNodeSize) + 1;
  EXPECT_THROW(YamlNode::sequence(nullptr, too_large), std::length_error);
  EXPECT_THROW(YamlNode::mapping(nullptr, too_large), std::length_error);
}

// Copies the keys into strings, so the list does not depend on the mapping's storage. It suits
// only mappings whose keys have text.
std::vector<std::string> key_texts(const YamlNode& mapping) {
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < mapping.size(); ++i) keys.emplace_back(mapping.entry(i).key.text());
  return keys;
}

TEST(MappingInsertion, LaterDuplicateWinsAndMovesToTheEnd) {
  Arena arena;
  MappingBuilder builder;
  EXPECT_FALSE(builder.insert(YamlNode::string_value("a"), YamlNode::integer_value(1)));
  EXPECT_FALSE(builder.insert(YamlNode::string_value("b"), YamlNode::integer_value(2)));
  // The result tells whether the key was already there. The entry a leaves the front and returns
  // at the end, so the order goes from a, b to b, a while the size stays 2.
  EXPECT_TRUE(builder.insert(YamlNode::string_value("a"), YamlNode::integer_value(3)));
  EXPECT_EQ(builder.size(), 2u);
  YamlNode mapping = builder.finish(arena);
  EXPECT_EQ(key_texts(mapping), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(mapping.entry(1).value.integer(), 3);
  EXPECT_EQ(builder.size(), 0u);  // finish clears the builder for reuse
}

TEST(MappingInsertion, ExistingKeyObjectIsKept) {
  Arena arena;
  MappingBuilder builder;
  builder.insert(YamlNode::double_value(0.0), YamlNode::string_value("first"));
  builder.insert(YamlNode::double_value(-0.0), YamlNode::string_value("second"));
  builder.insert(YamlNode::double_value(std::nan("")), YamlNode::string_value("nan 1"));
  builder.insert(YamlNode::double_value(-std::nan("")), YamlNode::string_value("nan 2"));
  YamlNode mapping = builder.finish(arena);
  ASSERT_EQ(mapping.size(), 2u);
  // 0.0 == -0.0 is true for doubles, so only the sign bit can tell which of the two keys was kept.
  // The value beside it comes from the second insert.
  EXPECT_FALSE(std::signbit(mapping.entry(0).key.real()));  // the 0.0 key stays
  EXPECT_EQ(mapping.entry(0).value.text(), "second");
  EXPECT_EQ(mapping.entry(1).value.text(), "nan 2");
}

TEST(MappingInsertion, LargeMappingsUseTheIndexWithTheSameRule) {
  // 20000 distinct keys, then every third key again: the repeated keys move
  // to the end in the order of their repetition, with their new values.
  Arena arena;
  MappingBuilder builder;
  const int count = 20000;
  std::vector<std::string> texts;
  texts.reserve(count);
  // The texts are complete before the first insert, so the vector does not grow while keys made
  // from its strings are in use.
  for (int i = 0; i < count; ++i) texts.push_back("key" + std::to_string(i));
  for (int i = 0; i < count; ++i)
    EXPECT_FALSE(builder.insert(YamlNode::string_value(texts[i]), YamlNode::integer_value(i)));
  // Negated values tell the second insert from the first, except for key0, where both are 0. The
  // loop repeats 6667 of the 20000 keys and leaves 13333 where they were.
  for (int i = 0; i < count; i += 3)
    EXPECT_TRUE(builder.insert(YamlNode::string_value(texts[i]), YamlNode::integer_value(-i)));
  YamlNode mapping = builder.finish(arena);
  ASSERT_EQ(mapping.size(), static_cast<std::size_t>(count));
  // Builds the order by the rule itself: the untouched keys 1, 2, 4, 5 and so on come first, then
  // 0, 3, 6 up to 19998. Position 13333 is thus the first repeated key, key0.
  std::vector<int> expected_order;
  for (int i = 0; i < count; ++i)
    if (i % 3 != 0) expected_order.push_back(i);
  for (int i = 0; i < count; i += 3) expected_order.push_back(i);
  for (std::size_t position = 0; position < mapping.size(); ++position) {
    int i = expected_order[position];
    // A fatal assertion stops at the first wrong position; otherwise one misplaced entry could
    // report thousands of failures.
    ASSERT_EQ(mapping.entry(position).key.text(), texts[i]) << position;
    ASSERT_EQ(mapping.entry(position).value.integer(), i % 3 == 0 ? -i : i) << position;
  }
  // Lookup by an equal key made elsewhere.
  std::string probe = "key12346";  // not repeated
  const MapEntry* found = find_entry(mapping, YamlNode::string_value(probe));
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->value.integer(), 12346);
  // 12345 is divisible by 3, so its entry was moved and the lookup has to find it at the new
  // position with the negated value. 12346 above was left alone.
  const MapEntry* repeated = find_entry(mapping, YamlNode::string_value("key12345"));
  ASSERT_NE(repeated, nullptr);
  EXPECT_EQ(repeated->value.integer(), -12345);
  // The keys end at key19999, so this is the first number past them.
  EXPECT_EQ(find_entry(mapping, YamlNode::string_value("key20000")), nullptr);
}

// find: the current value of a key, through the linear search of a small
// builder and through the index of a large one, replaced values included.
TEST(MappingInsertion, FindGivesTheCurrentValueAtEverySize) {
  // 3 and 500 stand for clearly small and large builders, while 15, 16 and 17 advance one key at a
  // time, so a mistake of one entry at a switch near 16 would show.
  for (int count : {3, 15, 16, 17, 500}) {
    MappingBuilder builder;
    std::vector<std::string> texts;
    texts.reserve(count);
    for (int i = 0; i < count; ++i) texts.push_back("k" + std::to_string(i));
    for (int i = 0; i < count; ++i)
      builder.insert(YamlNode::representation(texts[i], ScalarStyle::Plain),
                     YamlNode::integer_value(i));
    // Replacing the first key moves its entry from the front to the end, which shifts the position
    // of the others. An index left with old positions would then give wrong values for many keys,
    // not just for this one.
    builder.insert(YamlNode::representation(texts[0], ScalarStyle::Plain),
                   YamlNode::integer_value(-1));
    for (int i = 0; i < count; ++i) {
      // The lookup is made on the builder itself, before any finish, as a caller would who needs a
      // value while still adding keys.
      const YamlNode* value = builder.find(YamlNode::representation(texts[i], ScalarStyle::Plain));
      ASSERT_NE(value, nullptr) << count << " " << i;
      EXPECT_EQ(value->integer(), i == 0 ? -1 : i) << count << " " << i;
    }
    // The same text in another style is another key.
    EXPECT_EQ(builder.find(YamlNode::representation(texts[1], ScalarStyle::SingleQuoted)), nullptr);
    EXPECT_EQ(builder.find(YamlNode::representation("absent", ScalarStyle::Plain)), nullptr);
  }
}

// Scalar keys as the loader gives them (Representation nodes), checked against
// a plain model of the insertion rule: keys that look alike at both ends, keys
// that differ only by style or tag, duplicates before and after the mapping
// grows an index.
TEST(MappingInsertion, RepresentationKeysFollowTheRuleAtEverySize) {
  // Owns its text, and the nodes made later point into it. The inserts of a case therefore stay
  // unchanged while its mapping is checked.
  struct Key {
    std::string text;
    ScalarStyle style;
    bool tagged;
  };
  struct Case {
    const char* name;
    std::vector<Key> inserts;
  };
  // Both ends are eight characters long and the same in each key; only the number between them
  // differs, as in "prefix__7__suffix". A comparison that looked only at the length and the outer
  // eight bytes would take 7 and 8 for the same key.
  auto alike = [](int i) { return "prefix__" + std::to_string(i) + "__suffix"; };
  std::vector<Case> cases;
  {
    // Ten keys, then 0, 3, 6 and 9 again. The expected order is 1, 2, 4, 5, 7, 8, 0, 3, 6, 9.
    Case c{"alike at both ends, small", {}};
    for (int i = 0; i < 10; ++i) c.inserts.push_back({alike(i), ScalarStyle::Plain, false});
    for (int i = 0; i < 10; i += 3) c.inserts.push_back({alike(i), ScalarStyle::Plain, false});
    cases.push_back(c);
  }
  {
    Case c{"alike at both ends, past the index", {}};
    for (int i = 0; i < 40; ++i) c.inserts.push_back({alike(i), ScalarStyle::Plain, false});
    for (int i = 0; i < 40; i += 3) c.inserts.push_back({alike(i), ScalarStyle::Plain, false});
    cases.push_back(c);
  }
  {
    // k5 is inserted three times, at 5, 11 and 32 in the list. It ends up next to last, just
    // before k0, with the value 32 and the key object of insert 5. k2 is repeated only early, so
    // it stays between k9 and k10.
    Case c{"duplicates before and after the switch", {}};
    for (int i = 0; i < 10; ++i)
      c.inserts.push_back({"k" + std::to_string(i), ScalarStyle::Plain, false});
    c.inserts.push_back({"k2", ScalarStyle::Plain, false});
    c.inserts.push_back({"k5", ScalarStyle::Plain, false});
    for (int i = 10; i < 30; ++i)
      c.inserts.push_back({"k" + std::to_string(i), ScalarStyle::Plain, false});
    c.inserts.push_back({"k5", ScalarStyle::Plain, false});
    c.inserts.push_back({"k0", ScalarStyle::Plain, false});
    cases.push_back(c);
  }
  {
    // Five texts in three forms give 15 keys. The second loop repeats six of them, so the mapping
    // keeps 15 entries after 21 inserts, and the plain untagged forms stay in place.
    Case c{"style and tag make other keys", {}};
    for (const char* text : {"", "a", "abcd", "abcdefgh", "abcdefghijklmnopq"}) {
      c.inserts.push_back({text, ScalarStyle::Plain, false});
      c.inserts.push_back({text, ScalarStyle::SingleQuoted, false});
      c.inserts.push_back({text, ScalarStyle::Plain, true});
    }
    for (const char* text : {"abcd", "", "abcdefghijklmnopq"}) {
      c.inserts.push_back({text, ScalarStyle::SingleQuoted, false});
      c.inserts.push_back({text, ScalarStyle::Plain, true});
    }
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    Arena arena;
    MappingBuilder builder;
    // The model: (key index into c.inserts, value) in order.
    std::vector<std::pair<std::size_t, std::int64_t>> model;
    // The flag is enough to compare tags because tagged keys here share the one tag kLocal.
    auto same = [&](const Key& a, const Key& b) {
      return a.text == b.text && a.style == b.style && a.tagged == b.tagged;
    };
    for (std::size_t i = 0; i < c.inserts.size(); ++i) {
      const Key& key = c.inserts[i];
      bool present = false;
      for (std::size_t m = 0; m < model.size(); ++m) {
        if (same(c.inserts[model[m].first], key)) {
          // Saved before the erase, which shifts later entries into this place. Pushing it back
          // keeps the first key while the value becomes the current insert's number.
          std::size_t kept = model[m].first;
          model.erase(model.begin() + static_cast<std::ptrdiff_t>(m));
          model.push_back({kept, static_cast<std::int64_t>(i)});
          present = true;
          // The model holds a key at most once, so nothing is left to find, and the erase has
          // changed the positions that the loop was counting.
          break;
        }
      }
      if (!present) model.push_back({i, static_cast<std::int64_t>(i)});
      YamlNode node =
          YamlNode::representation(key.text, key.style, key.tagged ? &kLocal : nullptr, arena);
      // The number of the insert serves as the value, so the final mapping shows which insert
      // supplied each value.
      EXPECT_EQ(builder.insert(node, YamlNode::integer_value(static_cast<std::int64_t>(i))),
                present)
          << c.name << " insert " << i;
    }
    YamlNode mapping = builder.finish(arena);
    // Fatal, because the loop below reads one mapping entry for each model entry and would run
    // past the end of a shorter mapping.
    ASSERT_EQ(mapping.size(), model.size()) << c.name;
    for (std::size_t m = 0; m < model.size(); ++m) {
      const Key& key = c.inserts[model[m].first];
      const YamlNode& got = mapping.entry(m).key;
      EXPECT_EQ(got.text(), key.text) << c.name << " entry " << m;
      EXPECT_EQ(got.style(), key.style) << c.name << " entry " << m;
      EXPECT_EQ(got.tag() != nullptr, key.tagged) << c.name << " entry " << m;
      // The kept key object is the first one inserted: its text is that insert's storage.
      EXPECT_EQ(got.text().data(), key.text.data()) << c.name << " entry " << m;
      EXPECT_EQ(mapping.entry(m).value.integer(), model[m].second) << c.name << " entry " << m;
    }
  }
}

TEST(MappingInsertion, CollectionKeysInTheIndex) {
  // Sequence keys [i, i] past the linear-search size; the same contents in
  // other storage find the entry.
  Arena arena;
  MappingBuilder builder;
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 100; ++i) {
      // Fresh storage in both rounds: the second [i, i] has another address than the first and can
      // replace its value only if collection keys hash and compare by content.
      YamlNode* items = arena.allocate_array<YamlNode>(2);
      items[0] = YamlNode::integer_value(i);
      items[1] = YamlNode::integer_value(i);
      builder.insert(YamlNode::sequence(items, 2), YamlNode::integer_value(round));
    }
  }
  YamlNode mapping = builder.finish(arena);
  ASSERT_EQ(mapping.size(), 100u);
  // A 0 here would mean that a key of the second round did not reach the entry made in the first.
  for (std::size_t i = 0; i < mapping.size(); ++i) EXPECT_EQ(mapping.entry(i).value.integer(), 1);
}

TEST(DeepCopy, CopyIsEqualAndSharesNoCollectionStorage) {
  Arena arena;
  YamlNode* leaf_items = arena.allocate_array<YamlNode>(2);
  leaf_items[0] = YamlNode::string_value("x");
  // NaN makes the comparison below depend on nodes_equal, since plain == on doubles would call
  // even a perfect copy different.
  leaf_items[1] = YamlNode::double_value(std::nan(""));
  YamlNode* tagged_inner = arena.allocate_array<YamlNode>(1);
  *tagged_inner = YamlNode::sequence(leaf_items, 2);
  MappingBuilder builder;
  builder.insert(YamlNode::string_value("k"), YamlNode::tagged(&kLocal, tagged_inner));
  builder.insert(YamlNode::null_value(), YamlNode::bad_value());
  YamlNode original = builder.finish(arena);

  // A second arena, so the copy's collections have somewhere to live apart from the original's.
  Arena other;
  YamlNode copy = deep_copy(original, other);
  EXPECT_TRUE(nodes_equal(original, copy));
  EXPECT_EQ(node_hash(original), node_hash(copy));
  // Checked level by level, as a copy could have new entries and still share what lies below:
  // first the entries, then the tagged node's inner node, then the items of the sequence inside
  // it.
  EXPECT_NE(copy.entries(), original.entries());
  const YamlNode& copied_tagged = copy.entry(0).value;
  EXPECT_NE(copied_tagged.inner(), tagged_inner);
  EXPECT_NE(copied_tagged.inner()->items(), leaf_items);
  // Changing the original's storage leaves the copy as it was.
  leaf_items[0] = YamlNode::string_value("changed");
  EXPECT_EQ(copied_tagged.inner()->item(0).text(), "x");
  // Shows that the change did reach the original; otherwise the unchanged "x" above would prove
  // nothing.
  EXPECT_FALSE(nodes_equal(original, copy));
}

}  // namespace
}  // namespace quorvel
