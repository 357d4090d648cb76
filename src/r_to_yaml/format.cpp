// Placeholder until the conversion of R values lands.
#include "r_to_yaml/format.hpp"

namespace quorvel {
Result<std::string> format_documents(SEXP, bool, WidthLimit) {
  return CallError::message("Formatting YAML is not available yet");
}
}  // namespace quorvel
