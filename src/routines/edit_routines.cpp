// The routines behind format_yaml(original =) and write_yaml(preserve =
// TRUE): each checks its arguments, calls what src/editing/ (R-free) knows of
// the original's text and source map, and turns the answer into R values.
// Here: the original read once into its value and its source map, kept
// natively behind an external pointer, compared first with the value to
// write (yaml_to_r/value_match) so that only what differs is made anew; the
// map's fields, children, block
// headers, plain kinds, child lines, aliases and anchors for the R-side diff
// (editing/node_fields, map_queries, child_lines); the changed entries of a
// mapping; item hashes and the alignment of two sequences for the sequence
// diff; bytes of the text, the bounds of its lines and counts of its bytes;
// the splices applied to the text in one pass; the edited text read back
// against the original (editing/read_window) and compared with the value
// natively; the write of the edited text
// through the file path write_yaml uses; and the release of the original
// once the edit is done.
#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/utf8.hpp"
#include "editing/child_lines.hpp"
#include "editing/map_queries.hpp"
#include "editing/node_fields.hpp"
#include "editing/read_window.hpp"
#include "editing/sequence_alignment.hpp"
#include "editing/source_map.hpp"
#include "editing/text_lines.hpp"
#include "loading/load.hpp"
#include "loading/merge_keys.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/file_io.hpp"
#include "r_interface/r_values.hpp"
#include "r_to_yaml/edit_format.hpp"
#include "routines/load_steps.hpp"
#include "routines/routine_framing.hpp"
#include "routines/routines.h"
#include "yaml_to_r/documents.hpp"
#include "yaml_to_r/reuse.hpp"
#include "yaml_to_r/value_match.hpp"

namespace quorvel {

namespace {

// The original of an edit as read: its source map, and its trees as its
// value was converted from them (for reading the edited text back). The trees
// point into the text, which the pointer holding this keeps alive, or into
// `copy`.
struct ReadOriginal {
  std::string copy;  // first, so that it outlives the trees that point into it
  SourceMap map;
  LoadedDocuments documents;
  bool multi = false;
  // Parts of the value being written (and of what its plain formatting reads
  // as) that the diff's native comparisons found identical() to parts of the
  // original's value, by the original's part. The check's read-back takes
  // these in place of the original's parts it reuses: the value read back is
  // then identical() to the one it would be otherwise (identical() is an
  // equivalence), and comparing it with the value written finds the same
  // objects where nothing changed, instead of walking them again. Both sides
  // are held by the edit's R frame while the original lives; it is released
  // when the edit ends.
  std::unordered_map<SEXP, SEXP> identical_values;
  // The collections of the trees found to read as parts of the value the
  // edit writes, when the original was read against it; the pointer keeps
  // that value alive. The check's read-back finds them in the edited text's
  // tree where they stand unchanged.
  KnownValues known_values;
};

Result<ReadOriginal*> original_of(SEXP pointer) {
  ReadOriginal* original = native_object_of<ReadOriginal>(pointer);
  if (original == nullptr)
    return CallError::message(
        "not a read original (released when its edit ended, or from an earlier session)");
  return original;
}

// The fields of a document, in the order of the documents matrix's columns.
// Indices count from 1 there.
constexpr std::size_t kDocumentFields = 5;
constexpr const char* kDocumentFieldNames[kDocumentFields] = {"start", "end", "root",
                                                              "explicit_start", "explicit_end"};

int as_int(std::int64_t value) { return static_cast<int>(value); }

Result<NodeField> node_field_of(SEXP name) {
  if (TYPEOF(name) == STRSXP && XLENGTH(name) == 1) {
    std::optional<NodeField> field = node_field_named(CHAR(STRING_ELT(name, 0)));
    if (field) return *field;
  }
  return CallError::message("unknown source map field");
}

Result<std::size_t> node_index_of(const SourceMap& map, SEXP index) {
  if (TYPEOF(index) != INTSXP || XLENGTH(index) != 1 || INTEGER(index)[0] < 1 ||
      static_cast<std::size_t>(INTEGER(index)[0]) > map.nodes.size())
    return CallError::message("node index out of range");
  return static_cast<std::size_t>(INTEGER(index)[0] - 1);
}

// The nodes `indices` names (from 1, an integer vector), each checked against
// the map; the view reads the vector's own cells, which outlive the call.
struct NodeIndices {
  const int* cells;
  std::size_t count;
  std::size_t operator[](std::size_t k) const { return static_cast<std::size_t>(cells[k] - 1); }
};

Result<NodeIndices> node_indices_of(const SourceMap& map, SEXP indices) {
  if (TYPEOF(indices) != INTSXP) return CallError::message("node indices must be integers");
  NodeIndices nodes{INTEGER(indices), static_cast<std::size_t>(XLENGTH(indices))};
  for (std::size_t k = 0; k < nodes.count; ++k)
    if (nodes.cells[k] < 1 || static_cast<std::size_t>(nodes.cells[k]) > map.nodes.size())
      return CallError::message("node index out of range");
  return nodes;
}

Result<const SourceMap*> source_map_of(SEXP pointer) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  return &original.value()->map;
}

// Node indices from 0 as an integer vector of indices from 1.
Result<SEXP> node_indices(const std::vector<std::size_t>& nodes) {
  Result<ProtectedObject> values = allocate_vector(INTSXP, nodes.size());
  if (!values) return values.take_error();
  int* cells = INTEGER(values.value().get());
  for (std::size_t k = 0; k < nodes.size(); ++k) cells[k] = static_cast<int>(nodes[k]) + 1;
  return values.value().release();
}

// The documents of a map as an integer matrix with its column names.
Result<ProtectedObject> documents_matrix(const SourceMap& map) {
  std::size_t count = map.documents.size();
  Result<ProtectedObject> documents = allocate_vector(INTSXP, count * kDocumentFields);
  if (!documents) return documents.take_error();
  int* cells = INTEGER(documents.value().get());
  // R's matrix order: field f of document i at f * count + i.
  for (std::size_t i = 0; i < count; ++i) {
    const MappedDocument& document = map.documents[i];
    int fields[kDocumentFields] = {as_int(document.start), as_int(document.end),
                                   as_int(document.root) + 1, document.explicit_start ? 1 : 0,
                                   document.explicit_end ? 1 : 0};
    for (std::size_t f = 0; f < kDocumentFields; ++f) cells[f * count + i] = fields[f];
  }
  Result<ProtectedObject> dims = allocate_vector(INTSXP, 2);
  if (!dims) return dims.take_error();
  INTEGER(dims.value().get())[0] = static_cast<int>(count);
  INTEGER(dims.value().get())[1] = static_cast<int>(kDocumentFields);
  Status dimmed = set_attribute(documents.value().get(), R_DimSymbol, dims.value().get());
  if (!dimmed) return dimmed.take_error();
  NativeString native[kDocumentFields];
  for (std::size_t i = 0; i < kDocumentFields; ++i) {
    Result<NativeString> name = to_native_string(kDocumentFieldNames[i]);
    if (!name) return name.take_error();
    native[i] = name.value();
  }
  Result<ProtectedObject> column_names = make_strings(native, kDocumentFields);
  if (!column_names) return column_names.take_error();
  Result<ProtectedObject> dimnames = allocate_vector(VECSXP, 2);
  if (!dimnames) return dimnames.take_error();
  SET_VECTOR_ELT(dimnames.value().get(), 1, column_names.value().get());
  Status named = set_attribute(documents.value().get(), R_DimNamesSymbol, dimnames.value().get());
  if (!named) return named.take_error();
  return documents;
}

// The original's value as read with merge keys, made from its trees as
// loaded (before their conversion resolves their scalars): a copy of them
// merged (merge_tree_keys), as list(value); NULL where that cannot tell it,
// and the text must be read again with merges.
Result<ProtectedObject> merged_value_of(const LoadedDocuments& documents, bool multi) {
  LoadedDocuments merged;
  merged.source = documents.source;
  MergeScratch scratch;
  MergeFault fault;
  for (const YamlNode& root : documents.roots) {
    merged.roots.push_back(deep_copy(root, merged.arena));
    if (!merge_tree_keys(merged.roots.back(), scratch, merged.arena, fault))
      return ProtectedObject::hold(R_NilValue);
  }
  Result<ProtectedObject> value = convert_documents(merged, multi, true, nullptr);
  if (!value) return value.take_error();
  Result<ProtectedObject> wrapped = allocate_vector(VECSXP, 1);
  if (!wrapped) return wrapped.take_error();
  SET_VECTOR_ELT(wrapped.value().get(), 0, value.value().get());
  return wrapped;
}

// Whether the documents read as `value` (a list of one value per document
// with `multi`, else the first document's value or NULL for none), and the
// parts of `value` that parts of them read as, as node_reads_as finds them.
bool documents_read_as(LoadedDocuments& documents, bool multi, SEXP value,
                       std::vector<MatchedValue>& matched, const KnownValues* known = nullptr) {
  ConversionContext context(true, nullptr, documents.arena);
  context.source = documents.source;
  std::vector<YamlNode>& roots = documents.roots;
  if (!multi) {
    if (roots.empty()) return value == R_NilValue;
    return node_reads_as(context, roots.front(), value, matched, known);
  }
  if (TYPEOF(value) != VECSXP) return false;
  const std::size_t count = static_cast<std::size_t>(XLENGTH(value));
  bool same = count == roots.size() && !has_attributes(value);
  for (std::size_t d = 0; d < std::min(count, roots.size()); ++d)
    same = node_reads_as(context, roots[d], VECTOR_ELT(value, static_cast<R_xlen_t>(d)), matched,
                         known) &&
           same;
  return same;
}

// The original of an edit read once for both its R value (as parse_yaml reads
// it) and its source map: list(value, original, documents, same, merged),
// `original` an external pointer to what was read (the field, children and
// which routines read its map; read_edited reads an edited text back against
// it). With `merge`, `merged` is list(the value as parse_yaml(merge = TRUE)
// reads it), or NULL where it must be read so (merged_value_of); else NULL.
//
// `like` is NULL, or a list holding the value the edit is to write. Then the
// trees are first compared with it (value_match.hpp): `same` says whether the
// original reads as it, and each part of the original that reads as a part of
// it takes that part as its value instead of a new one. The value is then
// identical() to the one made without `like`, and costs only what differs
// from the value to write: the edit's comparisons of the two find the same
// objects where nothing changed.
Result<SEXP> read_with_source_map(SEXP text, SEXP multi_argument, SEXP like, SEXP merge_argument) {
  Result<bool> multi = decode_flag(multi_argument);
  if (!multi) return with_argument_name(multi.take_error(), "multi");
  Result<bool> merge = decode_flag(merge_argument);
  if (!merge) return with_argument_name(merge.take_error(), "merge");
  if (TYPEOF(text) != STRSXP || XLENGTH(text) != 1)
    return CallError::message("`original` must be one string");
  std::string joined;
  Result<std::string_view> source = decode_text(text, joined);
  if (!source) return source.take_error();
  // Every offset of the map must fit an R integer.
  if (source.value().size() > kMaxMappedTextBytes)
    return CallError::message("`original` is longer than 2^31-1 bytes");
  auto original = std::make_unique<ReadOriginal>();
  original->multi = multi.value();
  // The trees point into the text: R's own string where it is read in place
  // (the pointer then keeps it), otherwise a copy.
  SEXP element = STRING_ELT(text, 0);
  std::string_view view = source.value();
  SEXP keep = R_NilValue;
  if (view.data() == CHAR(element)) {
    keep = element;
  } else {
    original->copy.assign(view);
    view = original->copy;
  }
  SourceMapBuilder builder(view, original->map);
  LoadOptions options;
  options.multi = multi.value();
  options.observer = &builder;
  Status loaded = load_text(view, options, original->documents);
  if (!loaded) return loaded.take_error();
  // Merged from the trees as loaded, before their conversion resolves them.
  Result<ProtectedObject> merged = ProtectedObject::hold(R_NilValue);
  if (merge.value()) merged = merged_value_of(original->documents, multi.value());
  if (!merged) return merged.take_error();
  bool same = false;
  Result<ProtectedObject> value = ProtectedObject::hold(R_NilValue);
  if (like != R_NilValue) {
    if (TYPEOF(like) != VECSXP || XLENGTH(like) != 1)
      return CallError::message("`like` must be NULL or a list of one value");
    std::vector<MatchedValue> matched;
    same = documents_read_as(original->documents, multi.value(), VECTOR_ELT(like, 0), matched);
    original->known_values.reserve(matched.size());
    for (const MatchedValue& part : matched) original->known_values.add(*part.first, part.second);
    value = documents_value_sharing(original->documents, multi.value(), VECTOR_ELT(like, 0),
                                    original->known_values, matched);
    if (!value) {
      // A node with no value: the error is the one parse_yaml gives, from a
      // read of the text anew.
      CallError error = value.take_error();
      if (error.is_unwind()) return error;
      LoadedDocuments again;
      LoadOptions again_options;
      again_options.multi = multi.value();
      Status reloaded = load_text(view, again_options, again);
      if (!reloaded) return reloaded.take_error();
      value = convert_documents(again, multi.value(), true, nullptr);
    }
  } else {
    value = convert_documents(original->documents, multi.value(), true, nullptr);
  }
  if (!value) return value.take_error();
  Result<ProtectedObject> documents = documents_matrix(original->map);
  if (!documents) return documents.take_error();
  // The value compared with is kept with the text: the known values are its
  // parts.
  ProtectedObject kept;
  if (like != R_NilValue) {
    Result<ProtectedObject> both = allocate_vector(VECSXP, 2);
    if (!both) return both.take_error();
    kept = std::move(both.value());
    SET_VECTOR_ELT(kept.get(), 0, keep);
    SET_VECTOR_ELT(kept.get(), 1, like);
    keep = kept.get();
  }
  Result<ProtectedObject> pointer = make_native_object(std::move(original), keep);
  if (!pointer) return pointer.take_error();
  Result<ProtectedObject> same_flag = allocate_vector(LGLSXP, 1);
  if (!same_flag) return same_flag.take_error();
  LOGICAL(same_flag.value().get())[0] = same ? TRUE : FALSE;
  Result<ProtectedObject> all = allocate_vector(VECSXP, 5);
  if (!all) return all.take_error();
  SET_VECTOR_ELT(all.value().get(), 0, value.value().get());
  SET_VECTOR_ELT(all.value().get(), 1, pointer.value().get());
  SET_VECTOR_ELT(all.value().get(), 2, documents.value().get());
  SET_VECTOR_ELT(all.value().get(), 3, same_flag.value().get());
  SET_VECTOR_ELT(all.value().get(), 4, merged.value().get());
  return all.value().release();
}

// What read_edited gives: list(value, windowed, same), from `flags`, the
// logical vector c(windowed, same).
Result<SEXP> edited_reading(SEXP value, SEXP flags) {
  Result<ProtectedObject> all = allocate_vector(VECSXP, 3);
  if (!all) return all.take_error();
  SET_VECTOR_ELT(all.value().get(), 0, value);
  for (R_xlen_t k = 0; k < 2; ++k) {
    Result<ProtectedObject> flag = allocate_vector(LGLSXP, 1);
    if (!flag) return flag.take_error();
    LOGICAL(flag.value().get())[0] = LOGICAL(flags)[k];
    SET_VECTOR_ELT(all.value().get(), k + 1, flag.value().get());
  }
  return all.value().release();
}

// An edited text read as parse_yaml reads it (with the `multi` of the
// original), converting only what differs from the original: the subtrees
// alike in both take their values from `original_value`, the original's
// value as read_with_source_map returned it. With `window` TRUE, only the
// edited text's window is read where it has one. list(value, windowed,
// same).
//
// `like` is NULL, or a list holding the value the edit wrote. Then the tree
// read is first compared with it natively (value_match.hpp), the subtrees of
// the original that stand unchanged in it found by their storage
// (ReadOriginal::known_values); where it reads as `like`, `same` is TRUE and
// no value is made (`value` is NULL). That answer is identical()'s: the
// comparison is TRUE only where the conversion of the whole tree would give
// a value identical() to `like`.
//
// The value is the one parse_yaml gives for the whole text, on every input:
// read whole, an old value is taken only for a subtree of the fresh tree that
// nodes_equal finds alike to the original's (the conversion of a subtree
// depends on nothing outside it: no anchors reach across, tags were resolved
// when loaded); read by a window, the tree spliced from it is the whole
// read's tree (the argument beside find_read_windows), and the children
// outside the window are the original's own subtrees, whose bytes and every
// line that could change their meaning are unchanged. A value the diff found
// identical() to an old one may stand in its place (ReadOriginal).
Result<SEXP> read_edited(SEXP text, SEXP pointer, SEXP original_value, SEXP window_argument,
                         SEXP like) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  if (TYPEOF(text) != STRSXP || XLENGTH(text) != 1)
    return CallError::message("an edited text must be one string");
  Result<bool> allow_window = decode_flag(window_argument);
  if (!allow_window) return with_argument_name(allow_window.take_error(), "window");
  if (like != R_NilValue && (TYPEOF(like) != VECSXP || XLENGTH(like) != 1))
    return CallError::message("`like` must be NULL or a list of one value");
  std::string joined;
  Result<std::string_view> source = decode_text(text, joined);
  if (!source) return source.take_error();
  bool multi = original.value()->multi;
  LoadedDocuments fresh;
  std::optional<ReadWindow> window;
  if (allow_window.value() && !multi) {
    InterruptWatch watch;
    LoadOptions options;
    watch.watch(options);
    ReadWindow used;
    switch (read_by_window(original.value()->map, original.value()->documents, source.value(),
                           options, fresh, used)) {
      case WindowRead::Read:
        window = std::move(used);
        break;
      case WindowRead::Stopped:
        return watch.stopped();
      case WindowRead::Whole:
        break;
    }
  }
  LoadedDocuments* whole = nullptr;
  if (!window) {
    LoadOptions options;
    options.multi = multi;
    Status loaded = load_text(source.value(), options, fresh);
    if (!loaded) return loaded.take_error();
    whole = &fresh;
  }
  bool same = false;
  if (like != R_NilValue) {
    std::vector<MatchedValue> matched;
    same = documents_read_as(fresh, multi, VECTOR_ELT(like, 0), matched,
                             &original.value()->known_values);
  }
  Result<ProtectedObject> flags = allocate_vector(LGLSXP, 2);
  if (!flags) return flags.take_error();
  LOGICAL(flags.value().get())[0] = window ? TRUE : FALSE;
  LOGICAL(flags.value().get())[1] = same ? TRUE : FALSE;
  if (same) return edited_reading(R_NilValue, flags.value().get());
  ReuseTable reuse(&original.value()->identical_values);
  if (window) {
    pair_spliced_path(fresh, original.value()->documents, original_value, window->path,
                      window->first, window->tail, reuse);
  } else {
    pair_reusable_values(*whole, original.value()->documents, original_value, multi, reuse);
  }
  Result<ProtectedObject> value = convert_documents(fresh, multi, true, nullptr, &reuse);
  if (!value) return value.take_error();
  return edited_reading(value.value().get(), flags.value().get());
}

// A node field as R holds it: an offset the text does not have is NA.
int field_value(std::int64_t value) { return value < 0 ? NA_INTEGER : static_cast<int>(value); }

// Field `field` of the nodes at `indices` (from 1).
Result<SEXP> source_map_field(SEXP pointer, SEXP indices, SEXP field) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  const SourceMap& map = original.value()->map;
  std::string_view text = original.value()->documents.source;
  Result<NodeField> column = node_field_of(field);
  if (!column) return column.take_error();
  Result<NodeIndices> wanted = node_indices_of(map, indices);
  if (!wanted) return wanted.take_error();
  Result<ProtectedObject> values = allocate_vector(INTSXP, wanted.value().count);
  if (!values) return values.take_error();
  int* out = INTEGER(values.value().get());
  for (std::size_t k = 0; k < wanted.value().count; ++k)
    out[k] = field_value(node_field(map, text, wanted.value()[k], column.value()));
  return values.value().release();
}

// Every field of node `index` (from 1) in one call, as an integer vector
// named by the fields (editing/node_fields.hpp): what the diff reads of a
// node, fetched once.
Result<SEXP> source_map_node(SEXP pointer, SEXP index) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  const SourceMap& map = original.value()->map;
  std::string_view text = original.value()->documents.source;
  Result<std::size_t> node = node_index_of(map, index);
  if (!node) return node.take_error();
  Result<ProtectedObject> values = allocate_vector(INTSXP, kNodeFieldCount);
  if (!values) return values.take_error();
  int* out = INTEGER(values.value().get());
  NativeString names[kNodeFieldCount];
  for (std::size_t field = 0; field < kNodeFieldCount; ++field) {
    out[field] = field_value(node_field(map, text, node.value(), static_cast<NodeField>(field)));
    Result<NativeString> name = to_native_string(kNodeFieldNames[field]);
    if (!name) return name.take_error();
    names[field] = name.value();
  }
  Result<ProtectedObject> column_names = make_strings(names, kNodeFieldCount);
  if (!column_names) return column_names.take_error();
  Status named = set_attribute(values.value().get(), R_NamesSymbol, column_names.value().get());
  if (!named) return named.take_error();
  return values.value().release();
}

// The children of node `index` (from 1), in order: for a mapping its keys and
// values alternating.
Result<SEXP> source_map_children(SEXP pointer, SEXP index) {
  Result<const SourceMap*> map = source_map_of(pointer);
  if (!map) return map.take_error();
  Result<std::size_t> node = node_index_of(*map.value(), index);
  if (!node) return node.take_error();
  return node_indices(node_children(*map.value(), node.value()));
}

// The header of block scalar node `index` (from 1) as the scanner read it:
// c(start, end, line_end, chomping, indentation), offsets from 0: the "|" or
// ">", the end of its indicators, the end of its line after the line feed
// (its comment, if any, lies between); chomping 0 clip, 1 strip, 2 keep; the
// indentation indicator or 0. NULL for a node that is no block scalar.
Result<SEXP> source_map_block_header(SEXP pointer, SEXP index) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  const SourceMap& map = original.value()->map;
  Result<std::size_t> node = node_index_of(map, index);
  if (!node) return node.take_error();
  std::optional<BlockHeaderLine> header =
      block_header_line(map, original.value()->documents.source, node.value());
  if (!header) return R_NilValue;
  Result<ProtectedObject> values = allocate_vector(INTSXP, 5);
  if (!values) return values.take_error();
  int* cells = INTEGER(values.value().get());
  cells[0] = static_cast<int>(header->start);
  cells[1] = static_cast<int>(header->end);
  cells[2] = static_cast<int>(header->line_end);
  cells[3] = static_cast<int>(header->chomping);
  cells[4] = header->indentation;
  return values.value().release();
}

// The bytes document `index` (from 1) takes when rewritten whole
// (document_lines): c(start, end, on_marker_line), offsets from 0.
Result<SEXP> source_map_document_lines(SEXP pointer, SEXP index) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  const SourceMap& map = original.value()->map;
  if (TYPEOF(index) != INTSXP || XLENGTH(index) != 1 || INTEGER(index)[0] < 1 ||
      static_cast<std::size_t>(INTEGER(index)[0]) > map.documents.size())
    return CallError::message("document index out of range");
  DocumentLines lines = document_lines(map, original.value()->documents.source,
                                       static_cast<std::size_t>(INTEGER(index)[0] - 1));
  Result<ProtectedObject> values = allocate_vector(INTSXP, 3);
  if (!values) return values.take_error();
  int* cells = INTEGER(values.value().get());
  cells[0] = static_cast<int>(lines.start);
  cells[1] = static_cast<int>(lines.end);
  cells[2] = lines.on_marker_line ? 1 : 0;
  return values.value().release();
}

// What each of the nodes `indices` (from 1) reads as where it is an
// untagged, unanchored plain scalar, by the core schema as the load resolves
// it: 0 null, 1 boolean, 2 integer, 3 floating point, 4 string; NA for any
// other node.
Result<SEXP> source_map_plain_kinds(SEXP pointer, SEXP indices) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  const SourceMap& map = original.value()->map;
  Result<NodeIndices> wanted = node_indices_of(map, indices);
  if (!wanted) return wanted.take_error();
  std::string_view text = original.value()->documents.source;
  Result<ProtectedObject> kinds = allocate_vector(INTSXP, wanted.value().count);
  if (!kinds) return kinds.take_error();
  int* out = INTEGER(kinds.value().get());
  for (std::size_t k = 0; k < wanted.value().count; ++k) {
    std::optional<ScalarKind> kind = plain_scalar_kind(map, text, wanted.value()[k]);
    out[k] = kind ? static_cast<int>(*kind) : NA_INTEGER;
  }
  return kinds.value().release();
}

// The lines of the children `indices` (from 1: keys of a block mapping or
// items of a block sequence) as child_lines finds them, one row each of an
// integer matrix: first, start, end, indent, blank_above (1 or 0),
// blank_below_end, trail_end, trail_depth, lead; NA where child_lines has no
// offset.
Result<SEXP> source_map_child_lines(SEXP pointer, SEXP indices) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  const SourceMap& map = original.value()->map;
  Result<NodeIndices> wanted = node_indices_of(map, indices);
  if (!wanted) return wanted.take_error();
  const std::size_t rows = wanted.value().count;
  for (std::size_t k = 0; k < rows; ++k) {
    const std::int32_t parent = map.nodes[wanted.value()[k]].parent;
    if (parent < 0 || map.nodes[static_cast<std::size_t>(parent)].style != MappedStyle::Block)
      return CallError::message("not a child of a block collection");
  }
  constexpr std::size_t kColumns = 9;
  Result<ProtectedObject> matrix = allocate_vector(INTSXP, rows * kColumns);
  if (!matrix) return matrix.take_error();
  int* cells = INTEGER(matrix.value().get());
  std::string_view text = original.value()->documents.source;
  auto offset = [](std::size_t value) {
    return value == kNoOffset ? NA_INTEGER : static_cast<int>(value);
  };
  for (std::size_t k = 0; k < rows; ++k) {
    ChildLines lines = child_lines(map, text, wanted.value()[k]);
    const int row[kColumns] = {offset(lines.first),       offset(lines.start),
                               offset(lines.end),         static_cast<int>(lines.indent),
                               lines.blank_above ? 1 : 0, offset(lines.blank_below_end),
                               offset(lines.trail_end),   static_cast<int>(lines.trail_depth),
                               offset(lines.lead)};
    for (std::size_t column = 0; column < kColumns; ++column)
      cells[column * rows + k] = row[column];
  }
  Result<ProtectedObject> dims = allocate_vector(INTSXP, 2);
  if (!dims) return dims.take_error();
  INTEGER(dims.value().get())[0] = static_cast<int>(rows);
  INTEGER(dims.value().get())[1] = static_cast<int>(kColumns);
  Status dimmed = set_attribute(matrix.value().get(), R_DimSymbol, dims.value().get());
  if (!dimmed) return dimmed.take_error();
  return matrix.value().release();
}

// The offset of the indicator `byte` (":", "-" or "?", as a number) that is
// the last thing before node `index` (indicator_before), NA for none.
Result<SEXP> source_map_indicator(SEXP pointer, SEXP index, SEXP byte, SEXP across) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  const SourceMap& map = original.value()->map;
  Result<std::size_t> node = node_index_of(map, index);
  if (!node) return node.take_error();
  if (TYPEOF(byte) != INTSXP || XLENGTH(byte) != 1 || INTEGER(byte)[0] < 1 ||
      INTEGER(byte)[0] > 127)
    return CallError::message("`byte` must be one ASCII code");
  Result<bool> across_comments = decode_flag(across);
  if (!across_comments) return across_comments.take_error();
  const std::size_t offset =
      indicator_before(map, original.value()->documents.source, node.value(),
                       static_cast<char>(INTEGER(byte)[0]), across_comments.value());
  Result<ProtectedObject> value = allocate_vector(INTSXP, 1);
  if (!value) return value.take_error();
  INTEGER(value.value().get())[0] = offset == kNoOffset ? NA_INTEGER : static_cast<int>(offset);
  return value.value().release();
}

// The aliases (`which` "alias") or the anchored nodes ("anchor") of the whole
// map, from 1, in document order.
Result<SEXP> source_map_which(SEXP pointer, SEXP which) {
  Result<const SourceMap*> map = source_map_of(pointer);
  if (!map) return map.take_error();
  Result<NodeField> field = node_field_of(which);
  if (!field) return field.take_error();
  if (field.value() != NodeField::Anchor && field.value() != NodeField::Alias)
    return CallError::message("a source map lists only its aliases and anchors");
  return node_indices(anchor_nodes(*map.value(), field.value() == NodeField::Alias));
}

// The positions k (from 1) where element a[k] of the list `old` and element
// b[k] of the list `new_list` are not identical(): the changed entries of a
// mapping, found in one pass; with `first` TRUE only the first of them, the
// pairs after it not compared (the common run at either end of a sequence).
// With `pointer` an edit's original (else NULL), the pairs found identical
// are kept in it (ReadOriginal::identical_values).
Result<SEXP> changed_items(SEXP old, SEXP new_list, SEXP a, SEXP b, SEXP first_argument,
                           SEXP pointer) {
  if (TYPEOF(old) != VECSXP || TYPEOF(new_list) != VECSXP || TYPEOF(a) != INTSXP ||
      TYPEOF(b) != INTSXP || XLENGTH(a) != XLENGTH(b))
    return CallError::message("changed items: two lists and two index vectors of one length");
  Result<bool> first = decode_flag(first_argument);
  if (!first) return with_argument_name(first.take_error(), "first");
  ReadOriginal* original = nullptr;
  if (pointer != R_NilValue) {
    Result<ReadOriginal*> held = original_of(pointer);
    if (!held) return held.take_error();
    original = held.value();
  }
  R_xlen_t count = XLENGTH(a);
  for (R_xlen_t k = 0; k < count; ++k) {
    int i = INTEGER(a)[k];
    int j = INTEGER(b)[k];
    if (i < 1 || i > XLENGTH(old) || j < 1 || j > XLENGTH(new_list))
      return CallError::message("changed items: an index is out of range");
  }
  Result<ProtectedObject> differs = allocate_vector(INTSXP, static_cast<std::size_t>(count));
  if (!differs) return differs.take_error();
  NativeResult compared = compare_list_elements(old, new_list, INTEGER(a), INTEGER(b), count,
                                                first.value() ? 1 : 0, differs.value().get());
  if (native_result_failed(compared)) return CallError::r_unwind(native_result_object(compared));
  std::vector<int> changed;
  const int* flags = INTEGER(differs.value().get());
  for (R_xlen_t k = 0; k < count; ++k) {
    if (flags[k] != 0) {
      changed.push_back(static_cast<int>(k) + 1);
      if (first.value()) break;
    } else if (original != nullptr) {
      // The original's value shares the parts found alike when it was read
      // (read_with_source_map): the same object needs no note.
      SEXP old_element = VECTOR_ELT(old, INTEGER(a)[k] - 1);
      SEXP new_element = VECTOR_ELT(new_list, INTEGER(b)[k] - 1);
      if (old_element != new_element) original->identical_values[old_element] = new_element;
    }
  }
  Result<ProtectedObject> positions = allocate_vector(INTSXP, changed.size());
  if (!positions) return positions.take_error();
  std::copy(changed.begin(), changed.end(), INTEGER(positions.value().get()));
  return positions.value().release();
}

// A hash of each element of the list `items`, as doubles, equal for elements
// that are identical() (the sequence diff numbers items by them).
Result<SEXP> item_hashes(SEXP items) {
  if (TYPEOF(items) != VECSXP) return CallError::message("item hashes: a list");
  Result<ProtectedObject> hashes =
      allocate_vector(REALSXP, static_cast<std::size_t>(XLENGTH(items)));
  if (!hashes) return hashes.take_error();
  NativeResult hashed = hash_list_elements(items, REAL(hashes.value().get()));
  if (native_result_failed(hashed)) return CallError::r_unwind(native_result_object(hashed));
  return hashes.value().release();
}

// The alignment of two sequences of item ids (sequence_alignment.hpp) as an
// integer matrix of the paired positions, from 1: old in the first column,
// new in the second.
Result<SEXP> align_items(SEXP old_ids, SEXP new_ids) {
  if (TYPEOF(old_ids) != INTSXP || TYPEOF(new_ids) != INTSXP)
    return CallError::message("item alignment: two integer vectors");
  auto ids_of = [](SEXP ids) {
    const int* values = INTEGER(ids);
    return std::vector<int>(values, values + XLENGTH(ids));
  };
  std::vector<std::pair<std::size_t, std::size_t>> pairs =
      align_sequences(ids_of(old_ids), ids_of(new_ids));
  Result<ProtectedObject> matrix = allocate_vector(INTSXP, 2 * pairs.size());
  if (!matrix) return matrix.take_error();
  int* cells = INTEGER(matrix.value().get());
  for (std::size_t k = 0; k < pairs.size(); ++k) {
    cells[k] = static_cast<int>(pairs[k].first) + 1;
    cells[pairs.size() + k] = static_cast<int>(pairs[k].second) + 1;
  }
  Result<ProtectedObject> dims = allocate_vector(INTSXP, 2);
  if (!dims) return dims.take_error();
  INTEGER(dims.value().get())[0] = static_cast<int>(pairs.size());
  INTEGER(dims.value().get())[1] = 2;
  Status dimmed = set_attribute(matrix.value().get(), R_DimSymbol, dims.value().get());
  if (!dimmed) return dimmed.take_error();
  return matrix.value().release();
}

// The bytes of the edit's text as R holds them. The edit's offsets count
// these: its text was made UTF-8 on the R side and read in place, so they are
// the bytes its map was built from. Not validated again: a look at a few bytes
// must not read them all.
Result<std::string_view> edit_text_bytes(SEXP text) {
  if (TYPEOF(text) != STRSXP || XLENGTH(text) != 1 || STRING_ELT(text, 0) == NA_STRING)
    return CallError::message("the edit's text must be one string");
  SEXP element = STRING_ELT(text, 0);
  return std::string_view(CHAR(element), static_cast<std::size_t>(LENGTH(element)));
}

// Bytes [from, to) of the one string `text` as a raw vector.
Result<SEXP> text_bytes(SEXP text, SEXP from, SEXP to) {
  if (TYPEOF(from) != INTSXP || XLENGTH(from) != 1 || TYPEOF(to) != INTSXP || XLENGTH(to) != 1)
    return CallError::message("text bytes: two offsets");
  Result<std::string_view> held = edit_text_bytes(text);
  if (!held) return held.take_error();
  std::string_view bytes = held.value();
  int first = INTEGER(from)[0];
  int last = INTEGER(to)[0];
  if (first < 0 || last < first || static_cast<std::size_t>(last) > bytes.size())
    return CallError::message("text bytes: the range must lie in the text");
  Result<ProtectedObject> out = allocate_vector(RAWSXP, static_cast<std::size_t>(last - first));
  if (!out) return out.take_error();
  std::copy(bytes.begin() + first, bytes.begin() + last, RAW(out.value().get()));
  return out.value().release();
}

// Whether each element of the character vector `strings` is valid UTF-8 as
// its bytes stand (NA counts as valid): an element R marks ASCII at once,
// others by the shared validator, so that a large ASCII original costs no
// pass over its bytes.
Result<SEXP> valid_utf8(SEXP strings) {
  if (TYPEOF(strings) != STRSXP) return CallError::message("valid UTF-8: a character vector");
  R_xlen_t count = XLENGTH(strings);
  Result<ProtectedObject> valid = allocate_vector(LGLSXP, static_cast<std::size_t>(count));
  if (!valid) return valid.take_error();
  int* out = LOGICAL(valid.value().get());
  for (R_xlen_t k = 0; k < count; ++k) {
    SEXP element = STRING_ELT(strings, k);
    out[k] = element == NA_STRING || classify_encoding(element) == ENCODING_ASCII ||
                     is_valid_utf8(
                         std::string_view(CHAR(element), static_cast<std::size_t>(LENGTH(element))))
                 ? TRUE
                 : FALSE;
  }
  return valid.value().release();
}

// The line holding byte `offset` of the one string `text`: c(start, end), the
// offset of its first byte and the offset just after the line break that
// ends it (the text's end when none does), lines ending at LF, CRLF or CR
// (editing/text_lines.hpp).
Result<SEXP> line_bounds(SEXP text, SEXP offset) {
  if (TYPEOF(offset) != INTSXP || XLENGTH(offset) != 1)
    return CallError::message("line bounds: one offset");
  Result<std::string_view> held = edit_text_bytes(text);
  if (!held) return held.take_error();
  std::string_view bytes = held.value();
  int at = INTEGER(offset)[0];
  if (at < 0 || static_cast<std::size_t>(at) > bytes.size())
    return CallError::message("line bounds: the offset must lie in the text");
  auto position = static_cast<std::size_t>(at);
  Result<ProtectedObject> bounds = allocate_vector(INTSXP, 2);
  if (!bounds) return bounds.take_error();
  INTEGER(bounds.value().get())[0] = static_cast<int>(line_start(bytes, position));
  INTEGER(bounds.value().get())[1] = static_cast<int>(line_end(bytes, position));
  return bounds.value().release();
}

// How the one string `text` ends its lines (editing/text_lines.hpp): "lf",
// "crlf" or "cr".
Result<SEXP> line_break(SEXP text) {
  Result<std::string_view> held = edit_text_bytes(text);
  if (!held) return held.take_error();
  const char* name = "lf";
  switch (line_break_of(held.value())) {
    case LineBreak::Feed:
      break;
    case LineBreak::CarriageFeed:
      name = "crlf";
      break;
    case LineBreak::Carriage:
      name = "cr";
      break;
  }
  return release_result(make_string(name));
}

// How many bytes of [from, to) of the one string `text` are among the bytes
// of the raw vector `set`.
Result<SEXP> count_bytes(SEXP text, SEXP from, SEXP to, SEXP set) {
  if (TYPEOF(from) != INTSXP || XLENGTH(from) != 1 || TYPEOF(to) != INTSXP || XLENGTH(to) != 1 ||
      TYPEOF(set) != RAWSXP)
    return CallError::message("count bytes: two offsets and a raw vector");
  Result<std::string_view> held = edit_text_bytes(text);
  if (!held) return held.take_error();
  std::string_view bytes = held.value();
  int first = INTEGER(from)[0];
  int last = INTEGER(to)[0];
  if (first < 0 || last < first || static_cast<std::size_t>(last) > bytes.size())
    return CallError::message("count bytes: the range must lie in the text");
  bool wanted[256] = {};
  for (R_xlen_t k = 0; k < XLENGTH(set); ++k) wanted[RAW(set)[k]] = true;
  int count = 0;
  for (int k = first; k < last; ++k)
    if (wanted[static_cast<unsigned char>(bytes[static_cast<std::size_t>(k)])]) ++count;
  Result<ProtectedObject> out = allocate_vector(INTSXP, 1);
  if (!out) return out.take_error();
  INTEGER(out.value().get())[0] = count;
  return out.value().release();
}

// `text` with bytes [starts[k], ends[k]) replaced by replacements[k], the
// ranges in increasing order and apart (the R side sorts and checks them).
Result<SEXP> splice_text(SEXP text, SEXP starts, SEXP ends, SEXP replacements) {
  Result<std::string_view> source = edit_text_bytes(text);
  if (!source) return source.take_error();
  std::string_view original = source.value();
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

// The text of `value` for one place of an edit (format_for_edit): `style` is
// a scalar style as the map numbers them (MappedStyle; any other number lets
// the emitter choose), `flow` and `key` the place. NULL where the place cannot
// hold the value in that style.
Result<SEXP> edit_text(SEXP value, SEXP style_argument, SEXP flow_argument, SEXP key_argument,
                       SEXP width_argument) {
  Result<bool> flow = decode_flag(flow_argument);
  if (!flow) return flow.take_error();
  Result<bool> key = decode_flag(key_argument);
  if (!key) return key.take_error();
  Result<WidthLimit> width = decode_width(width_argument);
  if (!width) return width.take_error();
  if (TYPEOF(style_argument) != INTSXP || XLENGTH(style_argument) != 1)
    return CallError::message("`style` must be one integer");
  StringStyle style = StringStyle::Any;
  switch (INTEGER(style_argument)[0]) {
    case static_cast<int>(MappedStyle::Plain):
      style = StringStyle::Plain;
      break;
    case static_cast<int>(MappedStyle::SingleQuoted):
      style = StringStyle::SingleQuoted;
      break;
    case static_cast<int>(MappedStyle::DoubleQuoted):
      style = StringStyle::DoubleQuoted;
      break;
    case static_cast<int>(MappedStyle::Literal):
      style = StringStyle::Literal;
      break;
    case static_cast<int>(MappedStyle::Folded):
      style = StringStyle::Folded;
      break;
    default:
      break;
  }
  Result<std::optional<std::string>> text =
      format_for_edit(value, style, flow.value(), key.value(), width.value());
  if (!text) return text.take_error().classed_if_unset(ErrorClass::Format);
  if (!text.value()) return R_NilValue;
  return release_result(make_string(*text.value()));
}

// Frees the original `pointer` holds (its copy, map and trees) once the edit
// is done with it, instead of whenever R collects the pointer: a large
// original holds several times its text's size.
Result<SEXP> release_original(SEXP pointer) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  release_external_pointer(pointer);
  return R_NilValue;
}

// Forgets the pairs the diff found identical() (ReadOriginal::identical_values)
// when an edit of this original ends and another begins: their new sides are
// parts of what that edit held (its plain formatting's reading among them),
// which its R frame no longer keeps once it returns, and a pointer into
// memory R has freed must never be taken for a value again.
Result<SEXP> forget_identical(SEXP pointer) {
  Result<ReadOriginal*> original = original_of(pointer);
  if (!original) return original.take_error();
  original.value()->identical_values.clear();
  return R_NilValue;
}

}  // namespace

}  // namespace quorvel

extern "C" {

NativeResult read_with_source_map_body(SEXP text, SEXP multi, SEXP like, SEXP merge) {
  return quorvel::run_routine(
      [&] { return quorvel::read_with_source_map(text, multi, like, merge); });
}

NativeResult read_edited_body(SEXP text, SEXP original, SEXP original_value, SEXP window) {
  return quorvel::run_routine(
      [&] { return quorvel::read_edited(text, original, original_value, window, R_NilValue); });
}

NativeResult read_edited_against_body(SEXP text, SEXP original, SEXP original_value, SEXP window,
                                      SEXP like) {
  return quorvel::run_routine(
      [&] { return quorvel::read_edited(text, original, original_value, window, like); });
}

NativeResult changed_items_body(SEXP old, SEXP new_list, SEXP a, SEXP b, SEXP first,
                                SEXP original) {
  return quorvel::run_routine(
      [&] { return quorvel::changed_items(old, new_list, a, b, first, original); });
}

NativeResult item_hashes_body(SEXP items) {
  return quorvel::run_routine([&] { return quorvel::item_hashes(items); });
}

NativeResult align_items_body(SEXP old_ids, SEXP new_ids) {
  return quorvel::run_routine([&] { return quorvel::align_items(old_ids, new_ids); });
}

NativeResult text_bytes_body(SEXP text, SEXP from, SEXP to) {
  return quorvel::run_routine([&] { return quorvel::text_bytes(text, from, to); });
}

NativeResult source_map_field_body(SEXP map, SEXP indices, SEXP field) {
  return quorvel::run_routine([&] { return quorvel::source_map_field(map, indices, field); });
}

NativeResult source_map_node_body(SEXP map, SEXP index) {
  return quorvel::run_routine([&] { return quorvel::source_map_node(map, index); });
}

NativeResult source_map_children_body(SEXP map, SEXP index) {
  return quorvel::run_routine([&] { return quorvel::source_map_children(map, index); });
}

NativeResult source_map_which_body(SEXP map, SEXP which) {
  return quorvel::run_routine([&] { return quorvel::source_map_which(map, which); });
}

NativeResult valid_utf8_body(SEXP strings) {
  return quorvel::run_routine([&] { return quorvel::valid_utf8(strings); });
}

NativeResult line_bounds_body(SEXP text, SEXP offset) {
  return quorvel::run_routine([&] { return quorvel::line_bounds(text, offset); });
}

NativeResult line_break_body(SEXP text) {
  return quorvel::run_routine([&] { return quorvel::line_break(text); });
}

NativeResult source_map_document_lines_body(SEXP map, SEXP index) {
  return quorvel::run_routine([&] { return quorvel::source_map_document_lines(map, index); });
}

NativeResult count_bytes_body(SEXP text, SEXP from, SEXP to, SEXP set) {
  return quorvel::run_routine([&] { return quorvel::count_bytes(text, from, to, set); });
}

NativeResult splice_text_body(SEXP text, SEXP starts, SEXP ends, SEXP replacements) {
  return quorvel::run_routine(
      [&] { return quorvel::splice_text(text, starts, ends, replacements); });
}

NativeResult source_map_block_header_body(SEXP map, SEXP index) {
  return quorvel::run_routine([&] { return quorvel::source_map_block_header(map, index); });
}

NativeResult source_map_plain_kinds_body(SEXP map, SEXP indices) {
  return quorvel::run_routine([&] { return quorvel::source_map_plain_kinds(map, indices); });
}

NativeResult source_map_child_lines_body(SEXP map, SEXP indices) {
  return quorvel::run_routine([&] { return quorvel::source_map_child_lines(map, indices); });
}

NativeResult source_map_indicator_body(SEXP map, SEXP index, SEXP byte, SEXP across) {
  return quorvel::run_routine(
      [&] { return quorvel::source_map_indicator(map, index, byte, across); });
}

NativeResult edit_text_body(SEXP value, SEXP style, SEXP flow, SEXP key, SEXP width) {
  return quorvel::run_routine([&] { return quorvel::edit_text(value, style, flow, key, width); });
}

NativeResult release_original_body(SEXP original) {
  return quorvel::run_routine([&] { return quorvel::release_original(original); });
}

NativeResult forget_identical_body(SEXP original) {
  return quorvel::run_routine([&] { return quorvel::forget_identical(original); });
}

}  // extern "C"
