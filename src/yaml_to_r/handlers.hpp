// Tag handlers: the caller's R functions keyed by YAML tag.
//
// The table is validated from the `handlers` argument before any YAML is read
// and lives for one routine call; it refers to the function objects of that
// argument, which R keeps alive for the call. HandlerTable is complete only in
// handlers.cpp: the routine bodies hold it through HandlerTablePtr.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "core/node.hpp"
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

// Splits a handler name into handle and suffix at its last "!" or, failing
// that, its last ":", neither being the last character: "!point" gives "!"
// and "point", "x:y" gives "x:" and "y". Nothing for a name that has no such
// split ("point", "!", "tag:").
std::optional<std::pair<std::string_view, std::string_view>> split_handler_name(
    std::string_view name);

// The handler whose handle and suffix equal the tag's, byte for byte, or null.
SEXP find_handler(const HandlerTable& table, const YamlTag& tag);

}  // namespace quorvel
