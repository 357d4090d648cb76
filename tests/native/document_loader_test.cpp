// The DocumentLoader on synthetic event sequences: placement of nodes,
// anchors and aliases, tags on collections, duplicate keys, text ownership,
// tag interning and the alias node budget. Whole texts through the real
// parser are tested in loader_test.cpp.
#include "loading/document_loader.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

// Feeds hand-written parse events to a DocumentLoader one at a time and inspects the node trees it
// builds. Small helpers make the events, and load_events frames a body with the stream and
// document events, expecting no fault from any step. Tests that need a fault, a small budget or
// several documents drive the loader themselves. Events have to come in parser order with starts
// and ends balanced, and the documents are taken after the stream end. Each test's arena is
// declared before the nodes built with it and outlives them.
const YamlTag kCoreMap{kCoreTagPrefix, "map"};
const YamlTag kCoreSeq{kCoreTagPrefix, "seq"};
const YamlTag kCoreStr{kCoreTagPrefix, "str"};
const YamlTag kCoreInt{kCoreTagPrefix, "int"};
// The handle differs from the core prefix, so the loader has to keep this tag on the node instead
// of acting on it.
const YamlTag kCustom{"!", "custom"};

ParseEvent event(EventKind kind) {
  ParseEvent e;
  e.kind = kind;
  return e;
}
// The event only refers to the text and marks it as borrowed, so the characters have to outlive
// every node loaded from it. Literals do; computed strings need an owner in the test. Anchor id 0
// means no anchor, which is why the tests number theirs from 1.
ParseEvent scalar(std::string_view text, std::uint64_t anchor = 0, const YamlTag* tag = nullptr,
                  ScalarStyle style = ScalarStyle::Plain) {
  ParseEvent e = event(EventKind::Scalar);
  e.text = text;
  e.text_borrowed = true;
  e.anchor_id = anchor;
  e.style = style;
  if (tag != nullptr) {
    e.has_tag = true;
    e.tag = *tag;
  }
  return e;
}
// Sequence and mapping starts carry the same optional parts, an anchor id and a tag; a null tag
// leaves the tag fields at their defaults.
ParseEvent start(EventKind kind, std::uint64_t anchor = 0, const YamlTag* tag = nullptr) {
  ParseEvent e = event(kind);
  e.anchor_id = anchor;
  if (tag != nullptr) {
    e.has_tag = true;
    e.tag = *tag;
  }
  return e;
}
ParseEvent seq(std::uint64_t anchor = 0, const YamlTag* tag = nullptr) {
  return start(EventKind::SequenceStart, anchor, tag);
}
ParseEvent map(std::uint64_t anchor = 0, const YamlTag* tag = nullptr) {
  return start(EventKind::MappingStart, anchor, tag);
}
ParseEvent seq_end() { return event(EventKind::SequenceEnd); }
ParseEvent map_end() { return event(EventKind::MappingEnd); }
ParseEvent alias(std::uint64_t anchor) {
  // Here the id names the anchor to copy, whereas on a scalar or a start event it defines one.
  ParseEvent e = event(EventKind::Alias);
  e.anchor_id = anchor;
  return e;
}

// Loads one document whose root is made of `body`.
std::vector<YamlNode> load_events(Arena& arena, const std::vector<ParseEvent>& body,
                                  bool early_resolution = false) {
  // The budget is far above what the callers' aliases copy, so it cannot cause a fault here.
  DocumentLoader loader(arena, early_resolution, 1000000);
  EXPECT_EQ(LoadFault::None, loader.take(event(EventKind::StreamStart)));
  EXPECT_EQ(LoadFault::None, loader.take(event(EventKind::DocumentStart)));
  // EXPECT is used because gtest's ASSERT macros return without a value and do not compile in a
  // function that returns one.
  for (const ParseEvent& e : body) EXPECT_EQ(LoadFault::None, loader.take(e));
  // Checked before the document end: the body has to form a finished root, so a missing end event
  // shows up here.
  EXPECT_TRUE(loader.root_complete());
  EXPECT_EQ(LoadFault::None, loader.take(event(EventKind::DocumentEnd)));
  EXPECT_EQ(LoadFault::None, loader.take(event(EventKind::StreamEnd)));
  return loader.take_documents();
}

// Builds the node a scalar becomes without early resolution: its text, style and tag, still
// untyped. So plain("1") matches the text 1, not the integer 1.
YamlNode plain(std::string_view text, const YamlTag* tag = nullptr) {
  // The tests' expected nodes live as long as the test program.
  static Arena records;
  return YamlNode::representation(text, ScalarStyle::Plain, tag, records);
}

// Sequence items gather on a stack of fixed segments; sequences that end at,
// just before, just after and far beyond a segment boundary, and inner
// sequences that straddle one, keep every item in order.
TEST(DocumentLoader, LongAndNestedSequencesKeepEveryItemInOrder) {
  struct Case {
    const char* name;
    std::size_t before;  // outer items before the inner sequence
    std::size_t inner;   // items of the inner sequence (0: no inner sequence)
    std::size_t after;   // outer items after it
  };
  // A segment holds 8192 items. In the straddling case 8190 outer items are waiting when the inner
  // sequence starts, so two of its five items fit into the first segment and three go to the next.
  const std::vector<Case> cases = {
      {"flat, one short of a segment", 8191, 0, 0},
      {"flat, exactly a segment", 8192, 0, 0},
      {"flat, one past a segment", 8193, 0, 0},
      {"flat, several segments", 20000, 0, 0},
      {"inner straddles the boundary", 8190, 5, 3},
      {"inner starts on the boundary", 8192, 8192, 1},
      {"inner spans segments, outer continues", 2, 17000, 9000},
  };
  // All texts exist before the first event refers to one; growing the vector later could move the
  // characters. The largest case uses 20000 of them.
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < 30000; ++i) texts.push_back(std::to_string(i));
  for (const Case& c : cases) {
    Arena arena;
    std::vector<ParseEvent> body{seq()};
    std::size_t next = 0;
    for (std::size_t i = 0; i < c.before; ++i) body.push_back(scalar(texts[next++]));
    if (c.inner != 0) {
      body.push_back(seq());
      // Inner items start again at text 0 and leave next alone, so the outer numbering runs on as
      // if the inner sequence were not there.
      for (std::size_t i = 0; i < c.inner; ++i) body.push_back(scalar(texts[i]));
      body.push_back(seq_end());
    }
    for (std::size_t i = 0; i < c.after; ++i) body.push_back(scalar(texts[next++]));
    body.push_back(seq_end());
    std::vector<YamlNode> documents = load_events(arena, body);
    ASSERT_EQ(documents.size(), 1u) << c.name;
    const YamlNode& outer = documents[0];
    // The whole inner sequence counts as one outer item.
    ASSERT_EQ(outer.size(), c.before + c.after + (c.inner != 0 ? 1 : 0)) << c.name;
    std::size_t expected = 0;
    for (std::size_t i = 0; i < outer.size(); ++i) {
      const YamlNode& item = outer.item(i);
      // The inner sequence sits at index c.before and does not advance expected. With 2 items
      // before it, index 2 is the sequence and index 3 holds the text "2".
      if (c.inner != 0 && i == c.before) {
        ASSERT_EQ(item.kind(), NodeKind::Sequence) << c.name;
        ASSERT_EQ(item.size(), c.inner) << c.name;
        for (std::size_t k = 0; k < c.inner; ++k)
          ASSERT_EQ(item.item(k).text(), texts[k]) << c.name << " inner item " << k;
        continue;
      }
      ASSERT_EQ(item.text(), texts[expected]) << c.name << " item " << i;
      ++expected;
    }
  }
}

// An anchor can be copied only once its node is complete: a scalar at once, a collection after its
// end event. The alias *2 inside its own sequence therefore gives BadValue, and the later copy of
// that sequence carries the BadValue along.
TEST(DocumentLoader, AliasesCopyCompletedAnchorsAndGiveBadValueInsideOpenOnes) {
  Arena arena;
  // a: &1 1, b: *1, c: &2 [x, *2], d: *2
  std::vector<YamlNode> documents = load_events(
      arena, {map(), scalar("a"), scalar("1", 1), scalar("b"), alias(1), scalar("c"), seq(2),
              scalar("x"), alias(2), seq_end(), scalar("d"), alias(2), map_end()});
  ASSERT_EQ(documents.size(), 1u);
  const YamlNode& root = documents[0];
  ASSERT_EQ(root.kind(), NodeKind::Mapping);
  ASSERT_EQ(root.size(), 4u);
  EXPECT_TRUE(nodes_equal(root.entry(0).value, plain("1")));
  EXPECT_TRUE(nodes_equal(root.entry(1).value, plain("1")));
  const YamlNode& c = root.entry(2).value;
  ASSERT_EQ(c.kind(), NodeKind::Sequence);
  ASSERT_EQ(c.size(), 2u);
  EXPECT_TRUE(nodes_equal(c.item(0), plain("x")));
  EXPECT_EQ(c.item(1).kind(), NodeKind::BadValue);
  // The alias after the anchor's end is a deep copy: equal, in its own storage.
  const YamlNode& d = root.entry(3).value;
  EXPECT_TRUE(nodes_equal(c, d));
  EXPECT_NE(c.items(), d.items());
}

// An id that was never defined is no fault: load_events expects None from every event, and a
// BadValue takes the alias's place.
TEST(DocumentLoader, UnknownAnchorIdGivesBadValue) {
  Arena arena;
  std::vector<YamlNode> documents = load_events(arena, {seq(), alias(7), seq_end()});
  ASSERT_EQ(documents[0].size(), 1u);
  EXPECT_EQ(documents[0].item(0).kind(), NodeKind::BadValue);
}

// The aliases come in reverse order, so a loader that remembered only the latest anchor would give
// "second" twice.
TEST(DocumentLoader, EachAnchorIdKeepsItsOwnNode) {
  Arena arena;
  // A name defined twice gets two ids from the parser; both entries stay.
  std::vector<YamlNode> documents = load_events(
      arena, {seq(), scalar("first", 1), scalar("second", 2), alias(2), alias(1), seq_end()});
  const YamlNode& root = documents[0];
  ASSERT_EQ(root.size(), 4u);
  EXPECT_TRUE(nodes_equal(root.item(2), plain("second")));
  EXPECT_TRUE(nodes_equal(root.item(3), plain("first")));
}

// The repeated key removes the earlier entry and appends a new one: a: 1, b: 2, a: 3 becomes b: 2,
// a: 3. Overwriting in place would leave a in front and fail the checks on position.
TEST(DocumentLoader, DuplicateKeysKeepTheLastValueAtTheLastPosition) {
  Arena arena;
  std::vector<YamlNode> documents =
      load_events(arena, {map(), scalar("a"), scalar("1"), scalar("b"), scalar("2"), scalar("a"),
                          scalar("3"), map_end()});
  const YamlNode& root = documents[0];
  ASSERT_EQ(root.size(), 2u);
  EXPECT_TRUE(nodes_equal(root.entry(0).key, plain("b")));
  EXPECT_TRUE(nodes_equal(root.entry(1).key, plain("a")));
  EXPECT_TRUE(nodes_equal(root.entry(1).value, plain("3")));
}

// If the bad key were skipped instead of stored, "v" would slide into the key position and pair up
// with "b".
TEST(DocumentLoader, BadValueIsAKeyLikeAnyOther) {
  Arena arena;
  // &1 { *1: v, b: w }: the alias to the open mapping is a BadValue key; the
  // entries after it keep their keys and values.
  std::vector<YamlNode> documents =
      load_events(arena, {map(1), alias(1), scalar("v"), scalar("b"), scalar("w"), map_end()});
  const YamlNode& root = documents[0];
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root.entry(0).key.kind(), NodeKind::BadValue);
  EXPECT_TRUE(nodes_equal(root.entry(0).value, plain("v")));
  EXPECT_TRUE(nodes_equal(root.entry(1).key, plain("b")));
  EXPECT_TRUE(nodes_equal(root.entry(1).value, plain("w")));
}

// A key that cannot be typed still takes its place, so its value and the next entry stay aligned.
// The quoted '3' stays a string, and the custom tag wraps it.
TEST(DocumentLoader, EarlyResolutionTypesScalarsAndKeepsBadKeysInPlace) {
  Arena arena;
  // { !!int abc: 1, 2: !custom '3' }
  std::vector<YamlNode> documents =
      load_events(arena,
                  {map(), scalar("abc", 0, &kCoreInt), scalar("1"), scalar("2"),
                   scalar("3", 0, &kCustom, ScalarStyle::SingleQuoted), map_end()},
                  true);
  const YamlNode& root = documents[0];
  ASSERT_EQ(root.size(), 2u);
  EXPECT_EQ(root.entry(0).key.kind(), NodeKind::BadValue);
  EXPECT_TRUE(nodes_equal(root.entry(0).value, YamlNode::integer_value(1)));
  EXPECT_TRUE(nodes_equal(root.entry(1).key, YamlNode::integer_value(2)));
  const YamlNode& tagged = root.entry(1).value;
  ASSERT_EQ(tagged.kind(), NodeKind::Tagged);
  // Compared by content, since the node's tag need not be the same object as the constant.
  EXPECT_EQ(*tagged.tag(), kCustom);
  EXPECT_TRUE(nodes_equal(*tagged.inner(), YamlNode::string_value("3")));
}

// The flag mapping picks the kind of body to load, and wrapped says whether a Tagged node is
// expected around the collection.
struct CollectionTagCase {
  const char* name;
  bool mapping;
  const YamlTag* tag;
  bool wrapped;
};

// Only the events decide the kind of a collection: !!map on a sequence is dropped and leaves a
// sequence. The tag !!str is a core tag too, but not one for collections, so it wraps like a
// custom tag.
TEST(DocumentLoader, CoreSeqAndMapTagsAreDroppedOtherTagsWrap) {
  const std::vector<CollectionTagCase> cases = {
      {"!!map on a sequence", false, &kCoreMap, false},
      {"!!seq on a sequence", false, &kCoreSeq, false},
      {"!!seq on a mapping", true, &kCoreSeq, false},
      {"!!map on a mapping", true, &kCoreMap, false},
      {"!!str on a sequence", false, &kCoreStr, true},
      {"!custom on a sequence", false, &kCustom, true},
      {"!custom on a mapping", true, &kCustom, true},
      {"no tag", true, nullptr, false},
  };
  for (const CollectionTagCase& c : cases) {
    Arena arena;
    std::vector<ParseEvent> body;
    if (c.mapping)
      body = {map(0, c.tag), scalar("k"), scalar("v"), map_end()};
    else
      body = {seq(0, c.tag), scalar("1"), seq_end()};
    std::vector<YamlNode> documents = load_events(arena, body);
    const YamlNode* collection = &documents[0];
    // Stepping through the wrapper lets the checks on kind and size below serve both outcomes.
    if (c.wrapped) {
      ASSERT_EQ(collection->kind(), NodeKind::Tagged) << c.name;
      EXPECT_EQ(*collection->tag(), *c.tag) << c.name;
      collection = collection->inner();
    }
    EXPECT_EQ(collection->kind(), c.mapping ? NodeKind::Mapping : NodeKind::Sequence) << c.name;
    EXPECT_EQ(collection->size(), 1u) << c.name;
  }
}

TEST(DocumentLoader, BorrowedTextIsSharedLentTextIsCopied) {
  Arena arena;
  std::string input = "borrowed";
  std::string lent = "lent";
  ParseEvent borrowed_event = scalar(input);
  ParseEvent lent_event = scalar(lent);
  // Marks the text as valid only during the call, so the loader has to copy it before take
  // returns.
  lent_event.text_borrowed = false;
  std::vector<YamlNode> documents =
      load_events(arena, {seq(), borrowed_event, lent_event, seq_end()});
  // The new text has the same length and overwrites the characters in place, so a node still
  // pointing at them would read "XXXX".
  lent.assign("XXXX");  // the parser's storage changes after the event
  const YamlNode& root = documents[0];
  // Equal addresses prove that nothing was copied; comparing the text alone would not show it.
  EXPECT_EQ(root.item(0).text().data(), input.data());
  EXPECT_NE(root.item(1).text().data(), lent.data());
  EXPECT_EQ(root.item(1).text(), "lent");
}

// The two equal suffixes live in separate strings, so the nodes can share one tag only if the
// loader looks tags up by content, not by address.
TEST(DocumentLoader, EqualTagsAreInternedOnce) {
  Arena arena;
  std::string first_suffix = "custom";
  std::string second_suffix = "custom";
  YamlTag first{"!", first_suffix};
  YamlTag second{"!", second_suffix};
  YamlTag other{"!", "other"};
  std::vector<YamlNode> documents = load_events(
      arena,
      {seq(), scalar("1", 0, &first), scalar("2", 0, &other), scalar("3", 0, &second), seq_end()});
  const YamlNode& root = documents[0];
  // Without this check, two missing tags would compare equal below and the later dereference would
  // go through null.
  ASSERT_NE(root.item(0).tag(), nullptr);
  EXPECT_EQ(root.item(0).tag(), root.item(2).tag());
  EXPECT_NE(root.item(0).tag(), root.item(1).tag());
  EXPECT_NE(root.item(0).tag()->suffix.data(), first_suffix.data());  // copied to the arena
  EXPECT_EQ(*root.item(1).tag(), other);
}

TEST(DocumentLoader, DocumentsInOrderAndEmptyDocumentIsBadValue) {
  Arena arena;
  DocumentLoader loader(arena, false, 100);
  for (const ParseEvent& e :
       {event(EventKind::StreamStart), event(EventKind::DocumentStart), scalar("one"),
        event(EventKind::DocumentEnd), event(EventKind::DocumentStart),
        event(EventKind::DocumentEnd), event(EventKind::DocumentStart), seq(), seq_end(),
        event(EventKind::DocumentEnd), event(EventKind::StreamEnd)})
    ASSERT_EQ(LoadFault::None, loader.take(e));
  std::vector<YamlNode> documents = loader.take_documents();
  ASSERT_EQ(documents.size(), 3u);
  EXPECT_TRUE(nodes_equal(documents[0], plain("one")));
  // The document had a start and an end but no node in between. Its placeholder keeps the third
  // document at index 2.
  EXPECT_EQ(documents[1].kind(), NodeKind::BadValue);
  EXPECT_EQ(documents[2].kind(), NodeKind::Sequence);
}

TEST(DocumentLoader, AliasCopiesStopAtTheNodeBudget) {
  Arena arena;
  // The anchored sequence [a, b, c] is four nodes; a budget of ten allows two
  // copies and refuses the third, which takes nothing.
  DocumentLoader loader(arena, false, 10);
  for (const ParseEvent& e :
       {event(EventKind::StreamStart), event(EventKind::DocumentStart), seq(), seq(1), scalar("a"),
        scalar("b"), scalar("c"), seq_end(), alias(1), alias(1)})
    ASSERT_EQ(LoadFault::None, loader.take(e));
  // Two copies of four nodes each.
  EXPECT_EQ(loader.alias_nodes(), 8u);
  // A third copy would make 8 + 4 = 12, above ten. The count stays at 8, and the loader goes on
  // taking events after the fault.
  EXPECT_EQ(LoadFault::ExcessiveAliasing, loader.take(alias(1)));
  EXPECT_EQ(loader.alias_nodes(), 8u);
  // Scalars count one node each: two more still fit.
  ASSERT_EQ(LoadFault::None, loader.take(seq(2)));
  ASSERT_EQ(LoadFault::None, loader.take(scalar("x", 3)));
  ASSERT_EQ(LoadFault::None, loader.take(seq_end()));
  EXPECT_EQ(LoadFault::None, loader.take(alias(3)));
  // This copy brings the count to exactly ten, so the budget itself may be reached but not passed.
  EXPECT_EQ(LoadFault::None, loader.take(alias(3)));
  EXPECT_EQ(LoadFault::ExcessiveAliasing, loader.take(alias(2)));  // [x] is two nodes
  EXPECT_EQ(loader.alias_nodes(), 10u);
}

TEST(DocumentLoader, NestedAliasCopiesCountEveryNodeTheyMake) {
  Arena arena;
  // &1 [x, x], &2 [*1, *1], &3 [*2, *2]: the third level holds 1 + 2 * 7 = 15
  // nodes, of which the copies of *2 make 14.
  DocumentLoader loader(arena, false, 1000);
  for (const ParseEvent& e :
       {event(EventKind::StreamStart), event(EventKind::DocumentStart), seq(), seq(1), scalar("x"),
        scalar("x"), seq_end(), seq(2), alias(1), alias(1), seq_end(), seq(3), alias(2), alias(2),
        seq_end(), seq_end()})
    ASSERT_EQ(LoadFault::None, loader.take(e));
  // Two copies of &1 at 3 nodes each, then two of &2 at 1 + 3 + 3 = 7 each, 20 in all. Nodes that
  // came from an earlier copy count again, so nesting aliases cannot hide the growth.
  EXPECT_EQ(loader.alias_nodes(), 3u + 3u + 7u + 7u);
}

TEST(DocumentLoader, AliasCopiesStayWithinTheTreeDepth) {
  // An anchored sequence nested 600 deep may be copied 400 collections deep
  // (1000 in all) but not 401 deep.
  for (std::size_t open_depth : {std::size_t{400}, std::size_t{401}}) {
    Arena arena;
    DocumentLoader loader(arena, false, 1000000);
    std::vector<ParseEvent> events = {event(EventKind::StreamStart),
                                      event(EventKind::DocumentStart), seq()};
    events.push_back(seq(1));
    // Starts at 1 because the anchored sequence is already the first of the 600.
    for (int i = 1; i < 600; ++i) events.push_back(seq());
    for (int i = 0; i < 600; ++i) events.push_back(seq_end());
    // Starts at 1 because the outermost sequence, opened before the anchor, is still open and
    // counts towards the depth.
    for (std::size_t i = 1; i < open_depth; ++i) events.push_back(seq());
    for (const ParseEvent& e : events) ASSERT_EQ(LoadFault::None, loader.take(e));
    // The limit is inclusive: 400 + 600 = 1000 is accepted, while 401 + 600 = 1001 is too deep. It
    // is the depth of the copied tree that counts, although the alias is a single event.
    LoadFault expected = open_depth + 600 > kMaxNestingDepth ? LoadFault::TooDeep : LoadFault::None;
    EXPECT_EQ(loader.take(alias(1)), expected) << open_depth;
  }
}

}  // namespace
}  // namespace quorvel
