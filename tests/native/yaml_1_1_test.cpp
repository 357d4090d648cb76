// The YAML 1.1 forms of plain scalars: the one table the emitter quotes by and
// version = "1.1" reads by. The values are checked from R (test-parse-yaml11.R);
// here, which form each text has, including the ones only the emitter cares
// about (NumberLike, timestamps, the key words).
#include "core/yaml_1_1.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace quorvel {
namespace {

struct FormCase {
  std::string text;
  Yaml11Form form;
};

TEST(Yaml11Forms, EachTextHasItsForm) {
  using F = Yaml11Form;
  // Many rows are near misses of one another: "09" has a digit octal lacks, "12:60" has a last
  // part beyond 59, and "1.0e3" lacks the exponent sign that makes "1.0e+3" a Float.
  const std::vector<FormCase> cases = {
      {"yes", F::Boolean},
      {"OFF", F::Boolean},
      {"n", F::Boolean},
      {"yES", F::String},
      {"~", F::Null},
      {"NULL", F::Null},
      {"nULL", F::String},
      {"0", F::Integer},
      {"1_000", F::Integer},
      {"0755", F::Integer},
      {"0_7", F::Integer},
      {"09", F::NumberLike},
      {"1,000", F::NumberLike},
      {"0b101", F::Integer},
      {"0b", F::String},
      {"0b_", F::NumberLike},
      {"0b2", F::String},
      {"0x1F", F::Integer},
      {"0x1,F", F::NumberLike},
      {"190:20:30", F::Integer},
      {"0:30", F::NumberLike},
      {"12:60", F::String},
      {"1:30.5", F::Float},
      {"1.5", F::Float},
      {"1.0e+3", F::Float},
      {"1.0e3", F::NumberLike},
      {"1e3", F::String},
      {".", F::NumberLike},
      {".5", F::Float},
      {".inf", F::Float},
      {"-.INF", F::Float},
      {".nan", F::Float},
      {"+.nan", F::String},
      {"1.2.3", F::String},
      {"2001-12-14", F::Timestamp},
      {"2001-1-4", F::String},
      {"<<", F::MergeKey},
      {"=", F::ValueKey},
      {"", F::String},
  };
  for (const FormCase& c : cases) {
    EXPECT_EQ(static_cast<int>(yaml_1_1_form(c.text)), static_cast<int>(c.form)) << c.text;
    // NumberLike and Timestamp count as non-strings here too, so the predicate must hold for every
    // form but String.
    EXPECT_EQ(read_as_non_string_by_yaml_1_1(c.text), c.form != F::String) << c.text;
  }
}

TEST(Yaml11Forms, ValuesOfTheTypes) {
  // The leading 0 makes it octal: 7*64 + 5*8 + 5 = 493.
  EXPECT_EQ(resolve_plain_scalar_1_1("0755").integer, 493);
  EXPECT_EQ(resolve_plain_scalar_1_1("-0b1_01").integer, -5);
  // Base 60: 190*3600 + 20*60 + 30 = 685230; the first part may exceed 59.
  EXPECT_EQ(resolve_plain_scalar_1_1("190:20:30").integer, 685230);
  // The smallest 64-bit integer has no positive counterpart, so negating a signed magnitude would
  // overflow.
  EXPECT_EQ(resolve_plain_scalar_1_1("-9223372036854775808").integer, INT64_MIN);
  // One past the largest 64-bit integer becomes a float instead of wrapping round.
  EXPECT_EQ(resolve_plain_scalar_1_1("9223372036854775808").kind, ScalarKind::FloatingPoint);
  // One sixty plus 30.5.
  EXPECT_DOUBLE_EQ(resolve_plain_scalar_1_1("1:30.5").real, 90.5);
  // Exponents out of a double's range still give a value: infinity here, zero for the zero digits
  // below.
  EXPECT_TRUE(std::isinf(resolve_plain_scalar_1_1("1.0e+999").real));
  EXPECT_EQ(resolve_plain_scalar_1_1("0.0000e-999").real, 0.0);
  EXPECT_EQ(resolve_plain_scalar_1_1("On").boolean, true);
  EXPECT_EQ(resolve_plain_scalar_1_1("Off").boolean, false);
  // The form is Timestamp, yet the value resolved is a string.
  EXPECT_EQ(resolve_plain_scalar_1_1("2001-12-14").kind, ScalarKind::String);
  // An explicit tag takes a text of integer form as a float, with the underscore dropped.
  EXPECT_EQ(resolve_core_tagged_scalar_1_1("1_0", ScalarStyle::Plain, "float").real(), 10.0);
  // A boolean word under an int tag gives a BadValue node, not 1 or a string.
  EXPECT_EQ(resolve_core_tagged_scalar_1_1("yes", ScalarStyle::Plain, "int").kind(),
            NodeKind::BadValue);
  // Quoted, the word stays text even under a bool tag.
  EXPECT_EQ(resolve_core_tagged_scalar_1_1("yes", ScalarStyle::SingleQuoted, "bool").text(), "yes");
}

}  // namespace
}  // namespace quorvel
