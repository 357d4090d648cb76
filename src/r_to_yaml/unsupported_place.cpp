// The search for the value that could not be written (see unsupported_place.hpp).
//
// Only plain reads of R storage: attributes as stored, names and class names
// through CHAR, so nothing here can jump.
#include "r_to_yaml/unsupported_place.hpp"

#include <cstring>
#include <string_view>
#include <vector>

#include "core/char_classes.hpp"
#include "core/utf8.hpp"
#include "r_interface/decode.hpp"
#include "r_interface/r_values.hpp"
#include "r_to_yaml/r_access.hpp"

namespace quorvel {

namespace {

bool is_unsupported_message(const CallError& error) {
  if (error.kind() != CallError::Kind::Message) return false;
  const std::string text = error.text();
  return text == kUnsupportedFunctionMessage || text == kUnsupportedOtherMessage;
}

bool is_message(const CallError& error, const char* text) {
  return error.kind() == CallError::Kind::Message && error.text() == text;
}

// A string R will not translate: marked "bytes" and not ASCII.
bool is_untranslatable(SEXP element) {
  if (element == NA_STRING || Rf_getCharCE(element) != CE_BYTES) return false;
  for (const char* c = CHAR(element); *c != '\0'; ++c)
    if (static_cast<unsigned char>(*c) >= 0x80) return true;
  return false;
}

// A name R reads without backquotes after `$`.
bool is_syntactic_name(std::string_view name) {
  static const char* const kReserved[] = {
      "if",          "else",     "repeat",        "while",       "function", "for", "next",
      "break",       "TRUE",     "FALSE",         "NULL",        "Inf",      "NaN", "NA",
      "NA_integer_", "NA_real_", "NA_character_", "NA_complex_", "in"};
  if (name.empty()) return false;
  const char first = name[0];
  if (!is_ascii_letter(first) && first != '.') return false;
  if (first == '.' && name.size() > 1 && is_decimal_digit(name[1])) return false;
  for (char c : name)
    if (!is_ascii_letter(c) && !is_decimal_digit(c) && c != '.' && c != '_') return false;
  for (const char* word : kReserved)
    if (name == word) return false;
  return name != "..." && !(name.size() > 2 && name[0] == '.' && name[1] == '.' &&
                            name.find_first_not_of("0123456789", 2) == std::string_view::npos);
}

// The text of a name shown as it is: printable ASCII without a backquote,
// a double quote or a backslash (others are shown by their index).
bool is_showable_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u >= 0x7f || c == '`' || c == '"' || c == '\\') return false;
  }
  return true;
}

// The step from a list to its element `index` (from 0): `$name` for a
// syntactic name, `[["a name"]]` for another shown as it is, else `[[i]]`.
std::string element_step(SEXP names, R_xlen_t index) {
  if (TYPEOF(names) == STRSXP && index < XLENGTH(names)) {
    SEXP name = STRING_ELT(names, index);
    if (name != NA_STRING) {
      std::string_view text(CHAR(name), static_cast<std::size_t>(LENGTH(name)));
      if (is_showable_name(text)) {
        if (is_syntactic_name(text)) return "$" + std::string(text);
        return "[[\"" + std::string(text) + "\"]]";
      }
    }
  }
  return "[[" + std::to_string(index + 1) + "]]";
}

class PlaceSearch {
 public:
  // The R expression of the first unsupported value under `value`, which is
  // reached by `path`; false when there is none.
  bool find(SEXP value, std::string path, std::size_t depth) {
    switch (kind_of(value)) {
      case ValueKind::Unsupported:
        found_ = value;
        path_ = std::move(path);
        return true;
      case ValueKind::List:
        break;
      default:
        return false;
    }
    if (depth >= kMaxNestingDepth) return false;
    SEXP keys = find_attribute(value, quorvel_sym_yaml_keys);
    SEXP names = keys == R_NilValue ? find_attribute(value, R_NamesSymbol) : R_NilValue;
    const R_xlen_t count = XLENGTH(value);
    for (R_xlen_t i = 0; i < count; ++i) {
      if (TYPEOF(keys) == VECSXP && i < XLENGTH(keys) &&
          find(VECTOR_ELT(keys, i),
               "attr(" + path + ", \"yaml_keys\")[[" + std::to_string(i + 1) + "]]", depth + 1))
        return true;
      if (find(VECTOR_ELT(value, i), path + element_step(names, i), depth + 1)) return true;
    }
    return false;
  }

  SEXP found() const { return found_; }
  const std::string& path() const { return path_; }

 private:
  SEXP found_ = nullptr;
  std::string path_;
};

// A string taken as UTF-8 (marked so, or native in a UTF-8 locale) whose
// bytes are not valid UTF-8.
bool is_invalid_utf8(SEXP element) {
  if (element == NA_STRING || classify_encoding(element) != ENCODING_UTF8) return false;
  const int length = LENGTH(element);
  return length > 0 &&
         !is_valid_utf8(std::string_view(CHAR(element), static_cast<std::size_t>(length)));
}

// The same search for the first string that fails `is_bad`: an element of a
// character vector, a name of a list, or a tag (met after its node).
class BadStringSearch {
 public:
  explicit BadStringSearch(bool (*is_bad)(SEXP)) : is_bad_(is_bad) {}

  bool find(SEXP value, const std::string& path, std::size_t depth) {
    const ValueKind kind = kind_of(value);
    if (kind == ValueKind::Unsupported || kind == ValueKind::Null) return false;
    if (TYPEOF(value) == STRSXP) {
      for (R_xlen_t i = 0; i < XLENGTH(value); ++i) {
        if (!is_bad_(STRING_ELT(value, i))) continue;
        path_ = XLENGTH(value) == 1 ? path : path + "[" + std::to_string(i + 1) + "]";
        return true;
      }
    } else if (kind == ValueKind::List) {
      if (depth >= kMaxNestingDepth) return false;
      if (find_in_list(value, path, depth)) return true;
    }
    SEXP tag = find_attribute(value, quorvel_sym_yaml_tag);
    if (TYPEOF(tag) == STRSXP && XLENGTH(tag) == 1 && is_bad_(STRING_ELT(tag, 0))) {
      path_ = "attr(" + path + ", \"yaml_tag\")";
      return true;
    }
    return false;
  }
  const std::string& path() const { return path_; }

 private:
  bool find_in_list(SEXP value, const std::string& path, std::size_t depth) {
    SEXP keys = find_attribute(value, quorvel_sym_yaml_keys);
    SEXP names = keys == R_NilValue ? find_attribute(value, R_NamesSymbol) : R_NilValue;
    const R_xlen_t count = XLENGTH(value);
    for (R_xlen_t i = 0; i < count; ++i) {
      if (TYPEOF(keys) == VECSXP && i < XLENGTH(keys) &&
          find(VECTOR_ELT(keys, i),
               "attr(" + path + ", \"yaml_keys\")[[" + std::to_string(i + 1) + "]]", depth + 1))
        return true;
      if (TYPEOF(names) == STRSXP && i < XLENGTH(names) && is_bad_(STRING_ELT(names, i))) {
        path_ = "names(" + path + ")[" + std::to_string(i + 1) + "]";
        return true;
      }
      if (find(VECTOR_ELT(value, i), path + element_step(names, i), depth + 1)) return true;
    }
    return false;
  }

  bool (*is_bad_)(SEXP);
  std::string path_;
};

// `error` with a line naming where the first string that fails `is_bad`
// sits, followed by `what` ("is a string marked \"bytes\"").
CallError with_bad_string_place(CallError error, SEXP value, bool multi, bool (*is_bad)(SEXP),
                                const char* what) {
  BadStringSearch search(is_bad);
  bool found = false;
  if (!multi) {
    found = search.find(value, "value", 0);
  } else if (TYPEOF(value) == VECSXP) {
    for (R_xlen_t i = 0; i < XLENGTH(value) && !found; ++i)
      found = search.find(VECTOR_ELT(value, i), "value[[" + std::to_string(i + 1) + "]]", 1);
  }
  if (found) error.insert_second_line("`" + search.path() + "` " + what);
  return error;
}

// What an unsupported value is, with an article.
const char* what_it_is(SEXP value) {
  switch (TYPEOF(value)) {
    case LANGSXP:
      return "a language object";
    case SYMSXP:
      return "a symbol";
    case CLOSXP:
    case BUILTINSXP:
    case SPECIALSXP:
      return "a function";
    case ENVSXP:
      return "an environment";
    case CPLXSXP:
      return "a complex vector";
    case RAWSXP:
      return "a raw vector";
    case S4SXP:
      return "an S4 object";
    case EXTPTRSXP:
      return "an external pointer";
    case LISTSXP:
      return "a pairlist";
    case EXPRSXP:
      return "an expression vector";
    default:
      return nullptr;
  }
}

// The class R's class() gives `value`: its class attribute, else the implicit
// class of its type.
std::string class_of(SEXP value) {
  SEXP classes = find_attribute(value, R_ClassSymbol);
  if (TYPEOF(classes) == STRSXP && XLENGTH(classes) > 0) {
    std::string shown;
    for (R_xlen_t i = 0; i < XLENGTH(classes); ++i) {
      SEXP name = STRING_ELT(classes, i);
      if (name == NA_STRING) continue;
      if (!shown.empty()) shown += ", ";
      for (const char* c = CHAR(name); *c != '\0'; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        shown += u < 0x20 || u == 0x7f ? '?' : *c;
      }
    }
    return shown;
  }
  SEXP dim = find_attribute(value, R_DimSymbol);
  if (TYPEOF(dim) == INTSXP) return XLENGTH(dim) == 2 ? "matrix, array" : "array";
  switch (TYPEOF(value)) {
    case LANGSXP: {
      // Calls of these functions have their name as class.
      static const char* const kOwnClass[] = {"if", "while", "for", "=", "<-", "(", "{"};
      SEXP head = CAR(value);
      if (TYPEOF(head) == SYMSXP) {
        const char* name = CHAR(PRINTNAME(head));
        for (const char* own : kOwnClass)
          if (std::strcmp(name, own) == 0) return name;
      }
      return "call";
    }
    case SYMSXP:
      return "name";
    case CLOSXP:
    case BUILTINSXP:
    case SPECIALSXP:
      return "function";
    case ENVSXP:
      return "environment";
    case CPLXSXP:
      return "complex";
    case RAWSXP:
      return "raw";
    case EXTPTRSXP:
      return "externalptr";
    case LISTSXP:
      return "pairlist";
    case EXPRSXP:
      return "expression";
    default:
      return Rf_type2char(TYPEOF(value));
  }
}

}  // namespace

CallError with_unsupported_place(CallError error, SEXP value, bool multi) {
  if (is_message(error, kBytesStringMessage))
    return with_bad_string_place(std::move(error), value, multi, is_untranslatable,
                                 "is a string marked \"bytes\"");
  if (is_message(error, kInvalidUtf8Message))
    return with_bad_string_place(std::move(error), value, multi, is_invalid_utf8,
                                 "is not valid UTF-8");
  if (!is_unsupported_message(error)) return error;
  PlaceSearch search;
  bool found = false;
  if (!multi) {
    found = search.find(value, "value", 0);
  } else if (TYPEOF(value) == VECSXP) {
    for (R_xlen_t i = 0; i < XLENGTH(value) && !found; ++i)
      found = search.find(VECTOR_ELT(value, i), "value[[" + std::to_string(i + 1) + "]]", 1);
  }
  if (!found) return error;
  SEXP bad = search.found();
  const char* what = what_it_is(bad);
  std::string line = "`" + search.path() + "` is ";
  if (what != nullptr) {
    line += what;
  } else {
    line += "an R object of type ";
    line += Rf_type2char(TYPEOF(bad));
  }
  line += " (class " + class_of(bad) + ")";
  error.insert_second_line(line);
  return error;
}

}  // namespace quorvel
