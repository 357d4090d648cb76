/* The C layer's protected R operations.
 *
 * Every function here that can make R jump (allocation, evaluation,
 * translation, attribute setting, printing, interrupt checks) runs its R work
 * in a callback under run_unwind_protected, so a jump only ever crosses this
 * file's frames and R's own, and comes back to the native layer as a
 * NativeResult word with bit 0 set. This file is C, not C++, so no longjmp can
 * skip a C++ destructor. */
#include "r_interface/r_bridge.h"

#include <setjmp.h>
#include <string.h>

#ifdef _WIN32
__declspec(dllimport) unsigned int __stdcall GetACP(void);
#else
#include <langinfo.h>
#include <strings.h>
#endif

static int native_locale_is_utf8(void);

SEXP quorvel_sym_yaml_keys = NULL;
SEXP quorvel_sym_yaml_tag = NULL;

/* ---- unwind protection --------------------------------------------------- */

static void jump_back_on_unwind(void* data, Rboolean jump) {
  if (jump) longjmp(*(jmp_buf*)data, 1);
}

/* The one continuation token of every protected call, made at load and kept
 * for the session (R_PreserveObject), so that no call allocates one (an
 * allocation outside the protection could itself jump). */
static SEXP unwind_token = NULL;

void prepare_unwind_token(void) {
  if (unwind_token != NULL) return;
  SEXP token = R_MakeUnwindCont();
  R_PreserveObject(token);
  unwind_token = token;
}

NativeResult run_unwind_protected(SEXP (*callback)(void*), void* data) {
  SEXP token = unwind_token;
  /* A jump caught earlier may still be on its way to R_ContinueUnwind, with
   * the value it carries in the token's CAR; a call that returns normally
   * stores its result there, so the CAR is put back afterwards. */
  SEXP pending = Rf_protect(CAR(token));
  jmp_buf jump_buffer;
  if (setjmp(jump_buffer)) {
    /* R restores its protection stack while it unwinds the jump that the
     * wrapper resumes, so the protection is not popped on this path. */
    return native_failure_of(token);
  }
  SEXP result = R_UnwindProtect(callback, data, jump_back_on_unwind, &jump_buffer, token);
  SETCAR(token, pending);
  Rf_unprotect(1);
  return native_result_of(result);
}

/* ---- scalars and strings ------------------------------------------------- */

static SEXP make_char(NativeString value) {
  if (value.is_na) return NA_STRING;
  return Rf_mkCharLenCE(value.data, value.length, CE_UTF8);
}

static SEXP scalar_string_callback(void* data) {
  SEXP element = Rf_protect(make_char(*(NativeString*)data));
  SEXP vector = Rf_ScalarString(element);
  Rf_unprotect(1);
  return vector;
}

NativeResult make_scalar_string(NativeString value) {
  return run_unwind_protected(scalar_string_callback, &value);
}

typedef struct {
  const NativeString* values;
  R_xlen_t count;
} StringVectorRequest;

static SEXP string_vector_callback(void* data) {
  StringVectorRequest* request = (StringVectorRequest*)data;
  SEXP vector = Rf_protect(Rf_allocVector(STRSXP, request->count));
  for (R_xlen_t i = 0; i < request->count; ++i)
    SET_STRING_ELT(vector, i, make_char(request->values[i]));
  Rf_unprotect(1);
  return vector;
}

NativeResult make_string_vector(const NativeString* values, R_xlen_t count) {
  StringVectorRequest request = {values, count};
  return run_unwind_protected(string_vector_callback, &request);
}

typedef struct {
  SEXPTYPE type;
  R_xlen_t length;
} Allocation;

static SEXP alloc_callback(void* data) {
  Allocation* request = (Allocation*)data;
  return Rf_allocVector(request->type, request->length);
}

NativeResult alloc_vector(SEXPTYPE type, R_xlen_t length) {
  Allocation request = {type, length};
  return run_unwind_protected(alloc_callback, &request);
}

typedef struct {
  int first_only;
  SEXP old;
  SEXP new_list;
  const int* a;
  const int* b;
  R_xlen_t count;
  SEXP differs;
} ComparisonRequest;

static SEXP comparison_callback(void* data) {
  ComparisonRequest* request = (ComparisonRequest*)data;
  int* out = INTEGER(request->differs);
  for (R_xlen_t k = 0; k < request->count; ++k) {
    SEXP x = VECTOR_ELT(request->old, request->a[k] - 1);
    SEXP y = VECTOR_ELT(request->new_list, request->b[k] - 1);
    /* identical()'s defaults. */
    out[k] = R_compute_identical(x, y, IDENT_USE_CLOENV) ? 0 : 1;
    if (out[k] != 0 && request->first_only) {
      for (R_xlen_t rest = k + 1; rest < request->count; ++rest) out[rest] = 0;
      break;
    }
  }
  return R_NilValue;
}

NativeResult compare_list_elements(SEXP old, SEXP new_list, const int* a, const int* b,
                                   R_xlen_t count, int first_only, SEXP differs) {
  ComparisonRequest request = {first_only, old, new_list, a, b, count, differs};
  return run_unwind_protected(comparison_callback, &request);
}

/* ---- item hashes ----------------------------------------------------------- */

typedef struct {
  SEXP list;
  double* out;
} HashRequest;

static uint64_t mix_hash(uint64_t hash, uint64_t value) {
  hash ^= value + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
  return hash * 0xff51afd7ed558ccdULL;
}

/* Below this depth a list's elements are not looked into: the hash of a
 * deeper part is its type and length alone, which keeps the walk off the C
 * stack's limit and is still equal for identical() values. */
#define HASH_DEPTH_LIMIT 64

/* A hash that is equal for values identical() finds equal with its defaults:
 * doubles by value (0 and -0 alike, NA apart from NaN), strings by their
 * bytes (the same text in two encodings may hash apart, which only costs a
 * pair), lists by their elements and names; other attributes are left out. */
static uint64_t value_hash(SEXP x, int depth) {
  R_xlen_t length = Rf_xlength(x);
  uint64_t hash = mix_hash((uint64_t)TYPEOF(x), (uint64_t)length);
  if (depth >= HASH_DEPTH_LIMIT) return hash;
  switch (TYPEOF(x)) {
    case LGLSXP:
      for (R_xlen_t i = 0; i < length; ++i) hash = mix_hash(hash, (uint32_t)LOGICAL_ELT(x, i));
      break;
    case INTSXP:
      for (R_xlen_t i = 0; i < length; ++i) hash = mix_hash(hash, (uint32_t)INTEGER_ELT(x, i));
      break;
    case REALSXP:
      for (R_xlen_t i = 0; i < length; ++i) {
        double value = REAL_ELT(x, i);
        uint64_t bits = 0;
        if (ISNAN(value)) {
          bits = R_IsNA(value) ? 1u : 2u;
        } else if (value != 0) {
          memcpy(&bits, &value, sizeof bits);
        }
        hash = mix_hash(hash, bits);
      }
      break;
    case STRSXP:
      for (R_xlen_t i = 0; i < length; ++i) {
        SEXP element = STRING_ELT(x, i);
        uint64_t text = 1469598103934665603ULL;
        if (element == NA_STRING) {
          text = 1;
        } else {
          const char* bytes = CHAR(element);
          for (int k = 0; k < LENGTH(element); ++k)
            text = (text ^ (unsigned char)bytes[k]) * 1099511628211ULL;
        }
        hash = mix_hash(hash, text);
      }
      break;
    case VECSXP:
      for (R_xlen_t i = 0; i < length; ++i)
        hash = mix_hash(hash, value_hash(VECTOR_ELT(x, i), depth + 1));
      /* A mapping's keys: records that differ only in them hash apart. */
      hash = mix_hash(hash, value_hash(Rf_getAttrib(x, R_NamesSymbol), depth + 1));
      break;
    default:
      break;
  }
  return hash;
}

static SEXP hash_callback(void* data) {
  HashRequest* request = (HashRequest*)data;
  R_xlen_t count = XLENGTH(request->list);
  /* 53 bits, so that R compares the hashes exactly as doubles. */
  for (R_xlen_t k = 0; k < count; ++k)
    request->out[k] = (double)(value_hash(VECTOR_ELT(request->list, k), 0) >> 11);
  return R_NilValue;
}

NativeResult hash_list_elements(SEXP list, double* out) {
  HashRequest request = {list, out};
  return run_unwind_protected(hash_callback, &request);
}

typedef struct {
  void* address;
  NativeRelease release;
  SEXP keep;
} ExternalRequest;

/* The release function travels in the pointer's protected slot, itself an
 * external pointer to a function, so that one finaliser serves every kind. */
static void release_external(SEXP pointer) {
  void* address = R_ExternalPtrAddr(pointer);
  SEXP holder = R_ExternalPtrProtected(pointer);
  if (address == NULL || TYPEOF(holder) != EXTPTRSXP) return;
  NativeRelease release = (NativeRelease)R_ExternalPtrAddrFn(holder);
  R_ClearExternalPtr(pointer);
  release(address);
}

static SEXP external_callback(void* data) {
  ExternalRequest* request = (ExternalRequest*)data;
  SEXP holder = PROTECT(R_MakeExternalPtrFn((DL_FUNC)request->release, R_NilValue, R_NilValue));
  SEXP pointer = PROTECT(R_MakeExternalPtr(NULL, request->keep, holder));
  R_RegisterCFinalizerEx(pointer, release_external, TRUE);
  /* Set last: until here a failure leaves the address with the caller. */
  R_SetExternalPtrAddr(pointer, request->address);
  UNPROTECT(2);
  return pointer;
}

NativeResult make_external_pointer(void* address, NativeRelease release, SEXP keep) {
  ExternalRequest request = {address, release, keep};
  return run_unwind_protected(external_callback, &request);
}

void release_external_pointer(SEXP pointer) {
  if (TYPEOF(pointer) == EXTPTRSXP) release_external(pointer);
}

void* external_pointer_address(SEXP pointer, NativeRelease release) {
  if (TYPEOF(pointer) != EXTPTRSXP) return NULL;
  SEXP holder = R_ExternalPtrProtected(pointer);
  if (TYPEOF(holder) != EXTPTRSXP || R_ExternalPtrAddrFn(holder) != (DL_FUNC)release) return NULL;
  return R_ExternalPtrAddr(pointer);
}

typedef struct {
  SEXP object;
  SEXP symbol;
  SEXP value;
} AttributeRequest;

static SEXP attribute_callback(void* data) {
  AttributeRequest* request = (AttributeRequest*)data;
  Rf_setAttrib(request->object, request->symbol, request->value);
  return R_NilValue;
}

NativeResult set_attribute_unprotected(SEXP object, SEXP symbol, SEXP value) {
  AttributeRequest request = {object, symbol, value};
  return run_unwind_protected(attribute_callback, &request);
}

/* ---- the protection list's cells ----------------------------------------- */

typedef struct {
  SEXP* anchor;
  SEXP object;
} InsertRequest;

static SEXP insert_callback(void* data) {
  InsertRequest* request = (InsertRequest*)data;
  Rf_protect(request->object);
  if (*request->anchor == NULL) {
    SEXP anchor = Rf_protect(Rf_cons(R_NilValue, R_NilValue));
    R_PreserveObject(anchor);
    Rf_unprotect(1);
    *request->anchor = anchor;
  }
  SEXP anchor = *request->anchor;
  SEXP cell = Rf_protect(Rf_cons(anchor, CDR(anchor)));
  SET_TAG(cell, request->object);
  SETCDR(anchor, cell);
  if (CDR(cell) != R_NilValue) SETCAR(CDR(cell), cell);
  Rf_unprotect(2);
  return cell;
}

NativeResult protect_list_link(SEXP* anchor, SEXP object) {
  InsertRequest request = {anchor, object};
  /* The object is usually fresh and unprotected, and making the continuation
   * token allocates: keep it safe from that collection too. On a jump the
   * protection is left to R's unwinding. */
  Rf_protect(object);
  NativeResult result = run_unwind_protected(insert_callback, &request);
  if (!native_result_failed(result)) Rf_unprotect(1);
  return result;
}

void protect_list_unlink(SEXP cell) {
  SEXP previous = CAR(cell);
  SEXP next = CDR(cell);
  SETCDR(previous, next);
  if (next != R_NilValue) SETCAR(next, previous);
}

/* ---- strings in and out -------------------------------------------------- */

typedef struct {
  SEXP charsxp;
  const char* text;
} TranslationRequest;

static SEXP translate_callback(void* data) {
  TranslationRequest* request = (TranslationRequest*)data;
  request->text = Rf_translateCharUTF8(request->charsxp);
  return R_NilValue;
}

NativeResult translate_to_utf8(SEXP charsxp, const char** text) {
  TranslationRequest request = {charsxp, NULL};
  NativeResult result = run_unwind_protected(translate_callback, &request);
  *text = request.text;
  return result;
}

static int text_is_ascii(const char* text) {
  for (; *text != '\0'; ++text)
    if ((unsigned char)*text >= 0x80) return 0;
  return 1;
}

/* UTF-8 text is shown in the session's encoding, as R shows a UTF-8 string:
 * translated, with characters that have no native form written <U+XXXX>. The
 * translation's buffer is given back at once, so that a long text printed
 * piece by piece does not hold every piece until the call ends. */
static SEXP print_callback(void* data) {
  const char* text = (const char*)data;
  if (native_locale_is_utf8() || text_is_ascii(text)) {
    Rprintf("%s", text);
    return R_NilValue;
  }
  const void* vmax = vmaxget();
  Rprintf("%s", Rf_translateChar(Rf_mkCharCE(text, CE_UTF8)));
  vmaxset(vmax);
  return R_NilValue;
}

NativeResult print_to_console_c(const char* text) {
  return run_unwind_protected(print_callback, (void*)text);
}

static SEXP interrupt_callback(void* data) {
  (void)data;
  R_CheckUserInterrupt();
  return R_NilValue;
}

NativeResult check_user_interrupt(void) { return run_unwind_protected(interrupt_callback, NULL); }

/* ---- error conditions ---------------------------------------------------- */

/* The kinds of quorvel_condition() in R/errors.R, which makes every classed
 * error the package raises, these included: by error class code, 0 for a
 * fault of our own (class quorvel_error alone). */
static const char* const error_kinds[] = {"internal", "parse", "value",
                                          "format",   "file",  "argument"};

static SEXP string_or_null(NativeString text) {
  if (text.is_na) return R_NilValue;
  SEXP element = Rf_protect(make_char(text));
  SEXP vector = Rf_ScalarString(element);
  Rf_unprotect(1);
  return vector;
}

/* quorvel:::quorvel_condition(kind, message, NULL, fields...), evaluated in
 * the package's namespace: a parse or value error has the fields line,
 * column and byte (NULL without a position) and file, a file error file. */
static SEXP condition_callback(void* data) {
  const ErrorRecord* record = (const ErrorRecord*)data;
  uint32_t code = record->error_class <= ERROR_CLASS_ARGUMENT ? record->error_class : 0;
  int positioned = code == ERROR_CLASS_PARSE || code == ERROR_CLASS_VALUE;
  int filed = positioned || code == ERROR_CLASS_FILE;
  int count = 4 + (positioned ? 3 : 0) + (filed ? 1 : 0);
  SEXP call = Rf_protect(Rf_allocVector(LANGSXP, count));
  SEXP cell = call;
  SETCAR(cell, Rf_install("quorvel_condition"));
  cell = CDR(cell);
  SETCAR(cell, Rf_mkString(error_kinds[code]));
  cell = CDR(cell);
  SETCAR(cell, string_or_null(record->message));
  cell = CDR(cell);
  SETCAR(cell, R_NilValue); /* the call, filled in when it is signalled */
  if (positioned) {
    const char* fields[] = {"line", "column", "byte"};
    const double values[] = {record->line, record->column, record->byte};
    for (int i = 0; i < 3; ++i) {
      cell = CDR(cell);
      if (record->has_position) SETCAR(cell, Rf_ScalarReal(values[i]));
      SET_TAG(cell, Rf_install(fields[i]));
    }
  }
  if (filed) {
    cell = CDR(cell);
    SETCAR(cell, string_or_null(record->file));
    SET_TAG(cell, Rf_install("file"));
  }
  SEXP name = Rf_protect(Rf_mkString("quorvel"));
  SEXP condition = Rf_eval(call, R_FindNamespace(name));
  Rf_unprotect(2);
  return condition;
}

NativeResult make_error_condition(const ErrorRecord* record) {
  return run_unwind_protected(condition_callback, (void*)record);
}

static SEXP install_callback(void* data) { return Rf_install((const char*)data); }

NativeResult install_symbol(const char* name) {
  return run_unwind_protected(install_callback, (void*)name);
}

void print_to_error_stream(const char* text) { REprintf("%s", text); }

/* ---- queries that cannot jump -------------------------------------------- */

/* R's own tests of a CHARSXP's flags (Rf_charIsASCII, Rf_charIsUTF8) are not
 * part of the API of every supported R, so the same answers are computed from
 * public pieces: R marks a string ASCII exactly when every byte is below 0x80,
 * and treats a native string as UTF-8 exactly when the session's locale is. */
static int char_is_ascii(SEXP charsxp) {
  const unsigned char* bytes = (const unsigned char*)CHAR(charsxp);
  size_t length = (size_t)LENGTH(charsxp), at = 0;
  /* Thirty-two bytes at a step while they are all ASCII (one test of four
   * words or'ed together), then eight at a time: one test of the high bits
   * per word. */
  for (; at + 32 <= length; at += 32) {
    uint64_t block[4];
    memcpy(block, bytes + at, 32);
    if ((block[0] | block[1] | block[2] | block[3]) & UINT64_C(0x8080808080808080)) break;
  }
  for (; at + 8 <= length; at += 8) {
    uint64_t block;
    memcpy(&block, bytes + at, 8);
    if (block & UINT64_C(0x8080808080808080)) return 0;
  }
  for (; at < length; ++at)
    if (bytes[at] >= 0x80) return 0;
  return 1;
}

static int native_locale_is_utf8(void) {
#ifdef _WIN32
  return GetACP() == 65001;
#else
  const char* codeset = nl_langinfo(CODESET);
  return codeset != NULL && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
#endif
}

int native_encoding_is_utf8(void) { return native_locale_is_utf8(); }

int names_and_keys_of(SEXP object, SEXP* names, SEXP* keys) {
  *names = R_NilValue;
  *keys = R_NilValue;
  if (!has_attributes(object)) return 1;
#if R_VERSION >= R_Version(4, 5, 0)
  return 0;
#else
  for (SEXP cell = ATTRIB(object); cell != R_NilValue; cell = CDR(cell)) {
    if (TAG(cell) == R_NamesSymbol) {
      *names = CAR(cell);
    } else if (TAG(cell) == quorvel_sym_yaml_keys) {
      *keys = CAR(cell);
    } else {
      return 0;
    }
  }
  return 1;
#endif
}

EncodingClass classify_encoding(SEXP charsxp) {
  if (char_is_ascii(charsxp)) return ENCODING_ASCII;
  cetype_t encoding = Rf_getCharCE(charsxp);
  if (encoding == CE_UTF8) return ENCODING_UTF8;
  if (encoding == CE_NATIVE)
    return native_locale_is_utf8() ? ENCODING_UTF8 : ENCODING_NATIVE_NOT_UTF8;
  return ENCODING_NEEDS_TRANSLATION;
}
