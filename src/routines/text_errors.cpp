// Parse errors with their context lines, and the file a text came from.
#include "routines/text_errors.hpp"

#include <utility>

#include "loading/merge_keys.hpp"
#include "loading/source_excerpt.hpp"

namespace quorvel {
namespace {

// Mark columns count from zero and are shown from one, so column 0 reads as "column 1"; the line
// number is printed as stored.
std::string position_words(const Mark& mark) {
  return "line " + std::to_string(mark.line) + " column " + std::to_string(mark.column + 1);
}

}  // namespace

CallError parse_error_of(const ParseError& error, std::string_view source) {
  CallError result = CallError::message(ErrorClass::Parse, format_parse_error(error));
  result.set_position(TextPosition{error.mark.offset, error.mark.line, error.mark.column + 1});
  std::string lines;
  // Only an error that carries an anchor name gets this line; its closing colon leads into the
  // excerpt appended next.
  if (!error.anchor.empty()) {
    std::string name = printable_excerpt(error.anchor, 40);
    lines +=
        "\nNo anchor `&" + name + "` is defined before the alias `*" + name + "` in its document:";
  }
  lines += source_excerpt(source, error.mark);
  // The opening must lie inside the text: at its end there is no character to quote, and beyond it
  // substr would throw.
  if (error.has_opening && error.opening.offset < source.size()) {
    std::size_t opening = error.opening.offset;
    lines += "\nThe `" + printable_excerpt(source.substr(opening, 1), 4) +
             "` it belongs to opened at " + position_words(error.opening) + ":";
    lines += source_excerpt(source, error.opening);
  }
  result.append_lines(lines);
  return result;
}

CallError merge_error_of(const ParseError& error, std::string_view source) {
  CallError result =
      CallError::message(ErrorClass::Value, std::string("Unsupported YAML: ") + kBadMergeMessage);
  result.set_position(TextPosition{error.mark.offset, error.mark.line, error.mark.column + 1});
  // Here error.message is no full sentence but the phrase that completes "is", describing the
  // value found.
  result.append_lines("\nThe value of the `<<` at " + position_words(error.mark) + " is " +
                      error.message + ":" + source_excerpt(source, error.mark));
  return result;
}

CallError naming_source_file(CallError error, const std::string& path) {
  if (error.error_class() != ErrorClass::Parse && error.error_class() != ErrorClass::Value)
    return error;
  // The message shows the path escaped and shortened, while the file field below keeps it whole
  // for callers that read it.
  error.insert_second_line("File: " + printable_excerpt(path, kShownNameLimit));
  error.set_file(path);
  return error;
}

}  // namespace quorvel
