// The text of a syntax error as it reaches the user.
#include "events.hpp"

namespace quorvel {

std::string format_parse_error(const ParseError& error) {
  std::string text = "YAML parse error: ";
  text += error.message;
  text += " at byte ";
  text += std::to_string(error.mark.offset);
  text += " line ";
  text += std::to_string(error.mark.line);
  text += " column ";
  text += std::to_string(error.mark.column + 1);
  return text;
}

}  // namespace quorvel
