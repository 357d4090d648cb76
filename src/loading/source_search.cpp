// Searches over a second parse of a text.
#include "loading/source_search.hpp"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "loading/parser.hpp"

namespace quorvel {

// Each search here drives its own Parser over the whole text, event by event, and returns at the
// first match, so an earlier node always wins. When next() returns false without a match, the
// result is nullopt.
std::optional<Mark> find_core_tagged_scalar(std::string_view text, std::string_view suffix,
                                            std::string_view content) {
  Parser parser(text);
  ParseEvent event;
  while (parser.next(event)) {
    if (event.kind == EventKind::Scalar && event.has_tag && event.tag.is_core() &&
        event.tag.suffix == suffix && event.text == content)
      return event.span.start;
  }
  return std::nullopt;
}

std::optional<Mark> find_text_with_nul(std::string_view text) {
  Parser parser(text);
  ParseEvent event;
  auto has_nul = [](std::string_view part) { return part.find('\0') != std::string_view::npos; };
  while (parser.next(event)) {
    // The tag is looked at on every event that has one, the text on scalars only.
    bool tag_nul = event.has_tag && (has_nul(event.tag.handle) || has_nul(event.tag.suffix));
    if (tag_nul || (event.kind == EventKind::Scalar && has_nul(event.text)))
      return event.span.start;
  }
  return std::nullopt;
}

std::optional<AliasPlace> find_alias_inside_its_anchor(std::string_view text) {
  Parser parser(text);
  ParseEvent event;
  // The anchor ids of the open collections, innermost last (0: no anchor).
  std::vector<std::uint64_t> open;
  while (parser.next(event)) {
    switch (event.kind) {
      case EventKind::SequenceStart:
      case EventKind::MappingStart:
        // An unanchored collection pushes its 0 too, so that each end event pops the entry of its
        // own start.
        open.push_back(event.anchor_id);
        break;
      case EventKind::SequenceEnd:
      case EventKind::MappingEnd:
        if (!open.empty()) open.pop_back();
        break;
      case EventKind::Alias:
        // The whole stack is searched, since the anchor may sit several levels out: in "&a [[*a]]"
        // the stack holds a's id, then 0, and the alias matches the outer entry.
        if (std::find(open.begin(), open.end(), event.anchor_id) != open.end())
          return AliasPlace{event.span.start, std::string(event.anchor_name)};
        break;
      default:
        break;
    }
  }
  return std::nullopt;
}

}  // namespace quorvel
