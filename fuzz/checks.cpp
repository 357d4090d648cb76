// The fuzzed properties (see checks.hpp).
#include "checks.hpp"

#include <sstream>
#include <vector>

#include "core/utf8.hpp"
#include "debug_dump/dump.hpp"
#include "emitter/emitter.hpp"
#include "loading/load.hpp"
#include "tag_forms.hpp"
#include "tree_from_bytes.hpp"

namespace quorvel::fuzzing {

namespace {

// Result of one load. The nodes in `documents` live in the arena it holds, so a Loaded must
// outlive every use of its roots.
struct Loaded {
  bool ok = false;
  LoadedDocuments documents;
  std::string error;
};

// `early_resolution` decides whether scalars arrive already typed or as Representation nodes that
// `typed` resolves later; a failure is reported through `ok` and `error`, not thrown here.
Loaded load(std::string_view text, bool multi, bool early_resolution, bool merge_keys = false) {
  Loaded loaded;
  LoadOptions options;
  options.multi = multi;
  options.early_resolution = early_resolution;
  options.merge_keys = merge_keys;
  loaded.ok = load_yaml_documents(text, options, loaded.documents, loaded.error);
  return loaded;
}

// The typed form of a tree loaded without early resolution, made the way the
// conversion to R types scalars.
YamlNode typed(const YamlNode& node, Arena& arena) {
  switch (node.kind()) {
    case NodeKind::Representation:
      return resolve_scalar(node.text(), node.style(), node.tag(), arena);
    case NodeKind::Sequence: {
      YamlNode* items = arena.allocate_array<YamlNode>(node.size());
      for (std::size_t i = 0; i < node.size(); ++i) items[i] = typed(node.item(i), arena);
      return YamlNode::sequence(items, node.size());
    }
    case NodeKind::Mapping: {
      // Rebuilt through the builder rather than entry by entry, because keys that differ as text
      // can become equal once typed and must then meet the same insertion rule as in an early
      // load.
      MappingBuilder builder;
      for (std::size_t i = 0; i < node.size(); ++i)
        builder.insert(typed(node.entry(i).key, arena), typed(node.entry(i).value, arena));
      return builder.finish(arena);
    }
    case NodeKind::Tagged: {
      // `inner` is a local, so the tagged node gets a pointer to an arena copy of it; pointing at
      // the local would dangle after the return.
      YamlNode inner = typed(*node.inner(), arena);
      return YamlNode::tagged(node.tag(), arena.copy_array(&inner, 1));
    }
    default:
      // Other kinds hold nothing to resolve and are returned as they are, so the result may still
      // point into the source tree's storage.
      return node;
  }
}

// Puts the text on one printable line for a failure message. A tab (0x09) becomes \x09: high digit
// 9 >> 4 = 0, low digit 9 & 15 = 9. Bytes from 0x80 pass unchanged, and the loop variable is
// unsigned so that they don't compare as negative, below 0x20.
std::string quoted(std::string_view text) {
  std::ostringstream out;
  out << '"';
  for (unsigned char c : text) {
    if (c == '\\' || c == '"')
      out << '\\' << c;
    else if (c == '\n')
      out << "\\n";
    else if (c < 0x20 || c == 0x7F)
      out << "\\x"
          << "0123456789abcdef"[c >> 4] << "0123456789abcdef"[c & 15];
    else
      out << c;
  }
  out << '"';
  return out.str();
}

// Loads the emitted text and compares it with the expected trees.
std::string compare_reading(const std::string& text, const std::vector<YamlNode>& expected,
                            const char* what) {
  Loaded again = load(text, true, true);
  if (!again.ok)
    return std::string(what) + " does not load: " + again.error + "\ntext: " + quoted(text);
  // The counts must match before the loop below, which indexes both lists by the same position.
  if (again.documents.roots.size() != expected.size())
    return std::string(what) + " loads " + std::to_string(again.documents.roots.size()) +
           " documents, not " + std::to_string(expected.size()) + "\ntext: " + quoted(text);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (!nodes_equal(again.documents.roots[i], expected[i]))
      return std::string(what) + ": document " + std::to_string(i) + " reads back as\n" +
             render_debug_dump({again.documents.roots[i]}) + "\nnot\n" +
             render_debug_dump({expected[i]}) + "\ntext: " + quoted(text);
  }
  return std::string();
}

// Emits `written` as several documents and as the first one alone, and checks
// that both read back as `expected`.
std::string check_emitted(const std::vector<YamlNode>& written,
                          const std::vector<YamlNode>& expected, EmitWidth width) {
  std::string text = emit_documents(written.data(), written.size(), true, width);
  std::string failure = compare_reading(text, expected, "emitted documents");
  // An empty list has no first document, so the single-document pass, which reads `expected[0]`,
  // has to be skipped.
  if (!failure.empty() || written.empty()) return failure;
  std::string single = emit_documents(written.data(), 1, false, width);
  return compare_reading(single, {expected[0]}, "emitted first document");
}

// Size is tested first, so an overlong input is not scanned for UTF-8. Callers count a rejected
// input as a pass.
bool acceptable(std::string_view text) {
  return text.size() <= kMaxInputBytes && is_valid_utf8(text);
}

}  // namespace

std::string check_load_dump(std::string_view text) {
  if (!acceptable(text)) return std::string();
  Loaded early = load(text, true, true);
  Loaded late = load(text, true, false);
  // Once this holds, testing `early.ok` alone covers both loads.
  if (early.ok != late.ok || early.error != late.error)
    return "typed and untyped loads disagree: " + early.error + " / " + late.error;
  if (!early.ok) {
    // `rfind` with position 0 can match only at the start, so this is a prefix test.
    if (early.error.rfind("YAML parse error: ", 0) != 0)
      return "error without its prefix: " + early.error;
    return std::string();
  }
  if (text.empty() && !early.documents.roots.empty()) return "the empty text loads documents";
  std::string dump = render_debug_dump(early.documents.roots);
  if (!is_valid_utf8(dump)) return "the dump is not valid UTF-8";
  const std::vector<YamlNode>& typed_roots = early.documents.roots;
  const std::vector<YamlNode>& untyped_roots = late.documents.roots;
  if (typed_roots.size() != untyped_roots.size()) return "typed and untyped loads differ in length";
  Arena arena;
  // The late trees are typed here, after loading, and must equal what the loader typed itself.
  for (std::size_t i = 0; i < typed_roots.size(); ++i) {
    if (!nodes_equal(typed(untyped_roots[i], arena), typed_roots[i]))
      return "document " + std::to_string(i) + " typed later differs from typed early";
  }
  // With merge keys the load succeeds or fails only at a merge key, and a
  // text without "<<" loads as without them.
  Loaded merged = load(text, true, false, true);
  if (!merged.ok && merged.error.rfind("A merge key `<<` takes", 0) != 0)
    return "the load with merge keys fails otherwise: " + merged.error;
  // Only texts without "<<" have their merged trees compared; with one present, just the error
  // prefix above is checked.
  if (text.find("<<") == std::string_view::npos) {
    if (!merged.ok) return "a text without << fails to merge: " + merged.error;
    for (std::size_t i = 0; i < untyped_roots.size(); ++i)
      if (!nodes_equal(merged.documents.roots[i], untyped_roots[i]))
        return "document " + std::to_string(i) + " changes with merge keys but holds no <<";
  }
  Loaded first = load(text, false, true);
  if (!first.ok) return "the first document fails alone: " + first.error;
  // A stream of three documents must give one root here, and a stream of none must give zero.
  if (first.documents.roots.size() != (typed_roots.empty() ? 0u : 1u))
    return "the first-document load gives " + std::to_string(first.documents.roots.size()) +
           " documents";
  if (!typed_roots.empty() && !nodes_equal(first.documents.roots[0], typed_roots[0]))
    return "the first document differs when loaded alone";
  return std::string();
}

std::string check_load_emit(std::string_view text) {
  if (!acceptable(text)) return std::string();
  Loaded loaded = load(text, true, true);
  // A text that does not load passes: this property only concerns loadable texts.
  if (!loaded.ok) return std::string();
  Arena arena;
  std::vector<YamlNode> written, expected;
  for (const YamlNode& root : loaded.documents.roots) {
    YamlNode tree, read;
    // Skipping drops just this document, before either push, so `written` and `expected` stay
    // parallel.
    if (written_tree(root, arena, tree) != Mapped::Exact) continue;
    if (read_tree(tree, arena, read) != Mapped::Exact) continue;
    written.push_back(tree);
    expected.push_back(read);
  }
  // The width comes from the low byte of the text length (300 gives 44), so a saved input always
  // replays with the same width.
  return check_emitted(written, expected, width_from_byte(static_cast<std::uint8_t>(text.size())));
}

std::string check_tree_emit(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxInputBytes) return std::string();
  ByteChoices choices(data, size);
  // The order of draws fixes what an input means: first byte the width, second the document count
  // (0 to 3, so 7 gives 3), the rest the trees. Changing it would alter what saved inputs test.
  // Empty input reads as zeros and emits no documents.
  EmitWidth width = width_from_byte(choices.byte());
  std::size_t count = choices.below(4);
  Arena arena;
  std::vector<YamlNode> written, expected;
  for (std::size_t i = 0; i < count; ++i) {
    YamlNode tree = tree_from_bytes(choices, arena), read;
    Mapped state = read_tree(tree, arena, read);
    // Stricter than `check_load_emit`, which skips such trees: a generated tree whose reading
    // isn't exactly determined counts as a failure.
    if (state != Mapped::Exact) return "a generated tree cannot be predicted";
    written.push_back(tree);
    expected.push_back(read);
  }
  return check_emitted(written, expected, width);
}

std::string check_target(std::string_view target, const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (target == "load_dump") return check_load_dump(text);
  if (target == "load_emit") return check_load_emit(text);
  if (target == "tree_emit") return check_tree_emit(data, size);
  // Returned as a failure description, so a misspelt target name is reported instead of passing
  // silently.
  return "no fuzz target named " + std::string(target);
}

}  // namespace quorvel::fuzzing
