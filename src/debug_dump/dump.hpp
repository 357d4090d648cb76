// The debug dump: typed node trees in an indented tree notation.
#pragma once

#include <string>
#include <vector>

#include "core/node.hpp"

namespace quorvel {

// The rendering of the list of document roots, without a final line feed.
std::string render_debug_dump(const std::vector<YamlNode>& documents);

}  // namespace quorvel
