// Placeholder until the debug dump lands.
#include "debug_dump/dump.hpp"

namespace quorvel {
std::string render_debug_dump(const std::vector<YamlNode>&) { return "[]"; }
}  // namespace quorvel
