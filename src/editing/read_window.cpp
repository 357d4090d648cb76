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

// Whether text[from, to), whole lines, holds only comment lines whose '#'
// stands at `column` or left of it (after spaces only) and, with `blank`,
// blank lines of at most `column` spaces; or nothing.
bool only_shallow_lines(std::string_view text, std::size_t from, std::size_t to, std::size_t column,
                        bool blank) {
  for (std::size_t at = from; at < to;) {
    std::size_t spaces = 0;
    while (at + spaces < to && text[at + spaces] == ' ') ++spaces;
    if (spaces > column || at + spaces == to) return false;
    const char first = text[at + spaces];
    if (first != '#' && !(blank && is_break(first))) return false;
    at = next_line_start(text, at + spaces + 1);
  }
  return true;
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
// a non-empty untagged scalar key there (an empty key, ": v", could be the
// value of an explicit key before it), or an item whose '-' stands there,
// nothing but spaces before either on the line.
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
          first.end <= first.start || !all_spaces(text, child.line, first.start))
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

namespace {

// The bytes an edit changed: [begin, end) of the original became [begin,
// end + growth) of the edited text (growth modulo 2^64, negative where bytes
// went); before and after them the two texts hold the same bytes.
struct ChangedBytes {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t growth = 0;
};

std::optional<ChangedBytes> changed_bytes(std::string_view original, std::string_view edited) {
  const std::size_t shorter = std::min(original.size(), edited.size());
  ChangedBytes changed;
  changed.begin = common_start(original.data(), edited.data(), shorter);
  if (changed.begin == shorter && original.size() == edited.size()) return std::nullopt;
  const std::size_t suffix =
      common_end(original.data() + original.size(), edited.data() + edited.size(), shorter);
  changed.end = original.size() - suffix;
  if (changed.begin + suffix >= shorter) {
    // Bytes only added or only removed: the common start and end overlap, and
    // the change may stand anywhere between; at a line start if one is there,
    // so that it takes or leaves whole lines.
    const std::size_t earliest = shorter - suffix;
    std::size_t at = changed.begin;
    while (at > earliest && !line_starts_at(original, at)) --at;
    if (line_starts_at(original, at)) changed.begin = at;
    changed.end = changed.begin + original.size() - shorter;
  }
  changed.growth = edited.size() - original.size();
  return changed;
}

// Whether the first document of a text may be read back by windows: it has
// a root, and neither an anchor or alias (a window's nodes could refer to
// nodes outside it) nor a directive (which gives tags a meaning the window's
// own read would not know).
bool windows_may_stand(const SourceMap& map, std::string_view original) {
  if (map.documents.empty() || map.documents.front().root < 0 || !map.anchors.empty()) return false;
  const MappedDocument& document = map.documents.front();
  return !has_directive(original, document.start,
                        map.nodes[static_cast<std::size_t>(document.root)].start);
}

// Whether text[from, to) holds a byte order mark, which the window's own read
// would take for the one a stream may begin with, where the whole read finds
// it inside a document.
bool has_byte_order_mark(std::string_view text, std::size_t from, std::size_t to) {
  return text.substr(from, to - from).find("\xEF\xBB\xBF") != std::string_view::npos;
}

// The children of node `node`, loaded as `loaded`, where it is a block
// collection whose children each begin a line of their own at its column
// (children_of); nothing otherwise.
std::optional<std::vector<Child>> block_children(const SourceMap& map, std::string_view text,
                                                 std::size_t node, const YamlNode& loaded) {
  const MappedNode& collection = map.nodes[node];
  const bool mapping = collection.kind == MappedKind::Mapping;
  if ((!mapping && collection.kind != MappedKind::Sequence) ||
      collection.style != MappedStyle::Block || collection.has_tag ||
      loaded.kind() != (mapping ? NodeKind::Mapping : NodeKind::Sequence))
    return std::nullopt;
  std::optional<std::vector<Child>> children = children_of(map, text, node);
  // Fewer entries loaded than mapped: a key given twice.
  if (children && children->size() != loaded.size()) return std::nullopt;
  return children;
}

// Where the lines of a collection end when nothing after them is known to
// begin a line at its column or less.
constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

// One collection on the way down from the root: its node, as mapped and as
// loaded, the child positions that reach it, and where its lines end (the
// line of the next child of a collection above it, or the end of the text;
// kNoEnd where neither is known).
struct Level {
  std::size_t node = 0;
  const YamlNode* loaded = nullptr;
  std::vector<std::size_t> path;
  std::size_t region_end = kNoEnd;
};

// The window of `level` that begins at `begin`, the line of child `from` (or,
// past the child before it, the line where the change begins), and runs to
// the first child line the change left in place after a line break (or to
// the end of the collection's lines); nothing where there is none, where it
// would take every child away (the collection's lines would then read as
// null), or where it holds a byte order mark.
std::optional<ReadWindow> window_from(const Level& level, const MappedNode& collection,
                                      const std::vector<Child>& children, std::size_t begin,
                                      std::size_t from, const ChangedBytes& changed,
                                      std::string_view original, std::string_view edited) {
  auto closed_at = [&](std::size_t line) {
    return line > changed.end ||
           (line == changed.end &&
            (line == original.size() || line_starts_at(edited, line + changed.growth)));
  };
  auto closing = std::partition_point(children.begin(), children.end(),
                                      [&](const Child& child) { return !closed_at(child.line); });
  if (closing == children.end() && (level.region_end == kNoEnd || !closed_at(level.region_end)))
    return std::nullopt;
  ReadWindow window;
  window.begin = begin;
  window.end = (closing != children.end() ? closing->line : level.region_end) + changed.growth;
  window.path = level.path;
  window.collection = level.node;
  window.mapping = collection.kind == MappedKind::Mapping;
  window.column = collection.column;
  window.first = from;
  window.tail = static_cast<std::size_t>(closing - children.begin());
  if (window.end == window.begin && from == 0 && window.tail == children.size())
    return std::nullopt;
  if (has_byte_order_mark(edited, window.begin, window.end)) return std::nullopt;
  return window;
}

}  // namespace

// Why a window read alone gives what the whole edited text reads as there.
//
// A window of collection C (a block collection at column c whose children
// each begin a line at c: a non-empty untagged scalar key, or a '-' with its
// item after it on the line) is the edited text's bytes from the line of
// child `first` to the line of child `tail` (or to the end of C's lines),
// where all changed bytes lie between the two; so the bytes before the
// window are the original's, and so are the bytes after it.
//
// Before the window: the line at `begin` begins child `first` in the
// original, and in the edited text it begins, at column c and on the
// window's first line, a node of C's kind (WindowCheck). A parser at the
// start of a line that holds content at column c within C closes whatever
// the child before had open (a block scalar, a plain scalar over lines, a
// nested collection: all hold only lines indented deeper, or at c an
// indentless sequence, which a key ends), and that child has no pending
// explicit key (those are refused: their key stands after "? "). So the
// children before the window read as they did in the original, and the parse
// is at the same state at `begin` in both texts.
//
// After the window: the window ends at a line that begins child `tail` at
// column c, or, past C's last child, the next child of a collection above, at
// its column (less than c, or c itself for an indentless sequence under a
// key), or the end of the text. Every line before it (blank, whitespace-only
// or comment lines at any column among them) is inside the window, so
// whatever the parser could attach to the window's last node (the lines of a
// block scalar, "|+" chomping's blank lines, a plain scalar's next lines) is
// read by the window's own read too; and the line at the end closes the
// window's last child in the whole read exactly as the end of the text does
// in the window's own read. A child of C there has a non-empty key of its
// own, so it is never the value of an explicit key left open in the window,
// nor an empty key repeated across the edge. The children from `tail` on
// read as in the original: their bytes and what follows them are unchanged.
//
// Inside the window, its own read has C's column and nothing above it:
// content left of c ends the window's root, and then only a document marker
// could follow, which WindowCheck refuses; a byte order mark, which a stream
// may begin with but a document not hold, is refused too.
//
// A change that adds whole lines right at the line of child `first` (a new
// child of C, or new lines at the end of the child before) has a window from
// child `first`, and one from the child before, which the lines may belong
// to; the way down continues in that child, whose lines then end at child
// `first`'s line.
std::vector<ReadWindow> find_read_windows(const SourceMap& map, std::string_view original,
                                          std::string_view edited, const YamlNode& root) {
  std::vector<ReadWindow> found;
  if (!windows_may_stand(map, original)) return found;
  std::optional<ChangedBytes> changed = changed_bytes(original, edited);
  if (!changed) return found;
  const MappedDocument& document = map.documents.front();
  Level level;
  level.node = static_cast<std::size_t>(document.root);
  level.loaded = &root;
  // The root's lines end with the text where the first document is all it
  // holds (no "...", no document after it).
  if (!document.explicit_end && only_comments_between(original, document.end, original.size()))
    level.region_end = original.size();
  for (;;) {
    const MappedNode& collection = map.nodes[level.node];
    std::optional<std::vector<Child>> children =
        block_children(map, original, level.node, *level.loaded);
    if (!children) break;
    auto after = std::partition_point(children->begin(), children->end(), [&](const Child& child) {
      return child.line <= changed->begin;
    });
    if (after == children->begin()) break;
    const auto first = static_cast<std::size_t>(after - children->begin()) - 1;
    const Child& child = (*children)[first];
    const std::size_t next_line =
        first + 1 < children->size() ? (*children)[first + 1].line : level.region_end;
    auto add = [&](std::size_t begin, std::size_t from) {
      if (auto window =
              window_from(level, collection, *children, begin, from, *changed, original, edited))
        found.push_back(std::move(*window));
    };
    // Innermost first once reversed, and in a level the smaller window before
    // the larger. A change at or before the first byte of child `first`'s key
    // or '-' may make it one with the child before (a key given again, new
    // lines at the end of that child): the window from that child.
    if (first > 0 && changed->begin <= child.line + collection.column)
      add((*children)[first - 1].line, first - 1);
    add(child.line, first);
    // Past the last node of child `first`, up to the next child's line (or the
    // end of the collection's lines), the window may begin right at the change
    // where nothing from there on to that line could have belonged to child
    // `first`: only comment lines whose '#' stands at the collection's column
    // or left of it, which no node inside a child (all indented deeper) takes
    // as content, and which end it as the window's first line does; and blank
    // lines no longer than that column, unless the child's last node is a
    // block scalar with keep chomping (the scanner's), which takes them into
    // its value. (A blank line is content of nothing else that ends there: a
    // block scalar of clip or strip chomping drops it, a plain scalar does
    // not run on over it to a line no deeper than the column.)
    const auto last_index = static_cast<std::size_t>(map.nodes[child.node].last);
    const MappedNode& last = map.nodes[last_index];
    const MappedBlockHeader* header = map.block_header_of(last_index);
    const bool blank_lines_free = header == nullptr || header->chomping != Chomping::Keep;
    if (next_line != kNoEnd && changed->begin > child.line &&
        line_starts_at(original, changed->begin) &&
        changed->begin >= next_line_start(original, last.end) && changed->begin <= next_line &&
        only_shallow_lines(original, changed->begin, next_line, collection.column,
                           blank_lines_free))
      add(changed->begin, first + 1);
    // Lines added right at child `first`'s line may belong to the child
    // before: the way down goes on there, whose lines then end at that line.
    const bool lines_added_at_first =
        first > 0 && child.line == changed->begin && changed->end == changed->begin;
    const std::size_t into = lines_added_at_first ? first - 1 : first;
    const std::size_t into_end =
        into + 1 < children->size() ? (*children)[into + 1].line : level.region_end;
    if (into_end != kNoEnd && changed->end > into_end) break;
    level.path.push_back(into);
    level.node = (*children)[into].node;
    level.loaded = &child_node(*level.loaded, into);
    level.region_end = into_end;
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

WindowRead read_by_window(const SourceMap& map, const LoadedDocuments& original,
                          std::string_view edited, const LoadOptions& options,
                          LoadedDocuments& fresh, ReadWindow& used) {
  if (original.roots.empty()) return WindowRead::Whole;
  std::size_t budget = 2 * edited.size();
  for (ReadWindow& window :
       find_read_windows(map, original.source, edited, original.roots.front())) {
    if (window.end - window.begin > budget) break;
    budget -= window.end - window.begin;
    LoadedDocuments part;
    YamlNode children = no_children(window);
    if (window.begin != window.end) {
      WindowCheck check(window);
      LoadOptions window_options = options;
      window_options.multi = true;
      window_options.observer = &check;
      ParseError error;
      bool stopped = false;
      if (!load_yaml_documents(edited.substr(window.begin, window.end - window.begin),
                               window_options, part, error, stopped)) {
        if (stopped) return WindowRead::Stopped;
        continue;
      }
      if (!check.fits() || part.roots.size() != 1) continue;
      children = part.roots.front();
    }
    YamlNode root;
    if (!splice_window(map, original.source, original.roots.front(), window, children, part.arena,
                       root))
      continue;
    fresh.arena = std::move(part.arena);
    fresh.roots.assign(1, root);
    fresh.source = edited;
    used = std::move(window);
    return WindowRead::Read;
  }
  return WindowRead::Whole;
}

}  // namespace quorvel
