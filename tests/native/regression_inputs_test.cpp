// Replays every saved fuzz finding through the property its fuzz target checks.
//
// tests/native/regression-inputs/<target>/<name> holds one input that once
// broke the property of fuzz target <target> (fuzz/checks.hpp); the name says
// what it broke. Each file must pass now; an internal fault escapes as an
// exception and fails the test too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "checks.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string check(const std::string& target, const std::string& input) {
  return fuzzing::check_target(target, reinterpret_cast<const std::uint8_t*>(input.data()),
                               input.size());
}

TEST(RegressionInputs, EverySavedFindingNowPasses) {
  const fs::path root = fs::path(QUORVEL_SOURCE_DIR) / "tests/native/regression-inputs";
  int replayed = 0;
  for (const char* target : {"load_dump", "load_emit", "tree_emit"}) {
    ASSERT_TRUE(fs::is_directory(root / target)) << root / target;
    for (const auto& entry : fs::directory_iterator(root / target)) {
      if (!entry.is_regular_file() || entry.path().filename() == "README") continue;
      SCOPED_TRACE(entry.path().string());
      EXPECT_EQ(check(target, read_bytes(entry.path())), "");
      ++replayed;
    }
  }
  EXPECT_GT(replayed, 0) << "no regression inputs found under " << root;
}

// Ordinary inputs pass every check, so a failure above is the input's own.
TEST(RegressionInputs, ChecksAcceptOrdinaryInputs) {
  const std::string inputs[] = {"", "a: 1", "- [x, {y: z}]\n- !t &a b\n- *a",
                                "--- |\n  text\n...\n"};
  for (const std::string& input : inputs) {
    SCOPED_TRACE(input);
    EXPECT_EQ(fuzzing::check_load_dump(input), "");
    EXPECT_EQ(fuzzing::check_load_emit(input), "");
  }
}

}  // namespace
}  // namespace quorvel
