// The node tree shared by both directions of the package.
//
// Loading builds one tree per YAML document, the R to YAML conversion builds
// trees from R values, the emitter writes them and the debug dump prints them.
// A YamlNode is a small plain value (32 bytes): children, entries, tags and text
// live in the Arena that owns the tree, so copying a node struct is a cheap move
// of the subtree, and `deep_copy` is the real copy. Text may also point into
// storage that outlives the tree (the input text of a load, R's string cache
// during formatting); no node frees anything.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "arena.hpp"

namespace quorvel {

enum class NodeKind : std::uint8_t {
  Representation,  // a scalar as the parser delivered it, not yet typed
  Value,           // a typed scalar
  Sequence,
  Mapping,
  Tagged,          // a tag around exactly one inner node
  Alias,           // never produced: loading replaces aliases by copies
  BadValue,        // a value that was not made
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

class YamlNode {
 public:
  YamlNode() = default;  // BadValue

  // ---- construction -------------------------------------------------------
  // `tag` may be null (no tag); it must outlive the node (normally arena-held).
  static YamlNode representation(std::string_view text, ScalarStyle style, const YamlTag* tag) {
    YamlNode node(NodeKind::Representation);
    node.style_ = style;
    node.size_ = text.size();
    node.pointer_.text = text.data();
    node.payload_.tag = tag;
    return node;
  }
  static YamlNode value(const ScalarValue& scalar) {
    YamlNode node(NodeKind::Value);
    node.scalar_ = scalar.kind;
    switch (scalar.kind) {
      case ScalarKind::Null: break;
      case ScalarKind::Boolean: node.boolean_ = scalar.boolean; break;
      case ScalarKind::Integer: node.payload_.integer = scalar.integer; break;
      case ScalarKind::FloatingPoint: node.payload_.real = scalar.real; break;
      case ScalarKind::String:
        node.size_ = scalar.text.size();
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
    node.size_ = count;
    node.pointer_.items = items;
    return node;
  }
  // `entries` is an arena array of `count` entries with distinct keys, in order.
  // Build it with MappingBuilder, which applies the insertion rule.
  static YamlNode mapping(MapEntry* entries, std::size_t count) {
    YamlNode node(NodeKind::Mapping);
    node.size_ = count;
    node.pointer_.entries = entries;
    return node;
  }
  // `inner` is an arena-held node.
  static YamlNode tagged(const YamlTag* tag, YamlNode* inner) {
    YamlNode node(NodeKind::Tagged);
    node.pointer_.inner = inner;
    node.payload_.tag = tag;
    return node;
  }
  static YamlNode alias(std::uint64_t anchor_id) {
    YamlNode node(NodeKind::Alias);
    node.payload_.anchor = anchor_id;
    return node;
  }
  static YamlNode bad_value() { return YamlNode(); }

  // ---- access ---------------------------------------------------------------
  NodeKind kind() const { return kind_; }

  // Representation
  ScalarStyle style() const { return style_; }
  // Representation: the optional tag (null when absent); Tagged: the tag.
  const YamlTag* tag() const { return payload_.tag; }
  // Representation, or Value holding a String.
  std::string_view text() const { return std::string_view(pointer_.text, size_); }

  // Value
  ScalarKind scalar_kind() const { return scalar_; }
  bool boolean() const { return boolean_; }
  std::int64_t integer() const { return payload_.integer; }
  double real() const { return payload_.real; }
  ScalarValue scalar() const {
    ScalarValue scalar;
    scalar.kind = scalar_;
    switch (scalar_) {
      case ScalarKind::Null: break;
      case ScalarKind::Boolean: scalar.boolean = boolean_; break;
      case ScalarKind::Integer: scalar.integer = payload_.integer; break;
      case ScalarKind::FloatingPoint: scalar.real = payload_.real; break;
      case ScalarKind::String: scalar.text = text(); break;
    }
    return scalar;
  }

  // Sequence
  std::size_t size() const { return size_; }  // items of a Sequence, entries of a Mapping
  YamlNode* items() const { return pointer_.items; }
  YamlNode& item(std::size_t i) const { return pointer_.items[i]; }

  // Mapping
  MapEntry* entries() const { return pointer_.entries; }
  inline MapEntry& entry(std::size_t i) const;

  // Tagged
  YamlNode* inner() const { return pointer_.inner; }

  // Alias
  std::uint64_t anchor_id() const { return payload_.anchor; }

 private:
  explicit YamlNode(NodeKind kind) : kind_(kind) {}

  NodeKind kind_ = NodeKind::BadValue;
  ScalarStyle style_ = ScalarStyle::Plain;
  ScalarKind scalar_ = ScalarKind::Null;
  bool boolean_ = false;
  std::size_t size_ = 0;
  union Pointer {
    const char* text;
    YamlNode* items;
    MapEntry* entries;
    YamlNode* inner;
  } pointer_{nullptr};
  union Payload {
    const YamlTag* tag;
    std::int64_t integer;
    double real;
    std::uint64_t anchor;
  } payload_{nullptr};
};

struct MapEntry {
  YamlNode key;
  YamlNode value;
};

inline MapEntry& YamlNode::entry(std::size_t i) const { return pointer_.entries[i]; }

// ---- equality, hashing, copying ---------------------------------------------
// Nodes of different kinds are never equal; Representations compare text, style
// and tag; Values compare kind and payload, with any NaN equal to any NaN and
// 0.0 equal to -0.0; collections compare element by element in order; BadValue
// equals BadValue. The hash agrees with this equality.
bool nodes_equal(const YamlNode& a, const YamlNode& b);
std::uint64_t node_hash(const YamlNode& node);

// A copy of the whole subtree in `arena`. Text and tags are immutable once in a
// tree and are shared by the copy rather than duplicated.
YamlNode deep_copy(const YamlNode& node, Arena& arena);

// Builds a Mapping with the insertion rule: inserting a key equal to an existing
// one replaces that entry's value, keeps the existing key object and moves the
// entry to the end. Small mappings are searched linearly; from a few dozen
// entries on a hash index finds keys.
class MappingBuilder {
 public:
  MappingBuilder() = default;
  // Forget all entries, keeping the storage for the next mapping.
  void clear();
  void reserve(std::size_t count);
  // Inserts the pair; returns true when an equal key was already present (its
  // value is then replaced and the entry moved to the end).
  bool insert(const YamlNode& key, const YamlNode& value);
  std::size_t size() const { return live_; }
  // The finished Mapping node, its entries copied into `arena`; the builder is
  // cleared.
  YamlNode finish(Arena& arena);

 private:
  void rebuild_index();
  std::vector<MapEntry> entries_;    // in order; dead entries are skipped by finish
  std::vector<std::uint8_t> dead_;   // parallel to entries_
  std::vector<std::uint32_t> index_; // open addressing over entries_ positions + 1; empty when small
  std::vector<std::uint64_t> hashes_;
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
YamlNode resolve_scalar(std::string_view text, ScalarStyle style, const YamlTag* tag,
                        Arena& arena);

}  // namespace quorvel
