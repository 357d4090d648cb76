// The sequence diff's alignment: a longest common subsequence within the
// table's limit, with the same choice among equally long ones as the walk
// from the front takes, and above the limit the items found once on each
// side, paired where their order agrees.
#include "editing/sequence_alignment.hpp"

#include <gtest/gtest.h>

#include <numeric>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

TEST(SequenceAlignment, PairsALongestCommonSubsequence) {
  struct Case {
    std::vector<int> old_ids;
    std::vector<int> new_ids;
    Pairs pairs;
  };
  const Case cases[] = {
      {{}, {1, 2}, {}},
      {{1, 2}, {}, {}},
      {{1, 2, 3}, {1, 2, 3}, {{0, 0}, {1, 1}, {2, 2}}},
      {{1, 2, 3}, {4, 5}, {}},
      // One removed, one added.
      {{1, 2, 3, 4}, {1, 3, 5, 4}, {{0, 0}, {2, 1}, {3, 3}}},
      // Reversed: one pair of many equally long; the old item is passed over
      // first.
      {{1, 2, 3}, {3, 2, 1}, {{2, 0}}},
      // Repeated items.
      {{1, 1, 2, 1}, {1, 2, 1, 1}, {{0, 0}, {2, 1}, {3, 2}}},
      {{7, 8, 7, 8}, {8, 7, 8}, {{1, 0}, {2, 1}, {3, 2}}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(align_sequences(c.old_ids, c.new_ids), c.pairs)
        << c.old_ids.size() << " old, " << c.new_ids.size() << " new";
}

TEST(SequenceAlignment, AboveTheTableLimitPairsTheUniqueItemsInAnAgreedOrder) {
  // 3000 x 3000 cells is above the limit.
  std::size_t count = 3000;
  ASSERT_GT(count * count, kMaxAlignmentCells);
  std::vector<int> old_ids(count);
  std::iota(old_ids.begin(), old_ids.end(), 0);
  // The first item moved to the end, and item 10 given twice on the new side
  // (no longer unique: neither copy is paired), item 20 replaced by a new one.
  std::vector<int> new_ids(old_ids.begin() + 1, old_ids.end());
  new_ids.push_back(0);
  new_ids.push_back(10);
  new_ids[19] = -1;
  Pairs expected;
  for (std::size_t r = 1; r < count; ++r)
    if (r != 10 && r != 20) expected.emplace_back(r, r - 1);
  EXPECT_EQ(align_sequences(old_ids, new_ids), expected);
  // Reversed: one item of all is kept.
  std::vector<int> reversed(old_ids.rbegin(), old_ids.rend());
  EXPECT_EQ(align_sequences(old_ids, reversed).size(), 1u);
  // Nothing in common.
  std::vector<int> other(count, 5000);
  EXPECT_TRUE(align_sequences(old_ids, other).empty());
}

}  // namespace
}  // namespace quorvel
