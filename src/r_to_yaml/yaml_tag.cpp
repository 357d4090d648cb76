// The `yaml_tag` attribute turned into a tag.
//
// Every tag made here has the handle "!", so the emitter writes it as "!"
// followed by the suffix: "!!int" and "tag:yaml.org,2002:int" both become the
// suffix "!int" (written "!!int"), "!foo" the suffix "foo", and a URI (a text
// without a leading "!" that starts with a scheme and ':') the verbatim form
// "<text>" (written "!<text>"); any other text is no tag. Suffixes that
// are a slice of the attribute's text refer to R's string storage; the others
// are made in the arena.
#include <cstring>

#include "core/char_classes.hpp"
#include "core/node.hpp"
#include "core/utf8.hpp"
#include "r_to_yaml/value_tree.hpp"

namespace quorvel {

namespace {

std::string_view joined(Arena& arena, std::string_view first, std::string_view second,
                        std::string_view third) {
  std::size_t size = first.size() + second.size() + third.size();
  char* data = static_cast<char*>(arena.allocate(size, 1));
  std::memcpy(data, first.data(), first.size());
  std::memcpy(data + first.size(), second.data(), second.size());
  std::memcpy(data + first.size() + second.size(), third.data(), third.size());
  return std::string_view(data, size);
}

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

bool tag_from_text(std::string_view text, Arena& arena, const YamlTag*& tag,
                   std::optional<CallError>& error) {
  const std::string_view trimmed = trim_unicode_white_space(text);
  tag = nullptr;
  if (trimmed.empty()) return true;

  std::string_view suffix;
  if (trimmed == "!") {
    suffix = std::string_view();
  } else if (starts_with(trimmed, "!!") && trimmed.size() > 2) {
    suffix = trimmed.substr(1);
  } else if (starts_with(trimmed, kCoreTagPrefix) && trimmed.size() > kCoreTagPrefix.size()) {
    suffix = joined(arena, "!", trimmed.substr(kCoreTagPrefix.size()), "");
  } else if (trimmed == "!!" || trimmed == kCoreTagPrefix) {
    error.emplace(CallError::message("Invalid YAML tag `" + std::string(trimmed) + "`"));
    return false;
  } else if (trimmed[0] == '!') {
    suffix = trimmed.substr(1);
  } else if (is_verbatim_tag(trimmed)) {
    suffix = joined(arena, "<", trimmed, ">");
  } else {
    // Neither local nor a URI: no reader takes it back.
    error.emplace(CallError::message("Invalid YAML tag `" + std::string(trimmed) + "`"));
    return false;
  }
  YamlTag* made = arena.allocate_array<YamlTag>(1);
  made->handle = "!";
  made->suffix = suffix;
  tag = made;
  return true;
}

}  // namespace quorvel
