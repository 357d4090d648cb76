// Placeholder until the loader lands.
#include "loading/load.hpp"

namespace quorvel {
bool load_yaml_documents(std::string_view, const LoadOptions&, LoadedDocuments&,
                         std::string& error_text) {
  error_text = "Loading YAML is not available yet";
  return false;
}
}  // namespace quorvel
