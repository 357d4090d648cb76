// The native layer's R value constructors: each calls one protected operation
// of the C layer, turns an R jump into CallError::RUnwind and puts the new
// object on the protection list before anything else can allocate.
#include "r_interface/r_values.hpp"

#include <cstdint>

#include "r_interface/console_pieces.hpp"

namespace quorvel {

Result<ProtectedObject> hold_word(NativeResult word) {
  if (native_result_failed(word)) return CallError::r_unwind(native_result_object(word));
  return ProtectedObject::hold(native_result_object(word));
}

namespace {

Status status_of(NativeResult word) {
  if (native_result_failed(word)) return CallError::r_unwind(native_result_object(word));
  return ok_status();
}

}  // namespace

Result<NativeString> to_native_string(std::string_view text) {
  if (text.size() > kMaxRStringBytes)
    return CallError::message("R character strings are limited to 2^31-1 bytes");
  return NativeString{text.data(), static_cast<int32_t>(text.size()), 0};
}

NativeString native_na_string() { return NativeString{nullptr, 0, 1}; }

Result<ProtectedObject> make_string(std::string_view text) {
  Result<NativeString> native = to_native_string(text);
  if (!native) return native.take_error();
  return hold_word(make_scalar_string(native.value()));
}

Status print_to_console(std::string_view text) {
  // Piece by piece (console_pieces.hpp), each copied NUL-terminated for
  // Rprintf.
  std::string piece;
  piece.reserve((text.size() < kConsolePieceBytes ? text.size() : kConsolePieceBytes) + 1);
  while (!text.empty()) {
    const std::size_t length = console_piece_length(text, kConsolePieceBytes);
    piece.assign(text.data(), length);
    if (Status printed = status_of(print_to_console_c(piece.c_str())); !printed) return printed;
    text.remove_prefix(length);
  }
  return ok_status();
}

Status check_interrupt() { return status_of(check_user_interrupt()); }

// The longest R vector (R_XLEN_T_MAX, 2^52): a count beyond it cannot become
// an R vector at all.
constexpr std::size_t kMaxRVectorLength = static_cast<std::size_t>(R_XLEN_T_MAX);

Result<ProtectedObject> make_strings(const NativeString* values, std::size_t count) {
  if (count > kMaxRVectorLength)
    return CallError::message("Vector length exceeds R's largest vector length");
  return hold_word(make_string_vector(values, static_cast<R_xlen_t>(count)));
}

Result<ProtectedObject> allocate_vector(SEXPTYPE type, std::size_t length) {
  if (length > kMaxRVectorLength)
    return CallError::message("Vector length exceeds R's largest vector length");
  return hold_word(alloc_vector(type, static_cast<R_xlen_t>(length)));
}

Status set_attribute(SEXP object, SEXP symbol, SEXP value) {
  Result<ProtectedObject> held_object = ProtectedObject::hold(object);
  if (!held_object) return held_object.take_error();
  Result<ProtectedObject> held_value = ProtectedObject::hold(value);
  if (!held_value) return held_value.take_error();
  Status status = status_of(set_attribute_unprotected(object, symbol, value));
  held_value.value().reset();
  held_object.value().reset();
  return status;
}

}  // namespace quorvel
