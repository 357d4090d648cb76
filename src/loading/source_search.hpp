// Finding a node again in its text, for the messages of errors met after
// loading, when the tree no longer says where a node stood. Each search
// parses the text again from the start, so it runs only once an error has
// happened.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "events.hpp"

namespace quorvel {

// Where the first scalar of `text` that carries the core tag with `suffix`
// and has the decoded content `content` starts (at its properties).
std::optional<Mark> find_core_tagged_scalar(std::string_view text, std::string_view suffix,
                                            std::string_view content);

// Where the first scalar of `text` whose decoded content or tag holds a NUL
// starts (at its properties).
std::optional<Mark> find_text_with_nul(std::string_view text);

// The first alias of `text` that stands inside the very node its anchor is
// on (such an alias has no value).
struct AliasPlace {
  Mark mark;
  std::string name;
};
std::optional<AliasPlace> find_alias_inside_its_anchor(std::string_view text);

}  // namespace quorvel
