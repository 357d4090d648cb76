// The YAML 1.1 types of plain scalars, in one place for both directions.
//
// Most YAML that R users write is read again by YAML 1.1 readers (libyaml
// with its 1.1 resolution, as in the `yaml` package that rmarkdown, knitr and
// config use), and files written for those readers follow its types. The
// emitter quotes every string such a reader would take for something else
// (plain "NO", "yes", "12:30", "1_000", "0b101" or "<<" come back from it as
// FALSE, TRUE, 750, 1000, 5 or a merge key), and parse_yaml(version = "1.1")
// reads plain scalars by the same forms.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/node.hpp"

namespace quorvel {

// What a YAML 1.1 reader makes of a plain scalar's text.
enum class Yaml11Form : std::uint8_t {
  String,     // a string for every reader
  Null,       // ~ null Null NULL
  Boolean,    // y Y yes Yes YES n N no No NO true ... FALSE on On ON off Off OFF
  Integer,    // 1_000, 0b101, 0755 (octal), 0x1F, 190:20:30 (base 60)
  Float,      // 1.5, 685.230_15e+03, 1:30.5 (base 60), .inf, -.Inf, .nan
  Timestamp,  // 2001-12-14, 2001-12-14 21:59:43.10 -5
  MergeKey,   // <<
  ValueKey,   // =
  // Not of the 1.1 types, but a number to readers descended from Syck or to a
  // loose reading of the type expressions: digit separators ',' (1,000), a
  // run of digits with a leading zero that is not octal (09), base 60 from a
  // leading zero (0:30), an exponent without its sign (1.0e3), a number
  // without digits (".", 0b_). Quoted when written, read as strings.
  NumberLike,
};

// The form of a plain scalar's text (any text; the empty text is a String
// here: an empty plain scalar is a null before its text is looked at).
Yaml11Form yaml_1_1_form(std::string_view text);

// Whether a YAML 1.1 reader takes the plain text for something other than a
// string: every form but String.
inline bool read_as_non_string_by_yaml_1_1(std::string_view text) {
  return yaml_1_1_form(text) != Yaml11Form::String;
}

// Whether the text (not empty) has the first byte and the length of one of
// the words of the forms (booleans, nulls, "<<", "="); false means it is none.
bool may_be_yaml_1_1_word(std::string_view text);

// The value of an untagged plain scalar by the YAML 1.1 types: Null, Boolean,
// Integer (a double beyond 64 bits), FloatingPoint, and a String for every
// other form, timestamps and the two key words included.
ScalarValue resolve_plain_scalar_1_1(std::string_view text);

// The node for a scalar carrying a core tag with the given suffix, read by the
// YAML 1.1 forms of that type (!!int takes 0755, !!bool yes, !!float also an
// integer form): a Value or a BadValue. Quoted and block scalars give their
// text as a string, as in YAML 1.2.
YamlNode resolve_core_tagged_scalar_1_1(std::string_view text, ScalarStyle style,
                                        std::string_view suffix);

}  // namespace quorvel
