// Loading whole texts through the real parser: documents and multi, anchors
// and aliases, duplicate keys, tags on collections, empty nodes, nesting
// limits, error messages with their positions, the alias node budget, the
// stop check, and a table of hostile inputs that must fail cleanly or load.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "loading/kept_memory.hpp"
#include "loading/load.hpp"
#include "loading/merge_keys.hpp"
#include "loading/parser.hpp"

namespace quorvel {
namespace {

// A compact notation of a loaded tree for the tables below: scalars carry the
// style sigils of the event notation (":" plain, "'" single-quoted, '"'
// double-quoted, "|" literal, ">" folded) and a tag as "<handle|suffix>".
void describe(const YamlNode& node, std::string& out) {
  auto tag = [&out](const YamlTag* tag) {
    if (tag != nullptr) {
      out += '<';
      out += tag->handle;
      out += '|';
      out += tag->suffix;
      out += '>';
    }
  };
  switch (node.kind()) {
    case NodeKind::Representation:
      tag(node.tag());
      out += ":'\"|>"[static_cast<int>(node.style())];
      out += node.text();
      return;
    case NodeKind::Sequence:
      out += '[';
      for (std::size_t i = 0; i < node.size(); ++i) {
        if (i > 0) out += ", ";
        describe(node.item(i), out);
      }
      out += ']';
      return;
    case NodeKind::Mapping:
      out += '{';
      for (std::size_t i = 0; i < node.size(); ++i) {
        if (i > 0) out += ", ";
        describe(node.entry(i).key, out);
        out += ": ";
        describe(node.entry(i).value, out);
      }
      out += '}';
      return;
    case NodeKind::Tagged:
      tag(node.tag());
      describe(*node.inner(), out);
      return;
    case NodeKind::BadValue:
      out += "<bad>";
      return;
    case NodeKind::Value:
      out += "<value>";
      return;
    case NodeKind::Alias:
      out += "<alias>";
      return;
  }
}

std::vector<std::string> describe_all(const std::vector<YamlNode>& roots) {
  std::vector<std::string> described;
  for (const YamlNode& root : roots) {
    described.emplace_back();
    describe(root, described.back());
  }
  return described;
}

struct LoadCase {
  std::string text;
  bool multi;
  std::vector<std::string> documents;  // when loading succeeds
  std::string error;                   // the full error text when it fails
};

void check(const LoadCase& c) {
  LoadedDocuments documents;
  LoadOptions options;
  options.multi = c.multi;
  std::string error;
  bool loaded = load_yaml_documents(c.text, options, documents, error);
  std::string what = "text: " + c.text.substr(0, 80) + (c.multi ? " (multi)" : "");
  if (!c.error.empty()) {
    EXPECT_FALSE(loaded) << what;
    EXPECT_EQ(error, c.error) << what;
    EXPECT_TRUE(documents.roots.empty()) << what;
    return;
  }
  ASSERT_TRUE(loaded) << what << "\nerror: " << error;
  EXPECT_EQ(describe_all(documents.roots), c.documents) << what;
}

const std::string kCore = "tag:yaml.org,2002:";

TEST(LoadYamlDocuments, DocumentsAndMulti) {
  const std::vector<LoadCase> cases = {
      {"", true, {}, ""},
      {"", false, {}, ""},
      {"# only a comment\n# and another\n", true, {}, ""},
      {"a: 1\n---\nb: 2", true, {"{:a: :1}", "{:b: :2}"}, ""},
      {"a: 1\n---\nb: 2", false, {"{:a: :1}"}, ""},
      // Without multi nothing after the first document is read.
      {"a: 1\n---\n[", false, {"{:a: :1}"}, ""},
      {"--- 1\n--- 2\n...\n", true, {":1", ":2"}, ""},
      {"---\n", true, {":~"}, ""},
      {"--- 'x'\n--- \"y\"\n--- |\n  z\n--- >\n  w\n", true, {"'x", "\"y", "|z\n", ">w\n"}, ""},
  };
  for (const LoadCase& c : cases) check(c);
}

// With merge keys on: each `<<` entry gives way, where it stands, to the
// entries it names; the mapping's own keys win, then the earlier mapping.
TEST(LoadYamlDocuments, MergeKeys) {
  struct MergeCase {
    std::string text;
    std::string document;  // when loading succeeds
    std::string error;     // the full error text when it fails
  };
  const std::vector<MergeCase> cases = {
      {"{a: 0, <<: {a: 1, b: 2}, c: 3}", "{:a: :0, :b: :2, :c: :3}", ""},
      {"- &x {a: 1}\n- {<<: *x, b: 2}", "[{:a: :1}, {:a: :1, :b: :2}]", ""},
      {"- &x {a: 1, b: 1}\n- &y {b: 2, c: 2}\n- {<<: [*x, *y]}",
       "[{:a: :1, :b: :1}, {:b: :2, :c: :2}, {:a: :1, :b: :1, :c: :2}]", ""},
      // Merged first, then copied by the alias.
      {"- &x {<<: {a: 1}}\n- *x", "[{:a: :1}, {:a: :1}]", ""},
      {"{'<<': {a: 1}}", "{'<<: {:a: :1}}", ""},
      {"{!!merge <<: {a: 1}}", "{:a: :1}", ""},
      {"{!x <<: {a: 1}}", "{<!|x>:<<: {:a: :1}}", ""},
      {"a:\n  <<: [{b: 1}, c]", "",
       "A merge key `<<` takes a mapping, an alias of one, or a sequence of them: the value at "
       "byte 5 is a sequence whose item 2 is a scalar"},
  };
  for (const MergeCase& c : cases) {
    LoadedDocuments documents;
    LoadOptions options;
    options.merge_keys = true;
    std::string error;
    bool loaded = load_yaml_documents(c.text, options, documents, error);
    if (!c.error.empty()) {
      EXPECT_FALSE(loaded) << c.text;
      EXPECT_EQ(error, c.error) << c.text;
      continue;
    }
    ASSERT_TRUE(loaded) << c.text << "\nerror: " << error;
    EXPECT_EQ(describe_all(documents.roots), std::vector<std::string>{c.document}) << c.text;
  }
  // Off, `<<` is an ordinary key.
  check({"{<<: {a: 1}}", false, {"{:<<: {:a: :1}}"}, ""});
}

TEST(LoadYamlDocuments, MergeKeysMergedAfterTheLoadGiveTheMergedLoadsTree) {
  // A tree loaded without merges, copied and merged innermost first, is the
  // tree a load with merges gives; refused where a key holds a merge key or
  // a merge key's value cannot be merged.
  struct Case {
    std::string text;
    bool merges;
  };
  const std::vector<Case> cases = {
      {"{a: 0, <<: {a: 1, b: 2}, c: 3}", true},
      {"- &x {a: 1, b: 1}\n- &y {b: 2, c: 2}\n- {<<: [*x, *y], n: {<<: *y, c: 3}}", true},
      {"- &x {<<: {a: 1}}\n- *x\n- !t {<<: *x, '<<': q}", true},
      {"a: {b: [1, {<<: {c: 2}}]}\n", true},
      {"? {<<: {a: 1}}\n: v\n", false},
      {"a:\n  <<: [{b: 1}, c]", false},
  };
  for (const Case& c : cases) {
    LoadOptions options;
    options.merge_keys = true;
    LoadedDocuments merged_load;
    std::string error;
    const bool merges = load_yaml_documents(c.text, options, merged_load, error);
    LoadedDocuments raw;
    ASSERT_TRUE(load_yaml_documents(c.text, LoadOptions(), raw, error)) << c.text;
    LoadedDocuments copy;
    YamlNode root = deep_copy(raw.roots[0], copy.arena);
    MergeScratch scratch;
    MergeFault fault;
    EXPECT_EQ(merge_tree_keys(root, scratch, copy.arena, fault), c.merges) << c.text;
    if (!c.merges) continue;
    ASSERT_TRUE(merges) << c.text;
    EXPECT_EQ(describe_all({root}), describe_all(merged_load.roots)) << c.text;
    // The tree it was copied from keeps its merge keys.
    EXPECT_NE(describe_all(raw.roots), describe_all(merged_load.roots)) << c.text;
  }
}

TEST(LoadYamlDocuments, AnchorsAliasesAndKeys) {
  const std::vector<LoadCase> cases = {
      {"a: &x 1\nb: *x", true, {"{:a: :1, :b: :1}"}, ""},
      {"&a [1, *a]", true, {"[:1, <bad>]"}, ""},
      {"&m {k: *m}", true, {"{:k: <bad>}"}, ""},
      {"- &s [a, b]\n- *s\n- *s", true, {"[[:a, :b], [:a, :b], [:a, :b]]"}, ""},
      // A name defined again refers from then on to the newer definition.
      {"- &a 1\n- &a 2\n- *a", true, {"[:1, :2, :2]"}, ""},
      // An alias as a key, and an alias to an open anchor as a key.
      {"- &k key\n- {*k : v}", true, {"[:key, {:key: :v}]"}, ""},
      {"&m {*m : v, b: w}", true, {"{<bad>: :v, :b: :w}"}, ""},
      {"a: 1\nb: 2\na: 3", true, {"{:b: :2, :a: :3}"}, ""},
      {"{a: 1, 'a': 2}", true, {"{:a: :1, 'a: :2}"}, ""},
      {"[1, 2]: x\n[1, 2]: y", true, {"{[:1, :2]: :y}"}, ""},
  };
  for (const LoadCase& c : cases) check(c);
}

TEST(LoadYamlDocuments, TagsOnCollectionsAndScalars) {
  const std::vector<LoadCase> cases = {
      {"!!map [1, 2]", true, {"[:1, :2]"}, ""},
      {"!!seq {a: 1}", true, {"{:a: :1}"}, ""},
      {"!custom [1]", true, {"<!|custom>[:1]"}, ""},
      {"!!str [1]", true, {"<" + kCore + "|str>[:1]"}, ""},
      {"!!int 5", true, {"<" + kCore + "|int>:5"}, ""},
      {"%TAG !e! tag:example.com,2000:\n---\n!e!point {x: 1}",
       true,
       {"<tag:example.com,2000:|point>{:x: :1}"},
       ""},
      {"!<tag:yaml.org,2002:int> 7", true, {"<" + kCore + "|int>:7"}, ""},
      {"!<tag:example.com,2000:x> 7", true, {"<|tag:example.com,2000:x>:7"}, ""},
  };
  for (const LoadCase& c : cases) check(c);
}

TEST(LoadYamlDocuments, EmptyNodes) {
  const std::vector<LoadCase> cases = {
      {"key:", true, {"{:key: :~}"}, ""},
      {"key: !!str", true, {"{:key: <" + kCore + "|str>:}"}, ""},
      {"key: &k", true, {"{:key: :}"}, ""},
      {"? only key", true, {"{:only key: :~}"}, ""},
      {"- \n- x", true, {"[:~, :x]"}, ""},
  };
  for (const LoadCase& c : cases) check(c);
}

std::string repeated(const std::string& piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

TEST(LoadYamlDocuments, FlowNestingLimit) {
  std::string inner_255 = repeated("[", 254) + repeated("]", 254);
  const std::vector<LoadCase> cases = {
      {repeated("[", 255) + repeated("]", 255), true, {"[" + inner_255 + "]"}, ""},
      {repeated("[", 256) + repeated("]", 256),
       true,
       {},
       "YAML parse error: recursion limit exceeded at byte 255 line 1 column 256"},
  };
  for (const LoadCase& c : cases) check(c);
}

TEST(LoadYamlDocuments, ErrorsCarryTheirPosition) {
  const std::vector<LoadCase> cases = {
      {"*a",
       true,
       {},
       "YAML parse error: while parsing node, found unknown anchor at byte 0 line 1 column 1"},
      // An anchor of an earlier document is not visible.
      {"--- &a 1\n--- *a",
       true,
       {},
       "YAML parse error: while parsing node, found unknown anchor at byte 13 line 2 column 5"},
      {"a: 1\n---\n[",
       true,
       {},
       "YAML parse error: while parsing a node, did not find expected node content at byte 10 "
       "line 3 column 2"},
      {"a: 1\n---\n[", false, {"{:a: :1}"}, ""},
      {"x: !e!tag 1",
       true,
       {},
       "YAML parse error: the handle wasn't declared at byte 3 line 1 column 4"},
  };
  for (const LoadCase& c : cases) check(c);
}

// ---- the alias node budget ------------------------------------------------------

// Ten levels of ten aliases each: 10^10 nodes if expanded.
std::string billion_laughs() {
  std::string text = "l0: &l0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
  for (int level = 1; level < 10; ++level) {
    std::string previous = "*l" + std::to_string(level - 1);
    text += "l" + std::to_string(level) + ": &l" + std::to_string(level) + " [";
    for (int i = 0; i < 10; ++i) text += (i ? ", " : "") + previous;
    text += "]\n";
  }
  return text;
}

TEST(LoadYamlDocuments, ExcessiveAliasingFailsAtTheAlias) {
  std::string text = billion_laughs();
  LoadedDocuments documents;
  LoadOptions options;
  std::string error;
  ASSERT_FALSE(load_yaml_documents(text, options, documents, error));
  // Copies of l0 to l3 make 123,440 nodes; each *l4 copy makes 111,111, so
  // the eighth *l4 of line 6 is the first past the million-node budget.
  std::size_t line_at = text.find("l5: &l5 [");
  ASSERT_NE(line_at, std::string::npos);
  std::size_t alias_at = line_at + 9 + 7 * 5;
  ASSERT_EQ(text.compare(alias_at, 3, "*l4"), 0);
  EXPECT_EQ(error, "YAML parse error: document contains excessive aliasing at byte " +
                       std::to_string(alias_at) + " line 6 column 45");
  EXPECT_TRUE(documents.roots.empty());
}

// A 1000-item anchored sequence (1001 nodes) used `uses` times, after a
// comment of `padding` bytes.
std::string reused_anchor(int uses, std::size_t padding) {
  std::string text =
      "# " + std::string(padding, 'x') + "\nbase: &base [" + repeated("a, ", 999) + "a]\nuses:\n";
  for (int i = 0; i < uses; ++i) text += "- *base\n";
  return text;
}

TEST(LoadYamlDocuments, AliasBudgetHasAFloorAndGrowsWithTheInput) {
  struct Case {
    const char* name;
    int uses;
    std::size_t padding;
    bool loads;
  };
  const std::vector<Case> cases = {
      // 999 copies: 999,999 nodes, within the floor of a million.
      {"within the floor", 999, 0, true},
      {"just past the floor", 1000, 0, false},
      // 2000 copies: 2,002,000 nodes; the budget is four nodes per input byte.
      {"past the floor, small input", 2000, 0, false},
      {"past the floor, input of about 530 kB", 2000, 510000, true},
  };
  for (const Case& c : cases) {
    std::string text = reused_anchor(c.uses, c.padding);
    LoadedDocuments documents;
    LoadOptions options;
    std::string error;
    bool loaded = load_yaml_documents(text, options, documents, error);
    EXPECT_EQ(loaded, c.loads) << c.name << ": " << error;
    if (loaded) {
      const YamlNode& uses = documents.roots.at(0).entry(1).value;
      ASSERT_EQ(uses.size(), static_cast<std::size_t>(c.uses)) << c.name;
      EXPECT_TRUE(nodes_equal(uses.item(c.uses - 1), documents.roots[0].entry(0).value));
    } else {
      EXPECT_NE(error.find("excessive aliasing"), std::string::npos) << c.name << ": " << error;
    }
  }
}

// Items of a root sequence: the first nests `step` flow sequences around a
// scalar, and each later one nests `step` sequences around an alias to the
// one before, so item k holds collections nested (k + 1) * step deep.
std::string alias_depth_chain(int items, int step) {
  std::string text;
  for (int k = 0; k < items; ++k) {
    text += "- &a" + std::to_string(k) + " " + repeated("[", step);
    text += k == 0 ? "x" : "*a" + std::to_string(k - 1);
    text += repeated("]", step) + "\n";
  }
  return text;
}

std::size_t tree_depth(const YamlNode& node) {
  std::size_t depth = 0;
  if (node.kind() == NodeKind::Sequence) {
    for (std::size_t i = 0; i < node.size(); ++i) depth = std::max(depth, tree_depth(node.item(i)));
    return depth + 1;
  }
  return 0;
}

TEST(LoadYamlDocuments, AliasCopiesStayWithinTheNestingLimit) {
  // Four items reach 1 + 4 * 200 = 801 collections; a fifth would reach 1001.
  std::string four = alias_depth_chain(4, 200);
  LoadedDocuments documents;
  LoadOptions options;
  std::string error;
  ASSERT_TRUE(load_yaml_documents(four, options, documents, error)) << error;
  EXPECT_EQ(tree_depth(documents.roots.at(0)), 801u);

  std::string five = alias_depth_chain(5, 200);
  std::size_t alias_at = five.find("*a3");
  ASSERT_NE(alias_at, std::string::npos);
  LoadedDocuments refused;
  EXPECT_FALSE(load_yaml_documents(five, options, refused, error));
  EXPECT_EQ(error, "YAML parse error: recursion limit exceeded at byte " +
                       std::to_string(alias_at) + " line 5 column 207");

  // A long chain of small steps fails the same way instead of building a
  // tree too deep to walk.
  EXPECT_FALSE(load_yaml_documents(alias_depth_chain(3000, 100), options, refused, error));
  EXPECT_EQ(error.rfind("YAML parse error: recursion limit exceeded at byte ", 0), 0u) << error;
}

// ---- the stop check ----------------------------------------------------------------

struct StopCounter {
  int calls = 0;
  int stop_at = -1;  // the call that answers true; -1 never
};

bool count_and_maybe_stop(void* context) {
  StopCounter* counter = static_cast<StopCounter*>(context);
  ++counter->calls;
  return counter->calls == counter->stop_at;
}

TEST(LoadYamlDocuments, StopCheckIsAskedDuringLongLoadsAndStops) {
  // 200k items: about 200k events, so three checks at 64k events apart.
  std::string text = repeated("- x\n", 200000);
  struct Case {
    int stop_at;
    bool loaded;
    int calls;
  };
  for (const Case& c : {Case{-1, true, 3}, Case{2, false, 2}}) {
    StopCounter counter;
    counter.stop_at = c.stop_at;
    LoadOptions options;
    options.stop_check = count_and_maybe_stop;
    options.stop_context = &counter;
    LoadedDocuments documents;
    std::string error;
    bool loaded = load_yaml_documents(text, options, documents, error);
    EXPECT_EQ(loaded, c.loaded) << c.stop_at;
    EXPECT_EQ(counter.calls, c.calls) << c.stop_at;
    if (!c.loaded) {
      EXPECT_EQ(error, "interrupted");
      EXPECT_TRUE(documents.roots.empty());
    }
  }
}

// ---- hostile inputs ------------------------------------------------------------------

// Stands for "either outcome": the input breaks a precondition of the parser
// (valid UTF-8, which every caller checks first), so only a clean return is
// required: no crash, no sanitizer report, and a proper message on failure.
const char* const kEither = "either";

struct HostileCase {
  const char* name;
  std::string text;
  // Expected error prefix; empty when the text must load; kEither.
  std::string error_prefix;
  // When it loads: the number of documents and of items/entries of the first.
  std::size_t documents = 0;
  std::size_t first_size = 0;
};

TEST(LoadYamlDocuments, HostileInputsFailCleanlyOrLoad) {
  const std::size_t million = 1000000;
  std::string hundred_k_anchors;
  for (int i = 0; i < 100000; ++i) {
    std::string name = "a" + std::to_string(i);
    hundred_k_anchors += "- &" + name + " v\n- *" + name + "\n";
  }
  std::string hundred_k_keys;
  for (int i = 0; i < 100000; ++i) hundred_k_keys += "k" + std::to_string(i) + ": v\n";
  const std::vector<HostileCase> cases = {
      {"flow nesting of a million", repeated("[", million),
       "YAML parse error: recursion limit exceeded"},
      {"flow mapping nesting of a million", repeated("{a: ", million),
       "YAML parse error: recursion limit exceeded"},
      {"block sequence nesting of a million", repeated("- ", million) + "x",
       "YAML parse error: recursion limit exceeded"},
      {"billion laughs", billion_laughs(),
       "YAML parse error: document contains excessive aliasing"},
      {"10 MB plain scalar", "key: " + std::string(10 * million, 'x'), "", 1, 1},
      {"10 MB double-quoted scalar", "\"" + repeated("ab\\n", 2500000) + "\"", "", 1, 0},
      {"100k keys", hundred_k_keys, "", 1, 100000},
      {"100k documents", repeated("--- x\n", 100000), "", 100000, 0},
      {"100k anchors", hundred_k_anchors, "", 1, 200000},
      {"invalid UTF-8", "a: \xff\xfe\n", kEither},
      {"truncated UTF-8", "a: \xe2\x82", kEither},
      {"surrogate in UTF-8", "a: \xed\xa0\x80", kEither},
      {"invalid UTF-8 in a tag", "!\xff x", kEither},
      {"NUL byte", std::string("a: b\0c\n", 7), "YAML parse error: "},
      {"NUL byte in a key", std::string("\0: 1", 4), "YAML parse error: "},
      // Not printable, so not allowed in quotes either; the parser accepts it
      // for now, which is a known parser fault.
      {"NUL byte in quotes", std::string("'\0'", 3), kEither},
  };
  for (const HostileCase& c : cases) {
    LoadedDocuments documents;
    LoadOptions options;
    options.multi = true;
    std::string error;
    bool loaded = load_yaml_documents(c.text, options, documents, error);
    if (c.error_prefix == kEither) {
      if (!loaded) {
        EXPECT_EQ(error.rfind("YAML parse error: ", 0), 0u) << c.name << ": " << error;
      }
      continue;
    }
    if (!c.error_prefix.empty()) {
      EXPECT_FALSE(loaded) << c.name;
      EXPECT_EQ(error.compare(0, c.error_prefix.size(), c.error_prefix), 0)
          << c.name << ": " << error;
      continue;
    }
    ASSERT_TRUE(loaded) << c.name << ": " << error;
    ASSERT_EQ(documents.roots.size(), c.documents) << c.name;
    if (c.first_size > 0) {
      EXPECT_EQ(documents.roots[0].size(), c.first_size) << c.name;
    }
  }
}

// A scanner leaves its token queue and scratch text to the next one: a load
// after another, whose queue compacted many times and whose scratch held
// folded, escaped and block text and tag handles, reads exactly what the same
// text gives while another load holds the spare storage (on a thread of its
// own, whose scanner then starts from nothing).
TEST(LoadYamlDocuments, ALoadAfterAnotherReadsAsOnAFreshThread) {
  std::string busy = "%TAG !e! tag:example.com,2000:\n---\n";
  for (int i = 0; i < 600; ++i)
    busy += "k" + std::to_string(i) + ": !e!t \"a\\tb\n  c\"\nl" + std::to_string(i) +
            ": |\n  line\n  more\nf" + std::to_string(i) + ": plain\n  folded " +
            std::to_string(i) + "\n";
  const std::vector<std::string> texts = {
      "a: \"x\\ny\"\nb: |\n  z\n",
      "- 'it''s'\n- >\n  p\n  q\n- !!str [1, {c: d}]\n",
      "",
  };
  auto load = [](const std::string& text) {
    LoadedDocuments documents;
    LoadOptions options;
    options.multi = true;
    std::string error;
    EXPECT_TRUE(load_yaml_documents(text, options, documents, error)) << error;
    return describe_all(documents.roots);
  };
  auto load_fresh = [&load](const std::string& text) {
    // A scanner alive on this thread holds the spare storage meanwhile.
    Parser holder("a: b");
    ParseEvent event;
    holder.next(event);
    std::vector<std::string> described;
    std::thread([&] { described = load(text); }).join();
    return described;
  };
  for (const std::string& text : texts) {
    std::vector<std::string> fresh = load_fresh(text);
    std::vector<std::string> busy_alone = load(busy);
    ASSERT_EQ(busy_alone.size(), 1u);
    EXPECT_EQ(load(text), fresh) << text;
    EXPECT_EQ(load(busy), busy_alone);
  }
}

// The memory a load keeps for the next one (arena blocks, the scanner's
// storage) is all handed back by one release, and a load after it, which
// starts from nothing, reads as the one before.
TEST(LoadYamlDocuments, KeptMemoryIsReleasedAndTheNextLoadReadsTheSame) {
  std::string text;
  for (int i = 0; i < 500; ++i)
    text += "k" + std::to_string(i) + ": [\"a\\tb\", {c: " + std::to_string(i) + "}]\n";
  auto load = [&text] {
    LoadedDocuments documents;
    LoadOptions options;
    std::string error;
    EXPECT_TRUE(load_yaml_documents(text, options, documents, error)) << error;
    return describe_all(documents.roots);
  };
  std::vector<std::string> before = load();
  EXPECT_GT(release_kept_load_memory(), 0u);
  EXPECT_EQ(release_kept_load_memory(), 0u);
  EXPECT_EQ(load(), before);
}

TEST(LoadYamlDocuments, LargeScalarsKeepTheirText) {
  std::string text = "key: " + std::string(10 * 1000 * 1000, 'x');
  LoadedDocuments documents;
  LoadOptions options;
  std::string error;
  ASSERT_TRUE(load_yaml_documents(text, options, documents, error)) << error;
  std::string_view value = documents.roots.at(0).entry(0).value.text();
  EXPECT_EQ(value.size(), 10u * 1000 * 1000);
  EXPECT_EQ(value.find_first_not_of('x'), std::string_view::npos);
}

// A text of several megabytes builds its tree in large blocks: each
// item of a long sequence, whatever its shape (nested collections, a key
// that moves to the end, a mapping large enough for the hash index, empty
// collections), loads equal to the same item loaded alone from a small text.
TEST(LoadYamlDocuments, LargeTreesEqualTheirPiecesLoadedAlone) {
  std::string wide = "{";
  for (int key = 0; key < 20; ++key) wide += (key ? ", k" : "k") + std::to_string(key) + ": v";
  wide += "}";
  const std::vector<std::string> units = {
      "{a: 1, b: [x, y, z], c: {d: e}}",
      "{k: 1, j: [2], k: {m: 3}}",
      wide,
      "[[], {}, '', \"q\"]",
  };
  for (const std::string& unit : units) {
    // The trees borrow their text from the input, which therefore outlives them.
    const std::string line = "- " + unit + "\n";
    LoadedDocuments alone;
    LoadOptions options;
    std::string error;
    ASSERT_TRUE(load_yaml_documents(line, options, alone, error)) << error;
    ASSERT_EQ(alone.arena.large_blocks(), 0u) << unit;
    const YamlNode& expected = alone.roots.at(0).item(0);

    std::size_t count = (9u << 20) / line.size() + 1;
    std::string text;
    text.reserve(count * line.size());
    for (std::size_t i = 0; i < count; ++i) text += line;
    LoadedDocuments large;
    ASSERT_TRUE(load_yaml_documents(text, options, large, error)) << error;
    EXPECT_GT(large.arena.large_blocks(), 0u) << unit;
    const YamlNode& sequence = large.roots.at(0);
    ASSERT_EQ(sequence.size(), count) << unit;
    std::size_t unequal = 0;
    for (std::size_t i = 0; i < count; ++i) unequal += !nodes_equal(sequence.item(i), expected);
    EXPECT_EQ(unequal, 0u) << unit;
  }
}

}  // namespace
}  // namespace quorvel
