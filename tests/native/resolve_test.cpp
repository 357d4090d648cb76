// Scalar resolution by the YAML 1.2 core schema: plain scalars, core-tagged
// scalars and the combined resolve_scalar, as tables of text and expected value.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/node.hpp"

namespace quorvel {
namespace {

// Checks how scalar text becomes a typed value, by running tables of text and expected result
// through three resolvers. Each row builds its expectation with a small helper, and shared
// comparison functions check the result, going from node kind to scalar kind to payload. Plain
// resolution yields a scalar value directly, while the tagged and combined resolvers yield a node,
// which can also report a bad value or carry a tag around the scalar. Every comparison carries a
// message naming its row, since many rows share one assertion.
constexpr double kInf = std::numeric_limits<double>::infinity();

// What a resolution is expected to give; `kind` Null/Boolean/Integer/
// FloatingPoint/String as ScalarKind, or `bad` for a BadValue node.
struct Expected {
  // Selects which one of the payload fields below is compared; the others keep their defaults and
  // are ignored.
  ScalarKind kind = ScalarKind::Null;
  std::int64_t integer = 0;
  double real = 0.0;
  bool boolean = false;
  std::string text;
  // Overrides kind: expect_node tests this flag first, and expect_scalar never looks at it, so a
  // bad expectation only makes sense where a node is returned.
  bool bad = false;
};

// Starts from the defaults and sets only the kind, leaving the caller to fill in the one payload
// field that belongs to it.
Expected of_kind(ScalarKind kind) {
  Expected expected;
  expected.kind = kind;
  return expected;
}
Expected null_() { return of_kind(ScalarKind::Null); }
Expected boolean(bool value) {
  Expected e = of_kind(ScalarKind::Boolean);
  e.boolean = value;
  return e;
}
// Takes a 64-bit integer so that the limits INT64_MIN and INT64_MAX, and values such as
// 9007199254740993 that a double cannot hold, are compared exactly.
Expected integer(std::int64_t value) {
  Expected e = of_kind(ScalarKind::Integer);
  e.integer = value;
  return e;
}
Expected real(double value) {
  Expected e = of_kind(ScalarKind::FloatingPoint);
  e.real = value;
  return e;
}
Expected string(std::string value) {
  Expected e = of_kind(ScalarKind::String);
  e.text = std::move(value);
  return e;
}
// Leaves kind at its default of Null, which means nothing here: the flag alone decides.
Expected bad() {
  Expected e;
  e.bad = true;
  return e;
}

// The kinds must match before any payload is read. The fatal assertion returns from this function
// only, so a caller looping over a table still goes on to its next row.
void expect_scalar(const ScalarValue& value, const Expected& expected, const std::string& what) {
  ASSERT_EQ(value.kind, expected.kind) << what;
  switch (expected.kind) {
    case ScalarKind::Null:
      break;
    case ScalarKind::Boolean:
      EXPECT_EQ(value.boolean, expected.boolean) << what;
      break;
    case ScalarKind::Integer:
      EXPECT_EQ(value.integer, expected.integer) << what;
      break;
    case ScalarKind::FloatingPoint:
      // NaN compares unequal to everything, itself included, so an equality check could never
      // pass; any NaN is accepted, whatever its sign or payload bits.
      if (std::isnan(expected.real)) {
        EXPECT_TRUE(std::isnan(value.real)) << what;
      } else {
        // Bitwise, so that the sign of zero and the exact rounding count.
        EXPECT_EQ(value.real, expected.real) << what;
        // Equality holds between 0.0 and -0.0, so the sign needs its own check: for "-1e-400" the
        // expected value is -0.0, and a result of 0.0 would pass the line above and fail here.
        EXPECT_EQ(std::signbit(value.real), std::signbit(expected.real)) << what;
      }
      break;
    case ScalarKind::String:
      EXPECT_EQ(value.text, expected.text) << what;
      break;
  }
}

// Accepts exactly two shapes of node, a BadValue or an untagged Value. A Tagged node fails here,
// so callers expecting one must unwrap it first.
void expect_node(const YamlNode& node, const Expected& expected, const std::string& what) {
  // Has to come before the kind checks, because a bad expectation still carries the default Null
  // kind and would otherwise be compared as a null.
  if (expected.bad) {
    EXPECT_EQ(node.kind(), NodeKind::BadValue) << what;
    return;
  }
  // Stops here on a mismatch, so scalar() is asked only of a node that holds one.
  ASSERT_EQ(node.kind(), NodeKind::Value) << what;
  expect_scalar(node.scalar(), expected, what);
}

// Owns its text, which matters because a String result can point into the input; the table
// outlives each comparison.
struct PlainCase {
  std::string text;
  Expected expected;
};

// Overflow depends on the notation. 0x7FFFFFFFFFFFFFFF is INT64_MAX, and one more in hexadecimal
// or octal falls back to a string, whereas decimal 9223372036854775808 becomes a double. In the
// tie rows, doubles just above 2^53 = 9007199254740992 are 2 apart, so ...993.0 lies midway
// between ...992 and ...994 and goes to ...992, while ...995.0 goes up to ...996.
TEST(ResolvePlainScalar, CoreSchemaTable) {
  const std::vector<PlainCase> cases = {
      // octal and hexadecimal come first
      {"0x1F", integer(31)},
      {"0xff", integer(255)},
      {"0xFf", integer(255)},
      {"0o17", integer(15)},
      {"0o0", integer(0)},
      {"0X1F", string("0X1F")},
      {"0O17", string("0O17")},
      {"0x", string("0x")},
      {"0o", string("0o")},
      {"0o8", string("0o8")},
      {"0xg", string("0xg")},
      {"0x7FFFFFFFFFFFFFFF", integer(INT64_MAX)},
      {"0x8000000000000000", string("0x8000000000000000")},
      {"0xFFFFFFFFFFFFFFFFFF", string("0xFFFFFFFFFFFFFFFFFF")},
      {"0o777777777777777777777", integer(INT64_MAX)},
      {"0o1000000000000000000000", string("0o1000000000000000000000")},
      {"-0x1", string("-0x1")},
      {"+0o7", string("+0o7")},
      // null and booleans: only the listed spellings
      {"~", null_()},
      {"null", null_()},
      {"Null", null_()},
      {"NULL", null_()},
      {"nULL", string("nULL")},
      {"", string("")},
      {"true", boolean(true)},
      {"True", boolean(true)},
      {"TRUE", boolean(true)},
      {"false", boolean(false)},
      {"False", boolean(false)},
      {"FALSE", boolean(false)},
      {"tRUE", string("tRUE")},
      {"Yes", string("Yes")},
      {"yes", string("yes")},
      {"on", string("on")},
      {"n", string("n")},
      // decimal integers
      {"0", integer(0)},
      {"+12", integer(12)},
      {"-0", integer(0)},
      {"007", integer(7)},
      {"-17", integer(-17)},
      {"2147483647", integer(2147483647)},
      {"2147483648", integer(2147483648LL)},
      {"-2147483649", integer(-2147483649LL)},
      {"9223372036854775807", integer(INT64_MAX)},
      {"-9223372036854775808", integer(INT64_MIN)},
      {"+", string("+")},
      {"-", string("-")},
      {"1_000", string("1_000")},
      {"12 ", string("12 ")},
      {" 12", string(" 12")},
      // integers too large for 64 bits become doubles
      {"9223372036854775808", real(9223372036854775808.0)},
      {"-9223372036854775809", real(-9223372036854775809.0)},
      {"99999999999999999999", real(1e20)},
      // infinities and NaN
      {".inf", real(kInf)},
      {".Inf", real(kInf)},
      {".INF", real(kInf)},
      {"+.inf", real(kInf)},
      {"+.Inf", real(kInf)},
      {"+.INF", real(kInf)},
      {"-.inf", real(-kInf)},
      {"-.Inf", real(-kInf)},
      {"-.INF", real(-kInf)},
      {".nan", real(std::nan(""))},
      {".NaN", real(std::nan(""))},
      {".NAN", real(std::nan(""))},
      {".iNf", string(".iNf")},
      {"-.nan", string("-.nan")},
      {"+.nan", string("+.nan")},
      {"inf", string("inf")},
      {"-inf", string("-inf")},
      {"Infinity", string("Infinity")},
      {"+infinity", string("+infinity")},
      {"nan", string("nan")},
      {"NaN", string("NaN")},
      // decimal floats
      {"1e3", real(1000.0)},
      {"12.0", real(12.0)},
      {"1E3", real(1000.0)},
      {"1e+3", real(1000.0)},
      {"1.", real(1.0)},
      {".5", real(0.5)},
      {"-.5", real(-0.5)},
      {"+.5", real(0.5)},
      {"1.e2", real(100.0)},
      {"-0.0", real(-0.0)},
      {"0.1", real(0.1)},
      {"3.14159", real(3.14159)},
      {"6.02e23", real(6.02e23)},
      {"1e-5", real(1e-5)},
      {"-2.5E-3", real(-2.5e-3)},
      {"0.30000000000000004", real(0.30000000000000004)},
      // exactly between two doubles: ties go to the even mantissa
      {"9007199254740993", integer(9007199254740993LL)},  // fits 64 bits: stays exact
      {"9007199254740993.0", real(9007199254740992.0)},
      {"9007199254740995.0", real(9007199254740996.0)},
      // beyond the range of a double
      {"1e400", real(kInf)},
      {"-1e400", real(-kInf)},
      {"1e-400", real(0.0)},
      {"-1e-400", real(-0.0)},
      {"1e99999999999999999999", real(kInf)},
      {"0e99999999999999999999", real(0.0)},
      {"4.9e-324", real(4.9e-324)},
      {"1.7976931348623157e308", real(1.7976931348623157e308)},
      // not float literals
      {".", string(".")},
      {"e3", string("e3")},
      {"1e", string("1e")},
      {"1e+", string("1e+")},
      {".e3", string(".e3")},
      {"1.2.3", string("1.2.3")},
      {"1,5", string("1,5")},
      {"0x1p3", string("0x1p3")},
      {"--1", string("--1")},
      {"12abc", string("12abc")},
      {"abc", string("abc")},
  };
  for (const PlainCase& c : cases) {
    expect_scalar(resolve_plain_scalar(c.text), c.expected, c.text);
  }
}

// The table compares strings by content, which a copy would satisfy too; here the result must
// point at the very bytes of the input.
TEST(ResolvePlainScalar, StringsKeepTheirTextWithoutCopying) {
  const std::string text = "hello: world";
  ScalarValue value = resolve_plain_scalar(text);
  ASSERT_EQ(value.kind, ScalarKind::String);
  // Compares addresses, not characters, so the input has to stay alive for as long as the resolved
  // value is used.
  EXPECT_EQ(value.text.data(), text.data());
  EXPECT_EQ(value.text.size(), text.size());
}

struct CoreTaggedCase {
  std::string text;
  ScalarStyle style;
  // The part of the tag after the core prefix, such as "int"; the prefix itself is not passed to
  // the resolver.
  std::string suffix;
  Expected expected;
};

// A core tag accepts fewer spellings than plain resolution does. "Null" and "0x1F" resolve
// untagged to null and 31 but are bad under null and int, and 9223372036854775808 is bad under int
// instead of turning into a double. The float tag does widen an integer spelling: "12" gives 12.0.
TEST(ResolveCoreTaggedScalar, SuffixTable) {
  const std::vector<CoreTaggedCase> cases = {
      {"abc", ScalarStyle::Plain, "str", string("abc")},
      {"12", ScalarStyle::Plain, "str", string("12")},
      {"", ScalarStyle::Plain, "str", string("")},
      {"null", ScalarStyle::Plain, "null", null_()},
      {"~", ScalarStyle::Plain, "null", null_()},
      {"Null", ScalarStyle::Plain, "null", bad()},
      {"NULL", ScalarStyle::Plain, "null", bad()},
      {"", ScalarStyle::Plain, "null", bad()},
      {"x", ScalarStyle::Plain, "null", bad()},
      {"", ScalarStyle::SingleQuoted, "null", string("")},
      {"true", ScalarStyle::Plain, "bool", boolean(true)},
      {"false", ScalarStyle::Plain, "bool", boolean(false)},
      {"True", ScalarStyle::Plain, "bool", bad()},
      {"FALSE", ScalarStyle::Plain, "bool", bad()},
      {"yes", ScalarStyle::Plain, "bool", bad()},
      {"", ScalarStyle::Plain, "bool", bad()},
      {"12", ScalarStyle::Plain, "int", integer(12)},
      {"-12", ScalarStyle::Plain, "int", integer(-12)},
      {"+007", ScalarStyle::Plain, "int", integer(7)},
      {"0x1F", ScalarStyle::Plain, "int", bad()},
      {"0o17", ScalarStyle::Plain, "int", bad()},
      {"1.5", ScalarStyle::Plain, "int", bad()},
      {"abc", ScalarStyle::Plain, "int", bad()},
      {"", ScalarStyle::Plain, "int", bad()},
      {"9223372036854775808", ScalarStyle::Plain, "int", bad()},
      {"12", ScalarStyle::Plain, "float", real(12.0)},
      {"1.5e3", ScalarStyle::Plain, "float", real(1500.0)},
      {"-.inf", ScalarStyle::Plain, "float", real(-kInf)},
      {".NaN", ScalarStyle::Plain, "float", real(std::nan(""))},
      {"nan", ScalarStyle::Plain, "float", bad()},
      {"one", ScalarStyle::Plain, "float", bad()},
      {"", ScalarStyle::Plain, "float", bad()},
      {"0x10", ScalarStyle::Plain, "float", bad()},
      {"abc", ScalarStyle::Plain, "binary", bad()},
      {"", ScalarStyle::Plain, "binary", bad()},
      {"1", ScalarStyle::Plain, "seq", bad()},
      {"1", ScalarStyle::Plain, "map", bad()},
      {"2001-12-14", ScalarStyle::Plain, "timestamp", bad()},
      // any style but plain makes a string, whatever the suffix
      {"12", ScalarStyle::DoubleQuoted, "int", string("12")},
      {"abc", ScalarStyle::SingleQuoted, "int", string("abc")},
      {"Null", ScalarStyle::Literal, "null", string("Null")},
      {"x", ScalarStyle::Folded, "binary", string("x")},
  };
  for (const CoreTaggedCase& c : cases) {
    // The message reads like YAML source in reverse, for instance "0x1F !!int".
    expect_node(resolve_core_tagged_scalar(c.text, c.style, c.suffix), c.expected,
                c.text + " !!" + c.suffix);
  }
}

// Keeps the tag passed in apart from the tag expected on the result, because a core tag is used up
// by resolution while any other tag stays on the node.
struct ResolveScalarCase {
  std::string text;
  ScalarStyle style;
  const YamlTag* tag;
  const YamlTag* expected_tag;  // a Tagged around the value when set
  Expected expected;
};

// Style and tag act independently for non-core tags: "12" under the local tag is the integer 12
// when plain and the string "12" when single-quoted, wrapped in the same tag both times.
TEST(ResolveScalar, TagAndStyleTable) {
  // The tags are named objects because the rows hold their addresses, and the result's tag is
  // compared by address as well.
  static const YamlTag local{"!", "x"};
  static const YamlTag core_int{kCoreTagPrefix, "int"};
  static const YamlTag core_str{kCoreTagPrefix, "str"};
  // Joined together, the two parts spell the standard int tag, but the split falls one character
  // early. The row expects it to be kept as an ordinary tag, so the handle must match the core
  // prefix by itself.
  static const YamlTag near_core{"tag:yaml.org,2002", ":int"};  // not the core handle
  // Has an empty handle, with the whole tag in the suffix.
  static const YamlTag verbatim{"", "tag:example.com,2000:app/foo"};
  const std::vector<ResolveScalarCase> cases = {
      {"12", ScalarStyle::Plain, nullptr, nullptr, integer(12)},
      {"12", ScalarStyle::SingleQuoted, nullptr, nullptr, string("12")},
      {"true", ScalarStyle::DoubleQuoted, nullptr, nullptr, string("true")},
      {"~", ScalarStyle::Literal, nullptr, nullptr, string("~")},
      {"12", ScalarStyle::Plain, &local, &local, integer(12)},
      {"12", ScalarStyle::SingleQuoted, &local, &local, string("12")},
      {"12", ScalarStyle::Plain, &core_int, nullptr, integer(12)},
      {"abc", ScalarStyle::Plain, &core_int, nullptr, bad()},
      {"12", ScalarStyle::DoubleQuoted, &core_int, nullptr, string("12")},
      {"12", ScalarStyle::Plain, &core_str, nullptr, string("12")},
      {"12", ScalarStyle::Plain, &near_core, &near_core, integer(12)},
      {"null", ScalarStyle::Plain, &verbatim, &verbatim, null_()},
  };
  for (const ResolveScalarCase& c : cases) {
    // Each row gets a fresh arena, declared before the node so that it is destroyed after it.
    Arena arena;
    YamlNode node = resolve_scalar(c.text, c.style, c.tag, arena);
    std::string what = c.text + (c.tag ? " tagged " + std::string(c.tag->suffix) : "");
    // No wrapper is expected for untagged and core-tagged rows, so the node itself must be the
    // value or the bad value.
    if (c.expected_tag == nullptr) {
      expect_node(node, c.expected, what);
      continue;
    }
    // Fatal, so that tag() and inner() are not called on a node of another kind; it also ends the
    // whole table, unlike a mismatch inside the helpers.
    ASSERT_EQ(node.kind(), NodeKind::Tagged) << what;
    EXPECT_EQ(node.tag(), c.expected_tag) << what;
    // The wrapped node is held to the same rules as an untagged result.
    expect_node(*node.inner(), c.expected, what);
  }
}

}  // namespace
}  // namespace quorvel
