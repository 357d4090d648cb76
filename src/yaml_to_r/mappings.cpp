// Mappings to R: a list named by the keys, and the `yaml_keys` attribute that
// keeps every key when one of them is not a string.
//
// Three passes over the entries, in entry order:
//   1. keys with a tag handler are converted and handed to it, and every value
//      that is not a scalar is converted (kept pending for a small mapping,
//      stored in the list of a large one);
//   2. the names and the scalar values go to R in the one call that makes the
//      list;
//   3. only when some key is not a string: the keys list, converted like values.
// The order of the passes is the order in which tag handlers run, which is
// visible to the caller. The common mapping, with string keys only, costs the
// first two passes and one call into R when all its values are scalars.
#include <optional>
#include <string_view>
#include <vector>

#include "r_interface/decode.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {
namespace {

// A key whose tag has a handler: the handler's result, and its text when the
// result is a plain string (which then names the entry).
struct HandledKey {
  std::size_t entry = 0;
  ProtectedObject result;
  std::optional<std::string_view> name;
};

// Storage for the record arrays of an empty list: the C layer is given a real
// pointer, so that an empty mapping still gets an (empty) names attribute.
const NativeString empty_string_records[1] = {{"", 0, 0}};
const ListElement empty_element_records[1] = {{LIST_ELEMENT_NULL, 0, 0.0, {"", 0, 0}}};

// Records the handler's result for the key of entry `entry`; a plain string
// (one element, not NA, no attribute at all) names the entry.
[[gnu::noinline]] bool record_handled_key(ConversionContext& context, std::size_t entry,
                                          ProtectedObject& result,
                                          std::vector<HandledKey>& handled) {
  Result<std::optional<std::string_view>> text = decode_optional_string(result.get());
  if (!text) return context.fail(text.take_error());
  HandledKey handled_key;
  handled_key.entry = entry;
  if (text.value() && !has_attributes(result.get())) handled_key.name = *text.value();
  handled_key.result = std::move(result);
  handled.push_back(std::move(handled_key));
  return true;
}

// Pass 2: the names and the scalar values, in one call into R that makes (or
// fills) the result list.
[[gnu::noinline]] bool name_entries(ConversionContext& context, const MapEntry* entries,
                                    std::size_t count, const std::vector<HandledKey>& handled,
                                    ProtectedObject& list, const PendingChildren& pending,
                                    ProtectedObject& out, bool& non_string_key) {
  context.elements.resize(count);
  context.strings.resize(count);
  non_string_key = false;
  std::size_t next_handled = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const YamlNode& key = entries[i].key;
    std::optional<std::string_view> name;
    if (next_handled < handled.size() && handled[next_handled].entry == i) {
      name = handled[next_handled++].name;
    } else if (key.kind() == NodeKind::Value && key.scalar_kind() == ScalarKind::String) {
      name = key.text();
    }
    if (name) {
      Result<NativeString> string = to_native_string(*name);
      if (!string) return context.fail(string.take_error());
      context.strings[i] = string.value();
    } else {
      context.strings[i] = NativeString{"", 0, 0};
      non_string_key = true;
    }
    const YamlNode& value = entries[i].value;
    if (value.kind() == NodeKind::Value) {
      if (!scalar_list_element(context, value, context.elements[i])) return false;
    } else {
      context.elements[i].kind = LIST_ELEMENT_KEEP_EXISTING;
    }
  }
  if (count == 0) {
    return context.take(build_list(R_NilValue, empty_element_records, empty_string_records, 0),
                        out);
  }
  return finish_list(context, list, pending, count, context.strings.data(), out);
}

// The end of pass 3: the scalar keys and the handlers' strings go into the keys
// list in one call, and the list becomes the result's `yaml_keys`.
[[gnu::noinline]] bool attach_keys(ConversionContext& context, const MapEntry* entries,
                                   std::size_t count, const std::vector<HandledKey>& handled,
                                   ProtectedObject& keys, ProtectedObject& result) {
  context.elements.resize(count);
  std::size_t next_handled = 0;
  for (std::size_t i = 0; i < count; ++i) {
    ListElement& element = context.elements[i];
    const YamlNode& key = entries[i].key;
    if (next_handled < handled.size() && handled[next_handled].entry == i) {
      const HandledKey& handled_key = handled[next_handled++];
      if (!handled_key.name) {
        element.kind = LIST_ELEMENT_KEEP_EXISTING;
        continue;
      }
      Result<NativeString> string = to_native_string(*handled_key.name);
      if (!string) return context.fail(string.take_error());
      element = ListElement{LIST_ELEMENT_STRING, 0, 0.0, string.value()};
    } else if (key.kind() == NodeKind::Value) {
      if (!scalar_list_element(context, key, element)) return false;
    } else {
      element.kind = LIST_ELEMENT_KEEP_EXISTING;
    }
  }
  SEXP existing = keys.get() != nullptr ? keys.get() : R_NilValue;
  ProtectedObject filled;
  if (!context.take(build_list(existing, context.elements.data(), nullptr, count), filled)) {
    return false;
  }
  Status set = set_attribute(result.get(), quorvel_sym_yaml_keys, filled.get());
  if (!set) return context.fail(set.take_error());
  return true;
}

// Pass 3: every key, converted like a value, kept in `yaml_keys`. The keys that
// need R objects of their own are stored first, in entry order (their handlers
// run in that order); the scalars follow in one batch.
bool convert_keys(ConversionContext& context, MapEntry* entries, std::size_t count,
                  std::vector<HandledKey>& handled, ProtectedObject& result) {
  ProtectedObject keys;  // made when a key must be stored before the batch call
  std::size_t next_handled = 0;
  for (std::size_t i = 0; i < count; ++i) {
    YamlNode& key = entries[i].key;
    if (next_handled < handled.size() && handled[next_handled].entry == i) {
      HandledKey& handled_key = handled[next_handled++];
      if (handled_key.name) continue;
      if (!ensure_list(context, count, keys)) return false;
      store_element(keys.get(), i, handled_key.result.get());
    } else if (key.kind() != NodeKind::Value) {
      ProtectedObject converted;
      if (!convert_node(context, key, converted)) return false;
      if (!ensure_list(context, count, keys)) return false;
      store_element(keys.get(), i, converted.get());
    }
  }
  return attach_keys(context, entries, count, handled, keys, result);
}

}  // namespace

bool convert_mapping(ConversionContext& context, YamlNode& node, ProtectedObject& out) {
  const std::size_t count = node.size();
  MapEntry* entries = node.entries();
  // Small mappings keep their non-scalar values pending; large ones store them
  // in the list, made at its final length when the first one needs it.
  const bool keep_pending = count <= kPendingChildrenLimit;
  PendingChildren pending(context);
  ProtectedObject list;
  std::vector<HandledKey> handled;  // stays empty (and unallocated) without handlers

  // Pass 1: handled keys and non-scalar values, entry by entry.
  for (std::size_t i = 0; i < count; ++i) {
    YamlNode& key = entries[i].key;
    resolve_scalar_node(context, key);
    if (context.handlers != nullptr && key.kind() == NodeKind::Tagged) {
      if (SEXP function = find_handler(*context.handlers, *key.tag())) {
        ProtectedObject result;
        if (!apply_handler(context, function, *key.inner(), result)) return false;
        if (!record_handled_key(context, i, result, handled)) return false;
      }
    }
    YamlNode& value = entries[i].value;
    resolve_scalar_node(context, value);
    if (value.kind() == NodeKind::Value) continue;
    ProtectedObject item;
    if (!convert_node(context, value, item)) return false;
    if (keep_pending) {
      pending.push(std::move(item));
      continue;
    }
    if (!ensure_list(context, count, list)) return false;
    store_element(list.get(), i, item.get());
  }

  bool non_string_key = false;
  if (!name_entries(context, entries, count, handled, list, pending, out, non_string_key)) {
    return false;
  }
  if (!non_string_key) return true;
  return convert_keys(context, entries, count, handled, out);
}

}  // namespace quorvel
