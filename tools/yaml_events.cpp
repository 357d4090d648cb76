// yaml-events: reads a YAML stream on stdin and prints its parse events in the
// notation of the YAML test suite, one a line. On a syntax error it prints the
// events before it, writes the error to stderr and exits with status 1.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "loading/parser.hpp"

namespace {

void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
}

void append_properties(std::string& out, const quorvel::ParseEvent& event) {
  if (event.anchor_id != 0) {
    out += " &";
    out += event.anchor_name;
  }
  if (event.has_tag) {
    out += " <";
    out += event.tag.handle;
    out += event.tag.suffix;
    out += ">";
  }
}

}  // namespace

// The notation of one event, without the line feed.
std::string event_notation(const quorvel::ParseEvent& event) {
  using quorvel::EventKind;
  std::string out;
  switch (event.kind) {
    case EventKind::StreamStart: out = "+STR"; break;
    case EventKind::StreamEnd: out = "-STR"; break;
    case EventKind::DocumentStart: out = event.explicit_marker ? "+DOC ---" : "+DOC"; break;
    case EventKind::DocumentEnd: out = event.explicit_marker ? "-DOC ..." : "-DOC"; break;
    case EventKind::SequenceStart:
      out = event.flow ? "+SEQ []" : "+SEQ";
      append_properties(out, event);
      break;
    case EventKind::SequenceEnd: out = "-SEQ"; break;
    case EventKind::MappingStart:
      out = event.flow ? "+MAP {}" : "+MAP";
      append_properties(out, event);
      break;
    case EventKind::MappingEnd: out = "-MAP"; break;
    case EventKind::Alias:
      out = "=ALI *";
      out += event.anchor_name;
      break;
    case EventKind::Scalar: {
      out = "=VAL";
      append_properties(out, event);
      static const char sigils[] = {':', '\'', '"', '|', '>'};
      out += ' ';
      out += sigils[static_cast<int>(event.style)];
      if (!event.empty) append_escaped(out, event.text);
      break;
    }
  }
  return out;
}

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
    out += event_notation(event);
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
