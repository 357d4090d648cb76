// Sequences to R: whether a sequence simplifies into an atomic vector, and the
// data of that vector. A simplified vector is allocated once and written
// directly through its data pointer; only character vectors need the C layer
// per element (every element is a new R string), and they are made in one
// step from string records.
#include "core/internal_fault.hpp"
#include "yaml_to_r/context.hpp"

namespace quorvel {

namespace {

// The class of a resolved node.
ItemClass item_class(const YamlNode& node) {
  if (node.kind() != NodeKind::Value) return ItemClass::NotScalar;
  switch (node.scalar_kind()) {
    case ScalarKind::Null:
      return ItemClass::Null;
    case ScalarKind::Boolean:
      return ItemClass::Logical;
    case ScalarKind::Integer:
      // An integer outside R's integer range, such as 3000000000, counts as Double and so turns a
      // whole integer sequence into doubles.
      return fits_r_integer(node.integer()) ? ItemClass::Integer : ItemClass::Double;
    case ScalarKind::FloatingPoint:
      return ItemClass::Double;
    case ScalarKind::String:
      return ItemClass::Character;
  }
  return ItemClass::NotScalar;
}

}  // namespace

// Folds the item classes into one. For 1, null, 2.5 it goes from Unset to Integer, skips the null
// and widens to Double; 1, true ends in NotScalar, as only Integer and Double mix. Items after the
// one that decides NotScalar stay unresolved.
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
  // An empty sequence or one of nulls alone has no class to give its NAs, so it does not simplify.
  return sequence == ItemClass::Unset ? ItemClass::NotScalar : sequence;
}

// Expects items that sequence_class has resolved and given this class, and a vector of the
// matching R type with room for `count` elements.
void write_atomic_data(ItemClass sequence, const YamlNode* items, std::size_t count, SEXP vector) {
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
            // Beyond 2^53 the cast may round to the nearest double.
            data[i] = static_cast<double>(item.integer());
            break;
          case ScalarKind::FloatingPoint:
            data[i] = item.real();
            break;
          default:
            // Only nulls get here, since a Double sequence holds nothing else besides numbers.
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
    if (!native_text(context, item.text(), context.strings[i])) return false;
  }
  return true;
}

}  // namespace quorvel
