// The front matter of a document file (R Markdown, Quarto, Markdown): a text
// that begins with a "---" line, holds YAML, and ends it with a "---" or
// "..." line, after which comes the document's body. The marker lines are
// YAML's document markers: three dashes or dots at the start of a line,
// followed by a blank or the end of the line.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvel {

// Where the body after a front matter lies, counted in lines from 1.
struct FrontMatterBody {
  std::size_t first_line = 0;  // the line after the closing marker line (or that
                               // line, when text follows the marker on it)
  std::size_t last_line = 0;   // the text's last line
};

// The body of `text` when it begins (after a byte order mark and blank
// lines) with a front matter that is closed and is followed by text other
// than blanks and line breaks; nullopt otherwise.
std::optional<FrontMatterBody> front_matter_body(std::string_view text);

}  // namespace quorvel
