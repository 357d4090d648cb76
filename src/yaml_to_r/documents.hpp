// YAML to R: node trees to the R value a parse or read routine returns.
#pragma once

#include "loading/load.hpp"
#include "r_interface/r_values.hpp"
#include "yaml_to_r/handlers.hpp"
#include "yaml_to_r/reuse.hpp"

namespace quorvel {

// The routine's result: with `multi`, a list of one value per document;
// otherwise the first document's value, or NULL when there is none. Consumes
// the trees. `handlers` may be null; so may `reuse`, the values of subtrees
// already made (reuse.hpp). With `yaml_1_1` plain scalars are typed by the
// YAML 1.1 forms.
Result<ProtectedObject> convert_documents(LoadedDocuments& documents, bool multi, bool simplify,
                                          const HandlerTable* handlers,
                                          const ReuseTable* reuse = nullptr, bool yaml_1_1 = false);

// The value of one node of `documents`' trees, as convert_documents makes
// the value of a document (simplify, no handlers, the YAML 1.2 core schema):
// the conversion of a subtree depends on nothing outside it. `reuse` may be
// null.
Result<ProtectedObject> convert_node(LoadedDocuments& documents, YamlNode& node,
                                     const ReuseTable* reuse = nullptr);

}  // namespace quorvel
