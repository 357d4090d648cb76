// Node trees from fuzz bytes (see the header).
#include "tree_from_bytes.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "core/utf8.hpp"

namespace quorvel::fuzzing {

namespace {

// Pieces that stress the emitter's quoting decisions.
const char* const kStringPieces[] = {"a",
                                     "word",
                                     " ",
                                     "  ",
                                     "\t",
                                     "\n",
                                     "\n\n",
                                     "\r\n",
                                     ":",
                                     ": ",
                                     "#",
                                     " #",
                                     "-",
                                     "- ",
                                     "?",
                                     "? ",
                                     "'",
                                     "\"",
                                     "\\",
                                     ",",
                                     "[",
                                     "]",
                                     "{",
                                     "}",
                                     "!",
                                     "&",
                                     "*",
                                     "|",
                                     ">",
                                     "%",
                                     "@",
                                     "`",
                                     "~",
                                     ".",
                                     "---",
                                     "...",
                                     "null",
                                     "Null",
                                     "true",
                                     "FALSE",
                                     "yes",
                                     "0",
                                     "007",
                                     "-0",
                                     "1e3",
                                     "+.5",
                                     "0x1F",
                                     "0o17",
                                     ".inf",
                                     "-.Inf",
                                     ".nan",
                                     "1_000",
                                     "=",
                                     "<<",
                                     "\xEF\xBB\xBF",
                                     "one two three four five six seven eight nine ten"};

// Characters that are special to YAML or to the emitter's escapes.
const std::uint32_t kSpecialCodes[] = {0x0,    0x7,    0x8,    0x9,    0xA,     0xB,     0xC,
                                       0xD,    0x1B,   0x1F,   0x7F,   0x80,    0x85,    0x9F,
                                       0xA0,   0xAD,   0x2028, 0x2029, 0x200B,  0xD7FF,  0xE000,
                                       0xFEFF, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF};

// Characters of local tag suffixes: mostly those YAML allows in a tag, and a
// few that it does not, which the emitter must still write so they read back.
const char kTagCharacters[] = "abcxyzXYZ0129-_.~*'()#;/?:@&=+$%!,[]{} <>\"";
// Counts the characters from 'a' up to '$', leaving '%' at index 31 as the first one outside.
// Inserting or removing a character in that part of the table means changing this number too.
constexpr std::size_t kPlainTagCharacters = 31;  // the prefix YAML allows unescaped

// Builds one tree by recursive descent, with each decision taken from the shared byte stream. The
// same bytes therefore give the same tree, and adding, dropping or reordering a draw changes the
// trees of existing inputs.
class TreeMaker {
 public:
  TreeMaker(ByteChoices& choices, Arena& arena) : choices_(choices), arena_(arena) {}

  YamlNode node(int depth) {
    ++nodes_;
    // Past the depth or node limit, or once the bytes are used up, only scalars are made, which
    // ends the recursion. The node limit is not an exact cap: collections already begun still fill
    // their remaining places, and scalars made directly for keys or tagged values are not counted.
    if (depth >= kMaxTreeDepth || nodes_ >= kMaxTreeNodes || choices_.exhausted()) return scalar();
    // Two cases lead to a mapping and one each to a sequence and a tag; the rest give scalars,
    // which keeps trees from growing too fast.
    switch (choices_.below(8)) {
      case 0:
        return sequence(depth);
      case 1:
      case 2:
        return mapping(depth);
      case 3:
        return tagged(depth);
      default:
        return scalar();
    }
  }

 private:
  YamlNode scalar() {
    switch (choices_.below(6)) {
      case 0:
        return YamlNode::null_value();
      case 1:
        return YamlNode::bool_value(choices_.byte() & 1);
      case 2:
        return YamlNode::integer_value(integer());
      case 3:
        return YamlNode::double_value(real());
      default:
        return YamlNode::string_value(text());
    }
  }

  std::int64_t integer() {
    static const std::int64_t kValues[] = {0,
                                           1,
                                           -1,
                                           7,
                                           10,
                                           255,
                                           2147483647,
                                           -2147483647 - 1,
                                           std::numeric_limits<std::int64_t>::min(),
                                           std::numeric_limits<std::int64_t>::max()};
    std::uint8_t pick = choices_.byte();
    // The lower half of the byte range picks a listed value, among them the limits of 32-bit and
    // 64-bit integers: 127 % 10 is 7, giving -2147483648. The upper half takes a whole word from
    // the input. The divisor must follow the length of the table.
    if (pick < 128) return kValues[pick % 10];
    return static_cast<std::int64_t>(choices_.word());
  }

  double real() {
    static const double kValues[] = {
        0.0,   -0.0,   1.0,      -1.5,      0.1,         1.0 / 3,
        1e300, 5e-324, 1e-7,     1e21,      2.5e16,      std::numeric_limits<double>::max(),
        NAN,   -NAN,   INFINITY, -INFINITY, 123456789.0, 1e15};
    std::uint8_t pick = choices_.byte();
    if (pick < 128) return kValues[pick % 18];
    // The word is used as the bit pattern of a double, which also reaches subnormals and unusual
    // NaNs. Copying the bytes avoids the undefined behaviour of reading an integer through a
    // double pointer.
    std::uint64_t bits = choices_.word();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
  }

  std::string_view text() {
    std::string out;
    std::size_t pieces = choices_.below(12);
    for (std::size_t i = 0; i < pieces; ++i) {
      std::uint8_t pick = choices_.byte();
      // The table has 56 pieces, so picks 56 to 63 wrap round to the first eight. With more than
      // 64 pieces the last ones would never be chosen.
      if (pick < 64) {
        out += kStringPieces[pick % (sizeof kStringPieces / sizeof kStringPieces[0])];
      } else if (pick < 160) {
        // Picks 64 to 158 map to printable ASCII, 32 to 126: pick 97 gives 65, 'A'. Pick 159 would
        // give 127 (DEL), so the other branch turns it into 32, a space.
        out.push_back(static_cast<char>(pick - 64 + 32 < 127 ? pick - 64 + 32 : pick - 64 - 63));
      } else if (pick < 224) {
        // The 64 picks from 160 to 223 cover all 28 codes; pick 160 has index 160 % 28 = 20, which
        // is 0xE000.
        utf8_append(out, kSpecialCodes[pick % (sizeof kSpecialCodes / sizeof kSpecialCodes[0])]);
      } else {
        std::uint32_t code = (static_cast<std::uint32_t>(choices_.byte()) << 12 |
                              static_cast<std::uint32_t>(choices_.byte()) << 4 | (pick & 0xF)) %
                             0x110000;
        // Surrogates have no valid UTF-8 form, so one such as 0xD805 is replaced by U+FFFD and the
        // string stays valid.
        if (code >= 0xD800 && code <= 0xDFFF) code = 0xFFFD;
        utf8_append(out, code);
      }
    }
    // The returned view must not point into the local string, hence the copy in the arena.
    return arena_.copy_text(out);
  }

  YamlNode sequence(int depth) {
    std::size_t count = choices_.below(5);
    // The array is reserved before its children are made, and they allocate from the same arena,
    // so this relies on earlier allocations staying where they are.
    YamlNode* items = arena_.allocate_array<YamlNode>(count);
    for (std::size_t i = 0; i < count; ++i) items[i] = node(depth + 1);
    return YamlNode::sequence(items, count);
  }

  YamlNode mapping(int depth) {
    MappingBuilder builder;
    std::size_t count = choices_.below(5);
    for (std::size_t i = 0; i < count; ++i) {
      // The key is drawn in a statement of its own because C++ does not fix the order in which
      // arguments are evaluated; this way its bytes come before those of the value. Most keys are
      // scalars, but some are whole trees. Equal keys are left to the builder, which read_tree
      // also uses for its prediction.
      YamlNode key = choices_.below(6) == 0 ? node(depth + 1) : scalar();
      builder.insert(key, node(depth + 1));
    }
    return builder.finish(arena_);
  }

  // A tag of one of the forms the `yaml_tag` attribute gives, around a scalar
  // or a collection.
  YamlNode tagged(int depth) {
    YamlNode inner = choices_.below(2) == 0 ? scalar() : node(depth + 1);
    if (inner.kind() == NodeKind::Tagged) return inner;  // the R side tags a value once
    std::string suffix;
    switch (choices_.below(6)) {
      case 0:
        suffix = "";
        break;  // "!"
      case 1:
        suffix = "<urn:" + tag_text() + ">";
        break;  // "!<urn:...>"
      case 2:
        // The type is chosen to fit the inner node, so the reading can be predicted. An integer
        // gets the suffix "!int", and read_tree then expects the bare integer with no tag.
        suffix = "!" + core_type(inner);
        break;  // "!!int" and the like
      default:
        suffix = tag_text();
        break;  // "!x"
    }
    // Only the first case can leave the suffix empty, as tag_text gives at least one character.
    // Some of those bare "!" tags become "!x".
    if (suffix.empty() && choices_.below(2) == 0) suffix = "x";
    YamlTag* tag = arena_.allocate_array<YamlTag>(1);
    // The literal lives as long as the program, but the suffix is a local string and has to be
    // copied into the arena.
    tag->handle = "!";
    tag->suffix = arena_.copy_text(suffix);
    return YamlNode::tagged(tag, arena_.copy_array(&inner, 1));
  }

  std::string tag_text() {
    std::string out;
    std::size_t length = 1 + choices_.below(6);
    for (std::size_t i = 0; i < length; ++i) {
      std::uint8_t pick = choices_.byte();
      // One character in eight comes from the whole table, the others from
      // the characters YAML allows in tags.
      std::size_t range = (pick & 7) == 0 ? sizeof kTagCharacters - 1 : kPlainTagCharacters;
      char c = kTagCharacters[(pick >> 3) % range];
      out.push_back(c);
    }
    return out;
  }

  // The core type that reads `inner` back as it is.
  std::string core_type(const YamlNode& inner) {
    switch (inner.kind()) {
      case NodeKind::Sequence:
        return "seq";
      case NodeKind::Mapping:
        // The two names test different readings: read_tree drops "map" from a mapping but keeps
        // "set" as a core tag around it.
        return choices_.below(2) ? "map" : "set";
      case NodeKind::Value:
        break;
      default:
        return "str";
    }
    // These names must agree with core_tag_keeps in tag_forms.cpp; a mismatch makes read_tree
    // return Unpredictable and check_tree_emit fail.
    switch (inner.scalar_kind()) {
      case ScalarKind::Null:
        return "null";
      case ScalarKind::Boolean:
        return "bool";
      case ScalarKind::Integer:
        return "int";
      case ScalarKind::FloatingPoint:
        return "float";
      case ScalarKind::String:
        return "str";
    }
    return "str";
  }

  ByteChoices& choices_;
  Arena& arena_;
  // Counts the calls of node() over the whole tree, not per level, so one large branch leaves less
  // for its later siblings.
  int nodes_ = 0;
};

}  // namespace

YamlNode tree_from_bytes(ByteChoices& choices, Arena& arena) {
  // A new maker per tree starts the node count at zero, while choices continues where the previous
  // tree stopped reading.
  TreeMaker maker(choices, arena);
  return maker.node(0);
}

EmitWidth width_from_byte(std::uint8_t byte) {
  static const std::uint64_t kWidths[] = {1, 2, 3, 5, 10, 20, 40, 80};
  // Eight of the nine remainders select a set width and the ninth the default EmitWidth: byte 16
  // gives 7 and so width 80, byte 8 gives the default. The narrow widths put pressure on line
  // folding.
  if (byte % 9 == 8) return EmitWidth{};
  return EmitWidth{true, kWidths[byte % 9]};
}

}  // namespace quorvel::fuzzing
