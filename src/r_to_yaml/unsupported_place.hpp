// Where the value or string that stopped a format sits, for its error message.
//
// The walks stop at the first value of ValueKind::Unsupported they meet. Only
// once that has happened is the value searched for again, in the walks'
// order (elements in order, each key of a `yaml_keys` list or name before
// its value, a tag after its node), so the walks themselves keep no path.
#pragma once

#include <string>

#include "r_interface/call_error.hpp"
#include "r_interface/r_bridge.h"

namespace quorvel {

// `error` with a second line that names the first unsupported value in
// `value` (each element a document when `multi`) by the R expression that
// reaches it and says what it is, such as "`value$model$call` is a language
// object (class call)"; for a string marked "bytes" that R will not
// translate, "`value$a[2]` is a string marked \"bytes\""; for one taken as
// UTF-8 whose bytes are not, "`names(value$a)[1]` is not valid UTF-8". Other
// errors are returned unchanged.
CallError with_unsupported_place(CallError error, SEXP value, bool multi);

}  // namespace quorvel
