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
#include <string>
#include <string_view>
#include <vector>

#include "emitter/emitter.hpp"
#include "loading/node.hpp"

namespace quorvel {

// Keys whose one-line width is above this many characters are written as
// complex keys ("? key"), since YAML limits implicit keys to 1024 characters.
inline constexpr std::size_t kMaxSimpleKeyWidth = 1024;

// ---- scalar text (scalar_presentation.cpp) --------------------------------------
// Whether a string must be double-quoted rather than written plain.
bool needs_quotes(std::string_view text);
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

class YamlEmitter {
 public:
  YamlEmitter(EmitWidth width, std::size_t size_hint) : width_(width) { sink_.reserve(size_hint); }

  std::string emit(const YamlNode* documents, std::size_t count, bool multi);

  // ---- layout (emitter.cpp) ----
  void emit_node(const YamlNode& node);
  void emit_value(bool inline_value, const YamlNode& node);
  void emit_sequence(const YamlNode& node);
  void emit_mapping(const YamlNode& node);
  void emit_tagged(const YamlNode& node);

  // ---- scalars (scalar_presentation.cpp) ----
  void write_scalar(const YamlNode& node);
  void write_string(std::string_view text);
  void write_double_quoted(std::string_view text);

  // ---- block scalars (block_scalars.cpp) ----
  bool try_folded(std::string_view text);
  bool try_literal(std::string_view text);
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
  void write_newline() {
    sink_.push_back('\n');
    line_start_ = sink_.size();
  }
  void write_spaces(std::size_t count) { sink_.append(count, ' '); }
  // level - 1 copies of two spaces.
  void write_indent() {
    if (level_ > 1) write_spaces(2 * (level_ - 1));
  }
  // Characters written since the last line feed.
  std::size_t column() const;
  // Two spaces times the larger of level and 1.
  std::size_t block_indentation() const { return 2 * (level_ > 1 ? level_ : 1); }

 private:
  std::string sink_;
  std::size_t line_start_ = 0;
  EmitWidth width_;
  std::size_t level_ = 0;
  bool key_mode_ = false;
  // Where the last block scalar with "clip" chomping ended; when the text of a
  // single document ends there, one line feed is added (see emit).
  std::size_t clipped_block_end_ = SIZE_MAX;
  // Scratch storage reused by every folded string.
  std::vector<std::string_view> pieces_;
  std::vector<std::string_view> lines_;
  std::vector<std::size_t> candidates_;
};

}  // namespace quorvel
