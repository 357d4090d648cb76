// A seeded sample of the differential run of the edit's read back
// (tools/window_differential.cpp): random edits of real-looking files, each
// edited text read by its window where it has one and read whole, with no
// difference between the two.
#include "window_differential.hpp"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(WindowDifferential, WindowedReadsGiveTheWholeReadsTree) {
  for (std::uint64_t seed : {11u, 12u}) {
    DifferentialCounts counts = run_window_differential(20000, seed, true);
    EXPECT_EQ(counts.differences, 0u) << "seed " << seed;
    // The sample reaches both paths: many edits are read by a window.
    EXPECT_GT(counts.read_by_window, 2000u) << "seed " << seed;
    EXPECT_GT(counts.read_whole, 2000u) << "seed " << seed;
  }
}

}  // namespace
}  // namespace quorvel
