// R to YAML for one place of a lossless edit: a value written in flow style
// (an entry or key of a flow collection), or a string in the style the
// scalar it replaces had. The emitter writes both, as it writes the plain
// formatting (src/emitter), so an edit and a fresh text spell a value alike.
#pragma once

#include <optional>
#include <string>

#include "emitter/emitter.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_bridge.h"

namespace quorvel {

// The text of `value` in flow style (with `key`, as a flow mapping's key) or,
// without `flow`, a string in block context in `style`; no text where the
// place cannot hold the value so (a collection as a key; a string refusing
// the style, or a value that is not one untagged string in block context).
// A block text is indented as a document's node is; the caller indents it
// for its place.
Result<std::optional<std::string>> format_for_edit(SEXP value, StringStyle style, bool flow,
                                                   bool key, WidthLimit width);

}  // namespace quorvel
