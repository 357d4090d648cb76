// load_yaml_documents: the driver that runs the parser over a text and feeds
// the DocumentLoader.
#include "loading/load.hpp"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/internal_fault.hpp"
#include "loading/document_loader.hpp"
#include "loading/parser.hpp"
#include "loading/source_excerpt.hpp"

namespace quorvel {

namespace {

// The alias expansion guard. Every alias is replaced by a deep copy, so a few
// nested anchors can describe a tree exponentially larger than the text (the
// "billion laughs"). Nodes created by alias copies may number at most
// max(kAliasNodeFloor, kAliasNodesPerInputByte * input bytes): the floor lets
// small documents reuse large anchors freely, and the per-byte allowance keeps
// big inputs that alias a lot loadable while bounding memory to a small
// multiple of what the text itself would build.
constexpr std::size_t kAliasNodeFloor = 1000000;
constexpr std::size_t kAliasNodesPerInputByte = 4;

std::size_t alias_node_budget(std::size_t input_bytes) {
  std::size_t per_byte = input_bytes > SIZE_MAX / kAliasNodesPerInputByte
                             ? SIZE_MAX
                             : input_bytes * kAliasNodesPerInputByte;
  return std::max(kAliasNodeFloor, per_byte);
}

// The stop check is asked once per this many events (a few milliseconds of
// parsing), so that a long load can be interrupted without slowing it down.
constexpr std::uint64_t kEventsBetweenStopChecks = 1 << 16;

// `Observed`: the options name an observer. The plain load is its own
// instance, so that it pays nothing for the observer it does not have.
template <bool Observed>
class LoadDriver {
 public:
  LoadDriver(std::string_view text, const LoadOptions& options, Arena& arena)
      : parser_(text),
        options_(options),
        text_(text),
        loader_(arena, options.early_resolution, alias_node_budget(text.size()),
                options.merge_keys) {}

  // false with `error` set after a syntax error; false with `stopped` set
  // after a stop.
  bool run(std::vector<YamlNode>& roots, ParseError& error, bool& stopped);

 private:
  // Requests the next event; false after a syntax error or a stop.
  bool next() {
    if (!parser_.next(event_)) {
      error_ = parser_.error();
      return false;
    }
    if (options_.stop_check != nullptr && ++events_ % kEventsBetweenStopChecks == 0 &&
        options_.stop_check(options_.stop_context)) {
      stopped_ = true;
      return false;
    }
    return true;
  }
  bool fail_at_event(const char* message) {
    error_ = ParseError{message, event_.span.start};
    return false;
  }
  bool take() {
    if constexpr (Observed) options_.observer->observe(event_);
    switch (loader_.take(event_)) {
      case LoadFault::None:
        return true;
      case LoadFault::ExcessiveAliasing:
        return fail_at_event("document contains excessive aliasing");
      case LoadFault::TooDeep:
        // The parser's message for nesting past the same limit.
        return fail_at_event("recursion limit exceeded");
      case LoadFault::BadMerge:
        return fail_at_merge_key();
    }
    return true;
  }
  // The merge key's place: where its text lies in the input (a plain `<<`
  // is read in place), else the end of its mapping.
  bool fail_at_merge_key() {
    const MergeFault& fault = loader_.merge_fault();
    fail_at_event(fault.value_words.c_str());
    error_.bad_merge = true;
    const char* begin = text_.data();
    const char* key = fault.key_text.data();
    if (key != nullptr && begin != nullptr && key >= begin && key < begin + text_.size())
      error_.mark = mark_at_offset(text_, static_cast<std::size_t>(key - begin));
    return false;
  }
  bool load_document();

  Parser parser_;
  const LoadOptions& options_;
  std::string_view text_;
  DocumentLoader loader_;
  ParseEvent event_;
  std::uint64_t events_ = 0;
  ParseError error_;
  bool stopped_ = false;
};

// One document: its DocumentStart has been taken; takes the events of its
// root node and its DocumentEnd.
template <bool Observed>
bool LoadDriver<Observed>::load_document() {
  do {
    if (!next()) return false;
    switch (event_.kind) {
      case EventKind::StreamStart:
      case EventKind::StreamEnd:
      case EventKind::DocumentStart:
      case EventKind::DocumentEnd:
        raise_internal_fault("the parser reported a stream or document event inside a node");
      default:
        break;
    }
    if (!take()) return false;
  } while (!loader_.root_complete());
  if (!next()) return false;
  if (event_.kind != EventKind::DocumentEnd)
    raise_internal_fault("the parser reported a second root node in a document");
  return take();
}

template <bool Observed>
bool LoadDriver<Observed>::run(std::vector<YamlNode>& roots, ParseError& error, bool& stopped) {
  bool loaded = [&] {
    if (!next()) return false;
    if (event_.kind != EventKind::StreamStart)
      return fail_at_event("did not find expected <stream-start>");
    if (!take()) return false;
    for (;;) {
      if (!next()) return false;
      if (event_.kind == EventKind::StreamEnd) return take();
      // The parser empties its table of anchor names at each document itself.
      if (event_.kind != EventKind::DocumentStart)
        return fail_at_event("did not find expected <document-start>");
      if (!take() || !load_document()) return false;
      // Without multi nothing after the first document is read: later syntax
      // errors are not reported.
      if (!options_.multi) return true;
    }
  }();
  if (!loaded) {
    error = std::move(error_);
    stopped = stopped_;
    roots.clear();
    return false;
  }
  roots = loader_.take_documents();
  return true;
}

}  // namespace

// Trees take one to three times the bytes of their text (a 16-byte node per
// scalar of a few bytes, text mostly borrowed from the input); announcing
// twice the input lets the arena use large blocks for large texts.
constexpr std::size_t kExpectedTreeBytesPerInputByte = 2;

bool load_yaml_documents(std::string_view text, const LoadOptions& options,
                         LoadedDocuments& documents, ParseError& error, bool& stopped) {
  if (text.size() <= SIZE_MAX / kExpectedTreeBytesPerInputByte)
    documents.arena.expect_bytes(text.size() * kExpectedTreeBytesPerInputByte);
  documents.source = text;
  stopped = false;
  if (options.observer != nullptr) {
    LoadDriver<true> driver(text, options, documents.arena);
    return driver.run(documents.roots, error, stopped);
  }
  LoadDriver<false> driver(text, options, documents.arena);
  return driver.run(documents.roots, error, stopped);
}

bool load_yaml_documents(std::string_view text, const LoadOptions& options,
                         LoadedDocuments& documents, std::string& error_text) {
  ParseError error;
  bool stopped = false;
  if (load_yaml_documents(text, options, documents, error, stopped)) return true;
  if (stopped) {
    error_text = "interrupted";
  } else if (error.bad_merge) {
    error_text = std::string(kBadMergeMessage) + ": the value at byte " +
                 std::to_string(error.mark.offset) + " is " + error.message;
  } else {
    error_text = format_parse_error(error);
  }
  return false;
}

}  // namespace quorvel
