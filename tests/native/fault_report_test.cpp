// The fault report's frame, byte for byte, for the descriptions a routine can
// produce.
#include "routines/fault_report.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

// `label` only names the row when a comparison fails; `indented` leaves out head and tail, so a
// row states just what its description contributes.
struct ReportCase {
  const char* label;
  std::string description;
  std::string indented;  // what must stand between the head and the tail
};

TEST(FaultReport, FramesEveryDescriptionLineIndented) {
  const std::string head = "panic occured!\n\nOriginal message:\n";
  // The first line feed here ends the last description line and the second leaves a blank one, so
  // no `indented` value carries a closing line feed.
  const std::string tail =
      "\n\nBacktrace:\n    (Backtrace is not available on the release build)\n";
  // Line feeds separate lines, so n of them give n + 1 indented lines: "a\n\nb" gives three, and
  // the empty description still gives one of four spaces.
  const ReportCase cases[] = {
      {"location only", "loading/loader.cpp:12:3", "    loading/loader.cpp:12:3"},
      {"location and message", "a.cpp:1:2\nindex out of range",
       "    a.cpp:1:2\n    index out of range"},
      {"carriage return before line feed dropped", "a.cpp:1:2\r\nx\r\ny",
       "    a.cpp:1:2\n    x\n    y"},
      {"lone carriage return kept", "a\rb", "    a\rb"},
      {"empty lines still indented", "a\n\nb", "    a\n    \n    b"},
      {"trailing line feed gives an empty last line", "a\n", "    a\n    "},
      {"percent signs untouched", "100%d\n%s", "    100%d\n    %s"},
      {"empty description", "", "    "},
  };
  for (const ReportCase& c : cases) {
    EXPECT_EQ(fault_report_text(c.description), head + c.indented + tail) << c.label;
  }
}

TEST(FaultReport, DescriptionNamesLocationThenMessage) {
  EXPECT_EQ(describe_fault("x/y.cpp", 10, 4, "bad kind"), "x/y.cpp:10:4\nbad kind");
  // An empty message adds no line feed after the location; one there would make
  // fault_report_text() end the description with an extra line of four spaces. Column 0 is still
  // printed.
  EXPECT_EQ(describe_fault("x/y.cpp", 10, 0, ""), "x/y.cpp:10:0");
}

}  // namespace
}  // namespace quorvel
