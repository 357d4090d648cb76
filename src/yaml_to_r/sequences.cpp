// Sequences to R: the list conversion (also used for the list of documents)
// and simplification into atomic vectors.
//
// The list conversion makes two passes. The first converts every item that is
// not a scalar, in item order (so tag handlers run in document order); the
// second describes all scalar items as element records and hands them to R in
// one protected call that makes the list. A small list keeps its converted
// items pending until then; a large one is allocated when its first such item
// is done and takes each at once, so few objects are held at any time. A simplified vector is
// allocated once and written directly through its data pointer; only character vectors need the C
// layer per element (every element is a new R string), and they too are made in one call from
// string records.
#include "core/internal_fault.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {

ItemClass item_class(const YamlNode& node) {
  if (node.kind() != NodeKind::Value) return ItemClass::NotScalar;
  switch (node.scalar_kind()) {
    case ScalarKind::Null:
      return ItemClass::Null;
    case ScalarKind::Boolean:
      return ItemClass::Logical;
    case ScalarKind::Integer:
      return fits_r_integer(node.integer()) ? ItemClass::Integer : ItemClass::Double;
    case ScalarKind::FloatingPoint:
      return ItemClass::Double;
    case ScalarKind::String:
      return ItemClass::Character;
  }
  return ItemClass::NotScalar;
}

ItemClass sequence_class(ConversionContext& context, YamlNode* items, std::size_t count) {
  ItemClass sequence = ItemClass::Unset;
  for (std::size_t i = 0; i < count; ++i) {
    resolve_scalar_node(context, items[i]);
    ItemClass item = item_class(items[i]);
    if (item == ItemClass::NotScalar) return ItemClass::NotScalar;
    if (item == ItemClass::Null || item == sequence) continue;
    if (sequence == ItemClass::Unset) {
      sequence = item;
    } else if ((sequence == ItemClass::Integer && item == ItemClass::Double) ||
               (sequence == ItemClass::Double && item == ItemClass::Integer)) {
      sequence = ItemClass::Double;
    } else {
      return ItemClass::NotScalar;
    }
  }
  return sequence == ItemClass::Unset ? ItemClass::NotScalar : sequence;
}

void write_atomic_data(ItemClass sequence, const YamlNode* items, std::size_t count,
                       SEXP vector) {
  switch (sequence) {
    case ItemClass::Logical: {
      int* data = LOGICAL(vector);
      for (std::size_t i = 0; i < count; ++i) {
        const YamlNode& item = items[i];
        data[i] = item.scalar_kind() == ScalarKind::Null ? NA_LOGICAL : (item.boolean() ? 1 : 0);
      }
      break;
    }
    case ItemClass::Integer: {
      int* data = INTEGER(vector);
      for (std::size_t i = 0; i < count; ++i) {
        const YamlNode& item = items[i];
        data[i] =
            item.scalar_kind() == ScalarKind::Null ? NA_INTEGER : static_cast<int>(item.integer());
      }
      break;
    }
    case ItemClass::Double: {
      double* data = REAL(vector);
      for (std::size_t i = 0; i < count; ++i) {
        const YamlNode& item = items[i];
        switch (item.scalar_kind()) {
          case ScalarKind::Integer:
            data[i] = static_cast<double>(item.integer());
            break;
          case ScalarKind::FloatingPoint:
            data[i] = item.real();
            break;
          default:
            data[i] = NA_REAL;
            break;
        }
      }
      break;
    }
    default:
      raise_internal_fault("an atomic vector of a class without data was filled");
  }
}

bool native_strings_of(ConversionContext& context, const YamlNode* items, std::size_t count) {
  context.strings.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const YamlNode& item = items[i];
    if (item.scalar_kind() == ScalarKind::Null) {
      context.strings[i] = native_na_string();
      continue;
    }
    Result<NativeString> string = to_native_string(item.text());
    if (!string) return context.fail(string.take_error());
    context.strings[i] = string.value();
  }
  return true;
}

namespace {

bool fill_character_vector(ConversionContext& context, YamlNode* items, std::size_t count,
                           ProtectedObject& out) {
  if (!native_strings_of(context, items, count)) return false;
  return context.take(make_strings(context.strings.data(), count), out);
}

// The second pass of the list conversion: the scalars, in one call into R.
// Kept out of the recursive frame, like every step that does not recurse.
[[gnu::noinline]] bool finish_node_list(ConversionContext& context, YamlNode* nodes,
                                        std::size_t count, ProtectedObject& list,
                                        const PendingChildren& pending, ProtectedObject& out) {
  context.elements.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (nodes[i].kind() == NodeKind::Value) {
      if (!scalar_list_element(context, nodes[i], context.elements[i])) return false;
    } else {
      context.elements[i].kind = LIST_ELEMENT_KEEP_EXISTING;
    }
  }
  return finish_list(context, list, pending, count, nullptr, out);
}

// The atomic vector of a sequence whose items all are scalars of `sequence`'s
// class or null.
[[gnu::noinline]] bool make_atomic_vector(ConversionContext& context, ItemClass sequence,
                                          YamlNode* items, std::size_t count,
                                          ProtectedObject& out) {
  if (sequence == ItemClass::Character) return fill_character_vector(context, items, count, out);
  SEXPTYPE type = sequence == ItemClass::Logical   ? LGLSXP
                  : sequence == ItemClass::Integer ? INTSXP
                                                   : REALSXP;
  if (!context.take(allocate_vector(type, count), out)) return false;
  write_atomic_data(sequence, items, count, out.get());
  return true;
}

}  // namespace

void raise_bad_store() {
  raise_internal_fault("a converted value was stored outside a list of the conversion");
}

[[gnu::noinline]] bool ensure_list(ConversionContext& context, std::size_t count,
                                   ProtectedObject& list) {
  if (list.get() != nullptr) return true;
  return context.take(allocate_vector(VECSXP, count), list);
}

[[gnu::noinline]] bool finish_list(ConversionContext& context, ProtectedObject& list,
                                   const PendingChildren& pending, std::size_t count,
                                   const NativeString* names, ProtectedObject& out) {
  const ListElement* elements = context.elements.data();
  if (list.get() != nullptr) {
    return context.take(build_list(list.get(), elements, names, count), out);
  }
  // The pending children go where the records say KEEP_EXISTING; the new list
  // gets NULL there first.
  context.positions.clear();
  for (std::size_t i = 0; i < count; ++i) {
    if (context.elements[i].kind == LIST_ELEMENT_KEEP_EXISTING) {
      context.elements[i].kind = LIST_ELEMENT_NULL;
      context.positions.push_back(i);
    }
  }
  if (!context.take(build_list(R_NilValue, elements, names, count), out)) return false;
  for (std::size_t j = 0; j < context.positions.size(); ++j) {
    store_element(out.get(), context.positions[j], pending.get(j));
  }
  return true;
}

bool convert_node_list(ConversionContext& context, YamlNode* nodes, std::size_t count,
                       ProtectedObject& out) {
  // Small lists keep their children pending; large ones store them at once.
  const bool keep_pending = count <= kPendingChildrenLimit;
  PendingChildren pending(context);
  ProtectedObject list;  // large lists: made at its final length when first needed
  bool scalar_seen = false;
  for (std::size_t i = 0; i < count; ++i) {
    YamlNode& node = nodes[i];
    resolve_scalar_node(context, node);
    if (node.kind() == NodeKind::Value) {
      scalar_seen = true;
      continue;
    }
    ProtectedObject item;
    if (!convert_node(context, node, item)) return false;
    if (keep_pending) {
      pending.push(std::move(item));
      continue;
    }
    if (!ensure_list(context, count, list)) return false;
    store_element(list.get(), i, item.get());
  }
  if (!scalar_seen && list.get() != nullptr) {
    out = std::move(list);
    return true;
  }
  return finish_node_list(context, nodes, count, list, pending, out);
}

bool simplify_sequence(ConversionContext& context, YamlNode* items, std::size_t count,
                       ProtectedObject& out) {
  ItemClass sequence = sequence_class(context, items, count);
  if (sequence == ItemClass::NotScalar) return convert_node_list(context, items, count, out);
  return make_atomic_vector(context, sequence, items, count, out);
}

}  // namespace quorvel
