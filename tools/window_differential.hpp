// The differential run of the edit's read back by its window against the
// whole read (window_differential.cpp): its counts.
#pragma once

#include <cstdint>

namespace quorvel {

struct DifferentialCounts {
  std::uint64_t files = 0;
  std::uint64_t files_not_yaml = 0;
  std::uint64_t unchanged = 0;
  std::uint64_t read_whole = 0;
  std::uint64_t read_by_window = 0;
  std::uint64_t window_where_whole_fails = 0;
  std::uint64_t differences = 0;
};

// Whether two loaded trees are the same, as the conversion to R sees them:
// the comparison of a windowed read with the whole read.
class YamlNode;
bool same_loaded_tree(const YamlNode& a, const YamlNode& b);

// `edits` seeded random edits (a few of each generated file); with `print`,
// each difference is printed with the two texts.
DifferentialCounts run_window_differential(std::uint64_t edits, std::uint64_t seed, bool print);

}  // namespace quorvel
