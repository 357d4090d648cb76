/* The builder of whole R values from build steps (value_builder.h).
 *
 * One R_UnwindProtect around the whole value: an R jump anywhere in it (R
 * refusing a string, memory exhaustion) leaves through this C file and R's own
 * frames only, and comes back to the native layer as the token of the jump.
 * The root holder is the only object protected on R's stack; every other
 * object is stored into an object reachable from it as soon as it is made. The
 * steps' order is the order in which R objects are made, so R errors arise in
 * the order the source chose. */
#include "r_interface/value_builder.h"

#include <string.h>

/* Strings of at most this many bytes go through the string cache: mapping keys
 * and the short values that repeat. Longer texts seldom repeat, and R hashes
 * them anyway when it makes them. */
#define CACHED_STRING_MAX_BYTES 48

static uint64_t load_8(const char* data) {
  uint64_t block;
  memcpy(&block, data, 8);
  return block;
}

static uint64_t load_4(const char* data) {
  uint32_t block;
  memcpy(&block, data, 4);
  return block;
}

static uint64_t mix_block(uint64_t hash, uint64_t block) {
  hash = (hash ^ block) * UINT64_C(0xFF51AFD7ED558CCD);
  return hash ^ (hash >> 29);
}

/* Whether two texts of `length` bytes, at most CACHED_STRING_MAX_BYTES, are the
 * same: eight bytes at a time, the last eight (or four) read as an overlapping
 * load, never past either text's end. Inline, where a call of memcmp would
 * cost more than the comparison of a short key. */
static inline int same_short_text(const char* a, const char* b, int32_t length) {
  if (length >= 8) {
    for (int32_t at = 0; at + 8 < length; at += 8)
      if (load_8(a + at) != load_8(b + at)) return 0;
    return load_8(a + length - 8) == load_8(b + length - 8);
  }
  if (length >= 4)
    return load_4(a) == load_4(b) && load_4(a + length - 4) == load_4(b + length - 4);
  for (int32_t at = 0; at < length; ++at)
    if (a[at] != b[at]) return 0;
  return 1;
}

/* A hash of a short text, eight bytes at a time; the last bytes are read as two
 * overlapping loads (or three single bytes), never past the text's end. */
static uint32_t short_text_hash(const char* data, int32_t length) {
  uint64_t hash = (uint64_t)length * UINT64_C(0x9E3779B97F4A7C15);
  int32_t at = 0;
  for (; at + 8 <= length; at += 8) hash = mix_block(hash, load_8(data + at));
  int32_t rest = length - at;
  if (rest >= 4) {
    hash = mix_block(hash, load_4(data + at) | (load_4(data + length - 4) << 32));
  } else if (rest > 0) {
    const unsigned char* tail = (const unsigned char*)data + at;
    hash = mix_block(hash, (uint64_t)tail[0] | ((uint64_t)tail[rest / 2] << 8) |
                               ((uint64_t)tail[rest - 1] << 16));
  }
  hash *= UINT64_C(0xC4CEB9FE1A85EC53);
  return (uint32_t)(hash >> 32);
}

/* Slots looked at per lookup: a text is found, or inserted, within this many
 * slots from its home slot; when they are all taken by other texts it is made
 * without the cache. Entries are never evicted, so the keys met first (those
 * of the first records) stay. */
#define CACHE_PROBES 4

/* The CHARSXP of a string record: from the cache when this build has made the
 * same short text before (R's own cache would give the very same object),
 * otherwise from Rf_mkCharLenCE, which also refuses an embedded NUL. `*entry`
 * is set to the cache entry that holds it, or NULL. */
static SEXP cached_char(BuildSource* source, NativeString value, CachedString** entry_out) {
  *entry_out = NULL;
  if (value.is_na) return NA_STRING;
  /* An empty text may come with a null pointer, which memcmp and R must not
   * be given. */
  if (value.length == 0) value.data = "";
  if (value.length > CACHED_STRING_MAX_BYTES)
    return Rf_mkCharLenCE(value.data, value.length, CE_UTF8);
  uint32_t hash = short_text_hash(value.data, value.length);
  CachedString* free_entry = NULL;
  for (uint32_t probe = 0; probe < CACHE_PROBES; ++probe) {
    CachedString* entry = &source->string_cache[(hash + probe) & source->string_cache_mask];
    if (entry->charsxp == NULL) {
      free_entry = entry;
      break;
    }
    if (entry->hash == hash && entry->length == value.length &&
        same_short_text(entry->text, value.data, value.length)) {
      *entry_out = entry;
      return entry->charsxp;
    }
  }
  SEXP made = Rf_mkCharLenCE(value.data, value.length, CE_UTF8);
  if (free_entry != NULL && !source->cache_frozen) {
    free_entry->charsxp = made;
    free_entry->element = NULL;
    free_entry->text = CHAR(made);
    free_entry->length = value.length;
    free_entry->hash = hash;
    *entry_out = free_entry;
  }
  return made;
}

static SEXP builder_char(BuildSource* source, NativeString value) {
  CachedString* entry;
  return cached_char(source, value, &entry);
}

/* Puts the R value of one element record at `slot` of `list`; KEEP_EXISTING
 * is handled by the caller. A string's vector goes into the list before its
 * CHARSXP is made, so that the list holds it and nothing needs protecting. */
static void set_element(BuildSource* source, SEXP list, R_xlen_t slot, const ListElement* element) {
  switch (element->kind) {
    case LIST_ELEMENT_NULL:
      SET_VECTOR_ELT(list, slot, R_NilValue);
      return;
    case LIST_ELEMENT_LOGICAL:
      SET_VECTOR_ELT(list, slot, Rf_ScalarLogical(element->integer_value));
      return;
    case LIST_ELEMENT_INTEGER:
      SET_VECTOR_ELT(list, slot, Rf_ScalarInteger(element->integer_value));
      return;
    case LIST_ELEMENT_DOUBLE:
      SET_VECTOR_ELT(list, slot, Rf_ScalarReal(element->double_value));
      return;
    case LIST_ELEMENT_STRING: {
      SEXP vector = Rf_allocVector(STRSXP, 1);
      SET_VECTOR_ELT(list, slot, vector);
      SET_STRING_ELT(vector, 0, builder_char(source, element->string));
      return;
    }
    default:
      Rf_error("%s", "Internal error: unknown YAML list element kind");
  }
}

/* A character vector of `count` records, protected by the caller's parent
 * before it is filled. */
static void fill_strings_from(BuildSource* source, SEXP vector, const NativeString* values,
                              R_xlen_t count) {
  for (R_xlen_t i = 0; i < count; ++i) SET_STRING_ELT(vector, i, builder_char(source, values[i]));
}

/* Whether `names` holds the texts of `values`, in order. */
static int names_match(SEXP names, const NativeString* values, R_xlen_t count) {
  if (XLENGTH(names) != count) return 0;
  const SEXP* held = STRING_PTR_RO(names);
  for (R_xlen_t i = 0; i < count; ++i) {
    SEXP name = held[i];
    if (values[i].is_na) {
      if (name != NA_STRING) return 0;
      continue;
    }
    int32_t length = values[i].length;
    if (name == NA_STRING || LENGTH(name) != length) return 0;
    if (length <= CACHED_STRING_MAX_BYTES ? !same_short_text(CHAR(name), values[i].data, length)
                                          : memcmp(CHAR(name), values[i].data, (size_t)length) != 0)
      return 0;
  }
  return 1;
}

/* The names of the list closed at `depth`: the names vector of the last
 * mapping closed there when it holds the same texts (R copies a shared names
 * vector before any change to it, as for any shared value), else a new one,
 * which the next mapping there is compared with. */
static SEXP names_for(BuildSource* source, R_xlen_t depth, const BuildStep* step) {
  SEXP last = source->depth_names[depth];
  if (last != NULL && names_match(last, step->strings, step->count)) return last;
  SEXP names = Rf_protect(Rf_allocVector(STRSXP, step->count));
  fill_strings_from(source, names, step->strings, step->count);
  if (!source->cache_frozen) source->depth_names[depth] = names;
  Rf_unprotect(1);
  return names;
}

/* Gives `list`, made by this build, its names. A list that has no attribute
 * yet (every list at its close) takes them as its attribute list directly
 * before R 4.5, as Rf_setAttrib ends up doing, without the checks and
 * coercion of names a fresh list of strings does not need; R 4.5 keeps the
 * attribute list out of its API, and there Rf_setAttrib sets them. */
static void set_names(SEXP list, SEXP names) {
#if R_VERSION < R_Version(4, 5, 0)
  if (ATTRIB(list) == R_NilValue) {
    SEXP cell = Rf_cons(names, R_NilValue);
    SET_TAG(cell, R_NamesSymbol);
    SET_ATTRIB(list, cell);
    return;
  }
#endif
  Rf_setAttrib(list, R_NamesSymbol, names);
}

/* Puts a string element at `slot` of `list`, a list at its close: the vector
 * that an earlier list of this build holds for the same text when there is
 * one, else a new one, which later lists may share. R copies a shared vector
 * before any change to it, as it does for its own shared TRUE and FALSE, and
 * this build sets no attribute on an element of a list it has closed (a
 * tagged scalar is made by a step of its own). */
static void set_string_element(BuildSource* source, SEXP list, R_xlen_t slot, NativeString value) {
  CachedString* entry;
  SEXP charsxp = cached_char(source, value, &entry);
  if (entry != NULL && entry->element != NULL) {
    SET_VECTOR_ELT(list, slot, entry->element);
    return;
  }
  Rf_protect(charsxp);
  SEXP vector = Rf_allocVector(STRSXP, 1);
  SET_VECTOR_ELT(list, slot, vector);
  SET_STRING_ELT(vector, 0, charsxp);
  Rf_unprotect(1);
  if (entry != NULL && !source->cache_frozen) entry->element = vector;
}

static void close_list(BuildSource* source, R_xlen_t depth, SEXP list, const BuildStep* step) {
  for (R_xlen_t i = 0; i < step->count; ++i) {
    const ListElement* element = &step->elements[i];
    if (element->kind == LIST_ELEMENT_KEEP_EXISTING) continue;
    if (element->kind == LIST_ELEMENT_STRING) {
      set_string_element(source, list, i, element->string);
    } else {
      set_element(source, list, i, element);
    }
  }
  if (step->strings != NULL) {
    SEXP names = Rf_protect(names_for(source, depth, step));
    set_names(list, names);
    Rf_unprotect(1);
  }
}

static SEXP build_callback(void* data) {
  BuildSource* source = (BuildSource*)data;
  SEXP holder = Rf_protect(Rf_allocVector(VECSXP, 1));
  SEXP* open = source->open_lists;
  R_xlen_t depth = 0;
  open[0] = holder;
  BuildStep step;
  while (source->next(source, &step)) {
    SEXP list = open[depth];
    switch (step.kind) {
      case BUILD_STEP_OPEN_LIST:
      case BUILD_STEP_OPEN_KEYS: {
        if (depth + 1 >= source->open_capacity)
          Rf_error("%s", "Internal error: YAML value nested deeper than the builder allows");
        SEXP child = Rf_allocVector(VECSXP, step.count);
        if (step.kind == BUILD_STEP_OPEN_LIST) {
          SET_VECTOR_ELT(list, step.slot, child);
        } else {
          Rf_protect(child);
          Rf_setAttrib(VECTOR_ELT(list, step.slot), quorvel_sym_yaml_keys, child);
          Rf_unprotect(1);
        }
        open[++depth] = child;
        break;
      }
      case BUILD_STEP_CLOSE_LIST:
        if (depth == 0)
          Rf_error("%s", "Internal error: YAML value closed more lists than it opened");
        close_list(source, depth, list, &step);
        --depth;
        break;
      case BUILD_STEP_VECTOR: {
        SEXP vector = Rf_allocVector((SEXPTYPE)step.vector_type, step.count);
        SET_VECTOR_ELT(list, step.slot, vector);
        source->fill(source, vector);
        break;
      }
      case BUILD_STEP_STRINGS: {
        SEXP vector = Rf_allocVector(STRSXP, step.count);
        SET_VECTOR_ELT(list, step.slot, vector);
        fill_strings_from(source, vector, step.strings, step.count);
        break;
      }
      case BUILD_STEP_ELEMENT:
        set_element(source, list, step.slot, step.elements);
        break;
      case BUILD_STEP_OBJECT:
        SET_VECTOR_ELT(list, step.slot, step.object);
        break;
      case BUILD_STEP_TAG: {
        SEXP tag_char = Rf_protect(builder_char(source, step.strings[0]));
        SEXP tag = Rf_protect(Rf_ScalarString(tag_char));
        Rf_setAttrib(VECTOR_ELT(list, step.slot), quorvel_sym_yaml_tag, tag);
        Rf_unprotect(2);
        break;
      }
      case BUILD_STEP_CALL_HANDLER: {
        SEXP call = Rf_protect(Rf_lang2(step.object, VECTOR_ELT(list, step.slot)));
        SEXP result = Rf_eval(call, R_GlobalEnv);
        SET_VECTOR_ELT(list, step.slot, result);
        Rf_unprotect(1);
        source->handler_result = result;
        break;
      }
      default:
        Rf_error("%s", "Internal error: unknown YAML build step");
    }
  }
  Rf_unprotect(1);
  return VECTOR_ELT(holder, 0);
}

NativeResult build_value(BuildSource* source) {
  return run_unwind_protected(build_callback, source);
}
