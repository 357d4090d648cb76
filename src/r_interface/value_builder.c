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

static SEXP builder_char(NativeString value) {
  if (value.is_na) return NA_STRING;
  return Rf_mkCharLenCE(value.data, value.length, CE_UTF8);
}

/* The R value of one element record; KEEP_EXISTING is handled by the caller. */
static SEXP element_value(const ListElement* element) {
  switch (element->kind) {
    case LIST_ELEMENT_NULL:
      return R_NilValue;
    case LIST_ELEMENT_LOGICAL:
      return Rf_ScalarLogical(element->integer_value);
    case LIST_ELEMENT_INTEGER:
      return Rf_ScalarInteger(element->integer_value);
    case LIST_ELEMENT_DOUBLE:
      return Rf_ScalarReal(element->double_value);
    case LIST_ELEMENT_STRING: {
      SEXP element_char = Rf_protect(builder_char(element->string));
      SEXP vector = Rf_ScalarString(element_char);
      Rf_unprotect(1);
      return vector;
    }
    default:
      Rf_error("%s", "Internal error: unknown YAML list element kind");
  }
  return R_NilValue; /* not reached */
}

/* A character vector of `count` records, protected by the caller's parent
 * before it is filled. */
static void fill_strings_from(SEXP vector, const NativeString* values, R_xlen_t count) {
  for (R_xlen_t i = 0; i < count; ++i) SET_STRING_ELT(vector, i, builder_char(values[i]));
}

static void close_list(SEXP list, const BuildStep* step) {
  for (R_xlen_t i = 0; i < step->count; ++i) {
    const ListElement* element = &step->elements[i];
    if (element->kind == LIST_ELEMENT_KEEP_EXISTING) continue;
    SET_VECTOR_ELT(list, i, element_value(element));
  }
  if (step->strings != NULL) {
    SEXP names = Rf_protect(Rf_allocVector(STRSXP, step->count));
    fill_strings_from(names, step->strings, step->count);
    Rf_setAttrib(list, R_NamesSymbol, names);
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
        if (depth == 0) Rf_error("%s", "Internal error: YAML value closed more lists than it opened");
        close_list(list, &step);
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
        fill_strings_from(vector, step.strings, step.count);
        break;
      }
      case BUILD_STEP_ELEMENT:
        SET_VECTOR_ELT(list, step.slot, element_value(step.elements));
        break;
      case BUILD_STEP_OBJECT:
        SET_VECTOR_ELT(list, step.slot, step.object);
        break;
      case BUILD_STEP_TAG: {
        SEXP tag_char = Rf_protect(builder_char(step.strings[0]));
        SEXP tag = Rf_protect(Rf_ScalarString(tag_char));
        Rf_setAttrib(VECTOR_ELT(list, step.slot), quorvel_sym_yaml_tag, tag);
        Rf_unprotect(2);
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
