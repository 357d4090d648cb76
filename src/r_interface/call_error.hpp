// The error value of the native layer.
//
// Every operation that can fail returns its result or a CallError, and every
// caller passes the error up unchanged (unless it is documented to rewrite it),
// so that the routine's frames all return normally and release what they hold
// before the C layer raises the error in R.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "r_bridge.h"

namespace quorvel {

// The R condition class an error reaches R with, most specific first: the
// quorvel_*_error class, then quorvel_error, error, condition. Unset errors
// are classed by the step that knows what they are about (the conversions
// class theirs as value or format errors) and reach R as plain quorvel_error.
enum class ErrorClass : unsigned char { Unset, Internal, Parse, Value, Format, File, Argument };

// Where in the YAML text a parse or value error lies; line and column count
// from 1, the column in characters, the byte offset from 0.
struct TextPosition {
  std::size_t byte = 0;
  std::size_t line = 1;
  std::size_t column = 1;
};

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
  static CallError message(ErrorClass error_class, std::string text) {
    CallError error = message(std::move(text));
    error.class_ = error_class;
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

  ErrorClass error_class() const { return class_; }
  // Gives the error `error_class` unless it has a class already.
  CallError&& classed_if_unset(ErrorClass error_class) && {
    if (class_ == ErrorClass::Unset) class_ = error_class;
    return std::move(*this);
  }
  // Parse and value errors: where the problem lies in the text (the fields
  // `line`, `column` and `byte` of the condition).
  const std::optional<TextPosition>& position() const { return position_; }
  void set_position(const TextPosition& position) { position_ = position; }
  // read_yaml's errors about the text, and file errors: the path (the field `file`).
  const std::optional<std::string>& file() const { return file_; }
  void set_file(std::string path) { file_ = std::move(path); }
  // Appends lines (each beginning with "\n") after the message's first line;
  // only a Message carries them.
  void append_lines(std::string_view lines) { text_.append(lines); }
  // Inserts `line` right after the message's first line.
  void insert_second_line(std::string_view line);
  // The same error as a Message whose text begins with `prefix`; an RUnwind
  // is returned unchanged.
  CallError with_prefix(std::string_view prefix) &&;

 private:
  explicit CallError(Kind kind) : kind_(kind) {}
  Kind kind_;
  ErrorClass class_ = ErrorClass::Unset;
  std::string expected_, actual_, text_;
  SEXP token_ = nullptr;
  std::optional<TextPosition> position_;
  std::optional<std::string> file_;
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
