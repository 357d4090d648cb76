// Tag handlers: the caller's R functions keyed by YAML tag.
//
// The table is validated from the `handlers` argument before any YAML is read
// and lives for one routine call; it refers to the function objects of that
// argument, which R keeps alive for the call. HandlerTable is complete only in
// handlers.cpp: the routine bodies hold it through HandlerTablePtr.
#pragma once

#include <memory>
#include <string_view>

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

// Whether a name can name a tag: it holds a "!" or a ":" that is not its last
// character ("!point", "x:y"; not "point", "!" or "tag:").
bool is_valid_handler_name(std::string_view name);

// The handler named by the tag's full text (handle followed by suffix), byte
// for byte, or null.
SEXP find_handler(const HandlerTable& table, const YamlTag& tag);

}  // namespace quorvel
