// Loading YAML text into one node tree per document.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/arena.hpp"
#include "core/node.hpp"
#include "events.hpp"

namespace quorvel {

// The trees of a loaded stream. Scalar text may point into the input text, so
// the input must outlive the documents.
struct LoadedDocuments {
  Arena arena;
  std::vector<YamlNode> roots;
  // The text loaded, for the messages that quote it.
  std::string_view source;
};

// Asked now and then during a long load; returning true stops the load, which
// then fails with the message "interrupted" (the caller knows why).
using StopCheck = bool (*)(void* context);

// Sees every event the loader takes, in order, before the loader does: a
// second view of the same pass (the source map of lossless editing), so that
// the text is parsed once for both.
class EventObserver {
 public:
  virtual void observe(const ParseEvent& event) = 0;

 protected:
  ~EventObserver() = default;
};

struct LoadOptions {
  // Read every document; otherwise stop after the first one.
  bool multi = false;
  // Type scalars while loading (the debug dump) instead of leaving them as
  // Representation nodes (the conversion to R).
  bool early_resolution = false;
  // Merge the merge keys `<<` of every mapping (merge_keys.hpp); not with
  // early resolution.
  bool merge_keys = false;
  StopCheck stop_check = nullptr;
  void* stop_context = nullptr;
  EventObserver* observer = nullptr;
};

// Loads `text`. On success fills `documents` and returns true; on failure
// returns false with `error_text` set to the message that reaches the user
// ("YAML parse error: ... at byte B line L column C").
bool load_yaml_documents(std::string_view text, const LoadOptions& options,
                         LoadedDocuments& documents, std::string& error_text);
// The same with the failure as it was found: the syntax error with its
// position (`error`), or a stop (`stopped` set, `error` unused).
bool load_yaml_documents(std::string_view text, const LoadOptions& options,
                         LoadedDocuments& documents, ParseError& error, bool& stopped);

}  // namespace quorvel
