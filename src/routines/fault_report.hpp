// The text of the fault report: what a routine prints on R's error stream when
// it meets an internal fault, before it fails with "panic happened".
//
// Kept free of R so the native tests can check the frame of the report byte
// for byte; routine_framing.cpp prints it.
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// The description of a fault: its source location "file:line:column" and, on
// the lines after it, its message when it has one.
inline std::string describe_fault(std::string_view file, int line, int column,
                                  std::string_view message) {
  std::string description(file);
  description += ':';
  description += std::to_string(line);
  description += ':';
  description += std::to_string(column);
  if (!message.empty()) {
    description += '\n';
    description += message;
  }
  return description;
}

// The report around a description: a fixed head, the description's lines each
// indented by four spaces (a "\r" before a "\n" dropped), and a fixed tail.
// The separate final "\n" that follows it is printed by the caller.
inline std::string fault_report_text(std::string_view description) {
  std::string report = "panic occured!\n\nOriginal message:\n";
  std::size_t start = 0;
  while (true) {
    std::size_t end = description.find('\n', start);
    std::string_view line = description.substr(
        start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    if (start != 0) report += '\n';
    report += "    ";
    report += line;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  report += "\n\nBacktrace:\n";
  report += "    (Backtrace is not available on the release build)";
  report += "\n";
  return report;
}

}  // namespace quorvel
