// The scanner's scalars: plain, single- and double-quoted, literal and folded.
//
// A scalar that needs no decoding (one line, no escapes) is handed out as a
// view into the input; any other is decoded once, in one pass, into the
// scanner's scratch buffer. Plain scalars stop before trailing white space so
// that the next token sees its own line layout.
#include <cstdint>
#include <cstring>

#include "closing_search.hpp"
#include "core/char_classes.hpp"
#include "core/compiler.hpp"
#include "core/line_scan.hpp"
#include "core/utf8.hpp"
#include "scanner.hpp"

namespace quorvel {

namespace {

inline int hex_digit(char c) { return hex_digit_value(c); }

}  // namespace

// The value of `digits` hexadecimal digits at `p`, when they are there.
bool Scanner::hex_number(const char* p, int digits, std::uint32_t& code) const {
  code = 0;
  for (int i = 0; i < digits; ++i) {
    int value = p + i < end_ ? hex_digit(p[i]) : -1;
    if (value < 0) return false;
    code = code * 16 + static_cast<std::uint32_t>(value);
  }
  return true;
}

namespace {

// Bytes that may end a run of a plain scalar: white space, breaks and control
// characters, ':' (when a space or, in a flow collection, a flow indicator
// follows) and, in a flow collection, the flow indicators.
struct PlainStops {
  bool block[256] = {};
  bool flow[256] = {};
  constexpr PlainStops() {
    for (int c = 0; c <= ' '; ++c) block[c] = flow[c] = true;
    block[static_cast<unsigned char>(':')] = flow[static_cast<unsigned char>(':')] = true;
    for (char c : {',', '[', ']', '{', '}'}) flow[static_cast<unsigned char>(c)] = true;
  }
};
constexpr PlainStops kPlainStops;

// Bytes that end a quoted scalar's first line when it needs no decoding: its
// closing quote, a line break, and in double quotes a backslash.
struct QuotedStops {
  bool single_quoted[256] = {};
  bool double_quoted[256] = {};
  constexpr QuotedStops() {
    single_quoted[static_cast<unsigned char>('\'')] = true;
    double_quoted[static_cast<unsigned char>('"')] =
        double_quoted[static_cast<unsigned char>('\\')] = true;
    for (char c : {'\n', '\r'}) {
      single_quoted[static_cast<unsigned char>(c)] = true;
      double_quoted[static_cast<unsigned char>(c)] = true;
    }
  }
};
constexpr QuotedStops kQuotedStops;

// The first byte at or after `p` that may end a run of a plain scalar (see
// PlainStops), or `end`. Outside flow collections eight bytes are looked at
// together: a byte stops the run when it is below 0x21 or ':'; each test
// subtracts one from a byte that is zero when it matches, so the lowest
// stopping byte sets the lowest flag (bytes below it borrow nothing), and bytes
// from 0x80 up, UTF-8, are masked out. Inside flow collections, where scalars
// are mostly short and more bytes stop a run, a byte at a time is quicker.
template <bool kFlow>
inline const char* plain_run_end(const char* p, const char* end) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
  while (!kFlow && end - p >= 8) {
    std::uint64_t block = load_little_endian_word(p);
    std::uint64_t hits =
        ((block - kOnes * 0x21) | ((block ^ (kOnes * ':')) - kOnes)) & ~block & kHighs;
    if (hits != 0) return p + (count_trailing_zeros(hits) >> 3);
    p += 8;
  }
  const bool* stops = kFlow ? kPlainStops.flow : kPlainStops.block;
  while (p < end && !stops[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

}  // namespace

// ---- plain scalars ---------------------------------------------------------------
//
// ns-plain-multi-line: runs of ns-plain-char separated by white space; a line
// break folds (one break gives a space, n breaks give n-1 line feeds). The
// scalar ends before ": ", " #", a flow indicator inside a flow collection, a
// document marker, or a line indented no further than its block.

void Scanner::scan_plain(Token& token) {
  const bool flow = !flows_.empty();
  token.start = here_;
  const char* text_start = cur_;
  const char* content_end = cur_;
  bool multi = false;
  std::size_t offset = 0;

  auto stops = [&](const char* q) {
    char c = *q;
    if (c == ':') {
      char n = q + 1 < end_ ? q[1] : '\0';
      return is_blankz(n) || (flow && is_flow_indicator(n));
    }
    if (flow && is_flow_indicator(c)) return true;
    return static_cast<unsigned char>(c) < ' ' || c == '#';
  };

  const char* p = cur_;
  for (;;) {
    // One run of non-blank characters.
    const char* run = p;
    for (;;) {
      p = flow ? plain_run_end<true>(p, end_) : plain_run_end<false>(p, end_);
      if (p >= end_ || *p != ':') break;
      char n = p + 1 < end_ ? p[1] : '\0';
      if (is_blankz(n) || (flow && is_flow_indicator(n))) break;
      ++p;  // a ':' inside the text
    }
    if (p == run) break;
    if (multi) scratch_.append(run, p);
    content_end = p;

    // White space after it, on this line.
    const char* q = p;
    while (q < end_ && is_blank(*q)) ++q;
    if (q >= end_) break;
    if (!is_break(*q)) {
      if (q == p || stops(q)) break;
      if (multi) scratch_.append(p, q);
      p = q;
      continue;
    }
    // Line breaks: the scalar goes on if a suitably indented line follows.
    // The lines are looked at first and passed (line count and start) only
    // when the scalar does go on, since most plain scalars end at their line.
    std::size_t breaks = 0;
    const char* line = q;
    const char* next = nullptr;
    for (;;) {
      line += *line == '\r' && line + 1 < end_ && line[1] == '\n' ? 2 : 1;  // the break at `line`
      ++breaks;
      const char* s = skip_spaces(line, end_);
      // Most plain scalars end where the next line holds content indented no
      // further than their block: whatever that content is (a document
      // marker or a byte order mark too), the scalar ends before it.
      if (s - line <= indent_ && s < end_ && *s != '\t' && !is_break(*s)) break;
      if (end_ - line >= 3 &&
          ((line[0] == '-' && line[1] == '-' && line[2] == '-') ||
           (line[0] == '.' && line[1] == '.' && line[2] == '.')) &&
          (end_ - line == 3 || is_blankz(line[3])))
        break;  // a document marker
      const char* t = s;
      while (t < end_ && is_blank(*t)) ++t;
      if (t < end_ && is_break(*t)) {
        // A line with a tab less indented than the scalar is none of its
        // empty lines: the scalar ends before it.
        if (t > s && s - line <= indent_) break;
        line = t;
        continue;
      }
      if (t >= end_) break;
      // A byte order mark that starts a line is no content (the next token
      // decides whether it may stand there).
      if (t == line && *t == '\xEF' && end_ - t >= 3 && std::memcmp(t, "\xEF\xBB\xBF", 3) == 0)
        break;
      std::ptrdiff_t spaces = s - line;
      if (spaces <= indent_) break;  // in a flow collection too: its lines are indented
      if (stops(t)) break;
      next = t;
      break;
    }
    if (next == nullptr) break;
    line_ += breaks;
    line_start_ = line;
    column_ptr_ = line;
    column_ = 0;
    if (!multi) {
      multi = true;
      offset = scratch_.size();
      scratch_.append(text_start, content_end);
    }
    if (breaks == 1) {
      scratch_.push_back(' ');
    } else {
      scratch_.append(breaks - 1, '\n');
    }
    p = next;
  }
  // Lines are passed only on the way to more content, so the scanner is on
  // the line of the content's end; what follows belongs to the next token.
  cur_ = content_end;
  token.end = mark_at(cur_);
  if (multi) {
    token.value = TextRef{nullptr, offset, scratch_.size() - offset};
  } else {
    token.value = TextRef{text_start, 0, static_cast<std::size_t>(content_end - text_start)};
  }
}

// ---- quoted scalars --------------------------------------------------------------

void Scanner::scan_quoted(Token& token, bool single) {
  token.start = here_;
  const char quote = single ? '\'' : '"';
  quoted_from_ = cur_;
  quoted_to_ = end_;
  ++cur_;
  // One line without escapes: a view into the input.
  {
    const char* p = cur_;
    const bool* stops = single ? kQuotedStops.single_quoted : kQuotedStops.double_quoted;
    while (p < end_ && !stops[static_cast<unsigned char>(*p)]) ++p;
    if (p < end_ && *p == quote && !(single && p + 1 < end_ && p[1] == '\'')) {
      token.value = TextRef{cur_, 0, static_cast<std::size_t>(p - cur_)};
      cur_ = p + 1;
      quoted_to_ = cur_;
      token.end = mark_at(cur_);
      return;
    }
  }
  decode_quoted(token, single);
}

// The escape table of double-quoted scalars: one escape sequence at cur_ (its
// backslash; not an escaped line break), its character appended to the
// scratch text and cur_ moved past it.
void Scanner::decode_escape() {
  const char e = cur_ + 1 < end_ ? cur_[1] : '\0';
  int digits = 0;
  switch (e) {
    case '0':
      scratch_.push_back('\0');
      break;
    case 'a':
      scratch_.push_back('\a');
      break;
    case 'b':
      scratch_.push_back('\b');
      break;
    case 't':
    case '\t':
      scratch_.push_back('\t');
      break;
    case 'n':
      scratch_.push_back('\n');
      break;
    case 'v':
      scratch_.push_back('\v');
      break;
    case 'f':
      scratch_.push_back('\f');
      break;
    case 'r':
      scratch_.push_back('\r');
      break;
    case 'e':
      scratch_.push_back('\x1B');
      break;
    case ' ':
      scratch_.push_back(' ');
      break;
    case '"':
      scratch_.push_back('"');
      break;
    case '/':
      scratch_.push_back('/');
      break;
    case '\\':
      scratch_.push_back('\\');
      break;
    case 'N':
      utf8_append(scratch_, 0x85);
      break;
    case '_':
      utf8_append(scratch_, 0xA0);
      break;
    case 'L':
      utf8_append(scratch_, 0x2028);
      break;
    case 'P':
      utf8_append(scratch_, 0x2029);
      break;
    case 'x':
      digits = 2;
      break;
    case 'u':
      digits = 4;
      break;
    case 'U':
      digits = 8;
      break;
    default:
      fail_here("while parsing a quoted scalar, found unknown escape character");
  }
  if (digits == 0) {
    cur_ += 2;
    return;
  }
  std::uint32_t code = 0;
  if (!hex_number(cur_ + 2, digits, code))
    fail("while parsing a quoted scalar, did not find expected hexadecimal number", mark_at(cur_));
  int length = 2 + digits;
  // A high surrogate escaped with \u and directly followed by an escaped low
  // surrogate, as JSON writes characters beyond U+FFFF, is one character.
  std::uint32_t low = 0;
  if (e == 'u' && code >= 0xD800 && code <= 0xDBFF && end_ - cur_ >= 12 && cur_[6] == '\\' &&
      cur_[7] == 'u' && hex_number(cur_ + 8, 4, low) && low >= 0xDC00 && low <= 0xDFFF) {
    code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    length = 12;
  }
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
    fail("while parsing a quoted scalar, found invalid Unicode character escape code",
         mark_at(cur_));
  utf8_append(scratch_, code);
  cur_ += length;
}

// A quoted scalar with escapes, doubled quotes or line breaks, decoded into the
// scratch buffer; kept apart so that the common case above stays small.
void Scanner::decode_quoted(Token& token, bool single) {
  const char quote = single ? '\'' : '"';
  std::size_t offset = scratch_.size();

  // After a line break: skips empty lines (counting them into `breaks`) and
  // the indentation of the next content line.
  auto skip_to_content = [&](std::size_t& breaks) {
    for (;;) {
      if (at_document_indicator())
        fail_unclosed("unclosed quoted scalar", mark_at(cur_), token.start);
      const char* s = cur_;
      while (s < end_ && *s == ' ') ++s;
      const char* t = s;
      while (t < end_ && is_blank(*t)) ++t;
      if (t < end_ && is_break(*t)) {
        // An empty line is less indented than the scalar only when it holds
        // spaces alone: a tab may follow the indentation, not stand in it.
        if (t > s && s - cur_ <= indent_)
          fail_unclosed("invalid indentation in quoted scalar", mark_at(s), token.start);
        cur_ = t;
        skip_break();
        ++breaks;
        continue;
      }
      // Continuation lines are indented further than the enclosing block, in a
      // flow collection inside that block too (indent_ is -1 outside blocks).
      if (t < end_ && s - cur_ <= indent_) {
        fail_unclosed(quoted_scalar_closes_on_line(t, end_, single)
                          ? "invalid indentation in quoted scalar"
                          : "unclosed quoted scalar",
                      mark_at(t), token.start);
      }
      cur_ = t;
      return;
    }
  };

  for (;;) {
    if (cur_ >= end_) fail_unclosed("unclosed quoted scalar", mark_at(cur_), token.start);
    char c = *cur_;
    if (c == quote) {
      if (single && cur_ + 1 < end_ && cur_[1] == '\'') {
        scratch_.push_back('\'');
        cur_ += 2;
        continue;
      }
      break;
    }
    if (!single && c == '\\') {
      char e = cur_ + 1 < end_ ? cur_[1] : '\0';
      if (cur_ + 1 < end_ && is_break(e)) {  // an escaped line break joins the lines
        ++cur_;
        skip_break();
        std::size_t breaks = 0;
        skip_to_content(breaks);
        scratch_.append(breaks, '\n');
        continue;
      }
      decode_escape();
      continue;
    }
    if (is_blank(c) || is_break(c)) {
      const char* w = cur_;
      while (w < end_ && is_blank(*w)) ++w;
      if (w >= end_) {
        cur_ = w;
        continue;
      }
      if (!is_break(*w)) {  // inner white space is kept
        scratch_.append(cur_, w);
        cur_ = w;
        continue;
      }
      // Folding: trailing white space goes, one break gives a space, n
      // breaks give n-1 line feeds, the next line's indentation goes.
      cur_ = w;
      skip_break();
      std::size_t breaks = 1;
      skip_to_content(breaks);
      if (breaks == 1) {
        scratch_.push_back(' ');
      } else {
        scratch_.append(breaks - 1, '\n');
      }
      continue;
    }
    const char* r = cur_ + 1;
    while (r < end_ && *r != quote && *r != '\\' && !is_blank(*r) && !is_break(*r)) ++r;
    scratch_.append(cur_, r);
    cur_ = r;
  }
  ++cur_;
  quoted_to_ = cur_;
  token.end = mark_at(cur_);
  token.value = TextRef{nullptr, offset, scratch_.size() - offset};
}

// ---- block scalars ---------------------------------------------------------------
//
// c-l+literal / c-l+folded: a header (chomping and indentation indicators,
// then a comment), then the lines indented at least as far as the content
// indentation, given by the indicator or by the first non-empty line.

// The indentation search of a block scalar without an indentation indicator:
// the first non-empty line from cur_ (the line after the header) sets the
// indentation, and empty lines before it may not be indented further.
std::ptrdiff_t Scanner::detect_block_indent(const Token& token) {
  std::ptrdiff_t max_blank = 0;
  const char* blank_line = nullptr;
  std::ptrdiff_t content_indent = indent_ + 1;
  const char* p = cur_;
  for (;;) {
    const char* s = p;
    while (s < end_ && *s == ' ') ++s;
    std::ptrdiff_t spaces = s - p;
    if (s < end_ && is_break(*s)) {
      if (spaces > max_blank) {
        max_blank = spaces;
        blank_line = p;
      }
      p = s + 1;
      if (*s == '\r' && p < end_ && *p == '\n') ++p;
      continue;
    }
    if (s >= end_) {
      if (spaces > max_blank) max_blank = spaces;
      if (max_blank > content_indent) content_indent = max_blank;
      break;
    }
    bool marker = spaces == 0 && end_ - s >= 3 &&
                  ((s[0] == '-' && s[1] == '-' && s[2] == '-') ||
                   (s[0] == '.' && s[1] == '.' && s[2] == '.')) &&
                  (end_ - s == 3 || is_blankz(s[3]));
    if (spaces > indent_ && !marker) {
      content_indent = spaces;
      if (max_blank > spaces) {
        (void)blank_line;
        fail("wrongly indented line in block scalar", token.start);
      }
      break;
    }
    if (*s == '\t' && !marker) fail("a block scalar content cannot start with a tab", token.start);
    // No line of content: the longest line of spaces gives the indentation,
    // so that every line before this one is an empty line of the scalar.
    if (max_blank > content_indent) content_indent = max_blank;
    break;
  }
  if (content_indent < 0) content_indent = 0;
  return content_indent;
}

void Scanner::scan_block(Token& token, bool literal) {
  token.start = here_;
  ++cur_;
  const char* const header = cur_;  // the indicators begin here
  int chomping = 0;                 // -1 strip, 0 clip, +1 keep
  std::ptrdiff_t increment = 0;
  for (int i = 0; i < 2; ++i) {
    char c = at(0);
    if ((c == '+' || c == '-') && chomping == 0) {
      chomping = c == '+' ? 1 : -1;
      ++cur_;
    } else if (c >= '0' && c <= '9' && increment == 0) {
      if (c == '0')
        fail_here("while scanning a block scalar, found an indentation indicator equal to 0");
      increment = c - '0';
      ++cur_;
    }
  }
  token.block_header.indicators = static_cast<std::uint8_t>(cur_ - header);
  token.block_header.chomping =
      chomping > 0 ? Chomping::Keep : (chomping < 0 ? Chomping::Strip : Chomping::Clip);
  token.block_header.indentation = static_cast<std::uint8_t>(increment);
  if (cur_ < end_ && !is_blankz(*cur_) && *cur_ != '#')
    fail_here("while scanning a block scalar, did not find expected comment or line break");
  skip_line_end("while scanning a block scalar, did not find expected comment or line break");
  if (cur_ < end_) skip_break();
  const char* content_end = cur_;  // after the last line holding content

  std::ptrdiff_t content_indent;
  if (increment > 0) {
    // At the top level (indent_ -1) the indicator counts from column 0, not
    // from one column before it: "|1\n a" reads as "a\n". Other readers do the
    // same, and files written by them rely on it.
    content_indent = (indent_ < 0 ? 0 : indent_) + increment;
  } else {
    content_indent = detect_block_indent(token);
  }

  std::size_t offset = scratch_.size();
  std::size_t pending = 0;  // line breaks since the last content
  bool have_content = false;
  bool previous_more_indented = false;
  for (;;) {
    if (cur_ >= end_) break;
    if (content_indent == 0 && at_document_indicator()) break;
    const char* line = cur_;
    const char* limit = cur_ + content_indent;
    const char* s = cur_;
    while (s < end_ && s < limit && *s == ' ') ++s;
    if (s >= end_) {
      // A last line of spaces without a line break is no empty line of the
      // scalar (l-empty ends in a line break), except as its only line, where
      // the end of the text ends it like a break.
      if (s > line && !have_content && pending == 0) ++pending;
      cur_ = s;
      break;
    }
    if (is_break(*s)) {
      ++pending;
      cur_ = s;
      skip_break();
      continue;
    }
    if (s - line < content_indent) {
      cur_ = line;
      break;
    }
    const char* e = find_line_break(s, end_);
    bool more_indented = *s == ' ' || *s == '\t';
    if (have_content && !literal && !previous_more_indented && !more_indented) {
      if (pending == 1) {
        scratch_.push_back(' ');
      } else {
        scratch_.append(pending - 1, '\n');
      }
    } else {
      scratch_.append(pending, '\n');
    }
    scratch_.append(s, e);
    have_content = true;
    previous_more_indented = more_indented;
    pending = 1;  // the end of the text ends the line like a break
    cur_ = e;
    content_end = cur_;
    if (cur_ >= end_) break;
    skip_break();
    content_end = cur_;
  }
  if (chomping > 0) {
    scratch_.append(pending, '\n');
  } else if (chomping == 0 && have_content && pending > 0) {
    scratch_.push_back('\n');
  }
  token.block_header.content_end = static_cast<std::size_t>(content_end - begin_);
  token.end = mark_at(cur_);
  token.value = TextRef{nullptr, offset, scratch_.size() - offset};
}

}  // namespace quorvel
