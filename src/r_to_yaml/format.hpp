// R to YAML: the one entry of formatting.
#pragma once

#include "emitter/text_sink.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_bridge.h"

namespace quorvel {

// The largest text one R string can hold, and the error of a text past it.
inline constexpr std::size_t kMaxFormattedBytes = 2147483647;
inline CallError formatted_text_too_long() {
  return CallError::message(ErrorClass::Format,
                            "Formatted YAML exceeds R's 2^31-1 byte string limit");
}

// The YAML text of `value` (one document, or with `multi` one per element of
// an unnamed list), every document preceded by "---\n". With a `text_limit`,
// the writing stops with formatted_text_too_long() soon after the text passes
// that many bytes, so that a text that cannot be returned is not built whole.
Result<TextSink> format_documents(SEXP value, bool multi, WidthLimit width,
                                  std::size_t text_limit = static_cast<std::size_t>(-1));

}  // namespace quorvel
