/* The native bodies of the five routines, of the editing routines and of the
 * load-time initialisation, as the C wrappers in init.c see them. Each body
 * runs inside the routine framing (routine_framing.hpp), never lets an R jump
 * cross its frames, and returns one NativeResult word for its wrapper to
 * return, raise or resume. */
#ifndef QUORVEL_ROUTINES_H
#define QUORVEL_ROUTINES_H

#include <R_ext/Rdynload.h>

#include "r_interface/r_bridge.h"

#ifdef __cplusplus
extern "C" {
#endif

NativeResult parse_yaml_body(SEXP text, SEXP multi, SEXP simplify, SEXP handlers, SEXP merge,
                             SEXP version, SEXP source_name);
NativeResult read_yaml_body(SEXP path, SEXP multi, SEXP simplify, SEXP handlers, SEXP merge,
                            SEXP version, SEXP limit);
NativeResult format_yaml_body(SEXP value, SEXP multi, SEXP width);
/* The length in bytes of format_yaml's text, without making the string (for
 * the benchmarks). */
NativeResult formatted_length_body(SEXP value, SEXP multi, SEXP width);
NativeResult write_yaml_body(SEXP value, SEXP path, SEXP multi, SEXP width, SEXP append);
NativeResult dbg_yaml_body(SEXP text);
/* For format_yaml(original =) and write_yaml(preserve = TRUE) (edit_routines.cpp):
 * the original read into its value and source map, an edited text read
 * back against it, the changed entries of a mapping, item hashes and the
 * alignment of two sequences, bytes, line bounds and byte counts of a text, the
 * map's fields,
 * children and aliases or anchors, and splices applied to a text. */
NativeResult read_with_source_map_body(SEXP text, SEXP multi, SEXP like, SEXP merge);
NativeResult read_edited_body(SEXP text, SEXP original, SEXP original_value, SEXP window);
NativeResult read_edited_against_body(SEXP text, SEXP original, SEXP original_value, SEXP window,
                                      SEXP like);
NativeResult changed_items_body(SEXP old, SEXP new_list, SEXP a, SEXP b, SEXP first, SEXP original);
NativeResult item_hashes_body(SEXP items);
NativeResult align_items_body(SEXP old_ids, SEXP new_ids);
NativeResult text_bytes_body(SEXP text, SEXP from, SEXP to);
NativeResult valid_utf8_body(SEXP strings);
NativeResult line_bounds_body(SEXP text, SEXP offset);
NativeResult line_break_body(SEXP text);
NativeResult source_map_document_lines_body(SEXP map, SEXP index);
NativeResult count_bytes_body(SEXP text, SEXP from, SEXP to, SEXP set);
NativeResult source_map_field_body(SEXP map, SEXP indices, SEXP field);
NativeResult source_map_node_body(SEXP map, SEXP index);
NativeResult source_map_children_body(SEXP map, SEXP index);
NativeResult source_map_which_body(SEXP map, SEXP field);
NativeResult source_map_block_header_body(SEXP map, SEXP index);
NativeResult source_map_plain_kinds_body(SEXP map, SEXP indices);
NativeResult source_map_child_lines_body(SEXP map, SEXP indices);
NativeResult source_map_indicator_body(SEXP map, SEXP index, SEXP byte, SEXP across);
NativeResult splice_text_body(SEXP text, SEXP starts, SEXP ends, SEXP replacements);
NativeResult release_original_body(SEXP original);
NativeResult forget_identical_body(SEXP original);
/* The file reading path besides read_yaml (file_routines.cpp): the text of
 * a connection's bytes, a file read to be edited in place and its write
 * back while it is still as read. */
NativeResult connection_buffer_body(SEXP limit);
NativeResult append_connection_chunk_body(SEXP buffer, SEXP chunk, SEXP what);
NativeResult connection_text_body(SEXP buffer, SEXP what, SEXP ended);
NativeResult release_connection_buffer_body(SEXP buffer);
NativeResult read_file_to_edit_body(SEXP path, SEXP limit);
NativeResult write_edited_file_body(SEXP path, SEXP text, SEXP original);
/* A name or path as an error message shows it: escaped and cut. */
NativeResult shown_text_body(SEXP text);
/* The text of a value for one place of an edit: flow style, or a string in
 * the style of the scalar it replaces. */
NativeResult edit_text_body(SEXP value, SEXP style, SEXP flow, SEXP key, SEXP width);
/* For write_yaml(): the first and last line of the body after a document
 * file's front matter (front_matter_routine.cpp). */
NativeResult front_matter_body_body(SEXP bytes);
/* Releases the memory loads keep for the next load (the arena blocks of
 * released trees, the scanner's storage) and returns the bytes released; the
 * package calls it after each top-level call (R/kept_memory.R). */
NativeResult release_kept_memory_body(void);
/* The steps of R_init_quorvel, in their order: make the shared unwind token,
 * cache path.expand, register the routines, switch dynamic lookup off, force
 * symbols, then initialise_body. */
void initialise_quorvel(DllInfo* dll);
/* Installs and caches the symbols yaml_keys and yaml_tag. */
NativeResult initialise_body(void);

#ifdef __cplusplus
}
#endif

#endif
