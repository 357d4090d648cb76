// Conformance: every test of the YAML test suite copy in tests/yaml-test-suite
// (or ../shared/yaml-test-suite beside the checkout) runs through the Parser.
// A valid test must give exactly its test.event; a test with an `error` file
// must be rejected. Failing ids are listed with the first line that differs.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "loading/event_notation.hpp"
#include "loading/parser.hpp"
#include "parse_test_support.hpp"

namespace quorvel {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Outcome {
  std::string events;  // one notation line per event
  bool ok = true;
  std::string error;
};

Outcome parse_to_notation(const std::string& input) {
  Outcome outcome;
  ParseError error;
  outcome.ok = testing_support::for_each_event(
      input,
      [&](const ParseEvent& event) {
        outcome.events += event_notation(event);
        outcome.events += '\n';
      },
      &error);
  if (!outcome.ok) outcome.error = format_parse_error(error);
  return outcome;
}

// The test folders: a folder with in.yaml, or the numbered sub-folders of one.
std::vector<fs::path> suite_tests(const fs::path& root) {
  std::vector<fs::path> tests;
  for (const auto& entry : fs::directory_iterator(root)) {
    if (!entry.is_directory()) continue;
    if (fs::exists(entry.path() / "in.yaml")) {
      tests.push_back(entry.path());
      continue;
    }
    for (const auto& sub : fs::directory_iterator(entry.path()))
      if (sub.is_directory() && fs::exists(sub.path() / "in.yaml")) tests.push_back(sub.path());
  }
  std::sort(tests.begin(), tests.end());
  return tests;
}

std::string first_difference(const std::string& got, const std::string& want) {
  std::istringstream got_lines(got), want_lines(want);
  std::string got_line, want_line;
  for (int line = 1;; ++line) {
    bool has_got = static_cast<bool>(std::getline(got_lines, got_line));
    bool has_want = static_cast<bool>(std::getline(want_lines, want_line));
    if (!has_got && !has_want) return "";
    if (!has_got) got_line = "<nothing>";
    if (!has_want) want_line = "<nothing>";
    if (got_line != want_line)
      return "line " + std::to_string(line) + ": got `" + got_line + "`, want `" + want_line + "`";
  }
}

// The copy kept in the repository, or the shared one beside the checkout.
fs::path suite_root() {
  const fs::path source(QUORVEL_SOURCE_DIR);
  for (const fs::path& root :
       {source / "tests" / "yaml-test-suite", source / ".." / "shared" / "yaml-test-suite"})
    if (fs::exists(root)) return root;
  return {};
}

TEST(YamlSuite, EveryTestGivesItsEventsOrIsRejected) {
  fs::path root = suite_root();
  if (root.empty()) GTEST_SKIP() << "no test suite in tests/yaml-test-suite or ../shared";
  std::vector<fs::path> tests = suite_tests(root);
  ASSERT_GT(tests.size(), 200u);

  int valid_passed = 0, valid_total = 0, error_passed = 0, error_total = 0;
  std::vector<std::string> failures;
  for (const fs::path& test : tests) {
    std::string id = fs::relative(test, root).generic_string();
    Outcome outcome = parse_to_notation(read_file(test / "in.yaml"));
    if (fs::exists(test / "error")) {
      ++error_total;
      if (!outcome.ok) {
        ++error_passed;
      } else {
        failures.push_back(id + " (error test accepted)");
      }
      continue;
    }
    ++valid_total;
    std::string want = read_file(test / "test.event");
    if (outcome.ok && outcome.events == want) {
      ++valid_passed;
    } else if (!outcome.ok) {
      failures.push_back(id + " (rejected: " + outcome.error + ")");
    } else {
      failures.push_back(id + " (" + first_difference(outcome.events, want) + ")");
    }
  }
  std::ostringstream report;
  for (const std::string& failure : failures) report << "  " << failure << "\n";
  std::cout << "[ suite    ] valid " << valid_passed << "/" << valid_total << ", error "
            << error_passed << "/" << error_total << "\n";
  EXPECT_TRUE(failures.empty()) << "failing tests:\n" << report.str();
}

// The driver prints the same notation and exits 0, or 1 with the error on
// stderr after the events before it.
TEST(YamlSuite, DriverPrintsEventsAndStatus) {
  struct Case {
    const char* input;
    const char* events;
    int status;
  };
  const Case cases[] = {
      {"a: [1, 'x']\n",
       "+STR\n+DOC\n+MAP\n=VAL :a\n+SEQ []\n=VAL :1\n=VAL 'x\n-SEQ\n-MAP\n-DOC\n-STR\n", 0},
      {"--- \"a\\tb\\\\\"\n...\n", "+STR\n+DOC ---\n=VAL \"a\\tb\\\\\n-DOC ...\n-STR\n", 0},
      {"- [\n", "+STR\n+DOC\n+SEQ\n+SEQ []\n", 1},
  };
  // The temporary folder is shared with every other run of these tests on the
  // machine: the files are named for this process, so that two runs at once
  // never read each other's output.
  fs::path dir = fs::temp_directory_path();
  std::string run = std::to_string(::getpid());
  fs::path input = dir / ("quorvel_driver_in_" + run + ".yaml");
  fs::path output = dir / ("quorvel_driver_out_" + run + ".txt");
  for (const Case& c : cases) {
    std::ofstream(input, std::ios::binary) << c.input;
    std::string command = std::string(QUORVEL_YAML_EVENTS) + " < " + input.string() + " > " +
                          output.string() + " 2>/dev/null";
    int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c.input;
    EXPECT_EQ(WEXITSTATUS(status), c.status) << c.input;
    EXPECT_EQ(read_file(output), c.events) << c.input;
  }
  fs::remove(input);
  fs::remove(output);
}

}  // namespace
}  // namespace quorvel
