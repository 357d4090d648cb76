// Placeholder until the conversion to R lands.
#include "yaml_to_r/convert.hpp"

namespace quorvel {
Result<ProtectedObject> convert_documents(LoadedDocuments&, bool, bool, const HandlerTable*) {
  return CallError::message("Conversion of YAML to R is not available yet");
}
}  // namespace quorvel
