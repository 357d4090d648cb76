// The routine framing's out-of-line parts: the failure word, the fault report
// printing and the terminate-handler swap.
#include "routines/routine_framing.hpp"

#include <algorithm>
#include <cstring>
#include <string>

#include "routines/fault_report.hpp"

namespace quorvel {

namespace {

uint32_t error_class_code(ErrorClass error_class) {
  switch (error_class) {
    case ErrorClass::Parse:
      return ERROR_CLASS_PARSE;
    case ErrorClass::Value:
      return ERROR_CLASS_VALUE;
    case ErrorClass::Format:
      return ERROR_CLASS_FORMAT;
    case ErrorClass::File:
      return ERROR_CLASS_FILE;
    case ErrorClass::Argument:
      return ERROR_CLASS_ARGUMENT;
    case ErrorClass::Unset:
    case ErrorClass::Internal:
      break;
  }
  return ERROR_CLASS_GENERAL;
}

// Messages are short fixed texts with names, paths and a few lines of context
// in them; one beyond R's string limit is cut there rather than lost.
NativeString message_string(const std::string& text) {
  return NativeString{
      text.data(),
      static_cast<int32_t>(text.size() > kMaxRStringBytes ? kMaxRStringBytes : text.size()), 0};
}

}  // namespace

NativeResult to_failure_word(const CallError& error) {
  if (error.is_unwind()) return native_failure_of(error.token());
  std::string text = error.text();
  // R refuses a message holding a NUL byte with an error that quotes it: the
  // lines after the first are left out of that quote.
  if (text.find('\0') != std::string::npos) text.erase(std::min(text.find('\n'), text.size()));
  ErrorRecord record{};
  record.message = message_string(text);
  record.error_class = error_class_code(error.error_class());
  if (const auto& position = error.position()) {
    record.has_position = 1;
    record.line = static_cast<double>(position->line);
    record.column = static_cast<double>(position->column);
    record.byte = static_cast<double>(position->byte);
  }
  record.file = NativeString{nullptr, 0, 1};
  if (const auto& file = error.file()) record.file = message_string(*file);
  NativeResult word = make_error_condition(&record);
  if (native_result_failed(word)) return word;
  return native_failure_of(native_result_object(word));
}

void report_fault(std::string_view description) {
  std::string report = fault_report_text(description);
  // REprintf prints up to the first NUL; a report holding one is not printed.
  if (report.find('\0') == std::string::npos) print_to_error_stream(report.c_str());
  print_to_error_stream("\n");
}

void report_internal_fault(const InternalFault& fault) {
  report_fault(describe_fault(fault.file != nullptr ? fault.file : "<unknown>", fault.line,
                              fault.column, fault.message));
}

void report_foreign_exception(const char* what, const char* file, int line, int column) {
  std::string message = "uncaught exception";
  if (what != nullptr && what[0] != '\0') {
    message += ": ";
    message += what;
  }
  report_fault(describe_fault(file, line, column, message));
}

namespace {

// The handler that was installed before the first framing: a nested framing (a
// tag handler that calls a routine again) finds ours in place and must not
// chain to itself.
std::terminate_handler outer_terminate_handler = nullptr;

// Reached only when an exception cannot be caught by the framing (one thrown
// through a noexcept frame): report it, then hand over to the handler we
// displaced, which ends the process as terminate must.
void report_fault_and_terminate() {
  report_fault(describe_fault(QUORVEL_CALLER_FILE, QUORVEL_CALLER_LINE, QUORVEL_CALLER_COLUMN,
                              "std::terminate called"));
  if (outer_terminate_handler != nullptr) outer_terminate_handler();
}

}  // namespace

FaultReportScope::FaultReportScope() : previous_(std::set_terminate(report_fault_and_terminate)) {
  if (previous_ != report_fault_and_terminate) outer_terminate_handler = previous_;
}

FaultReportScope::~FaultReportScope() { std::set_terminate(previous_); }

}  // namespace quorvel
