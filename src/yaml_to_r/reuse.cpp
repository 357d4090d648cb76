// The pairing of an edited text's tree with its original's (see reuse.hpp).
#include "yaml_to_r/reuse.hpp"

#include <algorithm>
#include <string_view>

namespace quorvel {
namespace {

// Only collections are worth pairing: a scalar's value costs less to make
// than to find.
bool is_collection(const YamlNode& node) {
  return node.kind() == NodeKind::Sequence || node.kind() == NodeKind::Mapping ||
         node.kind() == NodeKind::Tagged;
}

class Pairing {
 public:
  Pairing(LoadedDocuments& fresh, LoadedDocuments& original, ReuseTable& table)
      : fresh_(true, nullptr, fresh.arena),
        original_(true, nullptr, original.arena),
        table_(table) {}

  // Pairs node `fresh` with node `original`, whose value is `value`: reused
  // when alike, otherwise their children are paired when both are lists.
  void pair(YamlNode& fresh, YamlNode& original, SEXP value) {
    if (alike(fresh, original)) {
      table_.add(&fresh, value);
      return;
    }
    if (TYPEOF(value) != VECSXP || fresh.kind() != original.kind()) return;
    if (static_cast<std::size_t>(XLENGTH(value)) != original.size()) return;
    if (fresh.kind() == NodeKind::Mapping) pair_entries(fresh, original, value);
    if (fresh.kind() == NodeKind::Sequence) pair_items(fresh, original, value);
  }

  // Pairs the `fresh_count` entries at `fresh` with the `count` original
  // entries at `original`, the values of which are the elements of `value`
  // from `value_offset` on. Entries are paired by key: the original's entry
  // at the same offset from the last pair first (an edit shifts the entries
  // after an added or removed one), then any original entry with that key.
  void pair_entry_runs(MapEntry* fresh, std::size_t fresh_count, MapEntry* original,
                       std::size_t count, SEXP value, std::size_t value_offset) {
    std::ptrdiff_t shift = 0;
    std::unordered_map<std::string_view, std::size_t> by_name;
    bool indexed = false;
    for (std::size_t i = 0; i < fresh_count; ++i) {
      MapEntry& entry = fresh[i];
      if (!is_collection(entry.value)) continue;
      std::ptrdiff_t at = static_cast<std::ptrdiff_t>(i) + shift;
      bool found = at >= 0 && static_cast<std::size_t>(at) < count &&
                   alike(entry.key, original[static_cast<std::size_t>(at)].key);
      if (!found) {
        if (!indexed) {
          indexed = true;
          for (std::size_t j = count; j-- > 0;) {
            YamlNode& key = original[j].key;
            resolve_scalar_node(original_, key);
            if (key.kind() == NodeKind::Value && key.scalar_kind() == ScalarKind::String)
              by_name[key.text()] = j;
          }
        }
        resolve_scalar_node(fresh_, entry.key);
        if (entry.key.kind() != NodeKind::Value || entry.key.scalar_kind() != ScalarKind::String)
          continue;
        auto hit = by_name.find(entry.key.text());
        if (hit == by_name.end() || !alike(entry.key, original[hit->second].key)) continue;
        at = static_cast<std::ptrdiff_t>(hit->second);
        shift = at - static_cast<std::ptrdiff_t>(i);
      }
      auto j = static_cast<std::size_t>(at);
      pair(entry.value, original[j].value,
           VECTOR_ELT(value, static_cast<R_xlen_t>(value_offset + j)));
    }
  }

 private:
  // Whether the two subtrees are equal in everything their conversion reads,
  // their scalars compared as typed (so 0.0 equals -0.0, as R's identical()
  // has them, and every NaN, which YAML has only one of, equals every NaN).
  bool alike(YamlNode& a, YamlNode& b) {
    auto resolve = [this](YamlNode& fresh, YamlNode& original) {
      resolve_scalar_node(fresh_, fresh);
      resolve_scalar_node(original_, original);
    };
    return nodes_equal_prepared(a, b, resolve);
  }

  void pair_entries(YamlNode& fresh, YamlNode& original, SEXP value) {
    pair_entry_runs(fresh.entries(), fresh.size(), original.entries(), original.size(), value, 0);
  }

  // Items are paired by position from the front while they are alike, then
  // by position from the back; with as many items on both sides, the rest
  // pair by position too.
  void pair_items(YamlNode& fresh, YamlNode& original, SEXP value) {
    const std::size_t fresh_count = fresh.size();
    const std::size_t count = original.size();
    auto try_pair = [&](std::size_t i, std::size_t j) {
      if (!is_collection(fresh.item(i))) return true;
      YamlNode& item = fresh.item(i);
      SEXP item_value = VECTOR_ELT(value, static_cast<R_xlen_t>(j));
      if (!alike(item, original.item(j))) return false;
      table_.add(&item, item_value);
      return true;
    };
    std::size_t head = 0;
    while (head < fresh_count && head < count && try_pair(head, head)) ++head;
    std::size_t tail = 0;
    while (tail < fresh_count - head && tail < count - head &&
           try_pair(fresh_count - 1 - tail, count - 1 - tail))
      ++tail;
    if (fresh_count != count) return;
    for (std::size_t i = head; i < count - tail; ++i)
      if (is_collection(fresh.item(i)))
        pair(fresh.item(i), original.item(i), VECTOR_ELT(value, static_cast<R_xlen_t>(i)));
  }

  ConversionContext fresh_;
  ConversionContext original_;
  ReuseTable& table_;
};

}  // namespace

void pair_reusable_values(LoadedDocuments& fresh, LoadedDocuments& original, SEXP original_value,
                          bool multi, ReuseTable& table) {
  Pairing pairing(fresh, original, table);
  if (!multi) {
    if (!fresh.roots.empty() && !original.roots.empty())
      pairing.pair(fresh.roots.front(), original.roots.front(), original_value);
    return;
  }
  if (TYPEOF(original_value) != VECSXP ||
      static_cast<std::size_t>(XLENGTH(original_value)) != original.roots.size())
    return;
  std::size_t count = std::min(fresh.roots.size(), original.roots.size());
  for (std::size_t d = 0; d < count; ++d)
    pairing.pair(fresh.roots[d], original.roots[d],
                 VECTOR_ELT(original_value, static_cast<R_xlen_t>(d)));
}

void pair_spliced_root(LoadedDocuments& fresh, LoadedDocuments& original, SEXP original_value,
                       std::size_t first, std::size_t tail, ReuseTable& table) {
  YamlNode& root = fresh.roots.front();
  YamlNode& original_root = original.roots.front();
  const std::size_t kept_after = original_root.size() - tail;
  const std::size_t count = root.size() - first - kept_after;
  for (std::size_t i = 0; i < root.size(); ++i) {
    if (i >= first && i < first + count) continue;
    const std::size_t j = i < first ? i : i - first - count + tail;
    YamlNode& node = root.entry(i).value;
    if (is_collection(node)) table.add(&node, VECTOR_ELT(original_value, static_cast<R_xlen_t>(j)));
  }
  Pairing pairing(fresh, original, table);
  pairing.pair_entry_runs(&root.entry(first), count, &original_root.entry(first), tail - first,
                          original_value, first);
}

}  // namespace quorvel
