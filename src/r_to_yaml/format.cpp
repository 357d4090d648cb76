// format_documents: R values to YAML text, one document or one per element.
//
// Each document is written straight from the R value into one text by
// RValueWriter, which builds node trees only for the few values that need one
// (lists with `yaml_keys`); all such trees live in one Arena until the call
// ends. A failure in any document discards the whole text, so no partial text
// is ever returned.
#include "r_to_yaml/format.hpp"

#include "core/arena.hpp"
#include "emitter/yaml_emitter.hpp"
#include "r_to_yaml/r_access.hpp"
#include "r_to_yaml/size_estimate.hpp"
#include "r_to_yaml/unsupported_place.hpp"
#include "r_to_yaml/value_tree.hpp"
#include "r_to_yaml/value_writer.hpp"

namespace quorvel {

Result<TextSink> format_documents(SEXP value, bool multi, WidthLimit width,
                                  std::size_t text_limit) {
  Arena arena;
  RValueConverter converter(arena);
  const StringReader strings(value);
  YamlEmitter emitter(EmitWidth{width.limited, width.width}, estimate_text_size(value, strings));
  emitter.limit_text(text_limit);
  RValueWriter writer(emitter, converter, strings);
  if (!multi) {
    emitter.begin_document();
    if (!writer.write_document(value))
      return with_unsupported_place(writer.take_error(), value, false);
  } else {
    if (!require_list(value))
      return CallError::message(ErrorClass::Argument, "`value` must be a list when `multi = TRUE`");
    // The outer list is only a container: its own attributes other than the
    // names are not read.
    if (find_attribute(value, R_NamesSymbol) != R_NilValue)
      return CallError::message(
          ErrorClass::Argument,
          "`value` must be an unnamed list when `multi = TRUE` (names must be NULL)");
    const R_xlen_t count = XLENGTH(value);
    // No documents give the empty text: a lone "---" line would read back as
    // one empty (null) document.
    if (count == 0) return TextSink();
    for (R_xlen_t i = 0; i < count; ++i) {
      emitter.begin_document();
      if (!writer.write_document(VECTOR_ELT(value, i)))
        return with_unsupported_place(writer.take_error(), value, true);
      emitter.write_newline();
    }
  }
  emitter.finish(multi);
  // The walk checks the limit between elements; what came after the last
  // check is checked here.
  if (emitter.text_exceeded()) return formatted_text_too_long();
  return emitter.take_text();
}

}  // namespace quorvel
