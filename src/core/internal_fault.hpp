// Internal faults: broken invariants of our own code, never bad input.
//
// A fault is thrown as an InternalFault carrying the source location; the
// routine framing in routines/ catches it, prints the fault report and fails
// the call with "panic happened". Native tests and tools let it escape.
#pragma once

#include <string>

namespace quorvel {

struct InternalFault {
  const char* file;
  int line;
  int column;
  std::string message;
};

// g++ before 14 has no __builtin_COLUMN; the column is 0 there.
#if defined(__has_builtin)
#if __has_builtin(__builtin_COLUMN)
#define QUORVEL_FAULT_COLUMN __builtin_COLUMN()
#endif
#endif
#ifndef QUORVEL_FAULT_COLUMN
#define QUORVEL_FAULT_COLUMN 0
#endif

[[noreturn]] inline void raise_internal_fault(std::string message,
                                              const char* file = __builtin_FILE(),
                                              int line = __builtin_LINE(),
                                              int column = QUORVEL_FAULT_COLUMN) {
  throw InternalFault{file, line, column, std::move(message)};
}

}  // namespace quorvel
