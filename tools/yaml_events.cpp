// yaml-events: reads a YAML stream on stdin and prints its parse events in the
// notation of the YAML test suite, one a line. On a syntax error it prints the
// events before it, writes the error to stderr and exits with status 1.
//
// Two more outputs serve before/after comparisons of the parser and loader:
//   --spans  each event followed by its span ("@offset:line:column-offset:line:column")
//   --tree   the trees that load_yaml_documents builds from every document,
//            one node a line, indented by depth, or the load's error text
// With file names after the option, each file is read in turn and its output
// follows a line "== name", errors on stdout too, so that one run covers many
// inputs.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "loading/event_notation.hpp"
#include "loading/load.hpp"
#include "loading/parser.hpp"

namespace {

void append_mark(std::string& out, const quorvel::Mark& mark) {
  out += std::to_string(mark.offset);
  out += ':';
  out += std::to_string(mark.line);
  out += ':';
  out += std::to_string(mark.column);
}

int print_events(const std::string& input, bool spans, bool errors_to_stdout) {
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
    if (spans) {
      out += " @";
      append_mark(out, event.span.start);
      out += '-';
      append_mark(out, event.span.end);
    }
    out += '\n';
    if (event.kind == quorvel::EventKind::StreamEnd) break;
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  if (!ok) {
    std::fprintf(errors_to_stdout ? stdout : stderr, "%s\n",
                 quorvel::format_parse_error(parser.error()).c_str());
    return 1;
  }
  return 0;
}

// One node a line; an explicit stack of (node, depth, label) would do too, but
// the trees a load builds are bounded in depth (kMaxNestingDepth), so recursion
// is safe here.
void print_node(std::string& out, const quorvel::YamlNode& node, std::size_t depth,
                const char* label) {
  out.append(depth * 2, ' ');
  out += label;
  auto tag_text = [&](const quorvel::YamlTag* tag) {
    if (tag == nullptr) return;
    out += " <";
    out += tag->handle;
    out += tag->suffix;
    out += '>';
  };
  switch (node.kind()) {
    case quorvel::NodeKind::Representation:
      out += "REP ";
      out += std::to_string(static_cast<int>(node.style()));
      tag_text(node.tag());
      out += " \"";
      out += node.text();
      out += "\"\n";
      return;
    case quorvel::NodeKind::Value:
      out += "VAL ";
      out += std::to_string(static_cast<int>(node.scalar_kind()));
      out += " \"";
      if (node.scalar_kind() == quorvel::ScalarKind::String) out += node.text();
      out += "\"\n";
      return;
    case quorvel::NodeKind::Sequence:
      out += "SEQ " + std::to_string(node.size()) + "\n";
      for (std::size_t i = 0; i < node.size(); ++i) print_node(out, node.item(i), depth + 1, "");
      return;
    case quorvel::NodeKind::Mapping:
      out += "MAP " + std::to_string(node.size()) + "\n";
      for (std::size_t i = 0; i < node.size(); ++i) {
        print_node(out, node.entry(i).key, depth + 1, "? ");
        print_node(out, node.entry(i).value, depth + 1, ": ");
      }
      return;
    case quorvel::NodeKind::Tagged:
      out += "TAGGED";
      tag_text(node.tag());
      out += '\n';
      print_node(out, *node.inner(), depth + 1, "");
      return;
    case quorvel::NodeKind::Alias:
      out += "ALIAS\n";
      return;
    case quorvel::NodeKind::BadValue:
      out += "BAD\n";
      return;
  }
}

int print_trees(const std::string& input) {
  quorvel::LoadOptions options;
  options.multi = true;
  quorvel::LoadedDocuments documents;
  std::string error;
  if (!quorvel::load_yaml_documents(input, options, documents, error)) {
    std::printf("%s\n", error.c_str());
    return 1;
  }
  std::string out;
  for (const quorvel::YamlNode& root : documents.roots) {
    out += "---\n";
    print_node(out, root, 0, "");
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  bool spans = argc > 1 && std::strcmp(argv[1], "--spans") == 0;
  bool tree = argc > 1 && std::strcmp(argv[1], "--tree") == 0;
  if (argc > 2 && (spans || tree)) {
    for (int i = 2; i < argc; ++i) {
      std::ifstream file(argv[i], std::ios::binary);
      std::string input((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
      std::printf("== %s\n", argv[i]);
      std::fflush(stdout);
      if (tree)
        print_trees(input);
      else
        print_events(input, spans, true);
      std::fflush(stdout);
    }
    return 0;
  }
  std::string input((std::istreambuf_iterator<char>(std::cin)), std::istreambuf_iterator<char>());
  return tree ? print_trees(input) : print_events(input, spans, false);
}
