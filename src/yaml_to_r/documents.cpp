// The entry of the YAML to R conversion.
//
// convert_documents turns the loaded roots into the routine's result and gives
// every message that is not an R condition its "Unsupported YAML: " prefix, in
// one place. The result is made by the value builder in one protected call
// (build_steps.cpp), tag handlers included.
#include "yaml_to_r/documents.hpp"

#include <string>

#include "core/internal_fault.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {
namespace {

CallError with_unsupported_prefix(CallError error) {
  if (error.is_unwind()) return error;
  return CallError::message("Unsupported YAML: " + error.text());
}

}  // namespace

[[gnu::noinline, gnu::cold]] bool fail_on_node(ConversionContext& context, const YamlNode& node) {
  switch (node.kind()) {
    case NodeKind::Alias:
      // Loading replaces every alias by a copy: this is a broken tree.
      return context.fail(
          CallError::message("Internal error: encountered unresolved YAML alias node"));
    case NodeKind::BadValue:
      return context.fail(CallError::message("Encountered an invalid YAML scalar value"));
    default:
      raise_internal_fault("a scalar node was left unresolved");
  }
}

Result<ProtectedObject> convert_documents(LoadedDocuments& documents, bool multi, bool simplify,
                                          const HandlerTable* handlers) {
  ConversionContext context(simplify, handlers, documents.arena);
  ProtectedObject result;
  bool converted;
  if (!multi && documents.roots.empty()) {
    converted = context.take(ProtectedObject::hold(R_NilValue), result);
  } else {
    // The list of documents is never simplified; `simplify` reaches each document.
    converted = build_documents(context, documents, multi, result);
  }
  if (!converted) return with_unsupported_prefix(std::move(*context.error));
  return Result<ProtectedObject>(std::move(result));
}

}  // namespace quorvel
