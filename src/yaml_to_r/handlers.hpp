// Tag handlers: the caller's R functions keyed by YAML tag.
#pragma once

#include <memory>
#include <string_view>

#include "loading/node.hpp"
#include "r_interface/call_error.hpp"
#include "r_interface/r_bridge.h"

namespace quorvel {

class HandlerTable;

// Destroys a table (HandlerTable is complete only in the conversion's files).
struct HandlerTableDeleter {
  void operator()(HandlerTable* table) const;
};
using HandlerTablePtr = std::unique_ptr<HandlerTable, HandlerTableDeleter>;

// Validates the `handlers` argument: a null pointer when there is no handler.
Result<HandlerTablePtr> build_handler_table(SEXP handlers);

// The handler for the tag, or null.
SEXP find_handler(const HandlerTable& table, const YamlTag& tag);

}  // namespace quorvel
