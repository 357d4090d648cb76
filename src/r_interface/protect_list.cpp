// The protection list and ProtectedObject.
//
// A process-wide doubly linked list of pairlist cells hung off one anchor that
// R_PreserveObject keeps alive, so every object in a cell's TAG is safe from
// the garbage collector. New cells go right after the anchor; a cell's CAR is
// the previous cell and its CDR the next, so removal in any order is O(1) and
// never allocates. Cell creation is an R allocation and runs in the C layer
// under unwind protection.
#include <utility>

#include "r_interface/r_values.hpp"

namespace quorvel {

namespace {

// Made on first use and kept for the life of the process. R calls us from its
// main thread only, so the null test is the once-only initialisation.
SEXP protect_list_anchor = nullptr;

}  // namespace

Result<SEXP> protect_list_insert(SEXP object) {
  if (object == R_NilValue) return R_NilValue;
  NativeResult word = protect_list_link(&protect_list_anchor, object);
  if (native_result_failed(word)) return CallError::r_unwind(native_result_object(word));
  return native_result_object(word);
}

void protect_list_remove(SEXP token) {
  if (token == R_NilValue) return;
  protect_list_unlink(token);
}

ProtectedObject::ProtectedObject(ProtectedObject&& other) noexcept
    : object_(std::exchange(other.object_, nullptr)),
      token_(std::exchange(other.token_, nullptr)) {}

ProtectedObject& ProtectedObject::operator=(ProtectedObject&& other) noexcept {
  if (this != &other) {
    reset();
    object_ = std::exchange(other.object_, nullptr);
    token_ = std::exchange(other.token_, nullptr);
  }
  return *this;
}

Result<ProtectedObject> ProtectedObject::hold(SEXP object) {
  Result<SEXP> token = protect_list_insert(object);
  if (!token) return token.take_error();
  ProtectedObject held;
  held.object_ = object;
  held.token_ = token.value();
  return held;
}

void ProtectedObject::reset() {
  if (token_ != nullptr) protect_list_remove(token_);
  object_ = nullptr;
  token_ = nullptr;
}

SEXP ProtectedObject::release() {
  SEXP object = object_;
  reset();
  return object;
}

}  // namespace quorvel
