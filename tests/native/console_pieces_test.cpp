// How console text is cut into pieces: never inside a UTF-8 character, each
// piece within the limit, and the pieces together the whole text.
#include "r_interface/console_pieces.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

struct PieceCase {
  const char* name;
  std::string text;
  std::size_t limit;
  std::size_t first;  // the length of the first piece
};

TEST(ConsolePieces, CutsAtCharacterBoundaries) {
  const std::vector<PieceCase> cases = {
      {"text that fits", "abc", 3, 3},
      {"empty text", "", 3, 0},
      {"ASCII cut at the limit", "abcdef", 4, 4},
      {"two-byte character across the limit", "abc\xC3\xA9z", 4, 3},
      {"two-byte character ending at the limit", "ab\xC3\xA9z", 4, 4},
      {"three-byte character across the limit", "ab\xE2\x82\xACz", 4, 2},
      {"four-byte character across the limit", "a\xF0\x9F\x98\x80z", 4, 1},
      {"four-byte character after the limit", "abcd\xF0\x9F\x98\x80", 4, 4},
      // Not UTF-8: a run of continuation bytes longer than any character.
      {"continuation bytes only", "\x80\x80\x80\x80\x80\x80", 4, 4},
      {"character at the start wider than the limit", "\xF0\x9F\x98\x80z", 2, 2},
  };
  for (const PieceCase& c : cases)
    EXPECT_EQ(console_piece_length(c.text, c.limit), c.first) << c.name;
}

// A long text of mixed widths goes out whole, in pieces within the limit that
// each start on a character.
TEST(ConsolePieces, PiecesMakeTheWholeText) {
  std::string text;
  const char* characters[] = {"a", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\n"};
  for (int i = 0; i < 5000; ++i) text += characters[(i * 7) % 5];
  for (std::size_t limit : {4u, 5u, 7u, 64u, 1000u}) {
    std::string joined;
    std::string_view rest = text;
    while (!rest.empty()) {
      const std::size_t length = console_piece_length(rest, limit);
      ASSERT_GT(length, 0u) << limit;
      ASSERT_LE(length, limit) << limit;
      EXPECT_NE(static_cast<unsigned char>(rest[0]) & 0xC0, 0x80) << limit;
      joined.append(rest.substr(0, length));
      rest.remove_prefix(length);
    }
    EXPECT_EQ(joined, text) << limit;
  }
}

}  // namespace
}  // namespace quorvel
