// The body after the front matter of a document file.
#include "loading/front_matter.hpp"

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

struct BodyCase {
  std::string text;
  std::size_t first_line;  // 0: no body
  std::size_t last_line;
};

TEST(FrontMatter, TheBodyIsWhatFollowsTheClosingMarker) {
  const BodyCase cases[] = {
      {"---\ntitle: x\n---\n\n# Results\n", 4, 5},
      {"---\ntitle: x\n---\n# Results", 4, 4},
      {"---\ntitle: x\n...\nText\n", 4, 4},
      {"\xEF\xBB\xBF\n\n---\ntitle: x\n---\nText\n", 6, 6},  // a byte order mark, blank lines
      {"---\r\ntitle: x\r\n---\r\nText\r\nMore\r\n", 4, 5},
      {"--- \ntitle: x\n---\t\nText\n", 4, 4},         // blanks after the markers
      {"---\na: |\n  ----\n  ...x\n---\nText", 6, 6},  // lines that only begin like markers
      {"---\ntitle: x\n--- # the end\n", 3, 3},        // text on the closing line
      {"---\n---\nText\n", 3, 3},                      // an empty front matter
      // No body: nothing but blanks after it, never closed, or no front matter.
      {"---\ntitle: x\n---\n", 0, 0},
      {"---\ntitle: x\n---\n \n\t\r\n\n", 0, 0},
      {"---\ntitle: x\n", 0, 0},
      {"---\ntitle: x\n----\nText\n", 0, 0},
      {"title: x\n---\nText\n", 0, 0},
      {"# Heading\n\n---\na: 1\n---\nText\n", 0, 0},
      {"  ---\na: 1\n---\nText\n", 0, 0},
      {"...\na: 1\n---\nText\n", 0, 0},
      {"---x\na: 1\n---\nText\n", 0, 0},
      {"", 0, 0},
  };
  for (const BodyCase& c : cases) {
    std::optional<FrontMatterBody> body = front_matter_body(c.text);
    if (c.first_line == 0) {
      EXPECT_FALSE(body.has_value()) << c.text;
      continue;
    }
    ASSERT_TRUE(body.has_value()) << c.text;
    EXPECT_EQ(body->first_line, c.first_line) << c.text;
    EXPECT_EQ(body->last_line, c.last_line) << c.text;
  }
}

}  // namespace
}  // namespace quorvel
