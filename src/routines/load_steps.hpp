// The steps parse_yaml, read_yaml and the edit's reading of its original
// share: the text of a character vector, and its load and conversion to the
// routine's R value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "loading/load.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/r_values.hpp"
#include "yaml_to_r/handlers.hpp"

namespace quorvel {

// The text of a character vector of length 1 or more: element 1 in place when
// it is the only one, otherwise every element decoded first and then joined
// with "\n" into `joined`.
Result<std::string_view> decode_text(SEXP text, std::string& joined);

// Lets a long load be interrupted: set into a load's options, the loader asks
// now and then, an interrupt stops it, and the interrupt's unwind token is
// kept so that the call ends as that interrupt, not as a message.
class InterruptWatch {
 public:
  void watch(LoadOptions& options);
  // The error a load it stopped ends the routine with.
  CallError stopped();

 private:
  static bool stop_on_interrupt(void* context);
  std::optional<CallError> unwind_;
};

// Loads `text` into `documents`, a syntax error as the parse error of the
// routine; a long load can be interrupted.
Status load_text(std::string_view text, LoadOptions options, LoadedDocuments& documents);

// How the reading routines read a text beyond its syntax: whether merge keys
// are merged, and whether plain scalars are typed by the YAML 1.1 forms.
struct ReadRules {
  bool merge_keys = false;
  bool yaml_1_1 = false;
};

// Loads `text` and converts its documents to the routine's value; a long load
// can be interrupted.
Result<SEXP> load_and_convert(std::string_view text, bool multi, bool simplify,
                              const HandlerTable* handlers, ReadRules rules = {});

}  // namespace quorvel
