// The entry of the YAML to R conversion and the dispatch over node kinds.
//
// convert_documents turns the loaded roots into the routine's result and gives
// every message that is not an R condition its "Unsupported YAML: " prefix, in
// one place. The result is made by the value builder in one protected call
// (build_steps.cpp); convert_node is the recursive conversion that the walk
// hands the nodes with tag handlers to (handlers are R calls of their own, and
// a handled key decides its mapping's names from the handler's result). Each
// collection step of the recursion calls it for its children, so it also
// counts the depth.
#include "yaml_to_r/convert.hpp"

#include <string>

#include "core/internal_fault.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {
namespace {

[[noreturn, gnu::noinline, gnu::cold]] void raise_too_deep() {
  raise_internal_fault("YAML to R conversion nested deeper than the loader allows");
}

// Counts one level of the recursion for as long as it lives.
class DepthGuard {
 public:
  explicit DepthGuard(ConversionContext& context) : context_(context) {
    if (++context_.depth > kMaxConversionDepth) raise_too_deep();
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
    case NodeKind::BadValue:
    case NodeKind::Representation:
      break;
  }
  return fail_on_node(context, node);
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
