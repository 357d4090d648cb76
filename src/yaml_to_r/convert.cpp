// The entry of the YAML to R conversion and the dispatch over node kinds.
//
// convert_documents turns the loaded roots into the routine's result and gives
// every message that is not an R condition its "Unsupported YAML: " prefix, in
// one place. convert_node is the recursion: each collection step calls it for
// its children, so it also counts the depth.
#include "yaml_to_r/convert.hpp"

#include <string>

#include "loading/internal_fault.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {
namespace {

// Counts one level of the recursion for as long as it lives.
class DepthGuard {
 public:
  explicit DepthGuard(ConversionContext& context) : context_(context) {
    if (++context_.depth > kMaxConversionDepth) {
      raise_internal_fault("YAML to R conversion nested deeper than the loader allows");
    }
  }
  ~DepthGuard() { --context_.depth; }
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;

 private:
  ConversionContext& context_;
};

CallError with_unsupported_prefix(CallError error) {
  if (error.is_unwind()) return error;
  return CallError::message("Unsupported YAML: " + error.text());
}

}  // namespace

bool convert_node(ConversionContext& context, YamlNode& node, ProtectedObject& out) {
  DepthGuard depth(context);
  resolve_scalar_node(context, node);
  switch (node.kind()) {
    case NodeKind::Value:
      return convert_scalar(context, node, out);
    case NodeKind::Sequence:
      if (context.simplify) return simplify_sequence(context, node.items(), node.size(), out);
      return convert_node_list(context, node.items(), node.size(), out);
    case NodeKind::Mapping:
      return convert_mapping(context, node, out);
    case NodeKind::Tagged:
      if (context.handlers != nullptr) {
        if (SEXP function = find_handler(*context.handlers, *node.tag())) {
          return apply_handler(context, function, *node.inner(), out);
        }
      }
      return convert_tagged_without_handler(context, node, out);
    case NodeKind::Alias:
      return context.fail(
          CallError::message("Internal error: encountered unresolved YAML alias node"));
    case NodeKind::BadValue:
      return context.fail(CallError::message("Encountered an invalid YAML scalar value"));
    case NodeKind::Representation:
      break;
  }
  raise_internal_fault("a scalar node was left unresolved");
}

Result<ProtectedObject> convert_documents(LoadedDocuments& documents, bool multi, bool simplify,
                                          const HandlerTable* handlers) {
  ConversionContext context(simplify, handlers, documents.arena);
  ProtectedObject result;
  bool converted;
  if (multi) {
    // The list of documents is never simplified; `simplify` reaches each document.
    converted = convert_node_list(context, documents.roots.data(), documents.roots.size(), result);
  } else if (documents.roots.empty()) {
    converted = context.take(ProtectedObject::hold(R_NilValue), result);
  } else {
    converted = convert_node(context, documents.roots.front(), result);
  }
  if (!converted) return with_unsupported_prefix(std::move(*context.error));
  return Result<ProtectedObject>(std::move(result));
}

}  // namespace quorvel
