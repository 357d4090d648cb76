// The emitter object shared by the emitter's files, and the scalar helpers the
// native tests reach directly.
//
// One YamlEmitter writes one call's documents into one growable string in a
// single pass. The column (characters since the last line feed) is only needed
// to decide whether a long string is folded, so instead of counting on every
// write the emitter remembers where the current line starts and counts that
// line's characters when it asks. The walk recurses once per level of the
// tree; the trees it receives come from the R to YAML conversion, whose
// nesting limit (kMaxNestingDepth in src/r_to_yaml) bounds that recursion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/limits.hpp"
#include "core/node.hpp"
#include "core/yaml_1_1.hpp"
#include "emitter/emitter.hpp"
#include "emitter/plain_ascii.hpp"
#include "emitter/text_sink.hpp"

namespace quorvel {

// ---- scalar text (scalar_presentation.cpp) --------------------------------------
// Whether a string must be double-quoted rather than written plain.
bool needs_quotes(std::string_view text);
// Whether the text holds a byte that none of the number and timestamp forms
// of YAML 1.2 and 1.1 has: then neither schema reads it as a number or a
// timestamp, and needs_quotes asks neither.
bool has_byte_outside_number_forms(std::string_view text);
// Whether a YAML 1.1 reader takes the plain text for something other than a
// string, and the quick test of its words: core/yaml_1_1.hpp.
// Whether the text (not empty) has the first byte and the length of one of
// the core schema's words ("~", null, true, false in any of their spellings),
// which every YAML 1.1 reader knows too; false means it is none.
inline bool may_be_core_schema_word(std::string_view text) {
  switch (text[0]) {
    case '~':
      return text.size() == 1;
    case 'n':
    case 'N':
    case 't':
    case 'T':
      return text.size() == 4;
    case 'f':
    case 'F':
      return text.size() == 5;
    default:
      return false;
  }
}
// The characters a string occupies on one line: its length, plus the quotes and
// the extra characters of its escapes when it needs quotes.
std::size_t predicted_string_width(std::string_view text);
// The width of a mapping key written on one line, or false when the node can
// only be a complex key.
bool key_width(const YamlNode& node, std::size_t& width);
// The text of a tag: "!" and the suffix for the handle "!", else handle, "!",
// suffix.
std::string tag_text(const YamlTag& tag);

// ---- numbers (double_format.cpp) ---------------------------------------------------
// Room for the longest text format_double writes (309 integer digits and ".0",
// or "-0." with 323 zeros and 17 digits).
inline constexpr std::size_t kDoubleTextCapacity = 400;
// Writes the shortest round-trip digits of `value` in positional notation
// (".NaN", ".Inf" and "-.Inf" for the special values) into `buffer`, which
// holds kDoubleTextCapacity bytes; returns the length.
std::size_t format_double(double value, char* buffer);
// Writes the decimal text of `value` into `buffer` (at least 21 bytes).
std::size_t format_integer(std::int64_t value, char* buffer);
// The most bytes format_integer writes: a sign and 19 digits.
inline constexpr std::size_t kIntegerTextCapacity = 21;

// ---- block scalars (block_scalars.cpp) -----------------------------------------------
// Characters that may stand in a literal or folded block.
bool is_block_safe(std::uint32_t code);
// Not empty, no line feed, no White_Space at either end, all block-safe.
bool is_block_line(std::string_view text);
// The lines of `text` folded to `available` characters (byte slices of text),
// appended to `lines`; false (and nothing appended) when the text fits or has
// no place to break. `candidates` is scratch storage.
bool break_line(std::string_view text, std::size_t available, std::vector<std::string_view>& lines,
                std::vector<std::size_t>& candidates);

// Whether a string mapping key is written on its line (simple) rather than
// after "? " (complex).
bool is_simple_string_key(std::string_view text);

class YamlEmitter {
  // Spaces copied in runs for indentation.
  static constexpr std::size_t kSpaceRun = 16;
  static constexpr char kSpaces[kSpaceRun + 1] = "                ";

 public:
  YamlEmitter(EmitWidth width, std::size_t size_hint) : width_(width) { sink_.reserve(size_hint); }

  std::string emit(const YamlNode* documents, std::size_t count, bool multi);

  // ---- documents written piece by piece (the R to YAML walk) ----
  // "---\n", level 0, key mode off.
  void begin_document();
  // After the last document: the final line feed a single document needs when
  // it ends with a block scalar that keeps its line feed (see emit).
  void finish(bool multi);
  TextSink take_text() { return std::move(sink_); }
  // The most bytes the text is wanted to hold, and whether it holds more
  // (TextSink::set_limit).
  void limit_text(std::size_t bytes) { sink_.set_limit(bytes); }
  bool text_exceeded() const { return sink_.exceeded(); }

  // Nesting of block collections written by a caller's own walk.
  void enter_collection() { ++level_; }
  void leave_collection() { --level_; }
  std::size_t level() const { return level_; }
  // The line break and indentation before every entry of a block collection
  // but its first.
  void write_entry_break() { write_line_break(level_ > 1 ? 2 * (level_ - 1) : 0); }
  // What every block sequence entry starts with: for all but the first the
  // line break and indentation, then "- " (the space that emit_value writes
  // before a scalar item).
  void begin_scalar_item(bool first) {
    if (first) {
      write_pair('-', ' ');
      return;
    }
    const std::size_t indentation = level_ > 1 ? 2 * (level_ - 1) : 0;
    char* out = sink_.room(indentation + 3 + kSpaceRun);
    out[0] = '\n';
    copy_spaces(out + 1, indentation);
    out[indentation + 1] = '-';
    out[indentation + 2] = ' ';
    line_start_ = sink_.size() + 1;
    sink_.commit(indentation + 3);
  }
  // Whether strings may be folded (a width was given): then even a plain
  // string's form depends on the room left on its line.
  bool folds_strings() const { return width_.limited; }
  // A sequence item that is a string, written when it is plain ASCII text
  // (copy_if_plain_ascii) and no width is given: the break and indentation
  // for all but the first item, "- " and the text, in one pass with one check
  // of the room. False, with nothing written, for any other string.
  bool write_plain_item(bool first, std::string_view text) {
    const std::size_t indentation = first ? 0 : (level_ > 1 ? 2 * (level_ - 1) : 0);
    const std::size_t prefix = first ? 2 : indentation + 3;
    char* out = sink_.room(prefix + text.size() + kSpaceRun);
    // The indentation in runs of kSpaceRun spaces (the room holds one run more
    // than the item needs), then "- " over the end of the last run, then the
    // text; nothing counts until the commit.
    out[0] = '\n';
    copy_spaces(out + 1, indentation);
    out[prefix - 2] = '-';
    out[prefix - 1] = ' ';
    if (!copy_if_plain_ascii(text, out + prefix)) return false;
    if (!first) line_start_ = sink_.size() + 1;
    sink_.commit(prefix + text.size());
    return true;
  }
  // A value (after a key or "-") that is a string, written as " " and the
  // text when it is plain ASCII text and no width is given; false, with
  // nothing written, for any other string.
  bool write_plain_value(std::string_view text) {
    char* out = sink_.room(text.size() + 1);
    if (!copy_if_plain_ascii(text, out + 1)) return false;
    out[0] = ' ';
    sink_.commit(text.size() + 1);
    return true;
  }
  // A value (after a key or "-") that is a string holding a line feed,
  // written as " " and a literal block when it is ASCII text that a literal
  // block holds and no width is given; false, with nothing written,
  // otherwise (as for a value that write_plain_value did not write).
  bool write_literal_value(std::string_view text) {
    if (text.empty() || std::memchr(text.data(), '\n', text.size()) == nullptr) return false;
    return write_literal_with_line_feed(text);
  }
  // A value that is a string, written by write_plain_value or else by
  // write_literal_value; false, with nothing written, when neither writes it.
  // A text of a line or more is looked at for a line feed first: then it is
  // no plain text, and the plain test would copy it up to its first line feed
  // for nothing.
  bool write_plain_or_literal_value(std::string_view text) {
    if (text.size() >= kLongValue) {
      if (std::memchr(text.data(), '\n', text.size()) != nullptr)
        return write_literal_with_line_feed(text);
      return write_plain_value(text);
    }
    return write_plain_value(text) || write_literal_value(text);
  }
  // A mapping key that is a string, written with its ':' when it is plain
  // ASCII text (then it is a simple key whatever the width, up to
  // kMaxImplicitKeyLength characters); false, with nothing written, otherwise.
  bool write_plain_key(std::string_view text) {
    if (text.size() > kMaxImplicitKeyLength) return false;
    char* out = sink_.room(text.size() + 1);
    if (!copy_if_plain_ascii(text, out)) return false;
    out[text.size()] = ':';
    sink_.commit(text.size() + 1);
    return true;
  }
  // What a non-empty collection that is the value of a simple key, or that is
  // tagged, writes before its first entry: a line break and the indentation of
  // the entries.
  void write_collection_break() { write_line_break(2 * level_); }
  // Scalars without a node.
  void write_null() { write_char('~'); }
  void write_boolean(bool value) { write_inline(value ? std::string_view("true") : "false"); }
  void write_integer(std::int64_t value) {
    sink_.commit(format_integer(value, sink_.room(kIntegerTextCapacity)));
  }
  void write_double(double value) {
    sink_.commit(format_double(value, sink_.room(kDoubleTextCapacity)));
  }
  // A mapping key that is a string, written in key mode.
  void write_key_string(std::string_view text) {
    key_mode_ = true;
    write_string(text);
    key_mode_ = false;
  }
  // A tag, then what separates it from its node: a line break and the
  // entries' indentation before a non-empty (block) collection, so that the
  // tag line ends with the tag, and a space before anything else.
  void write_tag(const YamlTag& tag, bool before_block_collection) {
    write_inline(tag_text(tag));
    if (before_block_collection)
      write_collection_break();
    else
      write_char(' ');
  }

  // ---- layout (emitter.cpp) ----
  void emit_node(const YamlNode& node);
  void emit_value(bool inline_value, const YamlNode& node);
  void emit_sequence(const YamlNode& node);
  void emit_mapping(const YamlNode& node);
  void emit_tagged(const YamlNode& node);

  // ---- flow style (flow_style.cpp) ----
  // `node` on one line in flow style, as a flow collection's entry or a key
  // (with `key`) there; a string at the top in `style` where it can be.
  // False (the text written so far left for the caller to drop) where no flow
  // text can hold the node: a string refusing `style`, or a collection as a key.
  bool emit_flow(const YamlNode& node, StringStyle style, bool key);

  // ---- scalars (scalar_presentation.cpp) ----
  void write_scalar(const YamlNode& node);
  // The string in the form the emitter chooses for its context (block or
  // flow, key or not).
  void write_string(std::string_view text);
  // The string in `style`; false, with nothing written, where that style
  // cannot hold it in this context (Any always can).
  bool write_string_as(std::string_view text, StringStyle style);
  void write_double_quoted(std::string_view text);
  void write_single_quoted(std::string_view text);
  // Whether the string may stand as a plain scalar here (in a flow collection
  // no flow indicator may stand in it).
  bool fits_plain(std::string_view text) const;

  // ---- block scalars (block_scalars.cpp) ----
  bool try_folded(std::string_view text);
  bool try_literal(std::string_view text);
  // try_literal for text known to be valid UTF-8 only if it is ASCII: false,
  // with nothing written, at the first byte of 0x80 or above.
  bool try_literal_ascii(std::string_view text);
  // A folded block whose lines are the string's lines, each line feed an
  // empty line between them, none broken; false, with nothing written, for a
  // string it cannot hold so.
  bool try_folded_lines(std::string_view text);
  void write_block(std::string_view header, const std::vector<std::string_view>& pieces,
                   bool clipped);

  // ---- the sink ----
  // A piece that may hold line feeds.
  void write(std::string_view piece) {
    sink_.append(piece.data(), piece.size());
    for (std::size_t at = piece.size(); at > 0; --at) {
      if (piece[at - 1] == '\n') {
        line_start_ = sink_.size() - piece.size() + at;
        break;
      }
    }
  }
  // A piece known to hold no line feed.
  void write_inline(std::string_view piece) { sink_.append(piece.data(), piece.size()); }
  void write_char(char c) { sink_.push_back(c); }
  // Two characters, such as "- " or ": ".
  void write_pair(char first, char second) {
    char* out = sink_.room(2);
    out[0] = first;
    out[1] = second;
    sink_.commit(2);
  }
  void write_newline() {
    sink_.push_back('\n');
    line_start_ = sink_.size();
  }
  // A line feed and `indentation` spaces, with one check of the room.
  void write_line_break(std::size_t indentation) {
    char* out = sink_.room(indentation + 1 + kSpaceRun);
    out[0] = '\n';
    copy_spaces(out + 1, indentation);
    line_start_ = sink_.size() + 1;
    sink_.commit(indentation + 1);
  }
  // `count` spaces at `out`, in runs of kSpaceRun: the room there must hold
  // kSpaceRun bytes more, which the last run may write over.
  static void copy_spaces(char* out, std::size_t count) {
    for (std::size_t at = 0; at < count; at += kSpaceRun) std::memcpy(out + at, kSpaces, kSpaceRun);
  }
  void write_spaces(std::size_t count) { sink_.append_spaces(count); }
  // level - 1 copies of two spaces.
  void write_indent() {
    if (level_ > 1) write_spaces(2 * (level_ - 1));
  }
  // Characters written since the last line feed.
  std::size_t column() const;
  // Two spaces times the larger of level and 1.
  std::size_t block_indentation() const { return 2 * (level_ > 1 ? level_ : 1); }

 private:
  template <bool kAsciiOnly>
  bool literal_block(std::string_view text);
  template <bool kAsciiOnly>
  bool write_literal_lines(std::string_view body);

  // The length from which write_plain_or_literal_value looks for a line feed
  // before it tries the plain form.
  static constexpr std::size_t kLongValue = 64;

  // write_literal_value for a text known to hold a line feed.
  bool write_literal_with_line_feed(std::string_view text) {
    const std::size_t start = sink_.size();
    write_char(' ');
    if (try_literal_ascii(text)) return true;
    sink_.truncate(start);
    return false;
  }

  TextSink sink_;
  std::size_t line_start_ = 0;
  EmitWidth width_;
  std::size_t level_ = 0;
  bool key_mode_ = false;
  bool flow_mode_ = false;  // inside emit_flow
  // Where the last block scalar with "clip" chomping ended; when the text of a
  // single document ends there, one line feed is added (see emit).
  std::size_t clipped_block_end_ = SIZE_MAX;
  // Scratch storage reused by every folded string.
  std::vector<std::string_view> pieces_;
  std::vector<std::string_view> lines_;
  std::vector<std::size_t> candidates_;
};

}  // namespace quorvel
