// The text limit of TextSink: a text that fits is never given room beyond the
// limit, the sink tells when its text has passed the limit whichever write
// took it there, and a text cut back below the limit fits again.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "emitter/text_sink.hpp"
#include "emitter/yaml_emitter.hpp"

namespace quorvel {
namespace {

struct LimitCase {
  const char* name;
  std::size_t limit;
  std::size_t reserve;                   // reserved first (0: nothing)
  std::function<void(TextSink&)> write;  // what is written
  std::size_t size;                      // the size written
  bool exceeded;
  bool fits_throughout;  // never passed the limit: no room beyond it either
};

TEST(TextSinkLimit, TellsWhenTheTextPassesTheLimit) {
  const std::string chunk(10, 'x');
  const std::vector<LimitCase> cases = {
      {"appends up to the limit", 100, 0,
       [&](TextSink& sink) {
         for (int i = 0; i < 10; ++i) sink.append(chunk);
       },
       100, false, true},
      {"one byte past the limit", 100, 0,
       [&](TextSink& sink) {
         for (int i = 0; i < 10; ++i) sink.append(chunk);
         sink.push_back('y');
       },
       101, true, false},
      {"spaces past the limit", 100, 0, [](TextSink& sink) { sink.append_spaces(150); }, 150, true,
       false},
      {"room and commit past the limit", 100, 0,
       [](TextSink& sink) {
         sink.room(120);
         sink.commit(120);
       },
       120, true, false},
      {"a reservation beyond the limit writes nothing", 100, 1 << 20, [](TextSink&) {}, 0, false,
       true},
      {"one large append", 5000, 0, [](TextSink& sink) { sink.append(std::string(6000, 'z')); },
       6000, true, false},
      {"growth from a large text", 10000, 0,
       [&](TextSink& sink) {
         for (int i = 0; i < 1001; ++i) sink.append(chunk);
       },
       10010, true, false},
      {"cut back below the limit", 100, 0,
       [](TextSink& sink) {
         sink.append_spaces(150);
         sink.truncate(90);
       },
       90, false, false},
  };
  for (const LimitCase& c : cases) {
    TextSink sink;
    sink.set_limit(c.limit);
    if (c.reserve != 0) sink.reserve(c.reserve);
    c.write(sink);
    EXPECT_EQ(sink.size(), c.size) << c.name;
    EXPECT_EQ(sink.exceeded(), c.exceeded) << c.name;
    if (c.fits_throughout) {
      EXPECT_LE(sink.capacity(), c.limit) << c.name;
    }
  }
}

// Doubling would take a text that fits to twice its size in memory: with a
// limit the room stops at the limit (rounded up to whole huge pages for a
// large text), and the text is written whole.
TEST(TextSinkLimit, GrowthStopsAtTheLimitWhileTheTextFits) {
  for (std::size_t limit : {std::size_t{4097}, std::size_t{10000}, std::size_t{3} << 20}) {
    TextSink sink;
    sink.set_limit(limit);
    std::string expected;
    for (std::size_t i = 0; sink.size() < limit; ++i) {
      const char c = static_cast<char>('a' + i % 26);
      sink.push_back(c);
      expected.push_back(c);
      ASSERT_LE(sink.capacity(), limit < kHugePageSize ? limit : limit + kHugePageSize) << limit;
    }
    EXPECT_FALSE(sink.exceeded()) << limit;
    EXPECT_EQ(sink.view(), expected) << limit;
    sink.push_back('!');
    EXPECT_TRUE(sink.exceeded()) << limit;
  }
}

TEST(TextSinkLimit, WithoutALimitNothingIsExceeded) {
  TextSink sink;
  sink.append_spaces(std::size_t{1} << 20);
  EXPECT_FALSE(sink.exceeded());
}

TEST(TextSinkLimit, TheEmitterPassesItsLimitToItsText) {
  YamlEmitter emitter(EmitWidth{false, 0}, 0);
  emitter.limit_text(8);
  emitter.begin_document();  // "---\n"
  EXPECT_FALSE(emitter.text_exceeded());
  emitter.write_inline("abcd");
  EXPECT_FALSE(emitter.text_exceeded());
  emitter.write_inline("e");
  EXPECT_TRUE(emitter.text_exceeded());
  TextSink text = emitter.take_text();
  EXPECT_TRUE(text.exceeded());
}

}  // namespace
}  // namespace quorvel
