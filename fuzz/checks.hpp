// The properties the fuzz targets check, shared with the native regression test.
//
// Each check takes one input and returns the empty string when the property
// holds, or a description of how it failed. The libFuzzer entry point
// (fuzzer_entry.cpp, one executable per target) aborts on a non-empty
// description; tests/native/regression_inputs_test.cpp replays the saved
// findings through the same checks, so a finding and its regression test can
// never drift apart.
// Internal faults are not caught here: they escape as exceptions, which
// libFuzzer reports as crashes and GoogleTest as failures.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel::fuzzing {

// Inputs longer than this are skipped by every check: the properties do not
// depend on size, and short inputs keep each execution fast.
inline constexpr std::size_t kMaxInputBytes = 64 * 1024;

// Text -> load (scalars typed early, and left for later) -> debug dump. Both
// loads agree on success, error text and trees; the first-document load gives
// the first document of the full load; a load with merge keys fails only at
// a merge key, and changes nothing in a text without "<<".
std::string check_load_dump(std::string_view text);

// Text -> typed trees -> as the R side would format them -> emit -> load again
// -> the trees that were written.
std::string check_load_emit(std::string_view text);

// Bytes -> a node tree of the shapes the R side makes -> emit -> load -> the
// tree as the reader sees it.
std::string check_tree_emit(const std::uint8_t* data, std::size_t size);

// The check of the fuzz target named `target` ("load_dump", "load_emit" or
// "tree_emit") on one input; for another name, that there is no such target.
std::string check_target(std::string_view target, const std::uint8_t* data, std::size_t size);

}  // namespace quorvel::fuzzing
