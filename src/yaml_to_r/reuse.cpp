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

  // Pairs the `fresh_count` items at `fresh` with the `count` original items
  // at `original`, the values of which are the elements of `value` from
  // `value_offset` on. Items are paired by position from the front while
  // they are alike, then by position from the back; with as many items on
  // both sides, the rest pair by position too.
  void pair_item_runs(YamlNode* fresh, std::size_t fresh_count, YamlNode* original,
                      std::size_t count, SEXP value, std::size_t value_offset) {
    auto value_of = [&](std::size_t j) {
      return VECTOR_ELT(value, static_cast<R_xlen_t>(value_offset + j));
    };
    auto try_pair = [&](std::size_t i, std::size_t j) {
      if (!is_collection(fresh[i])) return true;
      if (!alike(fresh[i], original[j])) return false;
      table_.add(&fresh[i], value_of(j));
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
      if (is_collection(fresh[i])) pair(fresh[i], original[i], value_of(i));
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

  void pair_items(YamlNode& fresh, YamlNode& original, SEXP value) {
    pair_item_runs(fresh.items(), fresh.size(), original.items(), original.size(), value, 0);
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

void pair_spliced_path(LoadedDocuments& fresh, LoadedDocuments& original, SEXP original_value,
                       const std::vector<std::size_t>& path, std::size_t first, std::size_t tail,
                       ReuseTable& table) {
  YamlNode* node = &fresh.roots.front();
  YamlNode* original_node = &original.roots.front();
  SEXP value = original_value;
  auto child = [](YamlNode& parent, std::size_t k) -> YamlNode& {
    return parent.kind() == NodeKind::Mapping ? parent.entry(k).value : parent.item(k);
  };
  // The original's children [from, from + replaced) were replaced by the
  // fresh ones between the same neighbours; every other child is the
  // original's own and takes its value as it is. The count of fresh children.
  auto reuse_around = [&](std::size_t from, std::size_t replaced) {
    const std::size_t fresh_count = node->size() + replaced - original_node->size();
    for (std::size_t i = 0; i < node->size(); ++i) {
      if (i >= from && i < from + fresh_count) continue;
      const std::size_t j = i < from ? i : i - fresh_count + replaced;
      YamlNode& kept = child(*node, i);
      if (is_collection(kept)) table.add(&kept, VECTOR_ELT(value, static_cast<R_xlen_t>(j)));
    }
    return fresh_count;
  };
  auto is_list_of = [](SEXP list, const YamlNode& of) {
    return TYPEOF(list) == VECSXP && static_cast<std::size_t>(XLENGTH(list)) == of.size();
  };
  for (std::size_t k : path) {
    // A vector made of a sequence holds no collection to reuse.
    if (!is_list_of(value, *original_node)) return;
    reuse_around(k, 1);
    node = &child(*node, k);
    original_node = &child(*original_node, k);
    value = VECTOR_ELT(value, static_cast<R_xlen_t>(k));
  }
  if (!is_list_of(value, *original_node)) return;
  const std::size_t count = reuse_around(first, tail - first);
  Pairing pairing(fresh, original, table);
  if (node->kind() == NodeKind::Mapping) {
    pairing.pair_entry_runs(&node->entry(first), count, &original_node->entry(first), tail - first,
                            value, first);
  } else {
    pairing.pair_item_runs(node->items() + first, count, original_node->items() + first,
                           tail - first, value, first);
  }
}

}  // namespace quorvel
