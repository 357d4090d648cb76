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

}  // namespace quorvel
