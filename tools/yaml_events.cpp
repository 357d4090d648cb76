// yaml-events: reads a YAML stream on stdin and prints its parse events in the
// notation of the YAML test suite, one a line. On a syntax error it prints the
// events before it, writes the error to stderr and exits with status 1.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "loading/event_notation.hpp"
#include "loading/parser.hpp"

int main() {
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  quorvel::Parser parser(input);
  quorvel::ParseEvent event;
  std::string out;
  bool ok = true;
  for (;;) {
    if (!parser.next(event)) {
      ok = false;
      break;
    }
    out += quorvel::event_notation(event);
    out += '\n';
    if (event.kind == quorvel::EventKind::StreamEnd) break;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!ok) {
    std::fprintf(stderr, "%s\n", quorvel::format_parse_error(parser.error()).c_str());
    return 1;
  }
  return 0;
}
