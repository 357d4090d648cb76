// window-differential [edits] [seed]: the differential run of the edit's
// read back (window_differential.cpp), its counts as one line of name=value
// pairs; exit status 1 when a difference was found.
#include <cstdio>
#include <cstdlib>

#include "window_differential.hpp"

int main(int argc, char** argv) {
  unsigned long long edits = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000000;
  unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
  quorvel::DifferentialCounts counts = quorvel::run_window_differential(edits, seed, true);
  std::printf(
      "seed=%llu edits=%llu files=%llu files_not_yaml=%llu unchanged=%llu read_whole=%llu "
      "read_by_window=%llu window_where_whole_fails=%llu differences=%llu\n",
      seed, edits, static_cast<unsigned long long>(counts.files),
      static_cast<unsigned long long>(counts.files_not_yaml),
      static_cast<unsigned long long>(counts.unchanged),
      static_cast<unsigned long long>(counts.read_whole),
      static_cast<unsigned long long>(counts.read_by_window),
      static_cast<unsigned long long>(counts.window_where_whole_fails),
      static_cast<unsigned long long>(counts.differences));
  return counts.differences == 0 ? 0 : 1;
}
