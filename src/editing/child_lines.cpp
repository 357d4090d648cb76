// child_lines: the gap before a child, from the end of the node before it in
// document order, is scanned once forward (a comment runs from a "#" after
// white space or at a line start to the end of its line) for the last
// indicator; the child's first and last lines are then checked and widened
// line by line.
#include "editing/child_lines.hpp"

#include "core/char_classes.hpp"
#include "editing/text_lines.hpp"

namespace quorvel {

namespace {

bool is_space_or_tab(char c) { return c == ' ' || c == '\t'; }

// Whether [from, to) holds only spaces, tabs and line breaks.
bool only_white_space(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at)
    if (!is_space_or_tab(text[at]) && text[at] != '\r' && text[at] != '\n') return false;
  return true;
}

// Whether the line [from, to) holds a comment only: white space, then "#".
bool comment_line(std::string_view text, std::size_t from, std::size_t to) {
  std::size_t at = from;
  while (at < to && is_space_or_tab(text[at])) ++at;
  return at < to && text[at] == '#';
}

// Where the white space and comments before node `i` begin: the end of the
// node before it in document order; for a first child, where its parent's
// begin (a block collection starts at its first child); for a root, its
// document's start.
std::size_t separation_start(const SourceMap& map, std::size_t i) {
  for (;;) {
    const std::int32_t parent = map.nodes[i].parent;
    if (parent < 0) return map.documents[map.document_of(i)].start;
    if (static_cast<std::size_t>(parent) + 1 != i) return map.nodes[i - 1].end;
    i = static_cast<std::size_t>(parent);
  }
}

// The offset of the last byte in [from, to) that is neither white space nor
// part of a comment, or kNoOffset; `comment_after` tells whether a comment
// follows it there.
std::size_t last_shown_byte(std::string_view text, std::size_t from, std::size_t to,
                            bool* comment_after = nullptr) {
  std::size_t shown = kNoOffset;
  bool comment = false;
  for (std::size_t at = from; at < to; ++at) {
    const char c = text[at];
    if (c == '#' && (at == 0 || is_space_or_tab(text[at - 1]) || text[at - 1] == '\n' ||
                     text[at - 1] == '\r')) {
      comment = true;
      while (at < to && !is_break(text[at])) ++at;
      continue;
    }
    if (!is_space_or_tab(c) && c != '\n' && c != '\r') {
      shown = at;
      comment = false;
    }
  }
  if (comment_after != nullptr) *comment_after = comment;
  return shown;
}

// The end of the last line from `end` on that holds only white space or a
// comment after more than `indent` spaces, where only such lines and lines of
// white space (spaces, tabs, CR) stand between it and `end`; `end` where
// there is none. The search stops at the first other line: content, or a
// comment at column `indent` or less, which ends any block scalar before it.
// `depth` gets the most spaces that begin one of those deeper lines (0 where
// there is none).
std::size_t trail_end(std::string_view text, std::size_t end, std::size_t indent,
                      std::size_t& depth) {
  std::size_t trail = end;
  depth = 0;
  for (std::size_t at = end; at < text.size();) {
    const std::size_t stop = line_end(text, at);
    std::size_t spaces = at;
    while (spaces < stop && text[spaces] == ' ') ++spaces;
    std::size_t rest = spaces;
    while (rest < stop && is_space_or_tab(text[rest])) ++rest;
    const bool white = rest == stop || text[rest] == '\r' || text[rest] == '\n';
    if (!white && text[rest] != '#') break;
    const bool deep = spaces - at > indent;
    if (deep) {
      trail = stop;
      if (spaces - at > depth) depth = spaces - at;
    } else if (!white) {
      break;
    }
    at = stop;
  }
  return trail;
}

}  // namespace

std::size_t indicator_before(const SourceMap& map, std::string_view text, std::size_t i,
                             char indicator, bool across_comments) {
  const std::size_t from = separation_start(map, i);
  const std::size_t to = map.nodes[i].start;
  if (to <= from) return kNoOffset;
  bool comment_after = false;
  const std::size_t shown = last_shown_byte(text, from, to, &comment_after);
  if (shown == kNoOffset || text[shown] != indicator) return kNoOffset;
  if (!across_comments && comment_after) return kNoOffset;
  return shown;
}

ChildLines child_lines(const SourceMap& map, std::string_view text, std::size_t child) {
  ChildLines lines;
  const MappedNode& node = map.nodes[child];
  const MappedNode& parent = map.nodes[static_cast<std::size_t>(node.parent)];
  const bool item = parent.kind == MappedKind::Sequence;
  // The child's own bytes: an entry runs from its key to the end of its value.
  std::size_t end = node.end;
  if (!item) {
    const std::size_t value = static_cast<std::size_t>(node.last) + 1;
    if (value < map.nodes.size() && map.nodes[value].parent == node.parent &&
        map.nodes[value].end > end)
      end = map.nodes[value].end;
  }
  lines.first = node.start;
  const std::size_t indicator = last_shown_byte(text, separation_start(map, child), node.start);
  if (indicator != kNoOffset) {
    if (item && text[indicator] == '-') lines.first = indicator;
    if (!item && text[indicator] == '?') lines.first = indicator;
  }
  lines.start = lines.end = lines.blank_below_end = lines.trail_end = lines.lead = kNoOffset;
  if (item && lines.first == node.start) {
    lines.first = kNoOffset;
    return lines;
  }
  // An empty key ("? " alone, ": v") has no bytes to begin its lines by.
  if (!item && node.end <= lines.first) return lines;
  if (end <= lines.first) end = lines.first + 1;
  const std::size_t own_line = line_start(text, lines.first);
  lines.indent = lines.first - own_line;
  // Content after it on its last line, other than a comment after white
  // space, leaves it no lines of its own.
  if (!is_line_start(text, end)) {
    const std::size_t stop = line_end(text, end);
    std::size_t at = end;
    while (at < stop && is_space_or_tab(text[at])) ++at;
    if (!(at == stop || text[at] == '\r' || text[at] == '\n' || (at > end && text[at] == '#')))
      return lines;
    end = stop;
  }
  lines.end = end;
  lines.trail_end = trail_end(text, end, lines.indent, lines.trail_depth);
  if (end < text.size()) {
    const std::size_t below = line_end(text, end);
    if (only_white_space(text, end, below)) lines.blank_below_end = below;
  }
  // So does content before it on its first line.
  if (!only_white_space(text, own_line, lines.first)) return lines;
  // The comment lines directly above go with it.
  std::size_t start = own_line;
  while (start > 0) {
    const std::size_t above = line_start(text, start - 1);
    if (!comment_line(text, above, start)) break;
    start = above;
  }
  lines.start = start;
  lines.lead = start;
  while (lines.lead < text.size() && text[lines.lead] == ' ') ++lines.lead;
  lines.blank_above = start > 0 && only_white_space(text, line_start(text, start - 1), start);
  return lines;
}

std::size_t mapping_indent(const SourceMap& map, std::string_view text, std::size_t i) {
  const MappedNode& node = map.nodes[i];
  if (node.kind != MappedKind::Mapping || node.style != MappedStyle::Block ||
      static_cast<std::size_t>(node.last) == i)
    return node.column;
  const std::size_t key = i + 1;
  const std::size_t before =
      last_shown_byte(text, separation_start(map, key), map.nodes[key].start);
  if (before == kNoOffset || text[before] != '?') return map.nodes[key].column;
  // Characters from the line's start: UTF-8 bytes that begin one.
  std::size_t column = 0;
  for (std::size_t at = line_start(text, before); at < before; ++at)
    if ((static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) ++column;
  return column;
}

std::size_t content_start(const SourceMap& map, std::string_view text, std::size_t i) {
  std::size_t at = map.nodes[i].start;
  while (at < text.size() && (text[at] == '&' || text[at] == '!')) {
    while (at < text.size() && !is_space_or_tab(text[at]) && !is_break(text[at])) ++at;
    if (at == text.size() || !is_space_or_tab(text[at])) return kNoOffset;
    while (at < text.size() && is_space_or_tab(text[at])) ++at;
    if (at == text.size() || is_break(text[at]) || text[at] == '#') return kNoOffset;
  }
  return at;
}

std::size_t line_comment_end(const SourceMap& map, std::string_view text, std::size_t i) {
  const std::size_t end = map.nodes[i].end;
  std::size_t at = end;
  while (at < text.size() && is_space_or_tab(text[at])) ++at;
  if (at == end || at == text.size() || text[at] != '#') return kNoOffset;
  while (at < text.size() && !is_break(text[at])) ++at;
  return at;
}

bool has_braces(const SourceMap& map, std::string_view text, std::size_t i) {
  const MappedNode& node = map.nodes[i];
  const std::size_t to =
      static_cast<std::size_t>(node.last) > i ? map.nodes[i + 1].start : node.end;
  for (std::size_t at = node.start; at < to; ++at)
    if (text[at] == '{') return true;
  return false;
}

}  // namespace quorvel
