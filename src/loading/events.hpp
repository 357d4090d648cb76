// The events the YAML parser reports, with their positions.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "core/node.hpp"

namespace quorvel {

// A position in the text: byte offset from 0, line from 1, column in
// characters (Unicode scalar values) from 0.
struct Mark {
  std::size_t offset = 0;
  std::size_t line = 1;
  std::size_t column = 0;
};

struct Span {
  Mark start;
  Mark end;
};

enum class EventKind : std::uint8_t {
  StreamStart,
  StreamEnd,
  DocumentStart,
  DocumentEnd,
  Alias,
  Scalar,
  SequenceStart,
  SequenceEnd,
  MappingStart,
  MappingEnd,
};

// The parser refills one ParseEvent per event and resets only its kind, flags,
// style, anchor id and has_tag each time: the fields below that hold a name,
// a tag or a text are meaningful only where their comment says, and hold
// whatever an earlier event left elsewhere.
// A block scalar's header as the scanner reads it, once: the indicator
// characters after "|" or ">" (0 to 2 of them), the chomping they give and the
// indentation indicator (0 for none); and where the scalar's last line holding
// content ends, after its line break (after the header's line where it has
// none), as the scanner found its lines with the indentation the indicator or
// the first content line gave. The source map keeps them so that an edit
// needs no second reading of the header text or the lines.
enum class Chomping : std::uint8_t { Clip, Strip, Keep };
struct BlockHeader {
  std::uint8_t indicators = 0;
  Chomping chomping = Chomping::Clip;
  std::uint8_t indentation = 0;
  std::size_t content_end = 0;
};

struct ParseEvent {
  EventKind kind = EventKind::StreamStart;
  // DocumentStart: began with "---"; DocumentEnd: ended with "...".
  bool explicit_marker = false;
  // SequenceStart, MappingStart: written in flow style.
  bool flow = false;
  // Scalar: an empty node (no content and no properties); its text is then "~".
  bool empty = false;
  // Scalar: the text points into the parser's input, which outlives the parser;
  // otherwise it points into parser storage valid until the next event.
  bool text_borrowed = false;
  ScalarStyle style = ScalarStyle::Plain;
  // Scalar, SequenceStart, MappingStart: the anchor defined here (0: none);
  // Alias: the anchor referred to. Ids count anchor definitions over the whole
  // text from 1.
  std::uint64_t anchor_id = 0;
  std::string_view anchor_name;  // anchor_id not 0: the name as written, for the event notation
  bool has_tag = false;
  YamlTag tag;            // has_tag: valid until the next event; handle already resolved
  std::string_view text;  // Scalar: the decoded content
  // Scalar in literal or folded style: its header, and the offset of the "|"
  // or ">" that begins it (after the properties).
  BlockHeader block_header;
  std::size_t block_header_start = 0;
  Span span;
};

// A syntax error, or a merge key that cannot be merged: the message and
// where the fault is.
struct ParseError {
  ParseError() = default;
  ParseError(std::string text, const Mark& at) : message(std::move(text)), mark(at) {}

  std::string message;
  Mark mark;
  // A fault inside a flow collection or quoted scalar that did not end where
  // it should: where its opening `[`, `{`, `"` or `'` stands.
  bool has_opening = false;
  Mark opening;
  // An alias to an unknown anchor: the anchor's name.
  std::string anchor;
  // Not a syntax error: the merge key `<<` at `mark` has a value that cannot
  // be merged, which `message` names in words that follow "is" ("a scalar").
  bool bad_merge = false;
};

// "YAML parse error: {message} at byte B line L column C" with C counted from 1.
std::string format_parse_error(const ParseError& error);

}  // namespace quorvel
