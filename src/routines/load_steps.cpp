// The text decoding and the load shared by the reading routines.
#include "routines/load_steps.hpp"

#include <optional>
#include <vector>

#include "r_interface/decode.hpp"
#include "routines/routine_framing.hpp"
#include "routines/text_errors.hpp"
#include "yaml_to_r/documents.hpp"

namespace quorvel {

namespace {

CallError text_has_na() {
  return CallError::message(ErrorClass::Argument, "`text` must not contain NA strings");
}

}  // namespace

// Needs at least one element: with none, the separator count below would wrap around, so callers
// return early on an empty vector. The view points either at the decoded element or into `joined`,
// so `joined` must stay alive and unchanged while the view is used.
Result<std::string_view> decode_text(SEXP text, std::string& joined) {
  R_xlen_t count = XLENGTH(text);
  if (count == 1) {
    Result<DecodedString> element = decode_string_element(text, 0);
    if (!element) return element.take_error();
    if (element.value().is_na) return text_has_na();
    return element.value().text;
  }
  std::vector<std::string_view> parts;
  parts.reserve(static_cast<std::size_t>(count));
  // Starts with the separators, one fewer than the elements: "a: 1" and "b: 2" give 1 + 4 + 4 = 9
  // bytes.
  std::size_t total = static_cast<std::size_t>(count) - 1;
  for (R_xlen_t i = 0; i < count; ++i) {
    Result<DecodedString> element = decode_string_element(text, i);
    if (!element) return element.take_error();
    if (element.value().is_na) return text_has_na();
    parts.push_back(element.value().text);
    total += element.value().text.size();
  }
  joined.reserve(total);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i != 0) joined += '\n';
    joined += parts[i];
  }
  return std::string_view(joined);
}

void InterruptWatch::watch(LoadOptions& options) {
  // The options now hold a bare pointer to this watch, which must stay in place until the load
  // ends.
  options.stop_check = stop_on_interrupt;
  options.stop_context = this;
}

// True tells the loader to stop; the unwind is stored first, for stopped() to hand over.
bool InterruptWatch::stop_on_interrupt(void* context) {
  auto* watch = static_cast<InterruptWatch*>(context);
  Status status = check_interrupt();
  if (status) return false;
  watch->unwind_.emplace(status.take_error());
  return true;
}

// Moves the stored unwind out, so call it once per stopped load.
CallError InterruptWatch::stopped() {
  if (unwind_) return std::move(*unwind_);
  return CallError::message(ErrorClass::Internal, "interrupted");
}

// `options` is a copy, so the pointer to the local watch never reaches the caller's options.
Status load_text(std::string_view text, LoadOptions options, LoadedDocuments& documents) {
  InterruptWatch watch;
  watch.watch(options);
  ParseError error;
  bool stopped = false;
  if (load_yaml_documents(text, options, documents, error, stopped)) return ok_status();
  // Tested before `error`, so an interrupt is not reported as a syntax or merge error.
  if (stopped) return watch.stopped();
  if (error.bad_merge) return merge_error_of(error, text);
  return parse_error_of(error, text);
}

Result<SEXP> load_and_convert(std::string_view text, bool multi, bool simplify,
                              const HandlerTable* handlers, ReadRules rules) {
  LoadOptions options;
  options.multi = multi;
  options.merge_keys = rules.merge_keys;
  LoadedDocuments documents;
  Status loaded = load_text(text, options, documents);
  if (!loaded) return loaded.take_error();
  // The object comes back unprotected: allocate nothing in R before returning it.
  return release_result(
      convert_documents(documents, multi, simplify, handlers, nullptr, rules.yaml_1_1));
}

}  // namespace quorvel
