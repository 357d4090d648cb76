// The size the YAML text of an R value will have, guessed before writing it.
#pragma once

#include <cstddef>

#include "r_interface/r_bridge.h"
#include "r_to_yaml/r_access.hpp"

namespace quorvel {

// A guess at the length of the YAML text of `value`, made from a sample of
// its elements (at most a few thousand are looked at), for reserving the text
// up front.
std::size_t estimate_text_size(SEXP value, const StringReader& strings);

}  // namespace quorvel
