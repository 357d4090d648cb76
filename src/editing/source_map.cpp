// The source map, built in one pass over the parser's events with a stack of
// the open collections (no recursion, so deep input costs heap only).
#include "editing/source_map.hpp"

#include <cstdint>

#include "loading/events.hpp"
#include "loading/parser.hpp"

namespace quorvel {

namespace {

MappedStyle scalar_style(ScalarStyle style) {
  switch (style) {
    case ScalarStyle::SingleQuoted:
      return MappedStyle::SingleQuoted;
    case ScalarStyle::DoubleQuoted:
      return MappedStyle::DoubleQuoted;
    case ScalarStyle::Literal:
      return MappedStyle::Literal;
    case ScalarStyle::Folded:
      return MappedStyle::Folded;
    case ScalarStyle::Plain:
      break;
  }
  return MappedStyle::Plain;
}

// The end of a block scalar without its trailing blank lines: after the line
// break that ends its last line holding content. A line of spaces only is
// blank when it is no longer than the indentation of the first content line
// (a longer one holds spaces as content). A header with keep chomping ("|+",
// ">2+") keeps every line.
std::size_t block_scalar_end(std::string_view text, std::size_t start, std::size_t end) {
  std::size_t header_end = text.find('\n', start);
  if (header_end == std::string_view::npos || header_end >= end) return end;
  std::string_view header = text.substr(start, header_end - start);
  std::size_t comment = header.find(" #");
  if (comment != std::string_view::npos) header = header.substr(0, comment);
  std::size_t indicator = header.find_last_of("|>");
  if (indicator != std::string_view::npos && header.find('+', indicator) != std::string_view::npos)
    return end;
  // The indentation of the first line holding other than spaces.
  std::size_t indent = 0;
  for (std::size_t line = header_end + 1; line < end;) {
    std::size_t spaces = 0;
    while (line + spaces < end && text[line + spaces] == ' ') ++spaces;
    if (line + spaces < end && text[line + spaces] != '\n' && text[line + spaces] != '\r') {
      indent = spaces;
      break;
    }
    std::size_t next = text.find('\n', line);
    if (next == std::string_view::npos || next >= end) break;
    line = next + 1;
  }
  // Drop trailing blank lines, last first.
  std::size_t kept = end;
  while (kept > header_end + 1) {
    std::size_t line_end = kept;
    if (text[line_end - 1] == '\n') --line_end;
    std::size_t line_start = line_end;
    while (line_start > header_end + 1 && text[line_start - 1] != '\n') --line_start;
    std::string_view line = text.substr(line_start, line_end - line_start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    bool blank = line.size() <= indent && line.find_first_not_of(' ') == std::string_view::npos;
    if (!blank) break;
    kept = line_start;
  }
  if (kept <= header_end + 1) return header_end + 1;  // no content line: keep the header's break
  return kept;
}

// A node is complete: a block collection around it now ends where it ends.
// An empty node the parser places at the start of the next line ("? key"
// alone) does not carry the collection onto that line.
void finish_child(std::string_view text, SourceMap& map, const MappedNode& child) {
  if (child.parent < 0) return;
  MappedNode& parent = map.nodes[static_cast<std::size_t>(child.parent)];
  if (parent.style != MappedStyle::Block) return;
  bool empty_at_line_start =
      child.start == child.end && child.start > 0 && text[child.start - 1] == '\n';
  if (!empty_at_line_start) parent.end = child.end;
}

}  // namespace

bool build_source_map(std::string_view text, bool multi, SourceMap& map, std::string& error) {
  map.nodes.clear();
  map.documents.clear();
  if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
    error = "A text to map must be shorter than 2^31 bytes";
    return false;
  }
  Parser parser(text);
  ParseEvent event;
  std::vector<std::int32_t> open;  // the open collections, innermost last
  // About one node per 12 bytes of typical configuration text.
  map.nodes.reserve(text.size() / 12 + 16);
  auto offset = [](const Mark& mark) { return static_cast<std::uint32_t>(mark.offset); };
  std::uint32_t document = 0;
  while (parser.next(event)) {
    switch (event.kind) {
      case EventKind::StreamStart:
        break;
      case EventKind::StreamEnd:
        return true;
      case EventKind::DocumentStart: {
        MappedDocument mapped;
        mapped.start = offset(event.span.start);
        mapped.explicit_start = event.explicit_marker;
        map.documents.push_back(mapped);
        break;
      }
      case EventKind::DocumentEnd: {
        MappedDocument& mapped = map.documents.back();
        mapped.explicit_end = event.explicit_marker;
        mapped.end = event.explicit_marker || mapped.root < 0
                         ? offset(event.span.end)
                         : map.nodes[static_cast<std::size_t>(mapped.root)].end;
        ++document;
        if (!multi) return true;
        break;
      }
      case EventKind::SequenceEnd:
      case EventKind::MappingEnd: {
        std::int32_t index = open.back();
        open.pop_back();
        MappedNode& node = map.nodes[static_cast<std::size_t>(index)];
        node.last = static_cast<std::int32_t>(map.nodes.size()) - 1;
        // A block collection already ends where its last child ends (see below).
        if (node.style == MappedStyle::Flow) node.end = offset(event.span.end);
        finish_child(text, map, node);
        break;
      }
      case EventKind::Alias:
      case EventKind::Scalar:
      case EventKind::SequenceStart:
      case EventKind::MappingStart: {
        MappedNode node;
        node.document = document;
        node.parent = open.empty() ? -1 : open.back();
        node.start = offset(event.span.start);
        node.end = offset(event.span.end);
        node.line = static_cast<std::uint32_t>(event.span.start.line);
        node.column = static_cast<std::uint32_t>(event.span.start.column);
        node.has_tag = event.has_tag;
        if (event.kind == EventKind::Alias) {
          node.kind = MappedKind::Alias;
          node.alias_of = static_cast<std::uint32_t>(event.anchor_id);
        } else {
          node.anchor = static_cast<std::uint32_t>(event.anchor_id);
        }
        if (event.kind == EventKind::Scalar) {
          node.style = scalar_style(event.style);
          if (node.style == MappedStyle::Literal || node.style == MappedStyle::Folded)
            node.end = static_cast<std::uint32_t>(block_scalar_end(text, node.start, node.end));
        } else if (event.kind != EventKind::Alias) {
          node.kind =
              event.kind == EventKind::SequenceStart ? MappedKind::Sequence : MappedKind::Mapping;
          node.style = event.flow ? MappedStyle::Flow : MappedStyle::Block;
        }
        std::int32_t index = static_cast<std::int32_t>(map.nodes.size());
        node.last = index;
        map.nodes.push_back(node);
        if (open.empty()) map.documents.back().root = index;
        if (node.kind == MappedKind::Sequence || node.kind == MappedKind::Mapping) {
          open.push_back(index);
          // Until a child ends, a block collection ends where its properties do.
          if (node.style == MappedStyle::Block) map.nodes.back().end = node.start;
        } else {
          finish_child(text, map, map.nodes.back());
        }
        break;
      }
    }
  }
  error = format_parse_error(parser.error());
  return false;
}

}  // namespace quorvel
