// Internal faults: broken invariants of our own code, never bad input.
//
// A fault is thrown as an InternalFault carrying the source location; the
// routine framing in routines/ catches it, prints the fault report and fails
// the call with "panic happened". Native tests and tools let it escape.
#pragma once

#include <string>

#include "core/compiler.hpp"

namespace quorvel {

struct InternalFault {
  const char* file;
  int line;
  int column;
  std::string message;
};

[[noreturn]] inline void raise_internal_fault(std::string message,
                                              const char* file = QUORVEL_CALLER_FILE,
                                              int line = QUORVEL_CALLER_LINE,
                                              int column = QUORVEL_CALLER_COLUMN) {
  throw InternalFault{file, line, column, std::move(message)};
}

}  // namespace quorvel
