// The error value of the native layer.
//
// Every operation that can fail returns its result or a CallError, and every
// caller passes the error up unchanged (unless it is documented to rewrite it),
// so that the routine's frames all return normally and release what they hold
// before the C layer raises the error in R.
#pragma once

#include <string>
#include <utility>

#include "r_bridge.h"

namespace quorvel {

class CallError {
 public:
  enum class Kind { TypeMismatch, NotSingleValue, RUnwind, Message };

  static CallError type_mismatch(std::string expected, std::string actual) {
    CallError error(Kind::TypeMismatch);
    error.expected_ = std::move(expected);
    error.actual_ = std::move(actual);
    return error;
  }
  static CallError not_single_value() { return CallError(Kind::NotSingleValue); }
  // `token` is the continuation token of an R unwind (R_MakeUnwindCont).
  static CallError r_unwind(SEXP token) {
    CallError error(Kind::RUnwind);
    error.token_ = token;
    return error;
  }
  static CallError message(std::string text) {
    CallError error(Kind::Message);
    error.text_ = std::move(text);
    return error;
  }

  Kind kind() const { return kind_; }
  bool is_unwind() const { return kind_ == Kind::RUnwind; }
  SEXP token() const { return token_; }
  const std::string& expected() const { return expected_; }
  const std::string& actual() const { return actual_; }
  // The text the error shows: "Must be {expected}, not {actual}",
  // "Must be length 1 of non-missing value", or the message; empty for RUnwind.
  std::string text() const;

 private:
  explicit CallError(Kind kind) : kind_(kind) {}
  Kind kind_;
  std::string expected_, actual_, text_;
  SEXP token_ = nullptr;
};

// A value or a CallError.
template <class T>
class Result {
 public:
  Result(T value) : ok_(true), value_(std::move(value)), error_(CallError::not_single_value()) {}
  Result(CallError error) : ok_(false), value_(), error_(std::move(error)) {}
  bool ok() const { return ok_; }
  explicit operator bool() const { return ok_; }
  T& value() { return value_; }
  const T& value() const { return value_; }
  T& operator*() { return value_; }
  CallError& error() { return error_; }
  CallError take_error() { return std::move(error_); }

 private:
  bool ok_;
  T value_;
  CallError error_;
};

// Success without a value.
struct Unit {};
using Status = Result<Unit>;
inline Status ok_status() { return Status(Unit{}); }

}  // namespace quorvel
