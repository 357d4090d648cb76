// The texts of CallError.
#include "r_interface/call_error.hpp"

namespace quorvel {

std::string CallError::text() const {
  switch (kind_) {
    case Kind::TypeMismatch:
      return "Must be " + expected_ + ", not " + actual_;
    case Kind::NotSingleValue:
      return "Must be length 1 of non-missing value";
    case Kind::RUnwind:
      return std::string();
    case Kind::Message:
      return text_;
  }
  return text_;
}

// If the text has no line break yet, the line goes at its end: "a" becomes "a\nline", while "a\nb"
// becomes "a\nline\nb".
void CallError::insert_second_line(std::string_view line) {
  std::size_t end = text_.find('\n');
  if (end == std::string::npos) end = text_.size();
  std::string inserted = "\n";
  inserted += line;
  text_.insert(end, inserted);
}

CallError CallError::with_prefix(std::string_view prefix) && {
  if (kind_ == Kind::RUnwind) return std::move(*this);
  std::string shown(prefix);
  // text() builds its result from the current kind_, so it must run before kind_ becomes Message;
  // class, position and file carry over.
  shown += text();
  text_ = std::move(shown);
  kind_ = Kind::Message;
  return std::move(*this);
}

}  // namespace quorvel
