// Decoding of arguments and R strings into native values.
//
// Strings are read in place from R's storage whenever R already holds them as
// ASCII or valid UTF-8 (the common case, tested once per element); anything
// else goes through R's own translation, run under unwind protection because
// R raises an error for strings it cannot translate.
#include "r_interface/decode.hpp"

#include <cmath>
#include <cstring>
#include <limits>

#include "core/utf8.hpp"

namespace quorvel {

namespace {

// An empty string passes. The cast matters because `char` may be signed, and a byte such as 0xE9
// would then compare as negative and slip through.
bool all_below_0x80(std::string_view bytes) {
  for (char byte : bytes)
    if (static_cast<unsigned char>(byte) >= 0x80) return false;
  return true;
}

Result<DecodedString> translate_element(SEXP element) {
  // R refuses to translate a string marked "bytes" (its own error would
  // reach the user unclassed): the caller classes this one.
  if (Rf_getCharCE(element) == CE_BYTES) return CallError::message(kBytesStringMessage);
  const char* text = nullptr;
  // A failure here is an R unwind already under way. Its continuation token must travel up
  // unchanged so that R can resume it once the native frames have returned.
  NativeResult word = translate_to_utf8(element, &text);
  if (native_result_failed(word)) return CallError::r_unwind(native_result_object(word));
  std::string_view translated(text, std::strlen(text));
  if (!is_valid_utf8(translated))
    return CallError::message("Rf_translateCharUTF8 returned invalid UTF-8");
  return DecodedString{false, translated};
}

std::string single_string_message(const char* name) {
  return std::string("`") + name + "` must be a single, non-missing string";
}

}  // namespace

// `vector` must be a character vector and `index` within it, as neither is checked here. Errors
// leave without a class, for the caller to set.
Result<DecodedString> decode_string_element(SEXP vector, R_xlen_t index) {
  SEXP element = STRING_ELT(vector, index);
  // NA is recognised by identity, before its bytes are looked at: they spell "NA", just like an
  // ordinary string of that text.
  if (element == NA_STRING) return DecodedString{true, {}};
  int length = LENGTH(element);
  // A negative length would turn into a huge size in the cast below.
  if (length < 0) return CallError::message("R string has an invalid length");
  std::string_view bytes(CHAR(element), static_cast<std::size_t>(length));
  switch (static_cast<int>(classify_encoding(element))) {
    case ENCODING_ASCII:
      return DecodedString{false, bytes};
    case ENCODING_UTF8:
      // The encoding mark proves nothing about the bytes, so they are checked before the view is
      // handed out.
      if (!is_valid_utf8(bytes)) return CallError::message(kInvalidUtf8Message);
      return DecodedString{false, bytes};
    case ENCODING_NATIVE_NOT_UTF8:
      if (all_below_0x80(bytes)) return DecodedString{false, bytes};
      return translate_element(element);
    case ENCODING_NEEDS_TRANSLATION:
      return translate_element(element);
    default:
      return CallError::message("R string has an unknown encoding");
  }
}

// Nothing is coerced: a factor is refused as "integer". The error lacks the argument's name, which
// with_argument_name can add.
Result<SEXP> require_character(SEXP object) {
  if (Rf_isString(object)) return object;
  return CallError::type_mismatch(Rf_type2char(STRSXP), Rf_type2char(TYPEOF(object)));
}

Result<SEXP> require_list(SEXP object) {
  if (TYPEOF(object) == VECSXP) return object;
  return CallError::type_mismatch(Rf_type2char(VECSXP), Rf_type2char(TYPEOF(object)));
}

Result<bool> decode_flag(SEXP object) {
  if (!Rf_isLogical(object))
    return CallError::type_mismatch(Rf_type2char(LGLSXP), Rf_type2char(TYPEOF(object)));
  // The length test comes first, so an empty vector's element 0 is never read.
  if (XLENGTH(object) != 1 || LOGICAL(object)[0] == NA_LOGICAL)
    return CallError::not_single_value();
  return LOGICAL(object)[0] == 1;
}

// A character vector given to decode_flag as `x` yields "Argument `x` must be logical, not
// character". Other kinds pass through untouched, so an unwind keeps its token.
CallError with_argument_name(CallError error, const char* name) {
  switch (error.kind()) {
    case CallError::Kind::TypeMismatch:
      return CallError::message(ErrorClass::Argument, std::string("Argument `") + name +
                                                          "` must be " + error.expected() +
                                                          ", not " + error.actual());
    case CallError::Kind::NotSingleValue:
      return CallError::message(
          ErrorClass::Argument,
          std::string("Argument `") + name + "` must be length 1 of non-missing value");
    default:
      return error;
  }
}

// Only the length is checked, so the caller must already know that `vector` is a character vector.
Result<std::string> decode_single_string(SEXP vector, const char* name) {
  if (XLENGTH(vector) != 1)
    return CallError::message(ErrorClass::Argument, single_string_message(name));
  Result<DecodedString> element = decode_string_element(vector, 0);
  if (!element) return element.take_error();
  if (element.value().is_na)
    return CallError::message(ErrorClass::Argument, single_string_message(name));
  return std::string(element.value().text);
}

// A wrong type, length or NA gives nothing rather than an error, but a string that cannot be
// decoded still fails. The view is borrowed, not copied.
Result<std::optional<std::string_view>> decode_optional_string(SEXP object) {
  using Optional = std::optional<std::string_view>;
  if (TYPEOF(object) != STRSXP || XLENGTH(object) != 1) return Optional();
  Result<DecodedString> element = decode_string_element(object, 0);
  if (!element) return element.take_error();
  if (element.value().is_na) return Optional();
  return Optional(element.value().text);
}

// NULL and Inf mean no limit, and fractions round down: 80.7 gives 80, while 0.5 is refused.
Result<WidthLimit> decode_width(SEXP width) {
  const CallError invalid = CallError::message(
      ErrorClass::Argument, "`width` must be NULL, Inf, or a single number >= 1");
  if (width == R_NilValue) return WidthLimit{};
  // Rf_isNumeric also accepts logicals, hence the second test.
  if (!Rf_isNumeric(width) || Rf_isLogical(width)) return invalid;
  if (XLENGTH(width) != 1) return invalid;
  double value;
  if (TYPEOF(width) == INTSXP) {
    // Integer NA is the smallest int, which would pass for an ordinary number once converted to
    // double.
    if (INTEGER(width)[0] == NA_INTEGER) return invalid;
    value = INTEGER(width)[0];
  } else {
    value = REAL(width)[0];
    if (R_IsNA(value)) return invalid;
  }
  if (std::isnan(value)) return invalid;
  if (value == std::numeric_limits<double>::infinity()) return WidthLimit{};
  if (!(value >= 1.0)) return invalid;  // also -Inf
  // 2^64 is the first double an unsigned 64-bit width cannot hold.
  if (value >= 18446744073709551616.0)
    return WidthLimit{true, std::numeric_limits<std::uint64_t>::max()};
  return WidthLimit{true, static_cast<std::uint64_t>(std::floor(value))};
}

// Only doubles are taken, so 100L is refused. The negated comparison also catches NaN, and the
// upper bound catches Inf; 9e15 lies below 2^53, so each whole number up to it is exact in a
// double.
Result<std::size_t> decode_input_limit(SEXP limit) {
  if (TYPEOF(limit) != REALSXP || XLENGTH(limit) != 1 || !(REAL(limit)[0] >= 0) ||
      REAL(limit)[0] > 9e15)
    return CallError::message(ErrorClass::Argument, "`limit` must be a byte count");
  return static_cast<std::size_t>(std::floor(REAL(limit)[0]));
}

}  // namespace quorvel
