// The YAML 1.2 scanner: turns UTF-8 text into tokens for the event parser.
//
// The two hard lexical problems of YAML live here, so the parser can be a plain
// LL(1) state machine over a clean token stream:
//  - indentation: block collections have no opening bracket, so the scanner
//    keeps a stack of indentation columns and inserts BlockSequenceStart,
//    BlockMappingStart and BlockEnd tokens when a line opens or closes a level;
//  - simple (implicit) keys: "a: 1" only turns out to be a key at the ':'. The
//    scanner remembers where a key could have started (one candidate per flow
//    level) and, when the ':' comes, puts Key (and, in block context,
//    BlockMappingStart) before the key's first token, which is still queued;
//    they are flags on that token (Token::before), handed out as tokens of
//    their own by peek(), so settling a key moves no queued token.
// Tokens are queued only as far as a pending key needs, so the scanner never
// reads further into the text than the next event requires.
//
// Token text never owns memory: it points into the input, or, when it had to
// be decoded (escapes, folded lines, block scalars, %-escapes in tags), into a
// scratch buffer that is reused once the parser has taken every queued token.
// Faults in the text unwind with SyntaxFailure to Parser::next, the one place
// that turns them into the parser's error value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/compiler.hpp"
#include "events.hpp"

namespace quorvel {

// Thrown by the scanner and the parser, caught only by Parser::next.
struct SyntaxFailure {
  ParseError error;
};

enum class TokenKind : std::uint8_t {
  StreamStart,
  StreamEnd,
  VersionDirective,
  TagDirective,
  ReservedDirective,
  DocumentStart,
  DocumentEnd,
  BlockSequenceStart,
  BlockMappingStart,
  BlockEnd,
  FlowSequenceStart,
  FlowSequenceEnd,
  FlowMappingStart,
  FlowMappingEnd,
  BlockEntry,
  FlowEntry,
  Key,
  Value,
  Alias,
  Anchor,
  Tag,
  Scalar,
};

// A piece of token text: `pointer` into the input, or (pointer null) `size`
// bytes at `offset` in the scanner's scratch buffer, which may move while it
// grows.
struct TextRef {
  const char* pointer = nullptr;
  std::size_t offset = 0;
  std::size_t size = 0;
};

struct Token {
  TokenKind kind = TokenKind::StreamStart;
  ScalarStyle style = ScalarStyle::Plain;
  // The tokens of a simple key that go before this one, its first token, once
  // the ':' settles the key: BlockMappingStart (kMappingBefore) and Key
  // (kKeyBefore), both at this token's start. Setting a flag costs nothing
  // where inserting a token into the queue would move the ones after it.
  std::uint8_t before = 0;
  // Scalar in literal or folded style: its header (set by that scan only).
  BlockHeader block_header;
  Mark start;
  Mark end;
  // Scalar: the decoded text; Alias, Anchor: the name; Tag: the suffix;
  // TagDirective: the prefix.
  TextRef value;
  // Tag, TagDirective: the handle as written ("!", "!!", "!name!"); empty for
  // a verbatim tag. Set on those tokens only (has_handle); other tokens leave
  // it as the queue slot had it.
  TextRef handle;
};

inline bool has_handle(const Token& token) {
  return token.kind == TokenKind::Tag || token.kind == TokenKind::TagDirective;
}

class Scanner {
 public:
  explicit Scanner(std::string_view input);
  // Leaves its queue and scratch storage to the next scanner.
  ~Scanner();
  Scanner(const Scanner&) = delete;
  Scanner& operator=(const Scanner&) = delete;
  // Releases the queue and scratch storage kept for the next scanner; the
  // bytes released (0 while a scanner is taking or leaving it).
  static std::size_t release_spare_storage();

  // The next token, scanning as far as needed to know it. The reference is
  // valid until the next peek() or skip().
  const Token& peek() {
    if (head_ >= ready_) fetch_more_tokens();
    const Token& token = tokens_[head_];
    return token.before == 0 ? token : implied_token(token);
  }
  // Consumes the token that peek() returned.
  void skip() {
    Token& token = tokens_[head_];
    if (token.before != 0) {
      token.before &= static_cast<std::uint8_t>(token.before - 1);  // the first of them is taken
      return;
    }
    ++head_;
    ++tokens_taken_;
  }
  // Text of a token of the queue or of the last event.
  std::string_view text(const TextRef& ref) const {
    if (ref.pointer) return std::string_view(ref.pointer, ref.size);
    return std::string_view(scratch_.data() + ref.offset, ref.size);
  }
  // Called before each event: once every queued token is taken, the texts of
  // earlier events may go and the scratch buffer is reused.
  void begin_event() {
    if (head_ == tail_) {
      head_ = tail_ = ready_ = 0;
      scratch_.clear();
    } else if (head_ >= kCompactAfter) {
      compact();
    }
  }
  // Position of a pointer on the current line. Columns count characters (bytes
  // that are not UTF-8 continuation bytes). Where the line up to the pointer is
  // ASCII the column is its byte distance from the line start; otherwise
  // characters are counted on from the last position asked for.
  Mark mark_at(const char* at) {
    if ((line_start_ >= ascii_from_ && at <= ascii_end_) || extend_ascii(at)) {
      // (column_ptr_, column_) stay a valid pair of this line for the count below
      Mark mark;
      mark.offset = static_cast<std::size_t>(at - begin_);
      mark.line = line_;
      mark.column = static_cast<std::size_t>(at - line_start_);
      return mark;
    }
    if (at < column_ptr_) {  // an earlier spot on this line: count from its start
      column_ptr_ = line_start_;
      column_ = 0;
    }
    const char* p = column_ptr_;
    for (; at - p >= 8; p += 8) {  // ASCII eight bytes at a time
      std::uint64_t block;
      std::memcpy(&block, p, 8);
      if (block & 0x8080808080808080ULL) break;
      column_ += 8;
    }
    for (; p < at; ++p) column_ += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    column_ptr_ = at;
    Mark mark;
    mark.offset = static_cast<std::size_t>(at - begin_);
    mark.line = line_;
    mark.column = column_;
    return mark;
  }

 private:
  struct SimpleKey {
    bool possible = false;
    bool required = false;    // at the indentation of its block mapping
    bool tab_before = false;  // a tab separates it from what precedes it
    bool compact_ok = true;   // a block mapping may open here
    std::size_t token_number = 0;
    Mark mark;
  };
  struct FlowLevel {
    bool mapping = false;       // '{' (else '[')
    bool explicit_key = false;  // a '?' in the current entry
    Mark opening;               // where its bracket stands
  };

  // The parser often peeks a token before it returns an event, so the queue
  // seldom runs empty: every kCompactAfter taken tokens, the taken ones and the
  // scratch text only they used are dropped. Each compaction costs a walk over
  // the few tokens left and a move of them, whatever the count dropped, so it
  // comes seldom; the taken tokens kept meanwhile are a few kilobytes, and the
  // scratch text they hold is bounded by the input read.
  static constexpr std::size_t kCompactAfter = 256;
  void compact();

  static constexpr std::uint8_t kMappingBefore = 1;  // first, so the lower bit
  static constexpr std::uint8_t kKeyBefore = 2;
  // The first of the tokens implied by `token.before`, built in implied_.
  const Token& implied_token(const Token& token) {
    implied_.kind = (token.before & kMappingBefore) ? TokenKind::BlockMappingStart : TokenKind::Key;
    implied_.start = token.start;
    implied_.end = token.start;
    return implied_;
  }
  Token implied_;

  // The queue holds back the token of a key still possible until the key is
  // settled. The smallest such token number is kept, and found again by a walk
  // over the levels only after some key went out, not at every peek.
  bool must_look_ahead() {
    if (look_ahead_stale_) find_look_ahead();
    return look_ahead_number_ == tokens_taken_;
  }
  void find_look_ahead() {
    look_ahead_number_ = kNoKey;
    for (const SimpleKey& key : simple_keys_)
      if (key.possible && key.token_number < look_ahead_number_)
        look_ahead_number_ = key.token_number;
    look_ahead_stale_ = false;
  }
  // A key that was possible is no longer. Only the earliest key holds the
  // queue back: dropping a later one leaves the smallest number as it is
  // (no two keys are saved at the same token).
  void drop_simple_key(SimpleKey& key) {
    key.possible = false;
    if (key.token_number == look_ahead_number_) look_ahead_stale_ = true;
  }
  void fetch_more_tokens();
  void fetch_next_token();

  // Fails with `message` at `mark`, or at an unreadable byte (see
  // text_check.hpp) that comes no later.
  [[noreturn]] void fail(const char* message, const Mark& mark);
  // A fault inside the construct that opened at `opening` and has not ended
  // (or the unreadable byte, as for fail).
  [[noreturn, gnu::noinline, gnu::cold]] void fail_unclosed(const char* message, const Mark& mark,
                                                            const Mark& opening);
  // Fails at an unreadable byte up to `mark`, if there is one.
  void fail_at_unreadable_byte_up_to(const Mark& mark);
  [[noreturn]] __attribute__((noinline, cold)) void fail_unreadable(const char* at);
  // The first fault in [from, goal) as find_unreadable_byte finds them, but
  // for the characters that may stand inside quotes inside the last quoted
  // scalar.
  const char* find_fault(const char* from, const char* goal) const;
  // Passes the byte order mark at cur_, at the start of a line.
  void skip_byte_order_mark();
  QUORVEL_COLD void skip_byte_order_marks();
  [[noreturn, gnu::noinline, gnu::cold]] void fail_misplaced_byte_order_mark();
  // The mark of any position up to the end of the current line, also on an
  // earlier line (slow: for error positions only).
  Mark mark_anywhere(const char* at);
  // Checks the text from checked_end_ up to and a stretch past cur_; fails at
  // an unreadable byte that the scanner has passed.
  __attribute__((noinline)) void check_text();
  [[noreturn]] void fail_here(const char* message) { fail(message, mark_at(cur_)); }
  [[noreturn]] QUORVEL_COLD void fail_unexpected(char c);

  // ---- reading ----------------------------------------------------------
  char at(std::size_t ahead) const { return cur_ + ahead < end_ ? cur_[ahead] : '\0'; }
  bool at_end() const { return cur_ >= end_; }
  // After a line break: the next line starts at `cur_`.
  void start_line() {
    ++line_;
    line_start_ = cur_;
    column_ptr_ = cur_;
    column_ = 0;
  }
  void skip_break() {
    if (*cur_ == '\r' && cur_ + 1 < end_ && cur_[1] == '\n') ++cur_;
    ++cur_;
    start_line();
  }
  bool at_document_indicator() const;
  bool byte_order_mark_allowed() const;
  // The end of a one-character indicator that starts at `start`.
  static Mark one_past(Mark start) {
    ++start.offset;
    ++start.column;
    return start;
  }

  // ---- layout -----------------------------------------------------------
  void scan_to_next_token();
  void check_line_layout();
  void stale_simple_keys();
  QUORVEL_NOINLINE void stale_flow_keys();
  bool key_too_long(const SimpleKey& key) const;
  std::size_t character_deadline(const SimpleKey& key) const;
  void save_simple_key();
  void remove_simple_key();
  void unroll_indent(std::ptrdiff_t column);
  // Most entries of a block collection are at its indentation: only a
  // deeper column opens a collection.
  void roll_indent(std::ptrdiff_t column, std::size_t number, TokenKind kind, const Mark& mark,
                   bool compact_ok) {
    if (flows_.empty() && indent_ < column) open_indent(column, number, kind, mark, compact_ok);
  }
  void open_indent(std::ptrdiff_t column, std::size_t number, TokenKind kind, const Mark& mark,
                   bool compact_ok);
  bool compact_ok_here() const { return first_on_line_ || compact_allowed_; }
  // A new token at the end of the queue, with its start, end and an empty text.
  Token& append(TokenKind kind, const Mark& start, const Mark& end);
  // A new token whose start, end and text the caller sets (scalars).
  Token& push_token(TokenKind kind);
  void insert(std::size_t number, TokenKind kind);

  // ---- tokens -----------------------------------------------------------
  QUORVEL_NOINLINE void fetch_stream_start();
  void fetch_stream_end();
  void fetch_directive();
  void fetch_document_indicator(TokenKind kind);
  void fetch_flow_collection_start(bool mapping);
  void fetch_flow_collection_end(bool mapping);
  void fetch_flow_entry();
  void fetch_block_entry();
  void fetch_key();
  void fetch_value();
  void fetch_anchor(bool alias);
  void fetch_tag();
  void fetch_block_scalar(bool literal);
  void fetch_quoted_scalar(bool single);
  void fetch_plain_scalar();

  void skip_line_end(const char* message);
  TextRef scan_uri(bool verbatim, bool directive_prefix);
  void scan_quoted(Token& token, bool single);
  void decode_quoted(Token& token, bool single);
  void decode_escape();
  bool hex_number(const char* p, int digits, std::uint32_t& code) const;
  void scan_plain(Token& token);
  void scan_block(Token& token, bool literal);
  std::ptrdiff_t detect_block_indent(const Token& token);
  // The piece [begin, end) of the input, as a TextRef that borrows it.
  static TextRef input_ref(const char* begin, const char* end);

  const char* begin_;
  const char* end_;
  const char* cur_;
  std::size_t line_ = 1;
  const char* line_start_;
  // Column counting without decoding every byte: the column of `column_ptr_`
  // on the current line; marks further on count characters from there.
  const char* column_ptr_;
  std::size_t column_ = 0;
  // Bytes known to be ASCII: [ascii_from_, ascii_end_). Grown a little beyond
  // each position asked for, so that the marks after it need no look at all.
  const char* ascii_from_;
  const char* ascii_end_;
  bool extend_ascii(const char* at);
  // The text before this is known to hold no unreadable byte; where one was
  // found, it is here.
  const char* checked_end_;
  // The last quoted scalar, from its opening quote up to past its closing one
  // (or the end of the text while it is scanned): the characters that may only
  // stand inside quotes are content there.
  const char* quoted_from_ = nullptr;
  const char* quoted_to_ = nullptr;

  // The queue: tokens_[head_, tail_) wait for the parser, the ones before
  // head_ were taken since the last compaction. Those before ready_ are
  // settled (no pending key starts at or before them), so peek() hands them
  // out without a look at the keys; fetch_more_tokens() sets it, and only
  // that call (and the constructor, for the stream's first token) queues
  // tokens or changes keys. The vector is only storage:
  // its size is the capacity (kept in capacity_), grown by doubling, so that
  // queueing a token is a store, not a construction.
  // Where the token being fetched starts: every fetch_* reads its start here
  // rather than counting the column again (the scanner has not moved since).
  Mark here_;

  std::vector<Token> tokens_;
  std::size_t capacity_ = 16;
  std::size_t head_ = 0;
  std::size_t tail_ = 0;
  std::size_t ready_ = 0;
  void grow_queue();
  std::size_t tokens_taken_ = 0;
  std::string scratch_;

  std::vector<std::ptrdiff_t> indents_;
  std::ptrdiff_t indent_ = -1;
  std::vector<SimpleKey> simple_keys_;  // [0] block context, then one per flow level
  std::vector<FlowLevel> flows_;
  bool simple_key_allowed_ = false;
  bool stream_end_produced_ = false;
  // Whether some simple key may still be possible (false only when none is).
  bool keys_pending_ = false;
  static constexpr std::size_t kNoKey = static_cast<std::size_t>(-1);
  std::size_t look_ahead_number_ = kNoKey;  // see must_look_ahead()
  bool look_ahead_stale_ = false;
  // The last walk over the keys of flow levels: its line, and the offset up to
  // which none of the keys still possible can go stale on that line.
  std::size_t stale_line_ = 0;
  std::size_t stale_deadline_ = 0;

  // The leading spaces of the line that starts at indent_line_start_ end at
  // indent_end_, as scan_to_next_token() passed them.
  const char* indent_line_start_ = nullptr;
  const char* indent_end_ = nullptr;

  // Facts about the token being fetched and the one before it.
  bool first_on_line_ = true;     // nothing but white space precedes it on its line
  bool tab_before_ = false;       // the white space right before it holds a tab
  bool compact_allowed_ = false;  // last token lets a block collection open on its line
  bool json_like_ = false;        // last token ends a quoted scalar or a flow collection
  TokenKind last_kind_ = TokenKind::StreamStart;
  std::size_t last_line_ = 0;  // line on which the last token ended
  bool in_document_ = false;   // content or "---" seen since the last "..."
};

}  // namespace quorvel
