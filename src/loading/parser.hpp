// The YAML 1.2 event parser: reads UTF-8 text and reports one ParseEvent at a
// time, or the first syntax error.
#pragma once

#include <memory>
#include <string_view>

#include "events.hpp"

namespace quorvel {

class Parser {
 public:
  // `input` must stay alive and unchanged while the parser and any text it
  // lends (ParseEvent::text_borrowed) are in use.
  explicit Parser(std::string_view input);
  ~Parser();
  Parser(const Parser&) = delete;
  Parser& operator=(const Parser&) = delete;

  // Fills `event` with the next event and returns true, or returns false after
  // a syntax error (see error()); no event follows an error or StreamEnd.
  bool next(ParseEvent& event);
  const ParseError& error() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quorvel
