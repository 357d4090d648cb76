// The event notation of the YAML test suite ("+MAP {} &a <tag>", "=VAL :text",
// ...), used by the yaml-events driver and the conformance tests.
#pragma once

#include <string>

#include "events.hpp"

namespace quorvel {

// One event in the notation, without a line feed. In scalar text a backslash,
// line feed, tab, backspace and carriage return are written as \\ \n \t \b \r.
std::string event_notation(const ParseEvent& event);

}  // namespace quorvel
