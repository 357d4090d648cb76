// The handler table: validation of the `handlers` argument and lookup by tag.
//
// A handler's name is matched against a tag's full text, its handle followed
// by its suffix, without building that text: however the tag was written
// (shorthand, a %TAG handle, verbatim) and wherever its handle ends, the name
// that `yaml_tag` would show finds the handler. A table of up to
// kLinearTableLimit entries is searched in element order, as the usual
// handful of handlers costs less to compare than to hash; a larger table adds
// an open-addressing index over the full text. Names are copied once, so the
// table does not depend on how R stores them.
#include "yaml_to_r/handlers.hpp"

#include <cstdint>
#include <string>
#include <vector>

#include "loading/source_excerpt.hpp"
#include "r_interface/decode.hpp"

namespace quorvel {
namespace {

// Tables of at most this many entries have no hash index.
constexpr std::size_t kLinearTableLimit = 7;

// FNV-1a over the full text: the handle's bytes, then the suffix's, so that
// "!a" + "b" and "!" + "ab" hash alike, as they are the same tag.
std::uint64_t tag_hash(std::string_view handle, std::string_view suffix) {
  std::uint64_t hash = 14695981039346656037ULL;
  auto mix = [&hash](unsigned char byte) {
    hash ^= byte;
    hash *= 1099511628211ULL;
  };
  for (char c : handle) mix(static_cast<unsigned char>(c));
  for (char c : suffix) mix(static_cast<unsigned char>(c));
  return hash;
}

// Whether `name` is the handle followed by the suffix.
bool names_tag(std::string_view name, std::string_view handle, std::string_view suffix) {
  return name.size() == handle.size() + suffix.size() && name.substr(0, handle.size()) == handle &&
         name.substr(handle.size()) == suffix;
}

CallError not_named_list() {
  return CallError::message("`handlers` must be a named list of functions");
}

}  // namespace

class HandlerTable {
 public:
  explicit HandlerTable(std::size_t capacity) {
    entries_.reserve(capacity);
    if (capacity > kLinearTableLimit) {
      std::size_t slots = 16;
      while (slots < 2 * capacity) slots *= 2;
      index_.assign(slots, 0);
    }
  }

  // The function of the entry named by the handle followed by the suffix, or
  // null.
  SEXP find(std::string_view handle, std::string_view suffix) const {
    if (index_.empty()) {
      for (const Entry& entry : entries_) {
        if (names_tag(entry.name, handle, suffix)) return entry.function;
      }
      return nullptr;
    }
    std::size_t mask = index_.size() - 1;
    for (std::size_t slot = tag_hash(handle, suffix) & mask;; slot = (slot + 1) & mask) {
      std::uint32_t position = index_[slot];
      if (position == 0) return nullptr;
      const Entry& entry = entries_[position - 1];
      if (names_tag(entry.name, handle, suffix)) return entry.function;
    }
  }

  // Adds an entry whose name is not in the table yet.
  void add(std::string_view name, SEXP function) {
    entries_.push_back(Entry{std::string(name), function});
    if (index_.empty()) return;
    std::size_t mask = index_.size() - 1;
    std::size_t slot = tag_hash(name, {}) & mask;
    while (index_[slot] != 0) slot = (slot + 1) & mask;
    index_[slot] = static_cast<std::uint32_t>(entries_.size());
  }

 private:
  struct Entry {
    std::string name;  // a tag's full text
    SEXP function;
  };
  std::vector<Entry> entries_;
  std::vector<std::uint32_t> index_;  // entry position + 1, 0 for an empty slot
};

void HandlerTableDeleter::operator()(HandlerTable* table) const { delete table; }

bool is_valid_handler_name(std::string_view name) {
  for (char separator : {'!', ':'}) {
    std::size_t at = name.rfind(separator);
    if (at != std::string_view::npos && at + 1 < name.size()) return true;
  }
  return false;
}

SEXP find_handler(const HandlerTable& table, const YamlTag& tag) {
  return table.find(tag.handle, tag.suffix);
}

Result<HandlerTablePtr> build_handler_table(SEXP handlers) {
  if (handlers == R_NilValue) return HandlerTablePtr();
  if (TYPEOF(handlers) != VECSXP) return not_named_list();
  R_xlen_t count = XLENGTH(handlers);
  if (count == 0) return HandlerTablePtr();
  // The names of a list are an attribute lookup; for a vector Rf_getAttrib
  // neither allocates nor raises.
  SEXP names = Rf_getAttrib(handlers, R_NamesSymbol);
  if (names == R_NilValue || TYPEOF(names) != STRSXP) return not_named_list();

  HandlerTablePtr table(new HandlerTable(static_cast<std::size_t>(count)));
  for (R_xlen_t i = 0; i < count; ++i) {
    Result<DecodedString> decoded = decode_string_element(names, i);
    if (!decoded) return decoded.take_error();
    if (decoded.value().is_na || decoded.value().text.empty()) return not_named_list();
    std::string_view name = decoded.value().text;
    if (!is_valid_handler_name(name)) {
      return CallError::message("`handlers` names must be valid YAML tag strings");
    }
    SEXP function = VECTOR_ELT(handlers, i);
    if (!Rf_isFunction(function)) {
      return CallError::message("Handler `" + printable_excerpt(name, kShownNameLimit) +
                                "` must be a function (closure or primitive)");
    }
    if (table->find(name, {}) != nullptr) {
      return CallError::message("Duplicate handler `" + printable_excerpt(name, kShownNameLimit) +
                                "`; handler names must be unique");
    }
    table->add(name, function);
  }
  return Result<HandlerTablePtr>(std::move(table));
}

}  // namespace quorvel
