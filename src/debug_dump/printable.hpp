// Which characters the debug dump writes as themselves, and its string notation.
//
// The table of characters that are not printable is generated from Unicode's
// general categories by tools/gen_printable_table.py (printable_table.cpp), so
// that the rule lives in one script rather than in hand-kept ranges.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

struct CodeRange {
  std::uint32_t first;
  std::uint32_t last;
};

// Sorted, disjoint, inclusive ranges of the code points that are not printable.
extern const CodeRange kNotPrintableRanges[];
extern const std::size_t kNotPrintableRangeCount;

// Whether the debug dump shows code point `code` as itself.
bool is_printable_code_point(std::uint32_t code);

// Appends `text` in the string notation: in double quotes, with the escapes
// \t \r \n \0 \\ and \" for those characters, and \u{hex} for every other
// character that is not printable. A byte that does not begin a well-formed
// UTF-8 character is shown as U+FFFD, the replacement character: \u{fffd}.
void append_string_notation(std::string& out, std::string_view text);

}  // namespace quorvel
