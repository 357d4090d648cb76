// The test-suite event notation of a ParseEvent.
#include "event_notation.hpp"

namespace quorvel {

namespace {

// Works byte by byte: UTF-8 multibyte sequences pass through the default branch intact, since none
// of their bytes equals an ASCII character. Control characters without a case here are also copied
// raw.
void append_escaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
}

// Each property brings its own leading space, so callers add no separator. The flags decide, not
// the strings, because the name and tag may be left over from an earlier event.
void append_properties(std::string& out, const ParseEvent& event) {
  if (event.anchor_id != 0) {
    out += " &";
    out += event.anchor_name;
  }
  if (event.has_tag) {
    out += " <";
    out += event.tag.handle;
    out += event.tag.suffix;
    out += ">";
  }
}

}  // namespace

std::string event_notation(const ParseEvent& event) {
  std::string out;
  switch (event.kind) {
    case EventKind::StreamStart:
      out = "+STR";
      break;
    case EventKind::StreamEnd:
      out = "-STR";
      break;
    case EventKind::DocumentStart:
      out = event.explicit_marker ? "+DOC ---" : "+DOC";
      break;
    case EventKind::DocumentEnd:
      out = event.explicit_marker ? "-DOC ..." : "-DOC";
      break;
    case EventKind::SequenceStart:
      out = event.flow ? "+SEQ []" : "+SEQ";
      append_properties(out, event);
      break;
    case EventKind::SequenceEnd:
      out = "-SEQ";
      break;
    case EventKind::MappingStart:
      out = event.flow ? "+MAP {}" : "+MAP";
      append_properties(out, event);
      break;
    case EventKind::MappingEnd:
      out = "-MAP";
      break;
    case EventKind::Alias:
      out = "=ALI *";
      out += event.anchor_name;
      break;
    case EventKind::Scalar: {
      // Indexed by the numeric value of the style, so the order must match the ScalarStyle
      // enumerators; a style beyond the fifth would read past the array.
      static const char sigils[] = {':', '\'', '"', '|', '>'};
      out = "=VAL";
      append_properties(out, event);
      out += ' ';
      out += sigils[static_cast<int>(event.style)];
      // The text of an empty node is "~", so without this test it would print as "=VAL :~", just
      // like a plain scalar written as a tilde.
      if (!event.empty) append_escaped(out, event.text);  // an empty node prints no text
      break;
    }
  }
  return out;
}

}  // namespace quorvel
