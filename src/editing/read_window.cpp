// The window of an edited text and the root spliced from it (see read_window.hpp).
#include "editing/read_window.hpp"

#include <algorithm>
#include <cstring>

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
  return at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r';
}

// Whether a line of text[from, to) starts with '%': a directive, in the
// prefix of a document.
bool has_directive(std::string_view text, std::size_t from, std::size_t to) {
  for (std::size_t at = from; at < to; ++at)
    if (text[at] == '%' && line_starts_at(text, at)) return true;
  return false;
}

// The starts of the keys of root mapping `root`, in order, or nothing when a
// key is not an untagged scalar at the start of a line.
std::optional<std::vector<std::size_t>> root_key_starts(const SourceMap& map, std::size_t root) {
  std::vector<std::size_t> starts;
  const auto last = static_cast<std::size_t>(map.nodes[root].last);
  for (std::size_t key = root + 1; key <= last;) {
    const MappedNode& node = map.nodes[key];
    if (node.kind != MappedKind::Scalar || node.has_tag || node.column != 0) return std::nullopt;
    starts.push_back(node.start);
    const auto value = static_cast<std::size_t>(node.last) + 1;
    key = static_cast<std::size_t>(map.nodes[value].last) + 1;
  }
  return starts;
}

}  // namespace

std::optional<ReadWindow> find_read_window(const SourceMap& map, std::string_view original,
                                           std::string_view edited, std::size_t root_size) {
  if (map.documents.empty() || map.documents.front().root < 0 || !map.anchors.empty())
    return std::nullopt;
  const MappedDocument& document = map.documents.front();
  const auto root = static_cast<std::size_t>(document.root);
  const MappedNode& node = map.nodes[root];
  if (node.kind != MappedKind::Mapping || node.style != MappedStyle::Block || node.has_tag ||
      node.column != 0 || has_directive(original, document.start, node.start))
    return std::nullopt;
  // The changed bytes: [changed_begin, changed_end) of the original.
  const std::size_t shorter = std::min(original.size(), edited.size());
  const std::size_t changed_begin = common_start(original.data(), edited.data(), shorter);
  if (changed_begin == shorter && original.size() == edited.size()) return std::nullopt;
  const std::size_t suffix = common_end(original.data() + original.size(),
                                        edited.data() + edited.size(), shorter - changed_begin);
  const std::size_t changed_end = original.size() - suffix;
  std::optional<std::vector<std::size_t>> starts = root_key_starts(map, root);
  if (!starts || starts->size() != root_size) return std::nullopt;
  // The window opens at the last root key before the first changed byte (its
  // first byte unchanged) and closes at the first root key the change left in
  // place after a line break: one after the last changed byte, or one right
  // at it where the changed text ends with a line feed.
  auto after_begin = std::lower_bound(starts->begin(), starts->end(), changed_begin);
  auto after_end = std::lower_bound(starts->begin(), starts->end(), changed_end);
  const std::size_t growth = edited.size() - original.size();  // modulo 2^64
  if (after_end != starts->end() && *after_end == changed_end &&
      edited[changed_end + growth - 1] != '\n')
    ++after_end;
  if (after_begin == starts->begin() || after_end == starts->end()) return std::nullopt;
  ReadWindow window;
  window.first = static_cast<std::size_t>(after_begin - starts->begin()) - 1;
  window.tail = static_cast<std::size_t>(after_end - starts->begin());
  window.begin = (*starts)[window.first];
  window.end = (*starts)[window.tail] + growth;
  return window;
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
        if (event.kind != EventKind::MappingStart || event.flow || event.has_tag ||
            event.span.start.offset != 0)
          fits_ = false;
      }
      break;
    default:
      break;
  }
}

bool splice_root(const YamlNode& original_root, const std::vector<YamlNode>& original_keys,
                 const YamlNode& window_root, const ReadWindow& window, Arena& arena,
                 YamlNode& root) {
  const std::size_t count = original_root.size();
  if (original_keys.size() != count || window.first > window.tail || window.tail > count ||
      window_root.kind() != NodeKind::Mapping)
    return false;
  MappingBuilder builder;
  builder.reserve(count - (window.tail - window.first) + window_root.size());
  for (std::size_t i = 0; i < window.first; ++i)
    if (builder.insert(original_keys[i], original_root.entry(i).value)) return false;
  for (std::size_t i = 0; i < window_root.size(); ++i)
    if (builder.insert(window_root.entry(i).key, window_root.entry(i).value)) return false;
  for (std::size_t i = window.tail; i < count; ++i)
    if (builder.insert(original_keys[i], original_root.entry(i).value)) return false;
  root = builder.finish(arena);
  return true;
}

}  // namespace quorvel
