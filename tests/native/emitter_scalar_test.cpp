// Scalar presentation: number texts, the quoting test, escapes and key widths.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "emitter/plain_ascii.hpp"
#include "emitter/yaml_emitter.hpp"
#include "emitter_test_support.hpp"

namespace quorvel {
namespace {

using testing_support::format_single;
using testing_support::Trees;

// Checks how single scalars are written: number texts, the decision to quote a string, the escapes
// inside quotes, and the width a scalar takes as a key. double_text calls format_double on a local
// buffer and uses the returned length to form a string. The tables for needs_quotes fix the
// quoting rules, and expected_plain_ascii builds on that function to predict what the faster
// is_plain_ascii and copy_if_plain_ascii must answer. The remaining tests go through format_single
// or key_width and so see the same rules within a tree.
std::string double_text(double value) {
  char buffer[kDoubleTextCapacity];
  return std::string(buffer, format_double(value, buffer));
}

TEST(EmitterScalar, NonStringScalars) {
  Trees t;
  struct ScalarCase {
    YamlNode node;
    std::string expected;
  };
  // Doubles are written without an exponent and with a point, so 1.0 stays apart from the integer
  // 1 and 2.5e-7 becomes 0.00000025. The smallest subnormal, 5e-324, needs 324 decimals: 323 zeros
  // and a 5. The last literal is 2^53 + 1, which a double can't hold, so the compiler has already
  // rounded it to the even neighbour ending in 2.
  const std::vector<ScalarCase> cases = {
      {t.null(), "~"},
      {t.boolean(true), "true"},
      {t.boolean(false), "false"},
      {t.integer(0), "0"},
      {t.integer(-7), "-7"},
      {t.integer(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {t.integer(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {t.real(1.0), "1.0"},
      {t.real(0.5), "0.5"},
      {t.real(-0.0), "-0.0"},
      {t.real(0.0), "0.0"},
      {t.real(1e20), "100000000000000000000.0"},
      {t.real(2.5e-7), "0.00000025"},
      {t.real(0.1 + 0.2), "0.30000000000000004"},
      {t.real(1e16), "10000000000000000.0"},
      {t.real(123.456), "123.456"},
      {t.real(-1.5e-5), "-0.000015"},
      {t.real(std::nan("")), ".NaN"},
      {t.real(INFINITY), ".Inf"},
      {t.real(-INFINITY), "-.Inf"},
      {t.real(5e-324), "0." + std::string(323, '0') + "5"},
      {t.real(9007199254740993.0), "9007199254740992.0"},
  };
  for (const ScalarCase& c : cases) EXPECT_EQ(format_single(c.node), c.expected) << c.expected;
}

TEST(EmitterScalar, LargestDoubleIsPositional) {
  std::string text = double_text(DBL_MAX);
  // The value has 309 digits before the point, 17 significant ones and 292 zeros, and ".0" adds
  // two more. The test stops here on a wrong size because substr(309) below throws on a shorter
  // text.
  ASSERT_EQ(text.size(), 311u);
  EXPECT_EQ(text.substr(0, 17), "17976931348623157");
  EXPECT_EQ(text.substr(309), ".0");
  // The first character that isn't a digit is the point at index 309, so no sign, separator or
  // exponent comes before it.
  EXPECT_EQ(text.find_first_not_of("0123456789"), 309u);
}

// Every finite double reads back as itself, has no exponent, and has a point.
TEST(EmitterScalar, DoublesReadBackExactly) {
  std::mt19937_64 random(20240611);
  // Picks values near awkward borders: DBL_MIN is the smallest normal double, and the last entry
  // is the largest subnormal, just below it.
  std::vector<double> values = {DBL_MIN,
                                -DBL_MAX,
                                DBL_EPSILON,
                                1.0 / 3,
                                1e-4,
                                1e15,
                                1e17,
                                4.35,
                                0.1,
                                1e23,
                                2.2250738585072009e-308};
  for (int i = 0; i < 20000; ++i) {
    std::uint64_t bits = random();
    double value;
    // Copies the bits without converting the number, so random patterns reach the whole exponent
    // range, subnormals included.
    std::memcpy(&value, &bits, sizeof value);
    // Patterns with all exponent bits set are infinities or NaN. They have texts of their own and
    // NaN would fail the equality below, so they are left out.
    if (std::isfinite(value)) values.push_back(value);
    // Adds values with few significant bits and moderate size, which random bit patterns hardly
    // ever give: an integer below 100000 times a power of two from -60 to 59.
    values.push_back(
        std::ldexp(static_cast<double>(random() % 100000), static_cast<int>(random() % 120) - 60));
  }
  for (double value : values) {
    std::string text = double_text(value);
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
    ASSERT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    ASSERT_NE(text.find('.'), std::string::npos) << text;
    // Needed beside the equality above, because -0.0 == 0.0 holds and a lost sign on zero would
    // pass there.
    ASSERT_EQ(std::signbit(value), text[0] == '-') << text;
  }
}

// Pairs a string with the answer needs_quotes must give; both quoting tables use it.
struct QuoteCase {
  std::string text;
  bool quoted;
};

TEST(EmitterScalar, QuotingTest) {
  const std::vector<QuoteCase> cases = {
      // digits, octal and hexadecimal forms
      {"", true},
      {"123", true},
      {"-7", true},
      {"+5", true},
      {"007", true},
      {"-0", true},
      {"0o17", true},
      {"0x1F", true},
      {"0x1g0", false},
      {"0x" + std::string(18, 'f'), true},
      {std::string(23, '9'), true},
      {"0x", false},
      {"0o8", false},
      {"1_000", true},
      // core-schema words and numbers
      {"true", true},
      {"False", true},
      {"NULL", true},
      {"~", true},
      {".inf", true},
      {"+.INF", true},
      {".NaN", true},
      {"1e3", true},
      {"1.", true},
      {".5", true},
      {"-.Inf", true},
      {"null", true},
      {"yes", true},
      {"no", true},
      {"on", true},
      {"tRUE", false},
      {"nan", false},
      {"inf", false},
      {"-inf", false},
      {".infinity", false},
      {"2001-12-14", true},
      // indicators
      {"a: b", true},
      {"a:", true},
      {"a #b", true},
      {"- x", true},
      {"? x", true},
      {": x", true},
      {"-", true},
      {"?", true},
      {":", true},
      {"---", true},
      {"...", true},
      {"--- x", true},
      {"...x", true},
      {"#x", true},
      {"&a", true},
      {"*a", true},
      {"!a", true},
      {"%a", true},
      {"`a", true},
      {"|a", true},
      {">a", true},
      {"[a", true},
      {"{a", true},
      {",a", true},
      {"'a", true},
      {"@a", true},
      {"\"a", true},
      {"]a", true},
      {"}a", true},
      {"a:b", false},
      {"a#b", false},
      {"-x", false},
      {"?x", false},
      {":x", false},
      {"--", false},
      {"..", false},
      {"x - y", false},
      {"a,b", false},
      {"a[b]", false},
      {"a'b", false},
      // white space at the ends
      {" a", true},
      {"a ", true},
      {"\xC2\xA0"
       "a",
       true},
      {"a\xE3\x80\x80", true},
      {"a\xE2\x80\xA8", true},
      {"\xC2\x85"
       "a",
       true},
      {"a b", false},
      {"a\xC2\xA0"
       "b",
       false},
      // control characters, C1 controls, byte order mark
      {"a\tb", true},
      {"a\nb", true},
      {"a\x7F"
       "b",
       true},
      {"a\x1B", true},
      {"a\xC2\x80", true},
      {"a\xC2\x9F"
       "b",
       true},
      {"a\xC2\x85"
       "b",
       false},
      {"a\xE2\x80\xA8"
       "b",
       false},
      {"a\xEF\xBB\xBF"
       "b",
       true},
      {"\xEF\xBB\xBF", true},
      {"\xC3\xA9t\xC3\xA9", false},
      {"\xF0\x9F\x98\x80", false},
      // Texts that start like numbers but hold a byte no number or
      // timestamp has: strings, quoted only for their characters.
      {"3rd", false},
      {"12 monkeys", false},
      {"1538 quorum street", false},
      {"+1 more", false},
      {".hidden", false},
      {"-g", false},
      {"1/2", false},
      {"1 #x", true},
      {"1 # x", true},
      {"1#x", false},
      {"1: x", true},
      {"1:x/", false},
      {"1/", false},
      {"1/ ", true},
      {"1/\xC2\xA0", true},
      {"- /", true},
      {"-/", false},
      {"---/", true},
      {".../", true},
      {"1/\t", true},
      {"1/\x7F", true},
  };
  for (const QuoteCase& c : cases)
    EXPECT_EQ(needs_quotes(c.text), c.quoted) << "[" << c.text << "]";
}

// needs_quotes asks neither schema about a text holding a byte that no number
// or timestamp form has: inserted anywhere into texts of each form, every
// such byte must make the text a string to both.
TEST(EmitterScalar, BytesOutsideTheNumberFormsMakeStrings) {
  std::vector<std::string> forms = {"12",     "-7",    "+0.5",  "1.5e+3",     "1.0E-3",
                                    ".inf",   "-.Inf", ".NaN",  "0o17",       "0x1F",
                                    "0b101",  "1_000", "1,000", "09",         "190:20:30",
                                    "1:30.5", "0x_",   ".",     "2001-12-14", "685.230_15e+03"};
  for (const char* timestamp :
       {"2001-12-14t21:59:43.10-05:00", "2001-12-14 21:59:43.10 -5", "2001-12-14 21:59:43Z"})
    forms.push_back(timestamp);
  std::size_t outside = 0;
  for (int byte = 0; byte < 256; ++byte) {
    const std::string inserted(1, static_cast<char>(byte));
    if (!has_byte_outside_number_forms(inserted)) continue;
    ++outside;
    for (const std::string& form : forms) {
      ASSERT_FALSE(has_byte_outside_number_forms(form)) << "[" << form << "]";
      for (std::size_t at = 0; at <= form.size(); ++at) {
        const std::string text = form.substr(0, at) + inserted + form.substr(at);
        EXPECT_TRUE(has_byte_outside_number_forms(text));
        EXPECT_EQ(resolve_plain_scalar(text).kind, ScalarKind::String) << "[" << text << "]";
        EXPECT_EQ(yaml_1_1_form(text), Yaml11Form::String) << "[" << text << "]";
      }
    }
  }
  // The letters of words and units stay outside; digits, signs and the
  // letters of the forms inside.
  EXPECT_GT(outside, 150u);
  for (const char* text : {"g", "k", "m", "s", "y", "/", "@", "#", "~", "\x80"})
    EXPECT_TRUE(has_byte_outside_number_forms(text)) << "[" << text << "]";
}

// Texts of digits and points, signed or not, are decided without reading
// their value when they are digits, a point and digits: every such text and
// its near misses ("4..2", "1.2.3", ".5", "4.2e3") are quoted exactly when
// one of the two schemas reads them as something other than a string.
TEST(EmitterScalar, DecimalPointTextsAreQuotedAsTheSchemasReadThem) {
  std::size_t quoted = 0, plain = 0;
  for (const char* sign : {"", "+", "-"})
    for (const char* whole : {"", "0", "4", "00", "10", "007"})
      for (const char* point : {"", ".", "..", ". ", ".x"})
        for (const char* fraction : {"", "2", "20", "5e3", ".3", "_1"}) {
          const std::string text = std::string(sign) + whole + point + fraction;
          if (text.empty()) continue;
          const bool read_otherwise = resolve_plain_scalar(text).kind != ScalarKind::String ||
                                      yaml_1_1_form(text) != Yaml11Form::String;
          // Of these, only a text ending in a space, the indicator "-" alone
          // and a text starting with the document end marker need quotes for
          // their characters.
          const bool for_characters =
              text.back() == ' ' || text == "-" || text.rfind("...", 0) == 0;
          EXPECT_EQ(needs_quotes(text), read_otherwise || for_characters) << "[" << text << "]";
          (needs_quotes(text) ? quoted : plain) += 1;
        }
  EXPECT_GT(quoted, 100u);
  EXPECT_GT(plain, 50u);
}

// Plain texts that YAML 1.2 reads as strings but a YAML 1.1 reader (the
// `yaml` package, rmarkdown's front matter) reads as a boolean, a number, a
// timestamp, a merge or a value key: all are quoted. Next to each, texts that
// stay plain because no 1.1 form matches them.
TEST(EmitterScalar, QuotesWhatYaml11ReadersReadDifferently) {
  // In base 60 "1:30" is 1 * 60 + 30 = 90, so it is quoted, while "12:60" and "1:300" stay plain
  // because a group after the colon must lie from 0 to 59. A date alone needs two-digit month and
  // day: "2001-12-14" is quoted and "2001-1-4" isn't, but with a time of day the short form counts
  // too. Case matters as well, as ".nan" and ".NAN" are listed but ".Nan" isn't.
  const std::vector<QuoteCase> cases = {
      // booleans, every spelling the 1.1 type knows
      {"y", true},
      {"Y", true},
      {"yes", true},
      {"Yes", true},
      {"YES", true},
      {"n", true},
      {"N", true},
      {"no", true},
      {"No", true},
      {"NO", true},
      {"on", true},
      {"On", true},
      {"ON", true},
      {"off", true},
      {"Off", true},
      {"OFF", true},
      {"yES", false},
      {"nO", false},
      {"oN", false},
      {"oFF", false},
      {"ye", false},
      {"yess", false},
      {"o", false},
      {"of", false},
      {"nn", false},
      {"nope", false},
      {"onn", false},
      {"Norway", false},
      // integers: binary, octal with a leading 0, separators, sexagesimal
      {"0b101", true},
      {"-0b1_0", true},
      {"0b", false},
      {"0b2", false},
      {"017", true},
      {"0_17", true},
      {"1_000", true},
      {"1,000", true},
      {"+1_0", true},
      {"1_", true},
      {"_1", false},
      {"0x1_F", true},
      {"0x_", true},
      {"0xg", false},
      {"1:30", true},
      {"-1:30", true},
      {"190:20:30", true},
      {"1:5", true},
      {"12:30", true},
      {"1_0:30", true},
      {"12:60", false},
      {"1:300", false},
      {"1:", true},  // a final ':' is quoted anyway
      {"a1:30", false},
      {"1:30x", false},
      // floats: sexagesimal, separators, a bare point, the infinities and NaN
      {"1:30.5", true},
      {"1:30.", true},
      {"0:30.5", true},
      {"1_000.5", true},
      {"1,000.5", true},
      {".", true},
      {"+.", true},
      {"-.", true},
      {"._5", true},
      {"1._", true},
      {"1.5e+3", true},
      {".5E-3", true},
      {"1.5e", false},
      {"1.2.3", false},
      {"..", false},
      {".5.", false},
      {".inf", true},
      {"-.Inf", true},
      {"+.INF", true},
      {".nan", true},
      {".NAN", true},
      {"+.nan", false},
      {".Nan", false},
      // timestamps
      {"2001-12-14", true},
      {"2001-12-14t21:59:43.10-05:00", true},
      {"2001-12-14 21:59:43.10 -5", true},
      {"2001-12-14T21:59:43Z", true},
      {"2001-12-14 21:59:43.10 Z", true},
      {"2001-1-4 1:59:43", true},
      {"2001-12-14  21:59:43", true},
      {"2001-1-4", false},
      {"2001-12-14x", false},
      {"2001-12-14 21:59", false},
      {"2001-12-14T21:59:43+", false},
      {"2001-12-14T21:59:43+05:0", false},
      {"20011-12-14", false},
      // null, merge and value keys
      {"~", true},
      {"Null", true},
      {"<<", true},
      {"=", true},
      {"<", false},
      {"<<<", false},
      {"==", false},
  };
  for (const QuoteCase& c : cases)
    EXPECT_EQ(needs_quotes(c.text), c.quoted) << "[" << c.text << "]";
}

// What the one-pass plain test must answer: true exactly for ASCII texts that
// needs_quotes writes plain, except those it leaves to needs_quotes by their
// first byte (a digit, sign, '.', '~', '?' or ':'). A text as long as a null,
// boolean, merge or value word that its first byte could start is decided
// too: only the words themselves are quoted.
bool expected_plain_ascii(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  const char first = text[0];
  if (std::string("0123456789+-.~?:").find(first) != std::string::npos) return false;
  return !needs_quotes(text);
}

TEST(EmitterScalar, PlainAsciiTestAgreesWithQuotingTest) {
  std::vector<std::string> texts = {
      "alpha 123",
      "a",
      "ab",
      "word",
      "a:b",
      "a:",
      "a: b",
      "a::",
      "a:\t",
      "a#b",
      "a #b",
      "a#",
      "ab #",
      "a ",
      "a  b",
      "a\tb",
      "_x",
      "/path/to",
      "$ref",
      "(x)",
      "<a>",
      "=",
      "^",
      ";",
      "\\x",
      "null",
      "nul",
      "nulls",
      "Null",
      "NULL",
      "true",
      "tru",
      "truex",
      "True",
      "TRUE",
      "fals",
      "false",
      "False",
      "falsey",
      "no",
      "yes",
      "nan",
      "inf",
      "on",
      "n123",
      "t123",
      "f1234",
      "y",
      "Y",
      "n",
      "N",
      "NO",
      "No",
      "nO",
      "ON",
      "off",
      "OFF",
      "oFf",
      "of",
      "o",
      "yo",
      "yE5",
      "yess",
      "offs",
      "<<",
      "<",
      "<<<",
      "=",
      "==",
      "<a",
      "=a",
      "ohh",
      "yaml",
      "nope",
      "ny",
      "x - y",
      "a,b",
      "a[b]",
      "a'b",
      "a\"b",
      "a\\b",
      "a\x7F",
      "a\x1B",
      "ab\xC2\x85",
      "ab\xE2\x80\xA8",
      "ab\xEF\xBB\xBF",
      "ab\xFF",
      "ab\xC3",
      "\xC3\xA9t\xC3\xA9",
      "eight ch",
      "eight ch:",
      "eight ch: x",
      "eight chars long #x",
      "eight chars long#x",
      "sixteen bytes ok",
      "sixteen bytes ok ",
      "sixteen bytes:ok",
      "sixteen bytes ok:",
      std::string(40, 'w'),
      std::string(40, 'w') + "\n",
      std::string(40, 'w') + " ",
      std::string(24, 'w') + ":" + std::string(7, 'w'),
      std::string(24, 'w') + ": x",
      std::string(23, 'w') + " #" + std::string(8, 'w'),
      std::string(23, 'w') + "#",
  };
  // Every byte value alone, at the start, in the middle (inside the first
  // eight bytes and after them) and at the end of a word.
  for (int byte = 0; byte < 256; ++byte) {
    const std::string c(1, static_cast<char>(byte));
    for (const std::string& text : {c, c + "word", "wo" + c + "rd", "wordword" + c + "word",
                                    "word" + c, "wordword" + c, "a" + c + "b" + c})
      texts.push_back(text);
  }
  // Each word a reader takes for a null, a boolean or a key, and its near
  // misses: one byte changed at each place (another letter, the other case),
  // one byte more or less, so that only the words themselves are quoted.
  for (const char* word :
       {"y",    "Y",    "n",    "N",    "=",    "no",   "No",    "NO",    "on",
        "On",   "ON",   "<<",   "yes",  "Yes",  "YES",  "off",   "Off",   "OFF",
        "null", "Null", "NULL", "true", "True", "TRUE", "false", "False", "FALSE"}) {
    const std::string text(word);
    texts.push_back(text);
    texts.push_back(text + "s");
    texts.push_back(text.substr(0, text.size() - 1));
    for (std::size_t at = 0; at < text.size(); ++at) {
      for (char c : {'a', 'x', static_cast<char>(text[at] ^ 0x20)}) {
        std::string changed = text;
        changed[at] = c;
        texts.push_back(changed);
      }
    }
  }
  // Every length up to five blocks, with a space, ':', '#' or a control at
  // every position, so each lands in every part of the blocks.
  for (std::size_t length = 1; length <= 40; ++length) {
    texts.push_back(std::string(length, 'w'));
    for (std::size_t at = 0; at < length; ++at) {
      for (char c : {' ', ':', '#', '\t', '\x80'}) {
        std::string text(length, 'w');
        text[at] = c;
        texts.push_back(text);
        if (at > 0) texts.push_back(text.substr(0, at - 1) + " " + text.substr(at));
      }
    }
  }
  for (const std::string& text : texts) {
    const bool expected = expected_plain_ascii(text);
    EXPECT_EQ(is_plain_ascii(text), expected) << "[" << text << "]";
    // The copying form gives the same answer and, when it says plain, the
    // very bytes, without touching the byte after them.
    std::string out(text.size() + 1, '\x01');
    EXPECT_EQ(copy_if_plain_ascii(text, out.data()), expected) << "[" << text << "]";
    if (expected) {
      EXPECT_EQ(out, text + '\x01') << "[" << text << "]";
    }
  }
}

TEST(EmitterScalar, DoubleQuotedEscapes) {
  Trees t;
  struct EscapeCase {
    std::string text;
    std::string expected;
  };
  const std::vector<EscapeCase> cases = {
      {"", "\"\""},
      {"a\tb", "\"a\\tb\""},
      {"a\x1B", "\"a\\u001b\""},
      {"a\x7F", "\"a\\u007f\""},
      {"\x01\x0B\x1F", "\"\\u0001\\u000b\\u001f\""},
      {"\b\f\r\n", "\"\\b\\f\\r\\n\""},
      {"say \"hi\" \\ bye:", "\"say \\\"hi\\\" \\\\ bye:\""},
      {"a\xC2\x80"
       "b",
       "\"a\xC2\x80"
       "b\""},
      {"\xC2\xA0"
       "x",
       "\"\xC2\xA0"
       "x\""},
      {"a\nb\n\n", "\"a\\nb\\n\\n\""},
      {"\n\n", "\"\\n\\n\""},
      {"a\r\nb", "\"a\\r\\nb\""},
  };
  for (const EscapeCase& c : cases)
    EXPECT_EQ(format_single(t.str(c.text)), c.expected) << c.expected;

  // Exactly 35 byte values change inside quotes: the 32 control bytes, '"',
  // '\\' and 0x7F. A leading '"' forces the quotes and key mode keeps a line
  // feed out of the block styles.
  int escaped = 0;
  for (int byte = 0; byte < 0x80; ++byte) {
    Trees one;
    std::string text = std::string("\"") + static_cast<char>(byte);
    std::string written = format_single(one.map({{one.str(text), one.integer(1)}}));
    // The text as it would be if the second byte needed no escape; only the leading quote is
    // escaped. For the byte 'a' this is "\"a": 1, which matches what is written and leaves the
    // count alone.
    std::string unescaped = "\"\\\"" + std::string(1, static_cast<char>(byte)) + "\": 1";
    // Adds 1 when the texts differ, as the comparison converts to 0 or 1.
    escaped += written != unescaped;
  }
  EXPECT_EQ(escaped, 35);
}

TEST(EmitterScalar, KeyWidths) {
  Trees t;
  struct WidthCase {
    const char* name;
    YamlNode node;
    bool has_width;
    std::size_t width;
  };
  const std::vector<WidthCase> cases = {
      {"a b", t.str("a b"), true, 3},
      {"a: b", t.str("a: b"), true, 6},
      {"empty", t.str(""), true, 2},
      {"tagged x", t.local("t", t.str("x")), true, 4},
      {"escaped tab", t.str("a\tb"), true, 6},
      {"escaped 0x1b", t.str("\x1B"), true, 8},
      {"multi-byte", t.str("\xC3\xA9t\xC3\xA9"), true, 3},
      {"null", t.null(), true, 1},
      {"true", t.boolean(true), true, 4},
      {"false", t.boolean(false), true, 5},
      {"integer", t.integer(-12), true, 3},
      {"double", t.real(1.0), true, 3},
      {"NaN", t.real(std::nan("")), true, 4},
      {"Inf", t.real(INFINITY), true, 4},
      {"-Inf", t.real(-INFINITY), true, 5},
      {"sequence", t.seq({t.integer(1)}), false, 0},
      {"empty mapping", t.map({}), false, 0},
      {"tagged sequence", t.local("t", t.seq({})), false, 0},
      {"other handle", t.tagged("tag:x:", "y", t.str("v")), true, 1 + 1 + 7 + 1},
  };
  for (const WidthCase& c : cases) {
    std::size_t width = 0;
    // Collections have no width, even when empty or tagged, which matches their "? " form as keys.
    // The test stops on a wrong answer here.
    ASSERT_EQ(key_width(c.node, width), c.has_width) << c.name;
    if (c.has_width) {
      // Compared only for nodes that have a width; the 0 in the other rows is a filler.
      EXPECT_EQ(width, c.width) << c.name;
    }
  }
}

TEST(EmitterScalar, StringFormsInContext) {
  Trees t;
  struct FormCase {
    const char* name;
    YamlNode node;
    std::string expected;
  };
  // Repeats a few of the quoting rules through the whole emitter, to show that keys, values and
  // tagged strings all follow them. A string under an explicit tag is still quoted or left plain
  // by its own text, so abc stays plain after !!str.
  const std::vector<FormCase> cases = {
      {"plain value", t.map({{t.str("k"), t.str("x - y")}}), "k: x - y"},
      {"quoted number-like value", t.map({{t.str("k"), t.str("1e3")}}), "k: \"1e3\""},
      {"quoted key", t.map({{t.str("true"), t.str("v")}}), "\"true\": v"},
      {"U+0085 alone in the middle stays plain",
       t.str("a\xC2\x85"
             "b"),
       "a\xC2\x85"
       "b"},
      {"tagged string", t.local("!str", t.str("abc")), "!!str abc"},
  };
  for (const FormCase& c : cases) EXPECT_EQ(format_single(c.node), c.expected) << c.name;
}

}  // namespace
}  // namespace quorvel
