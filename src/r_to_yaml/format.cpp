// format_documents: R values to YAML text, one document or one per element.
//
// All documents are converted into one Arena before the first is written, so
// a failure in any of them leaves no text at all; the emitter then writes
// every root in one pass.
#include "r_to_yaml/format.hpp"

#include <vector>

#include "emitter/emitter.hpp"
#include "loading/arena.hpp"
#include "r_to_yaml/convert.hpp"

namespace quorvel {

Result<std::string> format_documents(SEXP value, bool multi, WidthLimit width) {
  Arena arena;
  RValueConverter converter(arena);
  std::vector<YamlNode> roots;
  if (!multi) {
    Result<YamlNode> root = converter.convert_r_value(value);
    if (!root) return root.take_error();
    roots.push_back(root.value());
  } else {
    if (!require_list(value))
      return CallError::message("`value` must be a list when `multi = TRUE`");
    // The outer list is only a container: its own attributes other than the
    // names are not read.
    for (SEXP cell = ATTRIB(value); cell != R_NilValue; cell = CDR(cell))
      if (TAG(cell) == R_NamesSymbol)
        return CallError::message(
            "`value` must be an unnamed list when `multi = TRUE` (names must be NULL)");
    const R_xlen_t count = XLENGTH(value);
    roots.reserve(static_cast<std::size_t>(count));
    for (R_xlen_t i = 0; i < count; ++i) {
      Result<YamlNode> root = converter.convert_r_value(VECTOR_ELT(value, i));
      if (!root) return root.take_error();
      roots.push_back(root.value());
    }
  }
  return emit_documents(roots.data(), roots.size(), multi, EmitWidth{width.limited, width.width},
                        converter.estimated_text_size());
}

}  // namespace quorvel
