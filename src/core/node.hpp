// The node tree shared by both directions of the package.
//
// Loading builds one tree per YAML document, the R to YAML conversion builds
// trees from R values, the emitter writes them and the debug dump prints them.
// A YamlNode is a small plain value (16 bytes): children, entries, tags and text
// live in the Arena that owns the tree, so copying a node struct is a cheap move
// of the subtree, and `deep_copy` is the real copy. Text may also point into
// storage that outlives the tree (the input text of a load, R's string cache
// during formatting); no node frees anything.
//
// A loaded tree is mostly nodes (one per scalar, held in its parent's array),
// so the node's size sets the tree's memory and how much fresh memory a load
// touches: kind, style, scalar kind, truth value and size share one header
// word, and the second word is the one pointer or number the kind needs. Tags
// are rare, so they cost nothing on the untagged node: a tagged scalar points
// to a small arena record holding its text and tag, and a Tagged node keeps
// its tag's address in the header bits that other nodes use for their size.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/arena.hpp"

namespace quorvel {

enum class NodeKind : std::uint8_t {
  Representation,  // a scalar as the parser delivered it, not yet typed
  Value,           // a typed scalar
  Sequence,
  Mapping,
  Tagged,    // a tag around exactly one inner node
  Alias,     // never produced: loading replaces aliases by copies
  BadValue,  // a value that was not made
};

enum class ScalarStyle : std::uint8_t { Plain, SingleQuoted, DoubleQuoted, Literal, Folded };

enum class ScalarKind : std::uint8_t { Null, Boolean, Integer, FloatingPoint, String };

// The prefix of the core schema's tags; a tag with exactly this handle is a core tag.
inline constexpr std::string_view kCoreTagPrefix = "tag:yaml.org,2002:";

// A resolved tag: the full tag is handle followed by suffix.
struct YamlTag {
  std::string_view handle;
  std::string_view suffix;

  bool is_core() const { return handle == kCoreTagPrefix; }
  bool operator==(const YamlTag& other) const {
    return handle == other.handle && suffix == other.suffix;
  }
  bool operator!=(const YamlTag& other) const { return !(*this == other); }
};

// A typed scalar.
struct ScalarValue {
  ScalarKind kind = ScalarKind::Null;
  bool boolean = false;
  std::int64_t integer = 0;
  double real = 0.0;
  std::string_view text;  // String only

  static ScalarValue null() { return ScalarValue(); }
  static ScalarValue of_bool(bool value) {
    ScalarValue scalar;
    scalar.kind = ScalarKind::Boolean;
    scalar.boolean = value;
    return scalar;
  }
  static ScalarValue of_integer(std::int64_t value) {
    ScalarValue scalar;
    scalar.kind = ScalarKind::Integer;
    scalar.integer = value;
    return scalar;
  }
  static ScalarValue of_double(double value) {
    ScalarValue scalar;
    scalar.kind = ScalarKind::FloatingPoint;
    scalar.real = value;
    return scalar;
  }
  static ScalarValue of_string(std::string_view value) {
    ScalarValue scalar;
    scalar.kind = ScalarKind::String;
    scalar.text = value;
    return scalar;
  }
};

struct MapEntry;

// The text and tag of a tagged Representation, held in the arena: the node
// itself has room for one pointer beside its header.
struct TaggedText {
  const char* text;
  const YamlTag* tag;
};

// The largest text length (bytes) or collection size (items, entries) a node
// can hold: 2^48 - 1, the 48 bits of the node's header word left after its
// kind and flags. No text or collection in memory comes near it (it is more
// than a 64-bit machine's address space holds today); a larger size is refused
// with std::length_error rather than cut.
inline constexpr std::uint64_t kMaxNodeSize = (std::uint64_t{1} << 48) - 1;

// Thrown (std::length_error) for a size above kMaxNodeSize.
[[noreturn]] void refuse_node_size(std::size_t size);
// Thrown (std::length_error) for a tag whose address does not fit the 48 bits
// a Tagged node keeps it in. User-space addresses on the 64-bit systems R runs
// on (x86-64, arm64) take at most 48 bits, so this does not happen there.
[[noreturn]] void refuse_tag_address(const void* tag);

class YamlNode {
 public:
  YamlNode() = default;  // BadValue

  // ---- construction -------------------------------------------------------
  // `tag` may be null (no tag); it must outlive the node (normally arena-held).
  // A tagged scalar needs a TaggedText record: `record` is storage for it that
  // outlives the node (normally arena-held), used only when `tag` is not null.
  static YamlNode representation(std::string_view text, ScalarStyle style, const YamlTag* tag,
                                 TaggedText* record) {
    YamlNode node(NodeKind::Representation);
    node.set_style(style);
    node.set_size(text.size());
    if (tag == nullptr) {
      node.pointer_.text = text.data();
    } else {
      record->text = text.data();
      record->tag = tag;
      node.header_ |= kTagFlag;
      node.pointer_.tagged_text = record;
    }
    return node;
  }
  // The record of a tagged scalar comes from `arena`.
  static YamlNode representation(std::string_view text, ScalarStyle style, const YamlTag* tag,
                                 Arena& arena) {
    TaggedText* record = nullptr;
    if (tag != nullptr)
      record = static_cast<TaggedText*>(arena.allocate(sizeof(TaggedText), alignof(TaggedText)));
    return representation(text, style, tag, record);
  }
  // An untagged scalar.
  static YamlNode representation(std::string_view text, ScalarStyle style,
                                 std::nullptr_t = nullptr) {
    return representation(text, style, nullptr, static_cast<TaggedText*>(nullptr));
  }
  static YamlNode value(const ScalarValue& scalar) {
    YamlNode node(NodeKind::Value);
    node.set_scalar_kind(scalar.kind);
    switch (scalar.kind) {
      case ScalarKind::Null:
        break;
      case ScalarKind::Boolean:
        node.set_boolean(scalar.boolean);
        break;
      case ScalarKind::Integer:
        node.pointer_.integer = scalar.integer;
        break;
      case ScalarKind::FloatingPoint:
        node.pointer_.real = scalar.real;
        break;
      case ScalarKind::String:
        node.set_size(scalar.text.size());
        node.pointer_.text = scalar.text.data();
        break;
    }
    return node;
  }
  static YamlNode null_value() { return value(ScalarValue::null()); }
  static YamlNode bool_value(bool v) { return value(ScalarValue::of_bool(v)); }
  static YamlNode integer_value(std::int64_t v) { return value(ScalarValue::of_integer(v)); }
  static YamlNode double_value(double v) { return value(ScalarValue::of_double(v)); }
  static YamlNode string_value(std::string_view v) { return value(ScalarValue::of_string(v)); }
  // `items` is an arena array of `count` nodes (null when count is 0).
  static YamlNode sequence(YamlNode* items, std::size_t count) {
    YamlNode node(NodeKind::Sequence);
    node.set_size(count);
    node.pointer_.items = items;
    return node;
  }
  // `entries` is an arena array of `count` entries with distinct keys, in order.
  // Build it with MappingBuilder, which applies the insertion rule.
  static YamlNode mapping(MapEntry* entries, std::size_t count) {
    YamlNode node(NodeKind::Mapping);
    node.set_size(count);
    node.pointer_.entries = entries;
    return node;
  }
  // `inner` is an arena-held node; `tag` must outlive the node.
  static YamlNode tagged(const YamlTag* tag, YamlNode* inner) {
    YamlNode node(NodeKind::Tagged);
    std::uint64_t address = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(tag));
    if (address > kMaxNodeSize) refuse_tag_address(tag);
    node.header_ |= address << kSizeShift;
    node.pointer_.inner = inner;
    return node;
  }
  static YamlNode alias(std::uint64_t anchor_id) {
    YamlNode node(NodeKind::Alias);
    node.pointer_.anchor = anchor_id;
    return node;
  }
  static YamlNode bad_value() { return YamlNode(); }

  // ---- access ---------------------------------------------------------------
  NodeKind kind() const { return static_cast<NodeKind>(header_ & kKindMask); }
  // Whether `other` is a copy of this collection node: it then holds the same
  // children, so the two subtrees are one.
  bool same_collection(const YamlNode& other) const {
    const NodeKind own = kind();
    return (own == NodeKind::Sequence || own == NodeKind::Mapping || own == NodeKind::Tagged) &&
           std::memcmp(this, &other, sizeof(YamlNode)) == 0;
  }

  // Representation
  ScalarStyle style() const {
    return static_cast<ScalarStyle>((header_ >> kStyleShift) & kStyleMask);
  }
  // Representation: the optional tag (null when absent); Tagged: the tag;
  // null for every other kind.
  const YamlTag* tag() const {
    if (header_ & kTagFlag) return pointer_.tagged_text->tag;
    if (kind() == NodeKind::Tagged)
      return reinterpret_cast<const YamlTag*>(static_cast<std::uintptr_t>(header_ >> kSizeShift));
    return nullptr;
  }
  // Representation, or Value holding a String.
  std::string_view text() const {
    const char* data = (header_ & kTagFlag) ? pointer_.tagged_text->text : pointer_.text;
    return std::string_view(data, size());
  }

  // Value
  ScalarKind scalar_kind() const {
    return static_cast<ScalarKind>((header_ >> kScalarShift) & kScalarMask);
  }
  bool boolean() const { return (header_ >> kBooleanShift) & 1; }
  std::int64_t integer() const { return pointer_.integer; }
  double real() const { return pointer_.real; }
  ScalarValue scalar() const {
    ScalarValue scalar;
    scalar.kind = scalar_kind();
    switch (scalar.kind) {
      case ScalarKind::Null:
        break;
      case ScalarKind::Boolean:
        scalar.boolean = boolean();
        break;
      case ScalarKind::Integer:
        scalar.integer = pointer_.integer;
        break;
      case ScalarKind::FloatingPoint:
        scalar.real = pointer_.real;
        break;
      case ScalarKind::String:
        scalar.text = text();
        break;
    }
    return scalar;
  }

  // Sequence
  // Items of a Sequence, entries of a Mapping, bytes of a text; 0 for a
  // Value other than a String, an Alias and a BadValue (a Tagged node has no
  // size: it keeps its tag there).
  std::size_t size() const {
    return kind() == NodeKind::Tagged ? 0 : static_cast<std::size_t>(header_ >> kSizeShift);
  }
  YamlNode* items() const { return pointer_.items; }
  YamlNode& item(std::size_t i) const { return pointer_.items[i]; }

  // Mapping
  MapEntry* entries() const { return pointer_.entries; }
  inline MapEntry& entry(std::size_t i) const;

  // Tagged
  YamlNode* inner() const { return pointer_.inner; }

  // Alias
  std::uint64_t anchor_id() const { return pointer_.anchor; }

 private:
  // The header word: bits 0-3 the kind, 4 set on a tagged Representation
  // (the second word then points to its TaggedText), 8-11 the style
  // (Representation), 12-14 the scalar kind and 15 the truth value (Value),
  // 16-63 the size, or a Tagged node's tag address. The style and scalar kind
  // of other nodes are 0 (Plain, Null).
  static constexpr std::uint64_t kKindMask = 0xf;
  static constexpr std::uint64_t kTagFlag = 0x10;
  static constexpr unsigned kStyleShift = 8;
  static constexpr std::uint64_t kStyleMask = 0xf;
  static constexpr unsigned kScalarShift = 12;
  static constexpr std::uint64_t kScalarMask = 0x7;
  static constexpr unsigned kBooleanShift = 15;
  static constexpr unsigned kSizeShift = 16;

  explicit YamlNode(NodeKind kind) : header_(static_cast<std::uint64_t>(kind)) {}

  void set_style(ScalarStyle style) { header_ |= static_cast<std::uint64_t>(style) << kStyleShift; }
  void set_scalar_kind(ScalarKind kind) {
    header_ |= static_cast<std::uint64_t>(kind) << kScalarShift;
  }
  void set_boolean(bool value) { header_ |= static_cast<std::uint64_t>(value) << kBooleanShift; }
  // Set once, on a node whose size is still 0.
  void set_size(std::size_t size) {
    if (static_cast<std::uint64_t>(size) > kMaxNodeSize) refuse_node_size(size);
    header_ |= static_cast<std::uint64_t>(size) << kSizeShift;
  }

  std::uint64_t header_ = static_cast<std::uint64_t>(NodeKind::BadValue);
  union Pointer {
    const char* text;
    const TaggedText* tagged_text;
    YamlNode* items;
    MapEntry* entries;
    YamlNode* inner;
    std::int64_t integer;
    double real;
    std::uint64_t anchor;
  } pointer_{nullptr};
};

struct MapEntry {
  YamlNode key;
  YamlNode value;
};

static_assert(sizeof(YamlNode) == 16, "a node is two 64-bit words");

inline MapEntry& YamlNode::entry(std::size_t i) const { return pointer_.entries[i]; }

// ---- equality, hashing, copying ---------------------------------------------
// Nodes of different kinds are never equal; Representations compare text, style
// and tag; Values compare kind and payload, with any NaN equal to any NaN and
// 0.0 equal to -0.0; collections compare element by element in order; BadValue
// equals BadValue. The hash agrees with this equality (nodes_equal is below).
std::uint64_t node_hash(const YamlNode& node);

// The equality for nodes that are not collections or Tagged (false for
// those).
bool leaf_nodes_equal(const YamlNode& a, const YamlNode& b);

inline bool tags_equal(const YamlTag* a, const YamlTag* b) {
  if (a == nullptr || b == nullptr) return a == b;
  return *a == *b;
}

// nodes_equal with `prepare(a, b)` called on every pair of nodes before they
// are compared; it may rewrite them (scalar resolution, for trees whose
// scalars are typed only as they are compared).
template <class Prepare>
bool nodes_equal_prepared(YamlNode& a, YamlNode& b, Prepare& prepare) {
  prepare(a, b);
  if (a.kind() != b.kind()) return false;
  if (a.same_collection(b)) return true;
  switch (a.kind()) {
    case NodeKind::Sequence:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i)
        if (!nodes_equal_prepared(a.item(i), b.item(i), prepare)) return false;
      return true;
    case NodeKind::Mapping:
      if (a.size() != b.size()) return false;
      for (std::size_t i = 0; i < a.size(); ++i) {
        if (!nodes_equal_prepared(a.entry(i).key, b.entry(i).key, prepare)) return false;
        if (!nodes_equal_prepared(a.entry(i).value, b.entry(i).value, prepare)) return false;
      }
      return true;
    case NodeKind::Tagged:
      return tags_equal(a.tag(), b.tag()) && nodes_equal_prepared(*a.inner(), *b.inner(), prepare);
    default:
      return leaf_nodes_equal(a, b);
  }
}

inline bool nodes_equal(const YamlNode& a, const YamlNode& b) {
  auto nothing = [](const YamlNode&, const YamlNode&) {};
  // Nothing is rewritten: the casts only fit the template's signature.
  return nodes_equal_prepared(const_cast<YamlNode&>(a), const_cast<YamlNode&>(b), nothing);
}

// A copy of the whole subtree in `arena`. Text and tags are immutable once in a
// tree and are shared by the copy rather than duplicated.
YamlNode deep_copy(const YamlNode& node, Arena& arena);

// Builds a Mapping with the insertion rule: inserting a key equal to an existing
// one replaces that entry's value, keeps the existing key object and moves the
// entry to the end. Small mappings are searched linearly over a cheap quick
// key stored per entry; from 16 entries on every key is hashed and a hash
// index finds keys. Only keys whose quick keys or hashes match are compared
// in full.
class MappingBuilder {
 public:
  MappingBuilder() = default;
  // Forget all entries, keeping the storage for the next mapping.
  void clear();
  void reserve(std::size_t count);
  // Inserts the pair; returns true when an equal key was already present (its
  // value is then replaced and the entry moved to the end). The nodes are
  // taken by value: two words each, passed in registers.
  bool insert(YamlNode key, YamlNode value);
  std::size_t size() const { return live_; }
  // The value of the entry whose key equals `key`, or null; valid until the
  // next insert.
  const YamlNode* find(const YamlNode& key) const;
  // The finished Mapping node, its entries copied into `arena`; the builder is
  // cleared.
  YamlNode finish(Arena& arena);

 private:
  void rebuild_index();
  std::vector<MapEntry> entries_;  // in order; dead entries are skipped by finish
  // Parallel to entries_: the key's quick key while the builder is small, its
  // hash once it has an index; 0 when dead.
  std::vector<std::uint64_t> hashes_;
  // Open addressing over entries_ positions + 1 (32 bits: fewer than 2^32
  // entries, whose 48-byte entries alone would fill 192 GiB); empty when small.
  std::vector<std::uint32_t> index_;
  std::size_t live_ = 0;
};

// Finds the entry with a key equal to `key`, or null.
const MapEntry* find_entry(const YamlNode& mapping, const YamlNode& key);

// ---- scalar resolution (YAML 1.2 core schema) --------------------------------
// The value of an untagged plain scalar.
ScalarValue resolve_plain_scalar(std::string_view text);
// The node for a scalar carrying a core tag with the given suffix: a Value or
// a BadValue.
YamlNode resolve_core_tagged_scalar(std::string_view text, ScalarStyle style,
                                    std::string_view suffix);
// The resolved node of any scalar: a Value, a Tagged around a Value (allocated
// in `arena`), or a BadValue. `tag` may be null.
YamlNode resolve_scalar(std::string_view text, ScalarStyle style, const YamlTag* tag, Arena& arena);

}  // namespace quorvel
