// The bodies of the two routines behind format_yaml(original =) and
// write_yaml(preserve = TRUE): the source map of a text (editing/) as R
// integer vectors for the R-side diff, and the write of the edited text
// through the file path write_yaml uses.
#include <climits>
#include <string>

#include "editing/source_map.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/file_io.hpp"
#include "r_interface/r_values.hpp"
#include "r_interface/routine_framing.hpp"
#include "r_interface/routines.h"

namespace quorvel {

namespace {

// Integers per node and per document, in the order of the R side's columns.
constexpr std::size_t kNodeFields = 12;
constexpr std::size_t kDocumentFields = 5;

int as_int(std::int64_t value) { return static_cast<int>(value); }

Result<SEXP> source_map(SEXP text, SEXP multi_argument) {
  Result<bool> multi = decode_flag(multi_argument);
  if (!multi) return with_argument_name(multi.take_error(), "multi");
  Result<std::string> source = decode_single_string(text, "original");
  if (!source) return source.take_error();
  // R strings stay below 2^31 bytes, so every offset fits an R integer.
  if (source.value().size() > static_cast<std::size_t>(INT_MAX))
    return CallError::message("`original` is longer than 2^31-1 bytes");
  SourceMap map;
  std::string error;
  if (!build_source_map(source.value(), multi.value(), map, error))
    return CallError::message(std::move(error));
  Result<ProtectedObject> nodes = allocate_vector(INTSXP, map.nodes.size() * kNodeFields);
  if (!nodes) return nodes.take_error();
  int* cell = INTEGER(nodes.value().get());
  for (const MappedNode& node : map.nodes) {
    *cell++ = static_cast<int>(node.kind);
    *cell++ = static_cast<int>(node.style);
    *cell++ = node.has_tag ? 1 : 0;
    *cell++ = as_int(node.document) + 1;
    *cell++ = as_int(node.parent) + 1;
    *cell++ = as_int(node.last) + 1;
    *cell++ = as_int(static_cast<std::int64_t>(node.anchor));
    *cell++ = as_int(static_cast<std::int64_t>(node.alias_of));
    *cell++ = as_int(static_cast<std::int64_t>(node.start));
    *cell++ = as_int(static_cast<std::int64_t>(node.end));
    *cell++ = as_int(static_cast<std::int64_t>(node.line));
    *cell++ = as_int(static_cast<std::int64_t>(node.column));
  }
  Result<ProtectedObject> documents =
      allocate_vector(INTSXP, map.documents.size() * kDocumentFields);
  if (!documents) return documents.take_error();
  cell = INTEGER(documents.value().get());
  for (const MappedDocument& document : map.documents) {
    *cell++ = as_int(static_cast<std::int64_t>(document.start));
    *cell++ = as_int(static_cast<std::int64_t>(document.end));
    *cell++ = as_int(document.root) + 1;
    *cell++ = document.explicit_start ? 1 : 0;
    *cell++ = document.explicit_end ? 1 : 0;
  }
  Result<ProtectedObject> both = allocate_vector(VECSXP, 2);
  if (!both) return both.take_error();
  SET_VECTOR_ELT(both.value().get(), 0, nodes.value().get());
  SET_VECTOR_ELT(both.value().get(), 1, documents.value().get());
  return both.value().release();
}

Result<SEXP> write_text(SEXP path, SEXP text) {
  Result<std::string> path_text = decode_single_string(path, "path");
  if (!path_text) return path_text.take_error();
  Result<std::string> contents = decode_single_string(text, "text");
  if (!contents) return contents.take_error();
  Status written = write_text_file(path_text.value(), contents.value(), false);
  if (!written) return written.take_error();
  return R_NilValue;
}

}  // namespace

}  // namespace quorvel

extern "C" {

NativeResult source_map_body(SEXP text, SEXP multi) {
  return quorvel::run_routine([&] { return quorvel::source_map(text, multi); });
}

NativeResult write_text_body(SEXP path, SEXP text) {
  return quorvel::run_routine([&] { return quorvel::write_text(path, text); });
}

}  // extern "C"
