/* What R sees of the library: the registration table, the load-time steps and
 * .Call wrappers of the five routines and the editing routines
 * (R_init_quorvel itself, in src/quorvel.c, calls initialise_quorvel).
 *
 * A wrapper passes its arguments to the native body unchanged (after the "~"
 * expansion of a path, which needs R's path.expand and so lives here, in C)
 * and applies the result protocol to the word the body returns: return the
 * object, signal the error condition with stop(), or resume the R unwind with
 * R_ContinueUnwind. By then the body has returned normally and released
 * everything it owned, so these jumps cross no native frame. */
#include <R_ext/Rdynload.h>

#include "r_interface/r_bridge.h"
#include "routines/routines.h"

/* R's path.expand, cached at load; installed symbols are never collected. */
static SEXP path_expand_symbol = NULL;

/* The call an error names, as Rf_error would pick it: that of the R function
 * whose body made the .Call. A function of no argument evaluated here finds
 * it with sys.call(-1): one function frame out from its own, past the .Call. */
static SEXP calling_call(void) {
  SEXP sys_call = Rf_install("sys.call");
  SEXP function_symbol = Rf_install("function");
  SEXP back = Rf_protect(Rf_ScalarInteger(-1));
  SEXP body = Rf_protect(Rf_lang2(sys_call, back));
  SEXP function = Rf_protect(Rf_lang3(function_symbol, R_NilValue, body));
  SEXP call = Rf_protect(Rf_lang1(function));
  SEXP result = Rf_eval(call, R_BaseEnv);
  Rf_unprotect(4);
  return result;
}

/* Signals the error condition made by make_error_condition with base::stop,
 * after filling in its call; stop() is left out of tracebacks as usual. */
static void signal_error_condition(SEXP condition) {
  Rf_protect(condition);
  SET_VECTOR_ELT(condition, 1, calling_call());
  SEXP stop_symbol = Rf_install("stop");
  SEXP stop_call = Rf_protect(Rf_lang2(stop_symbol, condition));
  Rf_eval(stop_call, R_BaseEnv);
  Rf_unprotect(2); /* not reached: stop() does not return */
}

/* The result protocol: the object, or a jump that never returns. */
static SEXP finish_call(NativeResult word) {
  if (!native_result_failed(word)) return native_result_object(word);
  SEXP failure = native_result_object(word);
  if (TYPEOF(failure) == VECSXP) signal_error_condition(failure);
  R_ContinueUnwind(failure);
  return R_NilValue; /* not reached */
}

/* Whether `path` is one non-NA string starting with "~". */
static int needs_home_expansion(SEXP path) {
  if (TYPEOF(path) != STRSXP || XLENGTH(path) != 1) return 0;
  SEXP element = STRING_ELT(path, 0);
  if (element == NA_STRING) return 0;
  return CHAR(element)[0] == '~';
}

/* base::path.expand(path), evaluated in the base environment so that no other
 * function of that name can stand in for it. An R error here reaches R
 * directly: no native frame is live yet. The result comes back protected. */
static SEXP expand_home_path(SEXP path) {
  SEXP call = Rf_protect(Rf_lang2(path_expand_symbol, path));
  SEXP expanded = Rf_eval(call, R_BaseEnv);
  Rf_unprotect(1);
  return Rf_protect(expanded);
}

static SEXP parse_yaml_native(SEXP text, SEXP multi, SEXP simplify, SEXP handlers, SEXP merge,
                              SEXP version, SEXP source_name) {
  return finish_call(parse_yaml_body(text, multi, simplify, handlers, merge, version, source_name));
}

static SEXP read_yaml_native(SEXP path, SEXP multi, SEXP simplify, SEXP handlers, SEXP merge,
                             SEXP version, SEXP limit) {
  if (!needs_home_expansion(path))
    return finish_call(read_yaml_body(path, multi, simplify, handlers, merge, version, limit));
  SEXP expanded = expand_home_path(path);
  NativeResult word = read_yaml_body(expanded, multi, simplify, handlers, merge, version, limit);
  Rf_unprotect(1);
  return finish_call(word);
}

static SEXP format_yaml_native(SEXP value, SEXP multi, SEXP width) {
  return finish_call(format_yaml_body(value, multi, width));
}

static SEXP formatted_length_native(SEXP value, SEXP multi, SEXP width) {
  return finish_call(formatted_length_body(value, multi, width));
}

static SEXP write_yaml_native(SEXP value, SEXP path, SEXP multi, SEXP width, SEXP append) {
  if (!needs_home_expansion(path))
    return finish_call(write_yaml_body(value, path, multi, width, append));
  SEXP expanded = expand_home_path(path);
  NativeResult word = write_yaml_body(value, expanded, multi, width, append);
  Rf_unprotect(1);
  return finish_call(word);
}

static SEXP dbg_yaml_native(SEXP text) { return finish_call(dbg_yaml_body(text)); }

static SEXP read_with_source_map_native(SEXP text, SEXP multi, SEXP like, SEXP merge) {
  return finish_call(read_with_source_map_body(text, multi, like, merge));
}

static SEXP read_edited_native(SEXP text, SEXP original, SEXP original_value, SEXP window) {
  return finish_call(read_edited_body(text, original, original_value, window));
}

static SEXP read_edited_against_native(SEXP text, SEXP original, SEXP original_value, SEXP window,
                                       SEXP like) {
  return finish_call(read_edited_against_body(text, original, original_value, window, like));
}

static SEXP changed_items_native(SEXP old, SEXP new_list, SEXP a, SEXP b, SEXP first,
                                 SEXP original) {
  return finish_call(changed_items_body(old, new_list, a, b, first, original));
}

static SEXP item_hashes_native(SEXP items) { return finish_call(item_hashes_body(items)); }

static SEXP align_items_native(SEXP old_ids, SEXP new_ids) {
  return finish_call(align_items_body(old_ids, new_ids));
}

static SEXP valid_utf8_native(SEXP strings) { return finish_call(valid_utf8_body(strings)); }

static SEXP line_bounds_native(SEXP text, SEXP offset) {
  return finish_call(line_bounds_body(text, offset));
}

static SEXP line_break_native(SEXP text) { return finish_call(line_break_body(text)); }

static SEXP source_map_document_lines_native(SEXP map, SEXP index) {
  return finish_call(source_map_document_lines_body(map, index));
}

static SEXP count_bytes_native(SEXP text, SEXP from, SEXP to, SEXP set) {
  return finish_call(count_bytes_body(text, from, to, set));
}

static SEXP text_bytes_native(SEXP text, SEXP from, SEXP to) {
  return finish_call(text_bytes_body(text, from, to));
}

static SEXP source_map_field_native(SEXP map, SEXP indices, SEXP field) {
  return finish_call(source_map_field_body(map, indices, field));
}

static SEXP source_map_node_native(SEXP map, SEXP index) {
  return finish_call(source_map_node_body(map, index));
}

static SEXP source_map_children_native(SEXP map, SEXP index) {
  return finish_call(source_map_children_body(map, index));
}

static SEXP source_map_which_native(SEXP map, SEXP field) {
  return finish_call(source_map_which_body(map, field));
}

static SEXP splice_text_native(SEXP text, SEXP starts, SEXP ends, SEXP replacements) {
  return finish_call(splice_text_body(text, starts, ends, replacements));
}

static SEXP source_map_block_header_native(SEXP map, SEXP index) {
  return finish_call(source_map_block_header_body(map, index));
}

static SEXP source_map_plain_kinds_native(SEXP map, SEXP indices) {
  return finish_call(source_map_plain_kinds_body(map, indices));
}

static SEXP source_map_child_lines_native(SEXP map, SEXP indices) {
  return finish_call(source_map_child_lines_body(map, indices));
}

static SEXP source_map_indicator_native(SEXP map, SEXP index, SEXP byte, SEXP across) {
  return finish_call(source_map_indicator_body(map, index, byte, across));
}

static SEXP edit_text_native(SEXP value, SEXP style, SEXP flow, SEXP key, SEXP width) {
  return finish_call(edit_text_body(value, style, flow, key, width));
}

static SEXP release_original_native(SEXP original) {
  return finish_call(release_original_body(original));
}

static SEXP forget_identical_native(SEXP original) {
  return finish_call(forget_identical_body(original));
}

static SEXP connection_buffer_native(SEXP limit) {
  return finish_call(connection_buffer_body(limit));
}

static SEXP append_connection_chunk_native(SEXP buffer, SEXP chunk, SEXP what) {
  return finish_call(append_connection_chunk_body(buffer, chunk, what));
}

static SEXP connection_text_native(SEXP buffer, SEXP what, SEXP ended) {
  return finish_call(connection_text_body(buffer, what, ended));
}

static SEXP release_connection_buffer_native(SEXP buffer) {
  return finish_call(release_connection_buffer_body(buffer));
}

static SEXP read_file_to_edit_native(SEXP path, SEXP limit) {
  if (!needs_home_expansion(path)) return finish_call(read_file_to_edit_body(path, limit));
  SEXP expanded = expand_home_path(path);
  NativeResult word = read_file_to_edit_body(expanded, limit);
  Rf_unprotect(1);
  return finish_call(word);
}

static SEXP write_edited_file_native(SEXP path, SEXP text, SEXP original) {
  if (!needs_home_expansion(path)) return finish_call(write_edited_file_body(path, text, original));
  SEXP expanded = expand_home_path(path);
  NativeResult word = write_edited_file_body(expanded, text, original);
  Rf_unprotect(1);
  return finish_call(word);
}

static SEXP shown_text_native(SEXP text) { return finish_call(shown_text_body(text)); }

static SEXP front_matter_body_native(SEXP bytes) {
  return finish_call(front_matter_body_body(bytes));
}

static SEXP release_kept_memory_native(void) { return finish_call(release_kept_memory_body()); }

static const R_CallMethodDef call_routines[] = {
    {"parse_yaml_native", (DL_FUNC)(void (*)(void)) & parse_yaml_native, 7},
    {"read_yaml_native", (DL_FUNC)(void (*)(void)) & read_yaml_native, 7},
    {"format_yaml_native", (DL_FUNC)(void (*)(void)) & format_yaml_native, 3},
    {"formatted_length_native", (DL_FUNC)(void (*)(void)) & formatted_length_native, 3},
    {"write_yaml_native", (DL_FUNC)(void (*)(void)) & write_yaml_native, 5},
    {"dbg_yaml_native", (DL_FUNC)(void (*)(void)) & dbg_yaml_native, 1},
    {"read_with_source_map_native", (DL_FUNC)(void (*)(void)) & read_with_source_map_native, 4},
    {"read_edited_native", (DL_FUNC)(void (*)(void)) & read_edited_native, 4},
    {"read_edited_against_native", (DL_FUNC)(void (*)(void)) & read_edited_against_native, 5},
    {"changed_items_native", (DL_FUNC)(void (*)(void)) & changed_items_native, 6},
    {"item_hashes_native", (DL_FUNC)(void (*)(void)) & item_hashes_native, 1},
    {"align_items_native", (DL_FUNC)(void (*)(void)) & align_items_native, 2},
    {"valid_utf8_native", (DL_FUNC)(void (*)(void)) & valid_utf8_native, 1},
    {"line_bounds_native", (DL_FUNC)(void (*)(void)) & line_bounds_native, 2},
    {"line_break_native", (DL_FUNC)(void (*)(void)) & line_break_native, 1},
    {"source_map_document_lines_native",
     (DL_FUNC)(void (*)(void)) & source_map_document_lines_native, 2},
    {"count_bytes_native", (DL_FUNC)(void (*)(void)) & count_bytes_native, 4},
    {"text_bytes_native", (DL_FUNC)(void (*)(void)) & text_bytes_native, 3},
    {"source_map_field_native", (DL_FUNC)(void (*)(void)) & source_map_field_native, 3},
    {"source_map_node_native", (DL_FUNC)(void (*)(void)) & source_map_node_native, 2},
    {"source_map_children_native", (DL_FUNC)(void (*)(void)) & source_map_children_native, 2},
    {"source_map_which_native", (DL_FUNC)(void (*)(void)) & source_map_which_native, 2},
    {"splice_text_native", (DL_FUNC)(void (*)(void)) & splice_text_native, 4},
    {"release_original_native", (DL_FUNC)(void (*)(void)) & release_original_native, 1},
    {"forget_identical_native", (DL_FUNC)(void (*)(void)) & forget_identical_native, 1},
    {"connection_buffer_native", (DL_FUNC)(void (*)(void)) & connection_buffer_native, 1},
    {"append_connection_chunk_native", (DL_FUNC)(void (*)(void)) & append_connection_chunk_native,
     3},
    {"connection_text_native", (DL_FUNC)(void (*)(void)) & connection_text_native, 3},
    {"release_connection_buffer_native",
     (DL_FUNC)(void (*)(void)) & release_connection_buffer_native, 1},
    {"shown_text_native", (DL_FUNC)(void (*)(void)) & shown_text_native, 1},
    {"read_file_to_edit_native", (DL_FUNC)(void (*)(void)) & read_file_to_edit_native, 2},
    {"write_edited_file_native", (DL_FUNC)(void (*)(void)) & write_edited_file_native, 3},
    {"source_map_block_header_native", (DL_FUNC)(void (*)(void)) & source_map_block_header_native,
     2},
    {"source_map_plain_kinds_native", (DL_FUNC)(void (*)(void)) & source_map_plain_kinds_native, 2},
    {"source_map_child_lines_native", (DL_FUNC)(void (*)(void)) & source_map_child_lines_native, 2},
    {"source_map_indicator_native", (DL_FUNC)(void (*)(void)) & source_map_indicator_native, 4},
    {"edit_text_native", (DL_FUNC)(void (*)(void)) & edit_text_native, 5},
    {"front_matter_body_native", (DL_FUNC)(void (*)(void)) & front_matter_body_native, 1},
    {"release_kept_memory_native", (DL_FUNC)(void (*)(void)) & release_kept_memory_native, 0},
    {NULL, NULL, 0}};

void initialise_quorvel(DllInfo* dll) {
  prepare_unwind_token();
  path_expand_symbol = Rf_install("path.expand");
  R_registerRoutines(dll, NULL, call_routines, NULL, NULL);
  R_useDynamicSymbols(dll, FALSE);
  R_forceSymbols(dll, TRUE);
  finish_call(initialise_body());
}
