// The debug dump's notation for doubles.
#pragma once

#include <string>

namespace quorvel {

// Appends `value` with the shortest decimal digits that read back as the same
// double: positional with at least one digit after the point when the value
// is zero or 1e-4 <= |value| < 1e16 ("0.5", "-0.0", "123.456"), scientific
// otherwise ("1e16", "1.5e-5", "-2.5e20"); "NaN", "inf" and "-inf".
void append_float_notation(std::string& out, double value);

}  // namespace quorvel
