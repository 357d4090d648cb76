// Decoding of arguments and R strings into native values.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "call_error.hpp"
#include "r_bridge.h"

namespace quorvel {

// One decoded element of a character vector: NA, or UTF-8 text that lives at
// least as long as the routine call (R's string storage or R's translation).
struct DecodedString {
  bool is_na = false;
  std::string_view text;
};

// No limit, or a line width of at least 1.
struct WidthLimit {
  bool limited = false;
  std::uint64_t width = 0;
};

// What decode_string_element says of a non-ASCII string marked "bytes",
// which R refuses to translate.
inline constexpr const char* kBytesStringMessage = "R string marked \"bytes\" has no UTF-8 form";
// What it says of a string taken as UTF-8 (marked so, or native in a UTF-8
// locale) whose bytes are not valid UTF-8.
inline constexpr const char* kInvalidUtf8Message = "R UTF-8 string contains invalid UTF-8";

Result<DecodedString> decode_string_element(SEXP vector, R_xlen_t index);
Result<SEXP> require_character(SEXP object);
Result<SEXP> require_list(SEXP object);
Result<bool> decode_flag(SEXP object);
CallError with_argument_name(CallError error, const char* name);
// An owned copy of the only element; "`{name}` must be a single, non-missing string".
Result<std::string> decode_single_string(SEXP vector, const char* name);
// Text, or nothing when not a length-1 non-NA character vector.
Result<std::optional<std::string_view>> decode_optional_string(SEXP object);
Result<WidthLimit> decode_width(SEXP width);
// The byte limit of an input (a double, whole and not negative), which R
// passes to the readers; see input_limit.hpp.
Result<std::size_t> decode_input_limit(SEXP limit);

}  // namespace quorvel
