// Placeholder until the emitter lands.
#include "emitter/emitter.hpp"

namespace quorvel {
std::string emit_documents(const YamlNode*, std::size_t, bool, EmitWidth) { return std::string(); }
}  // namespace quorvel
