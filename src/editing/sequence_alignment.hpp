// An alignment of two sequences of items for the edit's sequence diff: the
// pairs of equal items it keeps in place, in order. Items come as integer ids,
// equal where the items are equal (the R side numbers them). Nothing here
// touches R.
//
// A minimal alignment (a longest common subsequence) costs time and memory
// that grow with the product of the two lengths; within kMaxAlignmentCells
// that product, it is found by the classic table. Above it the alignment is
// coarser and costs O(n log n): the items that occur once on each side are
// paired where their order agrees (the longest increasing run of their old
// positions), and nothing else is paired. Items left unpaired are edited one
// into another, or removed and added, so a coarser alignment still edits the
// sequence right, only with more lines rewritten.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace quorvel {

// 4 million cells: one byte of table each, a few milliseconds; two lists of
// 2000 items are aligned minimally.
constexpr std::size_t kMaxAlignmentCells = std::size_t{4} << 20;

// The pairs (old position, new position), from 0 and increasing in both, of
// an alignment of `old_ids` with `new_ids`.
std::vector<std::pair<std::size_t, std::size_t>> align_sequences(const std::vector<int>& old_ids,
                                                                 const std::vector<int>& new_ids);

}  // namespace quorvel
