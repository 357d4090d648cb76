// The parser's tests read a whole stream the same way: each event in turn,
// up to the end of the stream or the first error; and they check a text the
// parser must reject by its message and position.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "loading/event_notation.hpp"
#include "loading/parser.hpp"

namespace quorvel::testing_support {

// Hands every event of `input` to `on_event`, the end of the stream included.
// True when the stream ends; false at the first error, which `error` (where
// given) then holds.
template <typename OnEvent>
bool for_each_event(std::string_view input, OnEvent&& on_event, ParseError* error = nullptr) {
  Parser parser(input);
  ParseEvent event;
  for (;;) {
    if (!parser.next(event)) {
      if (error != nullptr) *error = parser.error();
      return false;
    }
    on_event(static_cast<const ParseEvent&>(event));
    if (event.kind == EventKind::StreamEnd) return true;
  }
}

// A text the parser must reject, with the message and where it points.
struct Rejected {
  std::string input;
  const char* message;
  std::size_t offset;
  std::size_t line;
  std::size_t column;  // from 1, as users see it
};

inline void expect_rejected(const Rejected& c) {
  std::string events;
  ParseError error;
  bool ok = for_each_event(
      c.input,
      [&](const ParseEvent& event) {
        if (!events.empty()) events += ' ';
        events += event_notation(event);
      },
      &error);
  std::string label = c.input.substr(0, 60);
  ASSERT_FALSE(ok) << "accepted: " << label << " -> " << events;
  EXPECT_EQ(error.message, c.message) << label;
  EXPECT_EQ(error.mark.offset, c.offset) << label;
  EXPECT_EQ(error.mark.line, c.line) << label;
  EXPECT_EQ(error.mark.column + 1, c.column) << label;
}

}  // namespace quorvel::testing_support
