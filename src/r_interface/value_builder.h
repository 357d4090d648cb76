/* The C layer's builder of whole R values from a stream of build steps.
 *
 * Making each R object through its own protected call costs a continuation
 * token, an R_UnwindProtect context and a protection-list cell per object. The
 * builder instead runs one protected call for a whole value: it pulls steps
 * from a native source, one at a time, and makes the objects they describe.
 * Every list is stored into its parent (or the root holder) the moment it is
 * made, so everything built so far is reachable from one protected object and
 * no per-object protection is needed.
 *
 * The source's callbacks run between R calls, never during one: no R jump can
 * cross their frames. They must not throw and must not call an R function that
 * can jump, except through run_unwind_protected of their own. Included by C
 * and C++. */
#ifndef QUORVEL_VALUE_BUILDER_H
#define QUORVEL_VALUE_BUILDER_H

#include "r_interface/r_bridge.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef enum {
  /* Opens a list of `count` elements at `slot` of the open list. */
  BUILD_STEP_OPEN_LIST = 0,
  /* Opens the `yaml_keys` list (`count` elements) of the value at `slot` of the
   * open list, attached to it at once. */
  BUILD_STEP_OPEN_KEYS = 1,
  /* Fills the open list from `elements` (`count` element records; its
   * non-scalar positions are KEEP_EXISTING; a string that an earlier list of
   * this build holds as an element is given the same vector, which nothing
   * of the build changes after), sets its names from `strings`
   * when not NULL, and closes it. */
  BUILD_STEP_CLOSE_LIST = 2,
  /* An atomic vector of `vector_type` and `count` at `slot`; its data is
   * written by the source's fill callback right after it is made. */
  BUILD_STEP_VECTOR = 3,
  /* A character vector from `strings` (`count` records) at `slot`. */
  BUILD_STEP_STRINGS = 4,
  /* The R value of `elements[0]` at `slot`. */
  BUILD_STEP_ELEMENT = 5,
  /* `object`, which the source keeps safe until its next step, at `slot`. */
  BUILD_STEP_OBJECT = 6,
  /* Sets the `yaml_tag` attribute of the value at `slot` to a character vector
   * holding `strings[0]`. */
  BUILD_STEP_TAG = 7,
  /* Calls the function `object` on the value at `slot` (in the global
   * environment) and puts its result in that slot instead; the result is also
   * left in the source's `handler_result` for the source to look at. */
  BUILD_STEP_CALL_HANDLER = 8
} BuildStepKind;

typedef struct {
  uint32_t kind;        /* BuildStepKind */
  uint32_t vector_type; /* SEXPTYPE of BUILD_STEP_VECTOR */
  R_xlen_t slot;
  R_xlen_t count;
  const ListElement* elements;
  const NativeString* strings;
  SEXP object;
} BuildStep;

/* One entry of the builder's string cache: a CHARSXP the builder made during
 * this build, with its text (R's own bytes) and the cache's hash of it, and
 * the character vector of length 1 holding it that a list of this build
 * holds as an element, once one does (NULL before). */
typedef struct {
  SEXP charsxp; /* NULL: the entry is empty */
  SEXP element;
  const char* text;
  int32_t length;
  uint32_t hash;
} CachedString;

typedef struct BuildSource {
  /* Writes the next step; returns 0 when there is none (the value is complete,
   * or the source stopped on a failure of its own, which it keeps). */
  int (*next)(struct BuildSource* source, BuildStep* step);
  /* Writes the data of the atomic vector that the last BUILD_STEP_VECTOR made. */
  void (*fill)(struct BuildSource* source, SEXP vector);
  /* Room for the lists open at one time, the root holder included: the
   * deepest nesting the source can produce plus one. Owned by the source. */
  SEXP* open_lists;
  R_xlen_t open_capacity;
  /* Per depth of the open lists (`open_capacity` entries, all NULL at the
   * start; owned by the source): the names vector of the last mapping closed
   * at that depth, which the next mapping there takes as its own when its
   * names are the same texts in the same order (the records of a sequence).
   * Every entry is held by a list of the value being built. */
  SEXP* depth_names;
  /* A direct-mapped cache of the short strings made so far (mapping keys and
   * repeated values), `string_cache_mask` + 1 entries (a power of two), all
   * empty at the start; owned by the source. Every cached CHARSXP is held by
   * an object of the value being built, which keeps it alive. */
  CachedString* string_cache;
  uint32_t string_cache_mask;
  /* Nonzero while the steps build a value that a handler will be given: a
   * handler's result replaces that value, which may then be collected with
   * every string only it holds, so no string or element is added to the
   * cache and no names vector to `depth_names` then (those made before stay
   * held by the rest of the value). Set by the source. */
  int32_t cache_frozen;
  /* The result of the last BUILD_STEP_CALL_HANDLER, held by its slot until the
   * next step replaces it. */
  SEXP handler_result;
} BuildSource;

/* Builds one value from the source's steps, under one unwind protection: the
 * value (unprotected: the caller holds it before its next R allocation), or the
 * token of an R jump. The first step is made at slot 0 of a root holder, and
 * every step nests as the steps open and close lists. */
NativeResult build_value(BuildSource* source);

#ifdef __cplusplus
}
#endif

#endif
