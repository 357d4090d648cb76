// The bodies of the routines behind format_yaml(original =) and
// write_yaml(preserve = TRUE): the source map of a text (editing/) as R
// integer vectors for the R-side diff, the splices applied to the text in one
// pass, and the write of the edited text through the file path write_yaml
// uses.
#include <climits>
#include <string>
#include <string_view>
#include <vector>

#include "editing/source_map.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/file_io.hpp"
#include "r_interface/r_values.hpp"
#include "routines/routine_framing.hpp"
#include "routines/routines.h"

namespace quorvel {

namespace {

// Integers per node and per document, in the order of the R side's columns.
constexpr std::size_t kNodeFields = 12;
constexpr std::size_t kDocumentFields = 5;
constexpr const char* kNodeFieldNames[kNodeFields] = {"kind",   "style", "tagged", "document",
                                                      "parent", "last",  "anchor", "alias",
                                                      "start",  "end",   "line",   "column"};
constexpr const char* kDocumentFieldNames[kDocumentFields] = {"start", "end", "root",
                                                              "explicit_start", "explicit_end"};

// Makes `vector` a matrix of `rows` rows with the given column names, in
// place (the R side then uses it as it is, with no copy).
template <std::size_t Columns>
Status make_matrix(SEXP vector, std::size_t rows, const char* const (&names)[Columns]) {
  Result<ProtectedObject> dims = allocate_vector(INTSXP, 2);
  if (!dims) return dims.take_error();
  INTEGER(dims.value().get())[0] = static_cast<int>(rows);
  INTEGER(dims.value().get())[1] = static_cast<int>(Columns);
  Status dimmed = set_attribute(vector, R_DimSymbol, dims.value().get());
  if (!dimmed) return dimmed;
  NativeString native[Columns];
  for (std::size_t i = 0; i < Columns; ++i) {
    Result<NativeString> name = to_native_string(names[i]);
    if (!name) return name.take_error();
    native[i] = name.value();
  }
  Result<ProtectedObject> column_names = make_strings(native, Columns);
  if (!column_names) return column_names.take_error();
  Result<ProtectedObject> dimnames = allocate_vector(VECSXP, 2);
  if (!dimnames) return dimnames.take_error();
  SET_VECTOR_ELT(dimnames.value().get(), 1, column_names.value().get());
  return set_attribute(vector, R_DimNamesSymbol, dimnames.value().get());
}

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
  // R's matrix order: field f of node i at f * count + i.
  std::size_t count = map.nodes.size();
  Result<ProtectedObject> nodes = allocate_vector(INTSXP, count * kNodeFields);
  if (!nodes) return nodes.take_error();
  int* cells = INTEGER(nodes.value().get());
  // One column at a time, so that the writes run straight through memory.
  auto fill = [&](std::size_t field, auto value_of) {
    int* column = cells + field * count;
    for (std::size_t i = 0; i < count; ++i) column[i] = value_of(map.nodes[i]);
  };
  fill(0, [](const MappedNode& node) { return static_cast<int>(node.kind); });
  fill(1, [](const MappedNode& node) { return static_cast<int>(node.style); });
  fill(2, [](const MappedNode& node) { return node.has_tag ? 1 : 0; });
  fill(3, [](const MappedNode& node) { return as_int(node.document) + 1; });
  fill(4, [](const MappedNode& node) { return as_int(node.parent) + 1; });
  fill(5, [](const MappedNode& node) { return as_int(node.last) + 1; });
  fill(6, [](const MappedNode& node) { return as_int(node.anchor); });
  fill(7, [](const MappedNode& node) { return as_int(node.alias_of); });
  fill(8, [](const MappedNode& node) { return as_int(node.start); });
  fill(9, [](const MappedNode& node) { return as_int(node.end); });
  fill(10, [](const MappedNode& node) { return as_int(node.line); });
  fill(11, [](const MappedNode& node) { return as_int(node.column); });
  std::size_t documents_count = map.documents.size();
  Result<ProtectedObject> documents = allocate_vector(INTSXP, documents_count * kDocumentFields);
  if (!documents) return documents.take_error();
  cells = INTEGER(documents.value().get());
  for (std::size_t i = 0; i < documents_count; ++i) {
    const MappedDocument& document = map.documents[i];
    int fields[kDocumentFields] = {as_int(document.start), as_int(document.end),
                                   as_int(document.root) + 1, document.explicit_start ? 1 : 0,
                                   document.explicit_end ? 1 : 0};
    for (std::size_t f = 0; f < kDocumentFields; ++f) cells[f * documents_count + i] = fields[f];
  }
  Status nodes_shaped = make_matrix(nodes.value().get(), count, kNodeFieldNames);
  if (!nodes_shaped) return nodes_shaped.take_error();
  Status documents_shaped =
      make_matrix(documents.value().get(), documents_count, kDocumentFieldNames);
  if (!documents_shaped) return documents_shaped.take_error();
  Result<ProtectedObject> both = allocate_vector(VECSXP, 2);
  if (!both) return both.take_error();
  SET_VECTOR_ELT(both.value().get(), 0, nodes.value().get());
  SET_VECTOR_ELT(both.value().get(), 1, documents.value().get());
  return both.value().release();
}

// `text` with bytes [starts[k], ends[k]) replaced by replacements[k], the
// ranges in increasing order and apart (the R side sorts and checks them).
Result<SEXP> splice_text(SEXP text, SEXP starts, SEXP ends, SEXP replacements) {
  Result<DecodedString> source = decode_string_element(text, 0);
  if (!source) return source.take_error();
  std::string_view original = source.value().text;
  R_xlen_t count = XLENGTH(starts);
  if (TYPEOF(starts) != INTSXP || TYPEOF(ends) != INTSXP || XLENGTH(ends) != count ||
      TYPEOF(replacements) != STRSXP || XLENGTH(replacements) != count)
    return CallError::message("splices must be integer ranges and strings of one length");
  std::string result;
  std::size_t position = 0;
  std::vector<std::string_view> pieces;
  pieces.reserve(static_cast<std::size_t>(count));
  std::size_t size = original.size();
  for (R_xlen_t k = 0; k < count; ++k) {
    int start = INTEGER(starts)[k];
    int end = INTEGER(ends)[k];
    if (start < 0 || end < start || static_cast<std::size_t>(end) > original.size() ||
        static_cast<std::size_t>(start) < position)
      return CallError::message("splices must lie in the text, in order and apart");
    Result<DecodedString> piece = decode_string_element(replacements, k);
    if (!piece) return piece.take_error();
    pieces.push_back(piece.value().text);
    size += piece.value().text.size() - static_cast<std::size_t>(end - start);
    position = static_cast<std::size_t>(end);
  }
  result.reserve(size);
  position = 0;
  for (R_xlen_t k = 0; k < count; ++k) {
    auto start = static_cast<std::size_t>(INTEGER(starts)[k]);
    result.append(original, position, start - position);
    result.append(pieces[static_cast<std::size_t>(k)]);
    position = static_cast<std::size_t>(INTEGER(ends)[k]);
  }
  result.append(original, position, std::string_view::npos);
  return release_result(make_string(result));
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

NativeResult splice_text_body(SEXP text, SEXP starts, SEXP ends, SEXP replacements) {
  return quorvel::run_routine(
      [&] { return quorvel::splice_text(text, starts, ends, replacements); });
}

NativeResult write_text_body(SEXP path, SEXP text) {
  return quorvel::run_routine([&] { return quorvel::write_text(path, text); });
}

}  // extern "C"
