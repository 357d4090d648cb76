// Native-layer access to R values: the protection list and the protected
// constructors. Each wrapper calls the C layer and turns an R jump into
// CallError::RUnwind; nothing here can longjmp.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

#include "call_error.hpp"
#include "r_bridge.h"

namespace quorvel {

// ---- protection list -----------------------------------------------------------
// A process-wide doubly linked list of pairlist cells hung off one preserved
// anchor: constant-time insertion and removal in any order, unlike R's
// stack-ordered Rf_protect. A token is the cell an insertion made (R_NilValue
// when nothing was inserted).
Result<SEXP> protect_list_insert(SEXP object);
void protect_list_remove(SEXP token);

// Holds one R object on the protection list for its lifetime.
class ProtectedObject {
 public:
  ProtectedObject() = default;
  ProtectedObject(const ProtectedObject&) = delete;
  ProtectedObject& operator=(const ProtectedObject&) = delete;
  ProtectedObject(ProtectedObject&& other) noexcept;
  ProtectedObject& operator=(ProtectedObject&& other) noexcept;
  ~ProtectedObject() { reset(); }

  // Protects `object`; an R failure while inserting is returned.
  static Result<ProtectedObject> hold(SEXP object);

  SEXP get() const { return object_; }
  // Unprotects and forgets the object.
  void reset();
  // Unprotects and returns the object (for a routine's final result, with no
  // R allocation before it is returned).
  SEXP release();

 private:
  SEXP object_ = nullptr;
  SEXP token_ = nullptr;
};

// ---- constructors (each result comes back protected) ----------------------------
// The largest R string in bytes.
inline constexpr std::size_t kMaxRStringBytes = 2147483647;

// A NativeString for the text, or the string size message when it is too long.
Result<NativeString> to_native_string(std::string_view text);
NativeString native_na_string();

Result<ProtectedObject> make_string(std::string_view text);
// Prints UTF-8 text on the R console.
Status print_to_console(std::string_view text);
// RUnwind when the user has asked to interrupt.
Status check_interrupt();
// A character vector; fails with the vector length message past R_XLEN_T_MAX.
Result<ProtectedObject> make_strings(const NativeString* values, std::size_t count);
Result<ProtectedObject> allocate_vector(SEXPTYPE type, std::size_t length);
// Rf_setAttrib(object, symbol, value) with both kept safe during the call.
Status set_attribute(SEXP object, SEXP symbol, SEXP value);

// The object of a C-layer result word, protected, or the R failure it carries.
Result<ProtectedObject> hold_word(NativeResult word);

// ---- native objects held by R -------------------------------------------------

template <typename T>
void release_native_object(void* address) {
  delete static_cast<T*>(address);
}

// An external pointer that owns `object` from here on: R deletes it when the
// pointer is collected. It keeps `keep` alive as long as itself (the R string
// whose bytes `object` points into, say). On failure `object` is deleted here.
template <typename T>
Result<ProtectedObject> make_native_object(std::unique_ptr<T> object, SEXP keep = R_NilValue) {
  NativeResult word = make_external_pointer(object.get(), &release_native_object<T>, keep);
  if (!native_result_failed(word)) object.release();
  return hold_word(word);
}

// The T that `pointer` owns, or null when it is not a pointer made by
// make_native_object<T> (or has been released).
template <typename T>
T* native_object_of(SEXP pointer) {
  return static_cast<T*>(external_pointer_address(pointer, &release_native_object<T>));
}

}  // namespace quorvel
