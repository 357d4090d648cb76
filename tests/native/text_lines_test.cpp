// Lines of a text as the edit counts them: ended by LF, CRLF or a lone CR.
#include "editing/text_lines.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

TEST(TextLines, LinesEndAtLineFeedsCarriageReturnsAndBoth) {
  struct Case {
    std::string text;
    std::size_t offset;
    std::size_t start;
    std::size_t end;
  };
  const std::vector<Case> cases = {
      {"ab\ncd\n", 4, 3, 6},
      {"ab\ncd\n", 2, 0, 3},  // the line feed belongs to the line it ends
      {"ab\ncd", 5, 3, 5},    // the last line without a break
      {"ab\r\ncd\r\n", 4, 4, 8},
      {"ab\r\ncd\r\n", 3, 0, 4},  // between the CR and the LF of one break
      {"ab\r\ncd\r\n", 2, 0, 4},
      {"ab\rcd\r", 3, 3, 6},
      {"ab\rcd\r", 2, 0, 3},
      {"ab\r\rcd", 3, 3, 4},  // an empty line between two lone CRs
      {"ab\n\r\ncd", 3, 3, 5},
      {"ab\n", 3, 3, 3},  // the end of a text that ends its last line
      {"", 0, 0, 0},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(line_start(test.text, test.offset), test.start) << test.text << " " << test.offset;
    EXPECT_EQ(line_end(test.text, test.offset), test.end) << test.text << " " << test.offset;
  }
  // A line starts after a break, not between its CR and LF.
  const std::string text = "a\r\nb\rc\nd";
  std::vector<std::size_t> starts;
  for (std::size_t at = 0; at <= text.size(); ++at)
    if (is_line_start(text, at)) starts.push_back(at);
  EXPECT_EQ(starts, (std::vector<std::size_t>{0, 3, 5, 7}));
}

TEST(TextLines, TheTextsLineBreakIsThatOfItsFirstLineFeed) {
  EXPECT_EQ(line_break_of("a\nb\r\n"), LineBreak::Feed);
  EXPECT_EQ(line_break_of("a\r\nb\n"), LineBreak::CarriageFeed);
  EXPECT_EQ(line_break_of("a\rb\r"), LineBreak::Carriage);
  // A CR with a line feed later is no CR-only text.
  EXPECT_EQ(line_break_of("a\rb\nc"), LineBreak::Feed);
  EXPECT_EQ(line_break_of("a"), LineBreak::Feed);
  EXPECT_EQ(line_break_of(""), LineBreak::Feed);
}

}  // namespace
}  // namespace quorvel
