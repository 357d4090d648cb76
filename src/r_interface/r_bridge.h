/* The C layer: the only code that raises R errors, resumes R unwinds or calls
 * an R API function that can jump. Every such call runs under R_UnwindProtect
 * (run_unwind_protected) and comes back as a NativeResult word, so no longjmp
 * ever crosses a C++ frame. Included by C and C++. */
#ifndef QUORVEL_R_BRIDGE_H
#define QUORVEL_R_BRIDGE_H

#define R_NO_REMAP
#include <R.h>
#include <Rinternals.h>
#include <Rversion.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The result word: bit 0 clear, an R object; bit 0 set, a failure object (an
 * error condition, a list made by make_error_condition, or the continuation
 * token of an R unwind). */
typedef uintptr_t NativeResult;

static inline int native_result_failed(NativeResult word) { return (int)(word & 1u); }
static inline SEXP native_result_object(NativeResult word) { return (SEXP)(word & ~(uintptr_t)1u); }
static inline NativeResult native_result_of(SEXP object) { return (NativeResult)object; }
static inline NativeResult native_failure_of(SEXP object) { return ((NativeResult)object) | 1u; }

/* One element of an R character vector, described to the C layer. */
typedef struct {
  const char* data; /* UTF-8, not NUL-terminated; ignored when NA */
  int32_t length;   /* bytes, at most 2147483647 */
  uint32_t is_na;   /* nonzero: NA_character_ */
} NativeString;

typedef enum {
  LIST_ELEMENT_NULL = 0,
  LIST_ELEMENT_LOGICAL = 1,
  LIST_ELEMENT_INTEGER = 2,
  LIST_ELEMENT_DOUBLE = 3,
  LIST_ELEMENT_STRING = 4,
  LIST_ELEMENT_KEEP_EXISTING = 5
} ListElementKind;

/* One element of a list to build. */
typedef struct {
  uint32_t kind;         /* ListElementKind */
  int32_t integer_value; /* logical and integer coding, NA as INT_MIN */
  double double_value;
  NativeString string;
} ListElement;

typedef enum {
  ENCODING_NEEDS_TRANSLATION = 0,
  ENCODING_UTF8 = 1,
  ENCODING_NATIVE_NOT_UTF8 = 2,
  ENCODING_ASCII = 3
} EncodingClass;

/* Makes the continuation token that every protected call shares; called once
 * at load, before any other function of this layer. */
void prepare_unwind_token(void);
/* Runs callback(data) under R_UnwindProtect: its object, or the continuation
 * token with bit 0 set when R jumped out of it. */
NativeResult run_unwind_protected(SEXP (*callback)(void*), void* data);

NativeResult make_scalar_string(NativeString value);
NativeResult make_string_vector(const NativeString* values, R_xlen_t count);
NativeResult alloc_vector(SEXPTYPE type, R_xlen_t length);
/* Rf_setAttrib(object, symbol, value); gives R_NilValue on success. The caller
 * keeps object and value protected. */
NativeResult set_attribute_unprotected(SEXP object, SEXP symbol, SEXP value);
/* Rf_translateCharUTF8 of a CHARSXP; the text is written to *text (R-owned,
 * lives until the routine returns). Gives R_NilValue on success. */
NativeResult translate_to_utf8(SEXP charsxp, const char** text);
/* Rprintf("%s", text) of a NUL-terminated UTF-8 text, shown in the
 * session's encoding; gives R_NilValue. */
NativeResult print_to_console_c(const char* text);
/* R_CheckUserInterrupt(); gives R_NilValue, or the token of the interrupt. */
NativeResult check_user_interrupt(void);
/* Writes into `differs` (an integer vector of `count`) 1 where element
 * a[k] - 1 of the list `old` is not identical() to element b[k] - 1 of the
 * list `new_list`, else 0; with `first_only`, 1 at the first such k only, the
 * pairs after it not compared. The caller checks the lists, the indices and
 * the lengths. Gives R_NilValue. */
NativeResult compare_list_elements(SEXP old, SEXP new_list, const int* a, const int* b,
                                   R_xlen_t count, int first_only, SEXP differs);
/* Writes into `out` (XLENGTH(list) doubles) a hash of each element of the
 * list `list`, equal for elements that are identical() (not the other way
 * round). Gives R_NilValue. */
NativeResult hash_list_elements(SEXP list, double* out);
/* An external pointer that owns `address`: R's garbage collector (or the end
 * of the session) calls release(address) once. It keeps `keep` (an R object
 * the native object points into, or R_NilValue) alive as long as itself. On
 * failure nothing is made and the caller still owns `address`. */
typedef void (*NativeRelease)(void* address);
NativeResult make_external_pointer(void* address, NativeRelease release, SEXP keep);
/* The address an external pointer made by make_external_pointer with the same
 * `release` owns; NULL for any other object, or once released. Never jumps. */
void* external_pointer_address(SEXP pointer, NativeRelease release);
/* Releases what an external pointer made by make_external_pointer owns, now
 * rather than when it is collected; the pointer then owns nothing. Never
 * jumps. */
void release_external_pointer(SEXP pointer);

/* Links a new cell holding `object` in its TAG right after the protection
 * list's anchor (CAR: the previous cell, CDR: the next one) and gives the cell.
 * When *anchor is NULL the anchor, Rf_cons(R_NilValue, R_NilValue) registered
 * with R_PreserveObject, is made first and stored there. */
NativeResult protect_list_link(SEXP* anchor, SEXP object);
/* Unlinks a cell made by protect_list_link; cannot jump. */
void protect_list_unlink(SEXP cell);
/* The condition classes of an error, most specific first before
 * quorvel_error; see make_error_condition. */
typedef enum {
  ERROR_CLASS_GENERAL = 0, /* quorvel_error alone */
  ERROR_CLASS_PARSE = 1,
  ERROR_CLASS_VALUE = 2,
  ERROR_CLASS_FORMAT = 3,
  ERROR_CLASS_FILE = 4,
  ERROR_CLASS_ARGUMENT = 5
} ErrorClassCode;

/* One error as R is to see it. */
typedef struct {
  NativeString message; /* UTF-8, the whole message */
  uint32_t error_class; /* ErrorClassCode */
  uint32_t has_position;
  double line, column, byte; /* from 1, 1 and 0; used when has_position */
  NativeString file;         /* is_na: none */
} ErrorRecord;

/* The condition object of an error: a list of `message`, `call` (NULL until
 * the wrapper signals it), and for parse and value errors `line`, `column`,
 * `byte` and `file` (NULL where unknown), for file errors `file`; its class
 * is c("quorvel_<kind>_error", "quorvel_error", "error", "condition").
 * Fails for a message holding NUL (R's own error). */
NativeResult make_error_condition(const ErrorRecord* record);
/* Rf_install(name); gives the symbol. */
NativeResult install_symbol(const char* name);
/* REprintf("%s", text): the fault report. */
void print_to_error_stream(const char* text);

/* Whether the object has any attribute, through the API the R it is built
 * for offers (ANY_ATTRIB from R 4.5). */
static inline int has_attributes(SEXP object) {
#if R_VERSION >= R_Version(4, 5, 0)
  return ANY_ATTRIB(object);
#else
  return ATTRIB(object) != R_NilValue;
#endif
}
/* Whether `object` has no attributes but names and yaml_keys: 1, with *names
 * and *keys set to them (R_NilValue where absent); 0 where it has another
 * attribute, or where the R it is built for offers no way to list them (from
 * R 4.5, where ATTRIB is not part of the API, an object with any attribute
 * gives 0). Never jumps. */
int names_and_keys_of(SEXP object, SEXP* names, SEXP* keys);
/* Whether the session's native encoding is UTF-8. */
int native_encoding_is_utf8(void);
EncodingClass classify_encoding(SEXP charsxp);

/* Cached at load: the symbols yaml_keys and yaml_tag. */
extern SEXP quorvel_sym_yaml_keys;
extern SEXP quorvel_sym_yaml_tag;

#ifdef __cplusplus
}
#endif

#endif
