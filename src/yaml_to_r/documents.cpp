// The entry of the YAML to R conversion.
//
// convert_documents turns the loaded roots into the routine's result and gives
// every message that is not an R condition its "Unsupported YAML: " prefix, in
// one place. The result is made by the value builder in one protected call
// (build_steps.cpp), tag handlers included.
#include "yaml_to_r/documents.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "core/internal_fault.hpp"
#include "loading/source_excerpt.hpp"
#include "loading/source_search.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {
namespace {

// The error of a BadValue node, with the lines that say which node it is: a
// scalar whose text does not fit its core tag (its text, tag and position), or
// else an alias inside the node its own anchor names.
CallError invalid_value_error(const ConversionContext& context, const YamlNode& node) {
  CallError error =
      CallError::message(ErrorClass::Value, "Encountered an invalid YAML scalar value");
  std::string_view source = context.source;
  std::optional<Mark> at;
  std::string note;
  auto found = std::find_if(context.invalid_scalars.begin(), context.invalid_scalars.end(),
                            [&node](const InvalidScalar& scalar) { return scalar.node == &node; });
  if (found != context.invalid_scalars.end()) {
    const char* begin = source.data();
    const char* text = found->text.data();
    // Most scalars are read in place: their text lies in the source.
    if (text != nullptr && begin != nullptr && text >= begin && text <= begin + source.size()) {
      at = mark_at_offset(source, static_cast<std::size_t>(text - begin));
    } else if (std::optional<Mark> mark =
                   find_core_tagged_scalar(source, found->suffix, found->text)) {
      at = mark_at_offset(source, mark->offset);
    }
    note = found->text.empty() ? std::string("The empty value")
                               : "`" + printable_excerpt(found->text, 40) + "`";
    if (at)
      note += " at line " + std::to_string(at->line) + " column " + std::to_string(at->column + 1);
    note += " is not a valid !!";
    note += found->suffix;
    note += " value";
  } else if (std::optional<AliasPlace> alias = find_alias_inside_its_anchor(source)) {
    at = alias->mark;
    std::string name = printable_excerpt(alias->name, 40);
    note = "The alias `*" + name + "` at line " + std::to_string(at->line) + " column " +
           std::to_string(at->column + 1) + " stands inside the node its anchor `&" + name +
           "` names";
  }
  if (at) {
    error.set_position(TextPosition{at->offset, at->line, at->column + 1});
    error.append_lines("\n" + note + ":" + source_excerpt(source, *at));
  } else if (!note.empty()) {
    error.append_lines("\n" + note + ".");
  }
  return error;
}

// The first scalar or tag of the source whose text holds a NUL.
CallError nul_error(std::string_view source) {
  CallError error =
      CallError::message(ErrorClass::Value, "An R string cannot hold a NUL character");
  if (std::optional<Mark> at = find_text_with_nul(source)) {
    error.set_position(TextPosition{at->offset, at->line, at->column + 1});
    error.append_lines("\nThe node at line " + std::to_string(at->line) + " column " +
                       std::to_string(at->column + 1) +
                       " holds a NUL:" + source_excerpt(source, *at));
  }
  return error;
}

// Every failure of the conversion but an R condition is a value error: the
// YAML is valid, but has no R value.
CallError with_unsupported_prefix(CallError error) {
  if (error.is_unwind()) return error;
  return std::move(error).with_prefix("Unsupported YAML: ").classed_if_unset(ErrorClass::Value);
}

}  // namespace

[[gnu::noinline, gnu::cold]] bool fail_on_node(ConversionContext& context, const YamlNode& node) {
  switch (node.kind()) {
    case NodeKind::Alias:
      // Loading replaces every alias by a copy: this is a broken tree.
      return context.fail(CallError::message(
          ErrorClass::Internal, "Internal error: encountered unresolved YAML alias node"));
    case NodeKind::BadValue:
      return context.fail(invalid_value_error(context, node));
    default:
      raise_internal_fault("a scalar node was left unresolved");
  }
}

[[gnu::noinline, gnu::cold]] bool fail_on_nul(ConversionContext& context) {
  return context.fail(nul_error(context.source));
}

[[gnu::noinline, gnu::cold]] bool fail_on_long_text(ConversionContext& context,
                                                    std::string_view text) {
  Result<NativeString> string = to_native_string(text);
  if (string) raise_internal_fault("a text within R's string size was taken as too long");
  return context.fail(string.take_error());
}

Result<ProtectedObject> convert_node(LoadedDocuments& documents, YamlNode& node,
                                     const ReuseTable* reuse) {
  ConversionContext context(true, nullptr, documents.arena);
  context.source = documents.source;
  context.reuse = reuse;
  ProtectedObject result;
  if (!build_node(context, documents, node, result))
    return with_unsupported_prefix(std::move(*context.error));
  return Result<ProtectedObject>(std::move(result));
}

Result<ProtectedObject> convert_documents(LoadedDocuments& documents, bool multi, bool simplify,
                                          const HandlerTable* handlers, const ReuseTable* reuse,
                                          bool yaml_1_1) {
  ConversionContext context(simplify, handlers, documents.arena);
  context.yaml_1_1 = yaml_1_1;
  context.source = documents.source;
  context.reuse = reuse;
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
