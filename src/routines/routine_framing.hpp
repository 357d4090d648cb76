// The framing every routine body and the load-time initialisation run in.
//
// It installs the fault report as the process's terminate handler for the
// duration of the body (restoring the previous one on every path), catches any
// exception that escapes the body (an InternalFault of our own, or anything
// else) and turns it into the fault report plus the error "panic happened"
// (std::bad_alloc, a failed allocation, into an ordinary error instead),
// and turns the body's outcome into the NativeResult word for the C wrapper.
#pragma once

#include <exception>
#include <new>
#include <optional>

#include "core/internal_fault.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/r_bridge.h"
#include "r_interface/r_values.hpp"

namespace quorvel {

// The failure word of an error: the unwind token for RUnwind, otherwise the
// error's condition object (make_error_condition), each with bit 0 set. When
// R cannot make the message into a string (it holds a NUL byte), R's own
// error about that is the word.
NativeResult to_failure_word(const CallError& error);

// Prints the fault report of `description` on R's error stream.
void report_fault(std::string_view description);
void report_internal_fault(const InternalFault& fault);
// For an exception that is not an InternalFault; `what` may be null.
void report_foreign_exception(const char* what, const char* file = QUORVEL_CALLER_FILE,
                              int line = QUORVEL_CALLER_LINE, int column = QUORVEL_CALLER_COLUMN);

// Swaps the fault report in as the terminate handler for its lifetime.
class FaultReportScope {
 public:
  FaultReportScope();
  ~FaultReportScope();
  FaultReportScope(const FaultReportScope&) = delete;
  FaultReportScope& operator=(const FaultReportScope&) = delete;

 private:
  std::terminate_handler previous_;
};

// The error of a caught fault.
inline CallError panic_error() {
  return CallError::message(ErrorClass::Internal, "panic happened");
}
// The error of a failed native allocation (std::bad_alloc).
inline CallError out_of_memory_error() {
  return CallError::message(ErrorClass::Internal, "cannot allocate memory: out of memory");
}

// Runs `body` (returning Result<SEXP>, an object already off the protection
// list) inside the framing and gives the word for the wrapper. Nothing is
// allocated in R between the body's return and the word on success.
template <class Body>
NativeResult run_routine(Body&& body) {
  std::optional<CallError> failure;
  SEXP result = R_NilValue;
  {
    FaultReportScope scope;
    try {
      Result<SEXP> outcome = body();
      if (outcome) {
        result = outcome.value();
      } else {
        failure.emplace(outcome.take_error());
      }
    } catch (const InternalFault& fault) {
      report_internal_fault(fault);
      failure.emplace(panic_error());
    } catch (const std::bad_alloc&) {
      // Running out of memory is no internal fault: the call fails with an
      // ordinary error, everything it held already released by the unwinding,
      // and the session goes on.
      failure.emplace(out_of_memory_error());
    } catch (const std::exception& exception) {
      report_foreign_exception(exception.what());
      failure.emplace(panic_error());
    } catch (...) {
      report_foreign_exception(nullptr);
      failure.emplace(panic_error());
    }
  }
  if (failure) return to_failure_word(*failure);
  return native_result_of(result);
}

// Takes a routine's final object off the protection list for returning.
inline Result<SEXP> release_result(Result<ProtectedObject> outcome) {
  if (!outcome) return outcome.take_error();
  return outcome.value().release();
}

}  // namespace quorvel
