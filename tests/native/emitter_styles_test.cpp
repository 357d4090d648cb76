// Strings in a requested style, and nodes in flow style: what a lossless
// edit asks of the emitter, written with the escapes of the plain formatting
// and refused where the style or the place cannot hold the value.
#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "emitter/yaml_emitter.hpp"
#include "emitter_test_support.hpp"

namespace quorvel {
namespace {

using testing_support::Trees;

// The text of `text` in `style` in block context, or nothing where refused.
std::optional<std::string> styled(std::string_view text, StringStyle style) {
  YamlEmitter emitter(EmitWidth{}, 0);
  if (!emitter.write_string_as(text, style)) return std::nullopt;
  return std::string(emitter.take_text().view());
}

std::optional<std::string> flow(const YamlNode& node, StringStyle style = StringStyle::Any,
                                bool key = false) {
  YamlEmitter emitter(EmitWidth{}, 0);
  if (!emitter.emit_flow(node, style, key)) return std::nullopt;
  return std::string(emitter.take_text().view());
}

TEST(EmitterStyles, AStringInTheStyleAskedForWhereItHoldsIt) {
  struct Case {
    const char* text;
    StringStyle style;
    std::optional<std::string> expected;
  };
  const Case cases[] = {
      {"it's", StringStyle::SingleQuoted, std::string("'it''s'")},
      {"a\nb", StringStyle::SingleQuoted, std::nullopt},
      {"tab\there", StringStyle::SingleQuoted, std::nullopt},
      {"\x1b\xc2\xa0\x7f", StringStyle::DoubleQuoted, std::string("\"\\u001b\xc2\xa0\\u007f\"")},
      {"a: b", StringStyle::Plain, std::nullopt},
      {"plain", StringStyle::Plain, std::string("plain")},
      {"one line", StringStyle::Literal, std::string("|-\n  one line")},
      // The clipped final line feed comes with the document's end (finish).
      {"x\ny\n", StringStyle::Literal, std::string("|\n  x\n  y")},
      {"x\ny\n", StringStyle::Folded, std::string(">\n  x\n\n  y")},
      {"one", StringStyle::Folded, std::string(">-\n  one")},
      {" lead\nx", StringStyle::Folded, std::nullopt},
      {"x\n\n", StringStyle::Folded, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(styled(c.text, c.style), c.expected) << c.text;
}

TEST(EmitterStyles, FlowStyleQuotesIndicatorsAndRefusesCollectionKeys) {
  Trees t;
  EXPECT_EQ(flow(t.seq({t.str("a"), t.str("b, c"), t.real(std::numeric_limits<double>::quiet_NaN()),
                        t.null()})),
            "[a, \"b, c\", .NaN, ~]");
  EXPECT_EQ(flow(t.map({{t.str("k"), t.seq({t.integer(1), t.str("[x]")})}})), "{k: [1, \"[x]\"]}");
  EXPECT_EQ(flow(t.local("t", t.str("v"))), "!t v");
  EXPECT_EQ(flow(t.str("multi\nline")), "\"multi\\nline\"");
  EXPECT_EQ(flow(t.str("v"), StringStyle::SingleQuoted), "'v'");
  EXPECT_EQ(flow(t.str("v"), StringStyle::Literal), std::nullopt);
  EXPECT_EQ(flow(t.map({{t.seq({t.integer(1)}), t.str("v")}})), std::nullopt);
  EXPECT_EQ(flow(t.seq({t.integer(1)}), StringStyle::Any, true), std::nullopt);
  // Block style is untouched by a flow walk before it.
  YamlEmitter emitter(EmitWidth{}, 0);
  ASSERT_TRUE(emitter.emit_flow(t.str("a, b"), StringStyle::Any, false));
  emitter.write_string("c, d");
  EXPECT_EQ(std::string(emitter.take_text().view()), "\"a, b\"c, d");
}

}  // namespace
}  // namespace quorvel
