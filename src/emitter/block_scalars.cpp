// Literal and folded block scalars, and the breaking of long lines.
//
// A string is tried in the folded style (only with a width) and then in the
// literal style before it falls back to double quotes or plain. Folding breaks
// only at single spaces that stand between two characters other than spaces
// and tabs, so no folded line starts or ends with white space and reading the
// block joins the lines with single spaces into the very string it came from;
// paragraphs (runs separated by two line feeds) are separated by two empty
// lines, which read back as those two line feeds.
//
// Block-safe characters are those that may stand in a block scalar as they
// are. U+FEFF, U+FFFE and U+FFFF are left out although their codes lie in the
// block-safe range: a reader takes them only inside quotes (a byte order mark
// also at the start of a document), so text holding one is double-quoted
// instead.
//
// A literal block is checked and written in one pass (write_literal_lines):
// the text is copied as its bytes are scanned, sixteen at a time
// (byte_scan.hpp), and a character that may not stand in a block drops what
// was written, so the text is read once whether or not the block is kept.
#include <cstring>

#include "core/char_classes.hpp"
#include "core/utf8.hpp"
#include "emitter/byte_scan.hpp"
#include "emitter/yaml_emitter.hpp"

namespace quorvel {

namespace {

constexpr std::uint32_t kByteOrderMark = 0xFEFF;

// Calls accept(code) for every character until it returns false; returns
// whether all characters were accepted.
template <class Accept>
bool all_characters(std::string_view text, Accept accept) {
  std::size_t at = 0;
  while (at < text.size()) {
    unsigned char byte = static_cast<unsigned char>(text[at]);
    std::uint32_t code;
    if (byte < 0x80) {
      code = byte;
      ++at;
    } else {
      code = utf8_decode(text, at);
    }
    if (!accept(code)) return false;
  }
  return true;
}

// The bytes the literal writer looks at one by one: controls, 0x7F and up.
bool is_stop_byte(unsigned char byte) { return byte < 0x20 || byte >= 0x7F; }

std::size_t saturating_difference(std::uint64_t total, std::size_t used) {
  return total > used ? static_cast<std::size_t>(total - used) : 0;
}

}  // namespace

bool is_block_safe(std::uint32_t code) {
  if (code >= 0x20 && code <= 0x7E) return true;
  if (code == '\t' || code == '\n' || code == 0x85) return true;
  return code >= 0xA0 && code <= 0xD7FFF && code != kByteOrderMark && code != 0xFFFE &&
         code != 0xFFFF;
}

bool is_block_line(std::string_view text) {
  if (text.empty()) return false;
  std::size_t at = 0;
  if (is_unicode_white_space(utf8_decode(text, at))) return false;
  std::size_t last = text.size() - 1;
  while (last > 0 && (static_cast<unsigned char>(text[last]) & 0xC0) == 0x80) --last;
  if (is_unicode_white_space(utf8_decode(text, last))) return false;
  return all_characters(text,
                        [](std::uint32_t code) { return code != '\n' && is_block_safe(code); });
}

bool break_line(std::string_view text, std::size_t available, std::vector<std::string_view>& lines,
                std::vector<std::size_t>& candidates) {
  const std::size_t total = utf8_length(text);
  if (total == 0 || total <= available) return false;

  // Candidates as pairs of (byte position, character position) of the space.
  candidates.clear();
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if ((static_cast<unsigned char>(c) & 0xC0) == 0x80) continue;
    if (c == ' ' && i > 0 && i + 1 < text.size() && !is_blank(text[i - 1]) &&
        !is_blank(text[i + 1])) {
      candidates.push_back(i);
      candidates.push_back(characters);
    }
    ++characters;
  }
  if (candidates.empty()) return false;

  const std::size_t candidate_count = candidates.size() / 2;
  auto byte_of = [&](std::size_t k) { return candidates[2 * k]; };
  auto chars_of = [&](std::size_t k) { return candidates[2 * k + 1]; };

  std::size_t start_byte = 0, start_chars = 0, next = 0;
  for (;;) {
    std::size_t chosen = next;
    if (chars_of(next) - start_chars <= available) {
      while (chosen + 1 < candidate_count && chars_of(chosen + 1) - start_chars <= available)
        ++chosen;
    }
    lines.push_back(text.substr(start_byte, byte_of(chosen) - start_byte));
    start_byte = byte_of(chosen) + 1;
    start_chars = chars_of(chosen) + 1;
    next = chosen + 1;
    if (total - start_chars <= available || next == candidate_count) break;
  }
  lines.push_back(text.substr(start_byte));
  return true;
}

bool YamlEmitter::try_folded(std::string_view text) {
  const std::size_t available = saturating_difference(width_.width, block_indentation());
  pieces_.clear();

  if (text.find('\n') != std::string_view::npos) {
    // The paragraph case.
    if (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
      return false;
    const bool final_line_feed = text.back() == '\n';
    std::string_view content = final_line_feed ? text.substr(0, text.size() - 1) : text;
    lines_.clear();
    for (std::size_t start = 0;;) {
      std::size_t separator = content.find("\n\n", start);
      if (separator == std::string_view::npos) {
        lines_.push_back(content.substr(start));
        break;
      }
      lines_.push_back(content.substr(start, separator - start));
      start = separator + 2;
    }
    for (std::string_view paragraph : lines_)
      if (!is_block_line(paragraph)) return false;
    bool any_broken = false;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
      if (i > 0) {
        pieces_.emplace_back();
        pieces_.emplace_back();
      }
      if (break_line(lines_[i], available, pieces_, candidates_))
        any_broken = true;
      else
        pieces_.push_back(lines_[i]);
    }
    if (!any_broken) return false;
    write_block(final_line_feed ? ">" : ">-", pieces_, final_line_feed);
    return true;
  }

  // The long line case.
  if (text.size() < 3) return false;
  const std::size_t room = saturating_difference(width_.width, column());
  if (utf8_length(text) <= room && predicted_string_width(text) <= room) return false;
  if (!is_block_line(text)) return false;
  bool has_candidate = false;
  for (std::size_t i = 1; i + 1 < text.size() && !has_candidate; ++i)
    has_candidate = text[i] == ' ' && !is_blank(text[i - 1]) && !is_blank(text[i + 1]);
  if (!has_candidate) return false;
  if (!break_line(text, available, pieces_, candidates_)) pieces_.push_back(text);
  write_block(">-", pieces_, false);
  return true;
}

bool YamlEmitter::try_folded_lines(std::string_view text) {
  // One final line feed is the block's clip chomping; more would be empty
  // lines at its end, which a folded block does not hold so.
  const bool final_line_feed = !text.empty() && text.back() == '\n';
  std::string_view content = final_line_feed ? text.substr(0, text.size() - 1) : text;
  pieces_.clear();
  for (std::size_t start = 0;;) {
    std::size_t feed = content.find('\n', start);
    std::string_view line =
        content.substr(start, feed == std::string_view::npos ? feed : feed - start);
    // Each line must read back as itself: not empty (an empty line is a line
    // feed of its own), no white space at either end (a more indented line
    // keeps its line breaks).
    if (!is_block_line(line)) return false;
    if (!pieces_.empty()) pieces_.emplace_back();
    pieces_.push_back(line);
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  write_block(final_line_feed ? ">" : ">-", pieces_, final_line_feed);
  return true;
}

bool YamlEmitter::try_literal(std::string_view text) { return literal_block<false>(text); }

bool YamlEmitter::try_literal_ascii(std::string_view text) { return literal_block<true>(text); }

template <bool kAsciiOnly>
bool YamlEmitter::literal_block(std::string_view text) {
  if (text.size() >= 2 && text[text.size() - 1] == '\n' && text[text.size() - 2] == '\n')
    return false;
  const std::size_t first_content = text.find_first_not_of('\n');
  if (first_content == std::string_view::npos) return false;

  // The block is written as its lines are checked; a character that may not
  // stand in a block drops what was written.
  const std::size_t start = sink_.size();
  const std::size_t line_start = line_start_;
  const bool final_line_feed = text.back() == '\n';
  write_char('|');
  if (is_blank(text[first_content])) write_char('2');
  if (!final_line_feed) write_char('-');
  if (!write_literal_lines<kAsciiOnly>(final_line_feed ? text.substr(0, text.size() - 1) : text)) {
    sink_.truncate(start);
    line_start_ = line_start;
    return false;
  }
  if (final_line_feed) clipped_block_end_ = sink_.size();
  return true;
}

// One pass over the body of a literal block (the text without its final line
// feed): every line starts with a line feed, and a line that is not empty
// with the indentation; ordinary bytes are copied sixteen at a time, line
// feeds start the next line, tabs and block-safe characters of U+0080 and
// above are copied one by one. False at the first character that may not
// stand in a block (with kAsciiOnly, at the first byte of 0x80 or above),
// with part of the block written.
template <bool kAsciiOnly>
bool YamlEmitter::write_literal_lines(std::string_view body) {
  const std::size_t indentation = block_indentation();
  const unsigned char* const begin = reinterpret_cast<const unsigned char*>(body.data());
  const unsigned char* const end = begin + body.size();
  const unsigned char* at = begin;
  for (;;) {
    // At the start of a line.
    if (at == end || *at == '\n') {
      write_newline();
      if (at == end) return true;
      ++at;
      continue;
    }
    // Room for the rest of the body (at least this line) with its break and
    // indentation, and a step of sixteen bytes more: the line is then copied
    // without a check per step, and committed at its end.
    const std::size_t rest = static_cast<std::size_t>(end - at);
    char* const line = sink_.room(1 + indentation + kSpaceRun + rest + 16);
    line[0] = '\n';
    copy_spaces(line + 1, indentation);
    char* out = line + 1 + indentation;
    // The line's characters, up to its line feed or the end of the body.
    bool line_feed = false;
    for (;;) {
      if (end - at >= 16) {
        const std::size_t ordinary = ordinary_prefix16<ByteScan::Block>(at);
        std::memcpy(out, at, 16);
        out += ordinary;
        at += ordinary;
        if (ordinary == 16) continue;
      } else {
        if (at == end) break;
        if (!is_stop_byte(*at)) {
          *out++ = static_cast<char>(*at++);
          continue;
        }
      }
      const unsigned char byte = *at;
      if (byte == '\n') {
        ++at;
        line_feed = true;
        break;
      }
      if (byte == '\t') {
        *out++ = '\t';
        ++at;
        continue;
      }
      if (kAsciiOnly || byte < 0x80) return false;
      std::size_t next = static_cast<std::size_t>(at - begin);
      if (!is_block_safe(utf8_decode(body, next))) return false;
      const std::size_t length = next - static_cast<std::size_t>(at - begin);
      std::memcpy(out, at, length);
      out += length;
      at = begin + next;
    }
    line_start_ = sink_.size() + 1;
    sink_.commit(static_cast<std::size_t>(out - line));
    if (!line_feed) return true;
  }
}

void YamlEmitter::write_block(std::string_view header, const std::vector<std::string_view>& pieces,
                              bool clipped) {
  write_inline(header);
  const std::size_t indentation = block_indentation();
  for (std::string_view piece : pieces) {
    write_newline();
    if (!piece.empty()) {
      write_spaces(indentation);
      write_inline(piece);
    }
  }
  if (clipped) clipped_block_end_ = sink_.size();
}

}  // namespace quorvel
