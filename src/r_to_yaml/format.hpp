// R to YAML: the one entry of formatting.
#pragma once

#include "emitter/text_sink.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_bridge.h"

namespace quorvel {

// The YAML text of `value` (one document, or with `multi` one per element of
// an unnamed list), every document preceded by "---\n".
Result<TextSink> format_documents(SEXP value, bool multi, WidthLimit width);

}  // namespace quorvel
