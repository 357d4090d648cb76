// The scanner's structure: the token queue, indentation, simple keys,
// indicators, directives, anchors and tags. Scalars are in scalar_scan.cpp.
//
// The rules that the YAML 1.2 grammar states as productions appear here as
// checks at the token that breaks them: a block collection opens only at the
// start of a line or right after "-", "?" or an explicit ":"; tabs never count
// as indentation; an implicit key of a block mapping or a flow sequence stays
// on one line and within 1024 characters, while a key inside a flow mapping may
// span lines; lines of a flow collection inside a block are indented further
// than the block.
#include "scanner.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "closing_search.hpp"
#include "core/char_classes.hpp"
#include "core/limits.hpp"
#include "core/line_scan.hpp"
#include "core/utf8.hpp"
#include "text_check.hpp"

namespace quorvel {

namespace {

// An implicit key of a block mapping or a flow pair spans at most this many
// bytes from its start.
constexpr std::size_t kMaxSimpleKeyLength = kMaxImplicitKeyLength;

// What is wrong with %-decoded tag bytes that are not valid UTF-8.
const char* utf8_fault(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size();) {
    unsigned char lead = static_cast<unsigned char>(bytes[at]);
    int length = utf8_sequence_length(lead);
    if (length == 0) return "while parsing a tag, found an incorrect leading UTF-8 byte";
    for (int i = 1; i < length; ++i)
      if (at + i >= bytes.size() || (static_cast<unsigned char>(bytes[at + i]) & 0xC0) != 0x80)
        return "while parsing a tag, found an incorrect trailing UTF-8 byte";
    if (!is_valid_utf8(bytes.substr(at, static_cast<std::size_t>(length))))
      return "while parsing a tag, found an invalid UTF-8 codepoint";
    at += static_cast<std::size_t>(length);
  }
  return "while parsing a tag, found an invalid UTF-8 codepoint";
}

// Bytes that start a plain scalar wherever they stand: not white space or a
// control character, not DEL, and none of the indicators (bytes from 0x80 up,
// UTF-8 lead bytes, do).
struct PlainAlways {
  bool byte[256] = {};
  constexpr PlainAlways() {
    for (int c = 0x21; c < 0x100; ++c) byte[c] = c != 0x7F;
    for (char c : {'-', '?', ':', ',', '[', ']', '{', '}', '#', '&', '*', '!', '|', '>', '\'', '"',
                   '%', '@', '`'})
      byte[static_cast<unsigned char>(c)] = false;
  }
};
constexpr PlainAlways kPlainAlways;

// Bytes after leading spaces that need the full white space scan: a tab, a
// comment, a line break, and the first byte of a byte order mark.
struct LayoutBytes {
  bool byte[256] = {};
  constexpr LayoutBytes() {
    for (char c : {'\t', '#', '\n', '\r', '\xEF'}) byte[static_cast<unsigned char>(c)] = true;
  }
};
constexpr LayoutBytes kLayoutBytes;

}  // namespace

namespace {

// The token queue and scratch buffer of the last scanner that ended, for the
// next one: a load of a small text would otherwise grow both from nothing and
// fault their fresh pages in again each time (the queue grows to a few
// hundred tokens before its first compaction). Storage beyond the caps goes
// back to the system as before. One spare for the process; a scanner that
// finds another thread at it does without.
struct SpareScannerStorage {
  static constexpr std::size_t kMaxTokens = 4096;
  static constexpr std::size_t kMaxScratchBytes = std::size_t{1} << 20;
  std::atomic<bool> busy{false};
  std::vector<Token> tokens;
  std::string scratch;

  bool lock() { return !busy.exchange(true, std::memory_order_acquire); }
  void unlock() { busy.store(false, std::memory_order_release); }
};

// Destroyed when the program ends, when no scanner is running.
SpareScannerStorage& spare_scanner_storage() {
  static SpareScannerStorage spare;
  return spare;
}

}  // namespace

Scanner::Scanner(std::string_view input)
    : begin_(input.data()),
      end_(input.data() + input.size()),
      cur_(input.data()),
      line_start_(input.data()),
      column_ptr_(input.data()),
      ascii_from_(input.data()),
      ascii_end_(input.data()),
      checked_end_(input.data()) {
  simple_keys_.emplace_back();
  SpareScannerStorage& spare = spare_scanner_storage();
  if (spare.lock()) {
    tokens_.swap(spare.tokens);
    scratch_.swap(spare.scratch);
    spare.unlock();
  }
  scratch_.clear();
  if (tokens_.size() < 16) tokens_.resize(16);
  capacity_ = tokens_.size();
  fetch_stream_start();  // cannot fail: nothing before it is unreadable
  ready_ = tail_;
}

Scanner::~Scanner() {
  SpareScannerStorage& spare = spare_scanner_storage();
  if (!spare.lock()) return;
  if (tokens_.size() <= SpareScannerStorage::kMaxTokens && tokens_.size() > spare.tokens.size())
    tokens_.swap(spare.tokens);
  if (scratch_.capacity() <= SpareScannerStorage::kMaxScratchBytes &&
      scratch_.capacity() > spare.scratch.capacity())
    scratch_.swap(spare.scratch);
  spare.unlock();
}

std::size_t Scanner::release_spare_storage() {
  SpareScannerStorage& spare = spare_scanner_storage();
  if (!spare.lock()) return 0;
  std::string none;  // the bytes a string holds in itself are not released
  std::size_t released =
      spare.tokens.size() * sizeof(Token) + spare.scratch.capacity() - none.capacity();
  std::vector<Token>().swap(spare.tokens);
  none.swap(spare.scratch);
  spare.unlock();
  return released;
}

void Scanner::compact() {
  std::copy(tokens_.begin() + static_cast<std::ptrdiff_t>(head_),
            tokens_.begin() + static_cast<std::ptrdiff_t>(tail_), tokens_.begin());
  tail_ -= head_;
  ready_ -= head_;
  head_ = 0;
  const Token* first = tokens_.data();
  const Token* last = first + tail_;
  std::size_t low = scratch_.size();
  for (const Token* token = first; token < last; ++token) {
    if (!token->value.pointer && token->value.size > 0 && token->value.offset < low)
      low = token->value.offset;
    if (has_handle(*token) && !token->handle.pointer && token->handle.size > 0 &&
        token->handle.offset < low)
      low = token->handle.offset;
  }
  if (low == 0) return;
  scratch_.erase(0, low);
  for (Token* token = tokens_.data(); token < tokens_.data() + tail_; ++token) {
    if (!token->value.pointer)
      token->value.offset = token->value.offset >= low ? token->value.offset - low : 0;
    if (has_handle(*token) && !token->handle.pointer)
      token->handle.offset = token->handle.offset >= low ? token->handle.offset - low : 0;
  }
}

// Grows the known ASCII bytes to cover the current line up to `at` and a
// little further, eight bytes at a time, stopping at the first byte that is
// not ASCII. True when the line up to `at` is ASCII.
bool Scanner::extend_ascii(const char* at) {
  if (line_start_ < ascii_from_ || line_start_ > ascii_end_) ascii_from_ = ascii_end_ = line_start_;
  // How far past `at` to look: a few short lines' worth, so that one look
  // serves the marks of the next lines too (the known bytes go on across line
  // starts) without scanning far into text that may never be reached.
  constexpr std::ptrdiff_t kAsciiLookAhead = 256;
  const char* goal = end_ - at > kAsciiLookAhead ? at + kAsciiLookAhead : end_;
  const char* p = ascii_end_;
  for (; goal - p >= 8; p += 8) {
    std::uint64_t block;
    std::memcpy(&block, p, 8);
    if (block & 0x8080808080808080ULL) break;
  }
  while (p < goal && static_cast<unsigned char>(*p) < 0x80) ++p;
  ascii_end_ = p;
  return at <= p;
}

const char* Scanner::find_fault(const char* from, const char* goal) const {
  const char* found = find_unreadable_byte(from, goal, end_);
  while (found < goal && found >= quoted_from_ && found < quoted_to_) {
    int length = quoted_only_length(found, end_);
    if (length == 0) break;
    found = find_unreadable_byte(found + length, goal, end_);
  }
  return found;
}

void Scanner::fail_at_unreadable_byte_up_to(const Mark& mark) {
  const char* at = begin_ + mark.offset;
  if (at >= checked_end_) {
    const char* found = find_fault(checked_end_, at < end_ ? at + 1 : end_);
    if (found <= at && found < end_) fail_unreadable(found);
  }
}

void Scanner::fail(const char* message, const Mark& mark) {
  fail_at_unreadable_byte_up_to(mark);
  throw SyntaxFailure{ParseError{message, mark}};
}

void Scanner::fail_unclosed(const char* message, const Mark& mark, const Mark& opening) {
  fail_at_unreadable_byte_up_to(mark);
  ParseError error{message, mark};
  error.has_opening = true;
  error.opening = opening;
  throw SyntaxFailure{std::move(error)};
}

void Scanner::fail_unreadable(const char* at) {
  std::string message;
  if (quoted_only_length(at, end_) > 0) {
    message = "found `" + shown_character(at, end_) + "', which may only stand inside quotes";
  } else if (static_cast<unsigned char>(*at) < 0x80) {
    message = "unexpected character: `" + shown_character(at, end_) + "'";
  } else {
    message = "found an invalid UTF-8 byte `" + shown_character(at, end_) + "'";
  }
  throw SyntaxFailure{ParseError{message, mark_anywhere(at)}};
}

Mark Scanner::mark_anywhere(const char* at) {
  if (at >= line_start_) return mark_at(at);
  Mark mark;
  mark.offset = static_cast<std::size_t>(at - begin_);
  const char* start = begin_;
  for (const char* p = begin_; p < at; ++p) {
    if (*p == '\n' || (*p == '\r' && (p + 1 >= end_ || p[1] != '\n'))) {
      ++mark.line;
      start = p + 1;
    }
  }
  if (at - start >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0)
    start += 3;  // a byte order mark
  for (const char* p = start; p < at; ++p)
    mark.column += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  return mark;
}

void Scanner::check_text() {
  // How far past the scanner to check: far enough that the check runs seldom,
  // near enough that the text is still in the cache when the scanner reads it.
  constexpr std::ptrdiff_t kCheckAhead = 16384;
  const char* goal = end_ - cur_ > kCheckAhead ? cur_ + kCheckAhead : end_;
  const char* found = find_fault(checked_end_, goal);
  checked_end_ = found;
  if (found < cur_) fail_unreadable(found);
}

void Scanner::fail_misplaced_byte_order_mark() {
  // The mark is the fault, unless one comes before it.
  if (checked_end_ < cur_) {
    const char* found = find_fault(checked_end_, cur_);
    if (found < cur_) fail_unreadable(found);
  }
  throw SyntaxFailure{
      ParseError{"a byte order mark may only stand before a document", mark_at(cur_)}};
}

// Each document prefix may begin with a byte order mark, and prefixes may
// follow one another: a line may begin with several.
void Scanner::skip_byte_order_marks() {
  while (end_ - cur_ >= 3 && std::memcmp(cur_, "\xEF\xBB\xBF", 3) == 0) {
    if (!byte_order_mark_allowed()) fail_misplaced_byte_order_mark();
    skip_byte_order_mark();
  }
}

void Scanner::skip_byte_order_mark() {
  // The check stops at every U+FEFF; one that opens a document prefix is
  // passed here, after the text before it is checked.
  if (checked_end_ <= cur_) {
    const char* found = find_fault(checked_end_, cur_);
    if (found < cur_) fail_unreadable(found);
    checked_end_ = cur_ + 3;
  }
  cur_ += 3;
  line_start_ = column_ptr_ = cur_;
  column_ = 0;
}

bool Scanner::at_document_indicator() const {
  if (cur_ != line_start_ || end_ - cur_ < 3) return false;
  if (!((cur_[0] == '-' && cur_[1] == '-' && cur_[2] == '-') ||
        (cur_[0] == '.' && cur_[1] == '.' && cur_[2] == '.')))
    return false;
  return is_blankz(at(3));
}

// ---- the token queue -------------------------------------------------------

void Scanner::fetch_more_tokens() {
  for (;;) {
    if (head_ < tail_ && !must_look_ahead()) break;
    if (stream_end_produced_) {
      ready_ = tail_;
      return;
    }
    fetch_next_token();
    if (cur_ > checked_end_) check_text();
  }
  // must_look_ahead() has just found the earliest pending key (or none, or
  // one whose token is taken: either way the whole queue is settled).
  std::size_t queued = tail_ - head_;
  std::size_t ahead = look_ahead_number_ - tokens_taken_;
  ready_ = head_ + (ahead < queued ? ahead : queued);
}

void Scanner::grow_queue() {
  tokens_.resize(tokens_.size() * 2);
  capacity_ = tokens_.size();
}

// append() and push_token() run once per token and are used only in this file:
// inlined into their callers, a token costs no call (2-3% of a load of flow
// collections or records).
QUORVEL_ALWAYS_INLINE Token& Scanner::append(TokenKind kind, const Mark& start, const Mark& end) {
  Token& token = push_token(kind);
  token.start = start;
  token.end = end;
  token.value = TextRef();
  return token;
}

QUORVEL_ALWAYS_INLINE Token& Scanner::push_token(TokenKind kind) {
  if (tail_ == capacity_) grow_queue();
  Token& token = tokens_[tail_++];
  token.kind = kind;
  token.style = ScalarStyle::Plain;
  token.before = 0;
  last_kind_ = kind;
  last_line_ = line_;
  compact_allowed_ = false;
  json_like_ = false;
  if (kind != TokenKind::DocumentEnd && kind != TokenKind::VersionDirective &&
      kind != TokenKind::TagDirective && kind != TokenKind::ReservedDirective &&
      kind != TokenKind::StreamStart)
    in_document_ = true;
  return token;
}

// A simple key's Key (and the BlockMappingStart it opens) go before the key's
// first token, token `number`, which is still queued: a key holds the queue
// back until it is settled. The key was saved where that token starts, so the
// implied tokens sit at its start.
void Scanner::insert(std::size_t number, TokenKind kind) {
  Token& token = tokens_[head_ + (number - tokens_taken_)];
  token.before |= kind == TokenKind::Key ? kKeyBefore : kMappingBefore;
}

// The first token, queued as the scanner is made, so that fetching the
// others asks nothing about it.
void Scanner::fetch_stream_start() {
  // A byte order mark may open the stream.
  if (end_ - cur_ >= 3 && std::memcmp(cur_, "\xEF\xBB\xBF", 3) == 0) skip_byte_order_mark();
  Mark mark = mark_at(cur_);
  append(TokenKind::StreamStart, mark, mark);
  simple_key_allowed_ = true;
  last_line_ = 0;
}

void Scanner::fetch_next_token() {
  scan_to_next_token();
  here_ = mark_at(cur_);
  stale_simple_keys();
  if (flows_.empty()) {
    std::ptrdiff_t column = static_cast<std::ptrdiff_t>(here_.column);
    if (indent_ > column) unroll_indent(column);
  }
  if (at_end()) {
    fetch_stream_end();
    return;
  }
  char c = *cur_;
  if (cur_ == line_start_) {
    if (c == '%') {
      if (in_document_) fail_here("missing explicit document end marker before directive");
      fetch_directive();
      return;
    }
    if (at_document_indicator()) {
      fetch_document_indicator(c == '-' ? TokenKind::DocumentStart : TokenKind::DocumentEnd);
      return;
    }
  }
  if (first_on_line_) check_line_layout();
  // Most tokens are plain scalars that start with a character that is never
  // an indicator: straight to the scalar, past the indicator tests below.
  if (kPlainAlways.byte[static_cast<unsigned char>(c)]) {
    fetch_plain_scalar();
    return;
  }
  char next = at(1);
  switch (c) {
    case '[':
      fetch_flow_collection_start(false);
      return;
    case '{':
      fetch_flow_collection_start(true);
      return;
    case ']':
      fetch_flow_collection_end(false);
      return;
    case '}':
      fetch_flow_collection_end(true);
      return;
    case ',':
      if (!flows_.empty()) {
        fetch_flow_entry();
        return;
      }
      break;
    case '-':
      if (is_blankz(next)) {
        fetch_block_entry();
        return;
      }
      if (!flows_.empty() && is_flow_indicator(next))
        fail_here("plain scalar cannot start with '-' followed by ,[]{}");
      break;
    case '?':
      if (is_blankz(next)) {
        fetch_key();
        return;
      }
      // Neither an explicit key (it needs a space after "?") nor a plain
      // scalar (a flow indicator is not safe after "?" in a flow collection).
      if (!flows_.empty() && is_flow_indicator(next))
        fail_here("'?' of an explicit key must be followed by a space");
      break;
    case ':':
      if (is_blankz(next) || (!flows_.empty() && (is_flow_indicator(next) || json_like_))) {
        fetch_value();
        return;
      }
      break;
    case '*':
      fetch_anchor(true);
      return;
    case '&':
      fetch_anchor(false);
      return;
    case '!':
      fetch_tag();
      return;
    case '|':
    case '>':
      if (flows_.empty()) {
        fetch_block_scalar(c == '|');
        return;
      }
      break;
    case '\'':
      fetch_quoted_scalar(true);
      return;
    case '"':
      fetch_quoted_scalar(false);
      return;
    default:
      break;
  }
  // ns-plain-first: any non-space character but the indicators; "-", "?" and
  // ":" when a safe character follows.
  bool plain = true;
  switch (c) {
    case '-':
    case '?':
    case ':':
      plain = !is_blankz(next) && !(!flows_.empty() && is_flow_indicator(next));
      break;
    case ',':
    case '[':
    case ']':
    case '{':
    case '}':
    case '#':
    case '&':
    case '*':
    case '!':
    case '|':
    case '>':
    case '\'':
    case '"':
    case '%':
    case '@':
    case '`':
    case '\0':
      plain = false;
      break;
    default:
      // not a space, nor a control character outside the printable set
      plain = static_cast<unsigned char>(c) > ' ' && c != '\x7F';
      break;
  }
  if (plain) {
    fetch_plain_scalar();
    return;
  }
  fail_unexpected(c);
}

// A byte that starts no token. Kept out of line, with its message built here,
// so that fetch_next_token() carries no string of its own.
void Scanner::fail_unexpected(char c) {
  if (c == '\t') fail_here("tabs disallowed in this context");
  if (c == '-' && !flows_.empty()) fail_here("\"-\" is only valid inside a block");
  if (c == ']' || c == '}') fail_here("misplaced bracket");
  std::string message = "unexpected character: `" + shown_character(cur_, end_) + "'";
  fail(message.c_str(), mark_at(cur_));
}

// ---- white space, comments and layout ---------------------------------------

// Skips white space, comments and line breaks up to the next token and notes
// how that token sits on its line.
void Scanner::scan_to_next_token() {
  // Most tokens follow a few spaces on the same line: past them, a byte that
  // is no tab, comment, line break or byte order mark starts the token.
  {
    const char* p = cur_;
    while (p < end_ && *p == ' ') ++p;
    if (p < end_ && !kLayoutBytes.byte[static_cast<unsigned char>(*p)]) {
      cur_ = p;
      first_on_line_ = line_ != last_line_;
      tab_before_ = false;
      return;
    }
    cur_ = p;  // the spaces are passed either way
  }
  bool tab = false;
  for (;;) {
    if (cur_ == line_start_ && end_ - cur_ >= 3 && *cur_ == '\xEF') skip_byte_order_marks();
    const char* from = cur_;
    cur_ = skip_spaces(cur_, end_);
    if (from == line_start_) {  // the line's indentation, for check_line_layout()
      indent_line_start_ = from;
      indent_end_ = cur_;
    }
    if (cur_ < end_ && *cur_ == '\t') {
      tab = true;
      while (cur_ < end_ && is_blank(*cur_)) ++cur_;
    }
    if (cur_ < end_ && *cur_ == '#') {
      if (cur_ != line_start_ && !is_blank(cur_[-1]) && last_line_ == line_)
        fail_here("comments must be separated from other tokens by whitespace");
      cur_ = find_line_break(cur_, end_);
    }
    if (cur_ < end_ && is_break(*cur_)) {
      skip_break();
      tab = false;
      if (flows_.empty()) simple_key_allowed_ = true;
      continue;
    }
    break;
  }
  first_on_line_ = line_ != last_line_;
  tab_before_ = tab;
}

// A byte order mark at the start of a line may stand only before a document:
// at the start of the stream (taken by fetch_stream_start), after "...", or
// between documents where only comment lines, more byte order marks at line
// starts, and then "---", "..." or the end of the stream follow it (document
// prefixes, each with its mark). Inside a document, and between directives
// and their "---", it is no character of the text.
bool Scanner::byte_order_mark_allowed() const {
  if (last_kind_ == TokenKind::VersionDirective || last_kind_ == TokenKind::TagDirective ||
      last_kind_ == TokenKind::ReservedDirective)
    return false;
  if (!in_document_) return true;
  const char* p = cur_ + 3;
  const char* line = p;
  for (;;) {
    if (p == line && end_ - p >= 3 && std::memcmp(p, "\xEF\xBB\xBF", 3) == 0) {
      p += 3;
      line = p;
      continue;
    }
    while (p < end_ && is_blank(*p)) ++p;
    if (p < end_ && *p == '#') {
      if (p != line && !is_blank(p[-1])) return false;
      while (p < end_ && !is_break(*p)) ++p;
    }
    if (p >= end_) return true;
    if (!is_break(*p)) break;
    p += *p == '\r' && p + 1 < end_ && p[1] == '\n' ? 2 : 1;
    line = p;
  }
  if (p != line || end_ - p < 3) return false;
  bool marker =
      (p[0] == '-' && p[1] == '-' && p[2] == '-') || (p[0] == '.' && p[1] == '.' && p[2] == '.');
  return marker && (end_ - p == 3 || is_blankz(p[3]));
}

// The first token of a line: indentation is made of spaces only, and the lines
// of a flow collection inside a block are indented further than the block.
void Scanner::check_line_layout() {
  const char* p = line_start_;
  if (indent_line_start_ == line_start_) {
    p = indent_end_;
  } else {
    while (p < cur_ && *p == ' ') ++p;
  }
  std::ptrdiff_t spaces = p - line_start_;
  if (!flows_.empty()) {
    if (spaces <= indent_) {
      const char* message = flow_collection_closes_on_line(cur_, end_)
                                ? "invalid indentation in flow construct"
                            : flows_.back().mapping ? "unclosed flow mapping"
                                                    : "unclosed flow sequence";
      fail_unclosed(message, mark_at(cur_), flows_.back().opening);
    }
  } else if (p < cur_ && spaces <= indent_) {
    fail("tab cannot be used as indentation", mark_at(p));
  }
}

void Scanner::stale_simple_keys() {
  if (!keys_pending_) return;
  if (flows_.empty()) {  // block context: the one key of level 0
    SimpleKey& key = simple_keys_[0];
    if (key.possible && (key.mark.line < line_ || (key.mark.offset + kMaxSimpleKeyLength <
                                                       static_cast<std::size_t>(cur_ - begin_) &&
                                                   key_too_long(key)))) {
      if (key.required) fail("simple key expect ':'", key.mark);
      drop_simple_key(key);
    }
    keys_pending_ = key.possible;
    return;
  }
  stale_flow_keys();
}

// The keys of the flow levels (and of the block around them); out of line, so
// that the block context's one test above stays small.
void Scanner::stale_flow_keys() {
  std::size_t offset = static_cast<std::size_t>(cur_ - begin_);
  // No key can have gone stale on the line of the last walk before its deadline.
  if (line_ == stale_line_ && offset <= stale_deadline_) return;
  bool pending = false;
  stale_line_ = line_;
  stale_deadline_ = static_cast<std::size_t>(-1);
  for (std::size_t level = 0; level < simple_keys_.size(); ++level) {
    SimpleKey& key = simple_keys_[level];
    if (!key.possible) continue;
    if (level > 0 && flows_[level - 1].mapping) {  // keys of flow mappings may span lines
      pending = true;
      continue;
    }
    std::size_t deadline = key.mark.offset + kMaxSimpleKeyLength;
    if (key.mark.line < line_ || (deadline < offset && key_too_long(key))) {
      if (key.required) fail("simple key expect ':'", key.mark);
      drop_simple_key(key);
      continue;
    }
    pending = true;
    if (deadline < offset) deadline = character_deadline(key);
    if (deadline < stale_deadline_) stale_deadline_ = deadline;
  }
  keys_pending_ = pending;
}

// An implicit key on the current line spans at most kMaxSimpleKeyLength
// characters up to the token at cur_ (here_). Callers compare bytes first:
// a key of no more bytes is short enough, and only a longer one is counted.
bool Scanner::key_too_long(const SimpleKey& key) const {
  return key.mark.column + kMaxSimpleKeyLength < here_.column;
}

// A key of more bytes than the limit but few enough characters: a character
// is at least a byte, so it cannot grow too long within as many bytes as it
// may still take characters.
std::size_t Scanner::character_deadline(const SimpleKey& key) const {
  return here_.offset + (kMaxSimpleKeyLength - (here_.column - key.mark.column));
}

void Scanner::save_simple_key() {
  if (!simple_key_allowed_) return;
  Mark mark = here_;
  bool required = flows_.empty() && indent_ == static_cast<std::ptrdiff_t>(mark.column);
  remove_simple_key();
  SimpleKey& key = simple_keys_.back();
  key.possible = true;
  keys_pending_ = true;
  if (mark.offset + kMaxSimpleKeyLength < stale_deadline_)
    stale_deadline_ = mark.offset + kMaxSimpleKeyLength;
  key.required = required;
  key.tab_before = tab_before_;
  key.compact_ok = compact_ok_here();
  key.token_number = tokens_taken_ + (tail_ - head_);
  key.mark = mark;
  if (!look_ahead_stale_ && key.token_number < look_ahead_number_)
    look_ahead_number_ = key.token_number;
}

void Scanner::remove_simple_key() {
  SimpleKey& key = simple_keys_.back();
  if (!key.possible) return;
  if (key.required) fail("simple key expect ':'", key.mark);
  drop_simple_key(key);
}

void Scanner::unroll_indent(std::ptrdiff_t column) {
  if (!flows_.empty()) return;
  while (indent_ > column) {
    Mark mark = mark_at(cur_);
    TokenKind last = last_kind_;
    std::size_t last_line = last_line_;
    append(TokenKind::BlockEnd, mark, mark);
    last_kind_ = last;
    last_line_ = last_line;
    indent_ = indents_.back();
    indents_.pop_back();
  }
}

// Opens a block collection at `column`, deeper than the current one. A block
// collection starts a line, or follows "-", "?" or an explicit ":" on it
// (compact forms); anywhere else it is misplaced.
void Scanner::open_indent(std::ptrdiff_t column, std::size_t number, TokenKind kind,
                          const Mark& mark, bool compact_ok) {
  if (!compact_ok)
    fail(kind == TokenKind::BlockMappingStart
             ? "mapping values are not allowed in this context"
             : "block sequence entries are not allowed in this context",
         mark);
  indents_.push_back(indent_);
  indent_ = column;
  if (number == static_cast<std::size_t>(-1)) {
    bool compact = compact_allowed_;
    append(kind, mark, mark);
    compact_allowed_ = compact;
  } else {
    insert(number, kind);
  }
}

// Skips white space and a comment to the end of the line; anything else there
// is the fault `message`.
void Scanner::skip_line_end(const char* message) {
  while (cur_ < end_ && is_blank(*cur_)) ++cur_;
  if (cur_ < end_ && *cur_ == '#') {
    if (!is_blank(cur_[-1])) fail_here(message);
    cur_ = find_line_break(cur_, end_);
  }
  if (cur_ < end_ && !is_break(*cur_)) fail_here(message);
}

// ---- indicators ----------------------------------------------------------------

void Scanner::fetch_stream_end() {
  unroll_indent(-1);
  remove_simple_key();
  simple_key_allowed_ = false;
  Mark mark = here_;
  append(TokenKind::StreamEnd, mark, mark);
  stream_end_produced_ = true;
}

void Scanner::fetch_document_indicator(TokenKind kind) {
  unroll_indent(-1);
  remove_simple_key();
  simple_key_allowed_ = false;
  Mark start = here_;
  cur_ += 3;
  append(kind, start, mark_at(cur_));
  if (kind == TokenKind::DocumentEnd) {
    in_document_ = false;
    skip_line_end("invalid content after document end marker");
  }
}

void Scanner::fetch_flow_collection_start(bool mapping) {
  save_simple_key();
  if (flows_.size() >= kMaxFlowDepth) fail_here("recursion limit exceeded");
  flows_.push_back(FlowLevel{mapping, false, here_});
  simple_keys_.emplace_back();
  simple_key_allowed_ = true;
  Mark start = here_;
  ++cur_;
  append(mapping ? TokenKind::FlowMappingStart : TokenKind::FlowSequenceStart, start,
         one_past(start));
}

void Scanner::fetch_flow_collection_end(bool mapping) {
  if (flows_.empty()) fail_here("misplaced bracket");
  remove_simple_key();
  flows_.pop_back();
  simple_keys_.pop_back();
  simple_key_allowed_ = false;
  Mark start = here_;
  ++cur_;
  append(mapping ? TokenKind::FlowMappingEnd : TokenKind::FlowSequenceEnd, start, one_past(start));
  json_like_ = true;
}

void Scanner::fetch_flow_entry() {
  remove_simple_key();
  simple_key_allowed_ = true;
  flows_.back().explicit_key = false;
  Mark start = here_;
  ++cur_;
  append(TokenKind::FlowEntry, start, one_past(start));
}

void Scanner::fetch_block_entry() {
  Mark start = here_;
  if (!flows_.empty()) fail_here("\"-\" is only valid inside a block");
  if (!simple_key_allowed_) fail_here("block sequence entries are not allowed in this context");
  if (tab_before_) fail_here("tabs disallowed within this context (block indentation)");
  roll_indent(static_cast<std::ptrdiff_t>(start.column), static_cast<std::size_t>(-1),
              TokenKind::BlockSequenceStart, start, compact_ok_here());
  remove_simple_key();
  simple_key_allowed_ = true;
  ++cur_;
  append(TokenKind::BlockEntry, start, one_past(start));
  compact_allowed_ = true;
}

void Scanner::fetch_key() {
  Mark start = here_;
  bool block = flows_.empty();
  if (block) {
    if (!simple_key_allowed_) fail_here("mapping keys are not allowed in this context");
    if (tab_before_) fail_here("tabs disallowed within this context (block indentation)");
    roll_indent(static_cast<std::ptrdiff_t>(start.column), static_cast<std::size_t>(-1),
                TokenKind::BlockMappingStart, start, compact_ok_here());
  } else {
    flows_.back().explicit_key = true;
  }
  remove_simple_key();
  simple_key_allowed_ = block;
  ++cur_;
  append(TokenKind::Key, start, one_past(start));
  compact_allowed_ = block;
}

void Scanner::fetch_value() {
  Mark start = here_;
  bool block = flows_.empty();
  SimpleKey& key = simple_keys_.back();
  bool explicit_value = false;
  if (key.possible) {
    Mark key_mark = key.mark;
    std::size_t number = key.token_number;
    bool opens = block && indent_ < static_cast<std::ptrdiff_t>(key_mark.column);
    if (opens && key.tab_before)
      fail("tabs disallowed within this context (block indentation)", key_mark);
    bool compact_ok = key.compact_ok;
    drop_simple_key(key);
    insert(number, TokenKind::Key);
    roll_indent(static_cast<std::ptrdiff_t>(key_mark.column), number, TokenKind::BlockMappingStart,
                key_mark, compact_ok);
  } else if (block) {
    if (!simple_key_allowed_) fail_here("mapping values are not allowed in this context");
    // A tab before the ':' of a mapping it opens would count as indentation.
    if (tab_before_ && indent_ < static_cast<std::ptrdiff_t>(start.column))
      fail_here("tabs disallowed within this context (block indentation)");
    roll_indent(static_cast<std::ptrdiff_t>(start.column), static_cast<std::size_t>(-1),
                TokenKind::BlockMappingStart, start, compact_ok_here());
    explicit_value = true;
  } else {
    // In a flow sequence a pair's key is on the line of its ':'.
    const FlowLevel& flow = flows_.back();
    if (!flow.mapping && !flow.explicit_key &&
        (last_kind_ == TokenKind::Scalar || last_kind_ == TokenKind::Alias ||
         last_kind_ == TokenKind::FlowSequenceEnd || last_kind_ == TokenKind::FlowMappingEnd))
      fail_here("simple key expected");
  }
  simple_key_allowed_ = block;
  ++cur_;
  append(TokenKind::Value, start, one_past(start));
  compact_allowed_ = explicit_value;
}

// ---- anchors, aliases and tags ---------------------------------------------------

void Scanner::fetch_anchor(bool alias) {
  save_simple_key();
  simple_key_allowed_ = false;
  Mark start = here_;
  ++cur_;
  const char* name = cur_;
  while (cur_ < end_ && !is_blankz(*cur_) && !is_flow_indicator(*cur_)) ++cur_;
  if (cur_ == name)
    fail("while scanning an anchor or alias, did not find expected alphabetic or numeric character",
         start);
  // The name ends at a flow indicator, but the content of an anchored node is
  // separated from its properties: "&a[x]" is no anchored sequence.
  if (!alias && cur_ < end_ && (*cur_ == '[' || *cur_ == '{'))
    fail_here("while scanning an anchor, did not find expected whitespace or line break");
  Token& token = append(alias ? TokenKind::Alias : TokenKind::Anchor, start, mark_at(cur_));
  token.value = TextRef{name, 0, static_cast<std::size_t>(cur_ - name)};
}

TextRef Scanner::input_ref(const char* begin, const char* end) {
  return TextRef{begin, 0, static_cast<std::size_t>(end - begin)};
}

// Characters of a tag or a tag prefix (ns-uri-char; a tag shorthand excludes
// "!" and the flow indicators), %-escapes decoded. They are ASCII: other
// characters appear only %-escaped as their UTF-8 bytes.
TextRef Scanner::scan_uri(bool verbatim, bool directive_prefix) {
  const char* start = cur_;
  bool escaped = false;
  while (cur_ < end_) {
    char c = *cur_;
    if (is_tag_char(c)) {
      ++cur_;
    } else if (c == '%') {
      if (!(end_ - cur_ >= 3 && is_hex_digit(cur_[1]) && is_hex_digit(cur_[2])))
        fail_here("while parsing a tag, found an invalid escape sequence");
      escaped = true;
      cur_ += 3;
    } else if (is_uri_only_char(c)) {
      if (!verbatim && !directive_prefix) break;
      ++cur_;
    } else {
      break;
    }
  }
  if (!escaped) return input_ref(start, cur_);
  TextRef ref;
  ref.offset = scratch_.size();
  for (const char* p = start; p < cur_; ++p) {
    if (*p == '%') {
      scratch_.push_back(static_cast<char>(hex_digit_value(p[1]) * 16 + hex_digit_value(p[2])));
      p += 2;
    } else {
      scratch_.push_back(*p);
    }
  }
  ref.size = scratch_.size() - ref.offset;
  std::string_view decoded(scratch_.data() + ref.offset, ref.size);
  if (!is_valid_utf8(decoded)) fail(utf8_fault(decoded), mark_at(start));
  return ref;
}

void Scanner::fetch_tag() {
  save_simple_key();
  simple_key_allowed_ = false;
  Mark start = here_;
  TextRef handle;
  TextRef suffix;
  if (at(1) == '<') {
    cur_ += 2;
    suffix = scan_uri(true, false);
    if (cur_ >= end_ || *cur_ != '>')
      fail_here("while scanning a verbatim tag, did not find the expected '>'");
    if (suffix.size == 0) fail("while parsing a tag, did not find expected tag URI", start);
    if (!is_verbatim_tag(text(suffix)))
      fail("while parsing a verbatim tag, found neither a local tag nor a global URI", start);
    ++cur_;
    handle = TextRef{cur_, 0, 0};
  } else {
    const char* q = cur_ + 1;
    while (q < end_ && is_word_char(*q)) ++q;
    if (q < end_ && *q == '!') {
      handle = input_ref(cur_, q + 1);
      cur_ = q + 1;
    } else {
      handle = input_ref(cur_, cur_ + 1);
      cur_ += 1;
    }
    suffix = scan_uri(false, false);
    if (suffix.size == 0 && handle.size > 1)
      fail("while parsing a tag, did not find expected tag URI", start);
  }
  char c = at(0);
  if (!is_blankz(c) && !(!flows_.empty() && (c == ',' || c == ']' || c == '}')))
    fail_here("while scanning a tag, did not find expected whitespace or line break");
  Token& token = append(TokenKind::Tag, start, mark_at(cur_));
  token.handle = handle;
  token.value = suffix;
}

// ---- directives ------------------------------------------------------------------

void Scanner::fetch_directive() {
  unroll_indent(-1);
  remove_simple_key();
  simple_key_allowed_ = false;
  Mark start = here_;
  ++cur_;
  const char* name = cur_;  // ns-directive-name: any characters but white space
  while (cur_ < end_ && !is_blankz(*cur_)) ++cur_;
  if (cur_ == name) fail_here("while scanning a directive, could not find expected directive name");
  std::string_view directive(name, static_cast<std::size_t>(cur_ - name));
  if (directive == "YAML") {
    if (!is_blank(at(0)))
      fail_here("while scanning a YAML directive, did not find expected version number");
    while (cur_ < end_ && is_blank(*cur_)) ++cur_;
    const char* version = cur_;
    for (int part = 0; part < 2; ++part) {
      const char* digits = cur_;
      while (cur_ < end_ && *cur_ >= '0' && *cur_ <= '9') ++cur_;
      if (cur_ == digits)
        fail_here("while scanning a YAML directive, did not find expected version number");
      if (cur_ - digits > 9)
        fail("while scanning a YAML directive, found extremely long version number",
             mark_at(digits));
      if (part == 0) {
        if (at(0) != '.')
          fail_here(
              "while scanning a YAML directive, did not find expected digit or '.' character");
        ++cur_;
      }
    }
    if (!is_blankz(at(0)))
      fail_here("while scanning a YAML directive, did not find expected digit or '.' character");
    // This is a YAML 1.2 reader: a 1.x document is read (a later minor version
    // is mostly a superset), a document of a later major version is refused.
    std::size_t major = 0;
    for (const char* d = version; *d != '.'; ++d)
      major = major * 10 + static_cast<std::size_t>(*d - '0');
    if (major > 1)
      fail("while scanning a YAML directive, found an unsupported major version", mark_at(version));
    Token& token = append(TokenKind::VersionDirective, start, mark_at(cur_));
    token.value = input_ref(version, cur_);
  } else if (directive == "TAG") {
    if (!is_blank(at(0))) fail_here("expected whitespace");
    while (cur_ < end_ && is_blank(*cur_)) ++cur_;
    const char* handle = cur_;
    if (at(0) != '!') fail_here("while parsing a tag directive, did not find expected '!'");
    ++cur_;
    while (cur_ < end_ && is_word_char(*cur_)) ++cur_;
    if (at(0) == '!') {
      ++cur_;
    } else if (cur_ - handle > 1) {
      fail_here("while scanning a tag, did not find expected '!'");
    }
    if (!is_blank(at(0)))
      fail_here("while scanning TAG, did not find expected whitespace or line break");
    TextRef handle_ref = input_ref(handle, cur_);
    while (cur_ < end_ && is_blank(*cur_)) ++cur_;
    const char* prefix_start = cur_;  // a local ("!...") or global prefix
    TextRef prefix = scan_uri(false, true);
    if (prefix.size == 0)
      fail("while parsing a tag, did not find expected tag URI", mark_at(prefix_start));
    if (!is_blankz(at(0))) fail_here("invalid global tag character");
    Token& token = append(TokenKind::TagDirective, start, mark_at(cur_));
    token.handle = handle_ref;
    token.value = prefix;
  } else {
    // A reserved directive: ignored with its parameters, but like the others
    // it must be followed by "---".
    while (cur_ < end_ && !is_break(*cur_)) ++cur_;
    append(TokenKind::ReservedDirective, start, mark_at(cur_));
  }
  skip_line_end("while scanning a directive, did not find expected comment or line break");
}

// ---- scalars ---------------------------------------------------------------------

// Scalars are scanned straight into their place at the end of the queue, and
// the scan sets the token's start, end and text; the facts push_token() notes
// about the last token are taken again once the scalar's end is known.
void Scanner::fetch_block_scalar(bool literal) {
  // On a line of its own, the header is indented further than the collection
  // that holds the scalar (s-l+block-scalar separates it at n+1).
  if (first_on_line_ && static_cast<std::ptrdiff_t>(here_.column) <= indent_)
    fail_here("block scalar header must be indented more than its parent");
  remove_simple_key();
  simple_key_allowed_ = true;
  Token& token = push_token(TokenKind::Scalar);
  token.style = literal ? ScalarStyle::Literal : ScalarStyle::Folded;
  scan_block(token, literal);
  last_line_ = 0;  // it ends at the start of a line
}

void Scanner::fetch_quoted_scalar(bool single) {
  save_simple_key();
  simple_key_allowed_ = false;
  Token& token = push_token(TokenKind::Scalar);
  token.style = single ? ScalarStyle::SingleQuoted : ScalarStyle::DoubleQuoted;
  scan_quoted(token, single);
  last_line_ = line_;
  json_like_ = true;
}

void Scanner::fetch_plain_scalar() {
  save_simple_key();
  simple_key_allowed_ = false;
  Token& token = push_token(TokenKind::Scalar);
  scan_plain(token);
  last_line_ = line_;
}

}  // namespace quorvel
