// Placeholder until the conversion's handler table lands.
#include "yaml_to_r/handlers.hpp"

namespace quorvel {
class HandlerTable {};
Result<HandlerTablePtr> build_handler_table(SEXP handlers) {
  if (handlers == R_NilValue) return HandlerTablePtr();
  return CallError::message("Tag handlers are not available yet");
}
SEXP find_handler(const HandlerTable&, const YamlTag&) { return nullptr; }
void HandlerTableDeleter::operator()(HandlerTable* table) const { delete table; }
}  // namespace quorvel
