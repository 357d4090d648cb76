// The sequence diff's alignment (sequence_alignment.hpp): a longest common
// subsequence by its table where that is small, else the pairs of the items
// that occur once on each side, in an order both sides agree on.
#include "editing/sequence_alignment.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace quorvel {

namespace {

using Pairs = std::vector<std::pair<std::size_t, std::size_t>>;

// The longest common subsequence by the table of the lengths of the longest
// common subsequences of every pair of suffixes, kept two rows at a time, and
// one byte per cell for the way back: from the front, an equal pair is taken,
// otherwise the old item is passed over when that loses nothing, else the new
// item.
Pairs longest_common_subsequence(const std::vector<int>& old_ids, const std::vector<int>& new_ids) {
  std::size_t n = old_ids.size();
  std::size_t m = new_ids.size();
  enum Step : std::uint8_t { kTake, kSkipOld, kSkipNew };
  std::vector<std::uint8_t> steps(n * m);
  std::vector<std::uint32_t> below(m + 1, 0);  // row r + 1
  std::vector<std::uint32_t> row(m + 1, 0);    // row r
  for (std::size_t r = n; r-- > 0;) {
    row[m] = 0;
    for (std::size_t c = m; c-- > 0;) {
      std::uint8_t& step = steps[r * m + c];
      if (old_ids[r] == new_ids[c]) {
        row[c] = below[c + 1] + 1;
        step = kTake;
      } else if (below[c] >= row[c + 1]) {
        row[c] = below[c];
        step = kSkipOld;
      } else {
        row[c] = row[c + 1];
        step = kSkipNew;
      }
    }
    std::swap(row, below);
  }
  Pairs pairs;
  std::size_t r = 0;
  std::size_t c = 0;
  while (r < n && c < m) {
    switch (steps[r * m + c]) {
      case kTake:
        pairs.emplace_back(r++, c++);
        break;
      case kSkipOld:
        ++r;
        break;
      default:
        ++c;
        break;
    }
  }
  return pairs;
}

// The items found once in each sequence, paired, and of those pairs the
// longest run whose old positions increase with the new ones (patience
// sorting: O(k log k) for k such items).
Pairs unique_item_pairs(const std::vector<int>& old_ids, const std::vector<int>& new_ids) {
  // Per id: how often it occurs on each side, and where it was last seen.
  struct Seen {
    std::size_t old_count = 0;
    std::size_t new_count = 0;
    std::size_t old_position = 0;
  };
  std::unordered_map<int, Seen> seen;
  seen.reserve(old_ids.size() + new_ids.size());
  for (std::size_t r = 0; r < old_ids.size(); ++r) {
    Seen& entry = seen[old_ids[r]];
    ++entry.old_count;
    entry.old_position = r;
  }
  for (int id : new_ids) ++seen[id].new_count;
  Pairs candidates;
  for (std::size_t c = 0; c < new_ids.size(); ++c) {
    const Seen& entry = seen[new_ids[c]];
    if (entry.old_count == 1 && entry.new_count == 1)
      candidates.emplace_back(entry.old_position, c);
  }
  // tails[k]: the candidate ending the best run of length k + 1 found so far,
  // the one with the smallest old position; back[i]: the candidate before i.
  std::vector<std::size_t> tails;
  std::vector<std::size_t> back(candidates.size(), SIZE_MAX);
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    auto at = std::lower_bound(
        tails.begin(), tails.end(), candidates[i].first,
        [&](std::size_t t, std::size_t position) { return candidates[t].first < position; });
    if (at != tails.begin()) back[i] = *(at - 1);
    if (at == tails.end()) {
      tails.push_back(i);
    } else {
      *at = i;
    }
  }
  Pairs pairs;
  for (std::size_t i = tails.empty() ? SIZE_MAX : tails.back(); i != SIZE_MAX; i = back[i])
    pairs.push_back(candidates[i]);
  std::reverse(pairs.begin(), pairs.end());
  return pairs;
}

}  // namespace

Pairs align_sequences(const std::vector<int>& old_ids, const std::vector<int>& new_ids) {
  if (old_ids.empty() || new_ids.empty()) return {};
  if (old_ids.size() <= kMaxAlignmentCells / new_ids.size())
    return longest_common_subsequence(old_ids, new_ids);
  return unique_item_pairs(old_ids, new_ids);
}

}  // namespace quorvel
