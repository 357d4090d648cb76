// The window of an edited text and the tree spliced from it (see read_window.hpp).
#include "editing/read_window.hpp"

#include <algorithm>
#include <cstring>

#include "core/char_classes.hpp"
#include "loading/events.hpp"

namespace quorvel {

namespace {

// Texts are compared a block at a time (memcmp), then byte by byte in the
// block that differs.
constexpr std::size_t kCompareBlock = 4096;

// The length of the common start of the `size` bytes at `a` and at `b`.
std::size_t common_start(const char* a, const char* b, std::size_t size) {
  std::size_t at = 0;
  while (size - at >= kCompareBlock && std::memcmp(a + at, b + at, kCompareBlock) == 0)
    at += kCompareBlock;
  while (at < size && a[at] == b[at]) ++at;
  return at;
}

// The length of the common end of the `size` bytes before `a_end` and before `b_end`.
std::size_t common_end(const char* a_end, const char* b_end, std::size_t size) {
  std::size_t got = 0;
  while (size - got >= kCompareBlock &&
         std::memcmp(a_end - got - kCompareBlock, b_end - got - kCompareBlock, kCompareBlock) == 0)
    got += kCompareBlock;
  while (got < size && a_end[-1 - static_cast<std::ptrdiff_t>(got)] ==
                           b_end[-1 - static_cast<std::ptrdiff_t>(got)])
    ++got;
  return got;
}

bool line_starts_at(std::string_view text, std::size_t at) {
  return at == 0 || is_break(text[at - 1]);
}

bool all_spaces(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at)
    if (text[at] != ' ') return false;
  return true;
}

// Whether text[from, to) holds nothing but white space and comments.
bool only_comments_between(std::string_view text, std::size_t from, std::size_t to) {
  bool in_comment = false;
  for (std::size_t at = from; at < to; ++at) {
    const char c = text[at];
    if (is_break(c)) {
      in_comment = false;
    } else if (!in_comment) {
      if (c == '#') {
        in_comment = true;
      } else if (c != ' ' && c != '\t') {
        return false;
      }
    }
  }
  return true;
}

// The start of the line after the one `at` ends, or `at` where it begins a
// line.
std::size_t next_line_start(std::string_view text, std::size_t at) {
  if (line_starts_at(text, at)) return at;
  while (at < text.size() && !is_break(text[at])) ++at;
  if (at < text.size() && text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n') ++at;
  return at < text.size() ? at + 1 : at;
}

// Whether a line of text[from, to) starts with '%': a directive, in the
// prefix of a document.
bool has_directive(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at)
    if (text[at] == '%' && line_starts_at(text, at)) return true;
  return false;
}

// A child of a block collection: where its line starts, and its node (the
// value of an entry, or the item) and, for an entry, its key.
struct Child {
  std::size_t line = 0;
  std::size_t key = 0;
  std::size_t node = 0;
};

// The children of block collection `collection` in order, or nothing when
// one does not begin its own line at the collection's column: an entry with
// an untagged scalar key there, or an item whose '-' stands there, nothing
// but spaces before either on the line.
std::optional<std::vector<Child>> children_of(const SourceMap& map, std::string_view text,
                                              std::size_t collection) {
  const MappedNode& parent = map.nodes[collection];
  const bool mapping = parent.kind == MappedKind::Mapping;
  const std::size_t column = parent.column;
  std::vector<Child> children;
  const auto last = static_cast<std::size_t>(parent.last);
  for (std::size_t at = collection + 1; at <= last;) {
    Child child;
    const MappedNode& first = map.nodes[at];
    if (first.start < first.column) return std::nullopt;
    child.line = first.start - first.column;
    if (!line_starts_at(text, child.line)) return std::nullopt;
    if (mapping) {
      if (first.kind != MappedKind::Scalar || first.has_tag || first.column != column ||
          !all_spaces(text, child.line, first.start))
        return std::nullopt;
      child.key = at;
      child.node = static_cast<std::size_t>(first.last) + 1;
    } else {
      const std::size_t dash = child.line + column;
      if (first.column <= column + 1 || !all_spaces(text, child.line, dash) || text[dash] != '-' ||
          !all_spaces(text, dash + 1, first.start))
        return std::nullopt;
      child.node = at;
    }
    children.push_back(child);
    at = static_cast<std::size_t>(map.nodes[child.node].last) + 1;
  }
  return children;
}

const YamlNode& child_node(const YamlNode& parent, std::size_t k) {
  return parent.kind() == NodeKind::Mapping ? parent.entry(k).value : parent.item(k);
}

// The key of entry `key` (a map index) of a mapping as the loader held it
// before the conversion typed it in place: a plain key's text is its bytes,
// a quoted key's the loaded string.
bool loaded_key(const SourceMap& map, std::string_view text, std::size_t key,
                const YamlNode& converted, YamlNode& out) {
  const MappedNode& node = map.nodes[key];
  switch (node.style) {
    case MappedStyle::Plain:
      out = YamlNode::representation(text.substr(node.start, node.end - node.start),
                                     ScalarStyle::Plain);
      return true;
    case MappedStyle::SingleQuoted:
    case MappedStyle::DoubleQuoted: {
      const bool is_text =
          converted.kind() == NodeKind::Representation ||
          (converted.kind() == NodeKind::Value && converted.scalar_kind() == ScalarKind::String);
      if (!is_text) return false;
      out = YamlNode::representation(converted.text(), node.style == MappedStyle::SingleQuoted
                                                           ? ScalarStyle::SingleQuoted
                                                           : ScalarStyle::DoubleQuoted);
      return true;
    }
    default:
      return false;
  }
}

}  // namespace

std::vector<ReadWindow> find_read_windows(const SourceMap& map, std::string_view original,
                                          std::string_view edited, const YamlNode& root) {
  std::vector<ReadWindow> found;
  if (map.documents.empty() || map.documents.front().root < 0 || !map.anchors.empty()) return found;
  const MappedDocument& document = map.documents.front();
  if (has_directive(original, document.start,
                    map.nodes[static_cast<std::size_t>(document.root)].start))
    return found;
  // The changed bytes: [changed_begin, changed_end) of the original.
  const std::size_t shorter = std::min(original.size(), edited.size());
  std::size_t changed_begin = common_start(original.data(), edited.data(), shorter);
  if (changed_begin == shorter && original.size() == edited.size()) return found;
  const std::size_t suffix =
      common_end(original.data() + original.size(), edited.data() + edited.size(), shorter);
  std::size_t changed_end = original.size() - suffix;
  if (changed_begin + suffix >= shorter) {
    // Bytes only added or only removed: the common start and end overlap, and
    // the change may stand anywhere between; at a line start if one is there,
    // so that it takes or leaves whole lines.
    const std::size_t earliest = shorter - suffix;
    std::size_t at = changed_begin;
    while (at > earliest && !line_starts_at(original, at)) --at;
    if (line_starts_at(original, at)) changed_begin = at;
    changed_end = changed_begin + original.size() - shorter;
  }
  const std::size_t growth = edited.size() - original.size();  // modulo 2^64
  // Down from the root through the child that holds the first changed byte.
  std::vector<std::size_t> path;
  // Where the lines of the collection at hand end: the line of its parent's
  // next child, or the end of the text where the first document is all the
  // text holds (no "...", no document after it); else nowhere known.
  constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);
  std::size_t region_end =
      !document.explicit_end && only_comments_between(original, document.end, original.size())
          ? original.size()
          : kNoEnd;
  auto node = static_cast<std::size_t>(document.root);
  const YamlNode* loaded = &root;
  for (;;) {
    const MappedNode& collection = map.nodes[node];
    const bool mapping = collection.kind == MappedKind::Mapping;
    if ((!mapping && collection.kind != MappedKind::Sequence) ||
        collection.style != MappedStyle::Block || collection.has_tag ||
        loaded->kind() != (mapping ? NodeKind::Mapping : NodeKind::Sequence))
      break;
    std::optional<std::vector<Child>> children = children_of(map, original, node);
    // Fewer entries loaded than mapped: a key given twice.
    if (!children || children->size() != loaded->size()) break;
    // The window opens at the last child whose line, up to its key or '-',
    // comes before the first changed byte; or right at the first changed
    // byte, where that begins a line that began a child or ended the
    // collection's lines (the window's own read must then show the
    // collection's shape from that line on, WindowCheck). It closes at the
    // first child line the change left in place after a line break: one after
    // the last changed byte, or one right at it where the changed text ends
    // with a line feed. After the last child, the collection's own lines end
    // where its parent's next child begins, or with the text.
    auto from_change =
        std::partition_point(children->begin(), children->end(),
                             [&](const Child& child) { return child.line < changed_begin; });
    // The line the child at or after the change begins, or the end of the
    // collection's lines.
    const std::size_t next_line = from_change != children->end() ? from_change->line : region_end;
    // Between the child before the change and that line, the blank and
    // comment lines after the child's last node may have new children put
    // before them. (A node's mapped end takes in the blank lines it keeps: a
    // "|+" block scalar's.)
    auto after_last_node = [&]() {
      if (from_change == children->begin() || next_line == kNoEnd) return false;
      const MappedNode& last =
          map.nodes[static_cast<std::size_t>(map.nodes[(from_change - 1)->node].last)];
      return changed_begin >= next_line_start(original, last.end) &&
             only_comments_between(original, changed_begin, next_line);
    };
    const bool at_change = line_starts_at(original, changed_begin) &&
                           (next_line == changed_begin || after_last_node()) &&
                           changed_begin + collection.column <= edited.size() &&
                           all_spaces(edited, changed_begin, changed_begin + collection.column);
    std::size_t first;
    if (at_change) {
      first = static_cast<std::size_t>(from_change - children->begin());
    } else {
      auto opening = std::partition_point(
          children->begin(), children->end(),
          [&](const Child& child) { return child.line + collection.column < changed_begin; });
      if (opening == children->begin()) break;
      first = static_cast<std::size_t>(opening - children->begin()) - 1;
    }
    auto closed_at = [&](std::size_t line) {
      return line > changed_end || (line == changed_end &&
                                    (line == original.size() || edited[line + growth - 1] == '\n'));
    };
    auto closing = std::partition_point(children->begin(), children->end(),
                                        [&](const Child& child) { return !closed_at(child.line); });
    const auto tail = static_cast<std::size_t>(closing - children->begin());
    // A window may take all of its lines away, but not all of the
    // collection's children: without any, its lines would read as null.
    const std::size_t begin = at_change ? changed_begin : (*children)[first].line;
    const std::size_t end = closing != children->end() ? closing->line : region_end;
    const bool emptied = end + growth == begin && first == 0 && tail == children->size();
    if ((closing != children->end() || (region_end != kNoEnd && closed_at(region_end))) &&
        !emptied) {
      ReadWindow window;
      window.begin = begin;
      window.end = end + growth;
      window.path = path;
      window.collection = node;
      window.mapping = mapping;
      window.column = collection.column;
      window.first = first;
      window.tail = tail;
      found.push_back(std::move(window));
    }
    if (at_change) {
      // A change from a child's first line on holds no window inside that
      // child, but it may add to the end of the child before it, whose lines
      // end where the change begins.
      if (first == 0) break;
      --first;
      region_end = changed_begin;
    } else if (first + 1 < children->size()) {
      region_end = (*children)[first + 1].line;
    }
    path.push_back(first);
    node = (*children)[first].node;
    loaded = &child_node(*loaded, first);
  }
  std::reverse(found.begin(), found.end());
  return found;
}

void WindowCheck::observe(const ParseEvent& event) {
  switch (event.kind) {
    case EventKind::DocumentStart:
      ++documents_;
      if (event.explicit_marker) fits_ = false;
      break;
    case EventKind::DocumentEnd:
      if (event.explicit_marker) fits_ = false;
      break;
    case EventKind::Alias:
      fits_ = false;
      break;
    case EventKind::Scalar:
    case EventKind::SequenceStart:
    case EventKind::MappingStart:
      if (event.anchor_id != 0) fits_ = false;
      if (!root_seen_) {
        root_seen_ = true;
        const EventKind kind = window_.mapping ? EventKind::MappingStart : EventKind::SequenceStart;
        // On the window's first line, at the collection's column (the window
        // begins with spaces up to there, find_read_windows).
        const Mark& start = event.span.start;
        if (event.kind != kind || event.flow || event.has_tag || start.line != 1 ||
            start.column != window_.column || start.offset != window_.column)
          fits_ = false;
      }
      break;
    default:
      break;
  }
}

YamlNode no_children(const ReadWindow& window) {
  return window.mapping ? YamlNode::mapping(nullptr, 0) : YamlNode::sequence(nullptr, 0);
}

bool splice_window(const SourceMap& map, std::string_view original, const YamlNode& root,
                   const ReadWindow& window, const YamlNode& window_root, Arena& arena,
                   YamlNode& spliced) {
  std::vector<const YamlNode*> chain{&root};
  for (std::size_t k : window.path) chain.push_back(&child_node(*chain.back(), k));
  const YamlNode& collection = *chain.back();
  const std::size_t count = collection.size();
  const NodeKind kind = window.mapping ? NodeKind::Mapping : NodeKind::Sequence;
  if (collection.kind() != kind || window_root.kind() != kind || window.first > window.tail ||
      window.tail > count)
    return false;
  YamlNode node;
  if (window.mapping) {
    std::optional<std::vector<Child>> children = children_of(map, original, window.collection);
    if (!children || children->size() != count) return false;
    MappingBuilder builder;
    builder.reserve(count - (window.tail - window.first) + window_root.size());
    auto insert_original = [&](std::size_t i) {
      YamlNode key;
      return loaded_key(map, original, (*children)[i].key, collection.entry(i).key, key) &&
             !builder.insert(key, collection.entry(i).value);
    };
    for (std::size_t i = 0; i < window.first; ++i)
      if (!insert_original(i)) return false;
    for (std::size_t i = 0; i < window_root.size(); ++i)
      if (builder.insert(window_root.entry(i).key, window_root.entry(i).value)) return false;
    for (std::size_t i = window.tail; i < count; ++i)
      if (!insert_original(i)) return false;
    node = builder.finish(arena);
  } else {
    const std::size_t size = count - (window.tail - window.first) + window_root.size();
    YamlNode* items = arena.allocate_array<YamlNode>(size);
    YamlNode* out = std::copy(collection.items(), collection.items() + window.first, items);
    out = std::copy(window_root.items(), window_root.items() + window_root.size(), out);
    std::copy(collection.items() + window.tail, collection.items() + count, out);
    node = YamlNode::sequence(items, size);
  }
  // Up the path: each node above is copied with the one child replaced.
  for (std::size_t level = window.path.size(); level-- > 0;) {
    const YamlNode& parent = *chain[level];
    const std::size_t k = window.path[level];
    if (parent.kind() == NodeKind::Mapping) {
      MapEntry* entries = arena.allocate_array<MapEntry>(parent.size());
      std::copy(parent.entries(), parent.entries() + parent.size(), entries);
      entries[k].value = node;
      node = YamlNode::mapping(entries, parent.size());
    } else {
      YamlNode* items = arena.allocate_array<YamlNode>(parent.size());
      std::copy(parent.items(), parent.items() + parent.size(), items);
      items[k] = node;
      node = YamlNode::sequence(items, parent.size());
    }
  }
  spliced = node;
  return true;
}

}  // namespace quorvel
