// The event parser: an LL(1) state machine over the scanner's tokens.
//
// Nesting lives in an explicit stack of states (one per open collection), never
// in the C stack, so deep input costs heap and meets the nesting limit below
// instead of overflowing. Each call to next() runs states until one of them
// produces an event. Tags are resolved against the document's %TAG directives
// here; anchor names are numbered here.
#include "parser.hpp"

#include <string>
#include <unordered_map>
#include <vector>

#include "core/char_classes.hpp"
#include "core/compiler.hpp"
#include "core/limits.hpp"
#include "scanner.hpp"
#include "tag_directives.hpp"

namespace quorvel {

namespace {

// A state says which piece of the grammar the next event comes from. A First state differs from
// its plain partner only in the flow collections, where the first entry needs no comma before it;
// the two block pairs run the same handler, since a block entry announces itself with its own
// token.
enum class State : std::uint8_t {
  StreamStart,
  ImplicitDocumentStart,
  DocumentStart,
  DocumentContent,
  DocumentEnd,
  BlockNode,
  BlockSequenceFirstEntry,
  BlockSequenceEntry,
  IndentlessSequenceEntry,
  BlockMappingFirstKey,
  BlockMappingKey,
  BlockMappingValue,
  FlowSequenceFirstEntry,
  FlowSequenceEntry,
  FlowSequenceEntryMappingKey,
  FlowSequenceEntryMappingValue,
  FlowSequenceEntryMappingEnd,
  FlowMappingFirstKey,
  FlowMappingKey,
  FlowMappingValue,
  FlowMappingEmptyValue,
  End,
};

// Core types whose verbatim tag is delivered split like "!!x".
bool is_core_type_name(std::string_view name) { return is_core_type(name); }

}  // namespace

// The current step is `state_`, and `states_` holds where to go on once a node is complete. For
// "[a]" the document start pushes DocumentEnd, the '[' moves to FlowSequenceFirstEntry without a
// push, the scalar moves to FlowSequenceEntry, and the ']' pops DocumentEnd. The rule to keep is
// that a finished node consumes exactly one return state, whether it was a scalar, an alias, an
// empty node or a whole collection.
class Parser::Impl {
 public:
  // The stack must start with a size above zero, because growing doubles it and twice zero would
  // still be zero.
  explicit Impl(std::string_view input) : scanner_(input), states_(64) {}

  // StreamEnd is itself delivered with true; the call after it returns false. A syntax failure
  // also returns false, so the caller tells the two apart by what it received last or by error().
  // After a failure the event may be partly filled and must not be used. Exceptions other than
  // SyntaxFailure pass through to the caller.
  bool next(ParseEvent& event) {
    if (state_ == State::End) return false;  // also after an error
    try {
      scanner_.begin_event();
      reset(event);
      produce(event);
      return true;
    } catch (const SyntaxFailure& failure) {
      error_ = failure.error;
      state_ = State::End;
      return false;
    }
  }

  // Filled only when next() caught a syntax failure; until then it is a default ParseError.
  const ParseError& error() const { return error_; }

 private:
  // What every event must not inherit from the one before; the other fields
  // are set by the events that carry them (see ParseEvent).
  static void reset(ParseEvent& event) {
    event.explicit_marker = false;
    event.flow = false;
    event.empty = false;
    event.text_borrowed = false;
    event.style = ScalarStyle::Plain;
    // Zero stands for "no anchor", which works because numbering starts at 1.
    event.anchor_id = 0;
    event.has_tag = false;
  }

  // The throw unwinds straight to next(), so the state handlers need no error result and may leave
  // the stack, the depth and the event half updated: the End state set there keeps them from being
  // used again.
  [[noreturn]] static void fail(const char* message, const Mark& mark) {
    throw SyntaxFailure{ParseError{message, mark}};
  }
  // A fault in the innermost open flow collection: names where it opened.
  // Cold and out of line, so that the flow states stay small.
  [[noreturn, gnu::noinline, gnu::cold]] void fail_in_flow(const char* message,
                                                           const Mark& mark) const {
    ParseError error{message, mark};
    error.has_opening = !flow_openings_.empty();
    if (error.has_opening) error.opening = flow_openings_.back();
    throw SyntaxFailure{std::move(error)};
  }

  // Expects the start token of a block mapping or a block sequence; whatever is not a mapping
  // start gets the sequence message.
  [[noreturn, gnu::noinline, gnu::cold]] static void fail_compact_after_empty_key(
      const Token& token) {
    fail(token.kind == TokenKind::BlockMappingStart
             ? "mapping values are not allowed in this context"
             : "block sequence entries are not allowed in this context",
         token.start);
  }

  // A token that no flow collection can hold: the end of the stream or a
  // document marker (a collection still open there was never closed).
  static bool ends_documents(const Token& token) {
    return token.kind == TokenKind::StreamEnd || token.kind == TokenKind::DocumentStart ||
           token.kind == TokenKind::DocumentEnd;
  }

  // An alias to an anchor not defined before it in its document.
  [[noreturn, gnu::noinline, gnu::cold]] static void fail_unknown_anchor(std::string_view name,
                                                                         const Mark& mark) {
    // The name is copied into the error, so the message does not depend on the view passed in.
    ParseError error{"while parsing node, found unknown anchor", mark};
    error.anchor.assign(name);
    throw SyntaxFailure{std::move(error)};
  }

  // Runs a single handler, and that handler either fills in one event or throws, so no loop is
  // needed. State::End is listed only to complete the switch, as next() returns before getting
  // here in that state.
  void produce(ParseEvent& event) {
    switch (state_) {
      case State::StreamStart:
        return parse_stream_start(event);
      case State::ImplicitDocumentStart:
        return parse_document_start(event, true);
      case State::DocumentStart:
        return parse_document_start(event, false);
      case State::DocumentContent:
        return parse_document_content(event);
      case State::DocumentEnd:
        return parse_document_end(event);
      case State::BlockNode:
        return parse_node(event, true, false);
      case State::BlockSequenceFirstEntry:
      case State::BlockSequenceEntry:
        return parse_block_sequence_entry(event);
      case State::IndentlessSequenceEntry:
        return parse_indentless_sequence_entry(event);
      case State::BlockMappingFirstKey:
      case State::BlockMappingKey:
        return parse_block_mapping_key(event);
      case State::BlockMappingValue:
        return parse_block_mapping_value(event);
      case State::FlowSequenceFirstEntry:
        return parse_flow_sequence_entry(event, true);
      case State::FlowSequenceEntry:
        return parse_flow_sequence_entry(event, false);
      case State::FlowSequenceEntryMappingKey:
        return parse_flow_pair_key(event);
      case State::FlowSequenceEntryMappingValue:
        return parse_flow_pair_value(event);
      case State::FlowSequenceEntryMappingEnd:
        return parse_flow_pair_end(event);
      case State::FlowMappingFirstKey:
        return parse_flow_mapping_key(event, true);
      case State::FlowMappingKey:
        return parse_flow_mapping_key(event, false);
      case State::FlowMappingValue:
        return parse_flow_mapping_value(event, false);
      case State::FlowMappingEmptyValue:
        return parse_flow_mapping_value(event, true);
      case State::End:
        break;
    }
  }

  // The stack of states to return to: one push per node inside a collection,
  // so it is kept in a plain array with its own count, grown by doubling, to
  // keep the push inline.
  void push_state(State state) {
    // Entries at and beyond `state_count_` are leftovers from earlier pops, so the count and not
    // the vector's size tells whether there is room.
    if (state_count_ == states_.size()) grow_states();
    states_[state_count_++] = state;
  }
  QUORVEL_NOINLINE void grow_states() { states_.resize(states_.size() * 2); }
  // There is no check for an empty stack: it relies on a push having come first, either
  // DocumentEnd from parse_document_start or the `after` state from parse_child.
  void pop_state() { state_ = states_[--state_count_]; }

  // Undoes the count made by open_collection. Skipping the token and popping the state stay with
  // the caller, which must do the skip after this call because the span is read from the token
  // here.
  void end_collection(ParseEvent& event, EventKind kind, const Token& token) {
    event.kind = kind;
    event.span.start = token.start;
    event.span.end = token.end;
    --depth_;
  }

  // ---- stream and documents ------------------------------------------------------

  // stream ::= STREAM-START implicit_document? explicit_document* STREAM-END
  //            ************
  void parse_stream_start(ParseEvent& event) {
    const Token& token = scanner_.peek();
    event.kind = EventKind::StreamStart;
    event.span.start = token.start;
    event.span.end = token.end;
    scanner_.skip();
    // The first document may begin without "---", which is what the implicit variant of the start
    // state allows.
    state_ = State::ImplicitDocumentStart;
  }

  // implicit_document ::= block_node DOCUMENT-END*
  //                       *
  // explicit_document ::= DIRECTIVE* DOCUMENT-START block_node? DOCUMENT-END*
  //                       *************************
  void parse_document_start(ParseEvent& event, bool implicit) {
    const Token* token = &scanner_.peek();
    // parse_document_end takes at most one "..."; further ones, and those before the first
    // document, are passed over here. Each also permits a bare document next, just like an
    // explicit end.
    while (token->kind == TokenKind::DocumentEnd) {
      scanner_.skip();
      token = &scanner_.peek();
      previous_explicit_end_ = true;
    }
    // After "a\n...\nb" the second document may be bare, since the "..." closed the first. Without
    // it, parse_document_end has already rejected anything but "---" or the end of the stream.
    bool bare_allowed = implicit || previous_explicit_end_;
    if (token->kind == TokenKind::StreamEnd) {
      event.kind = EventKind::StreamEnd;
      event.span.start = token->start;
      event.span.end = token->end;
      scanner_.skip();
      state_ = State::End;
      return;
    }
    // Anchors and %TAG handles are valid for one document only, so an alias cannot reach back into
    // the previous one. The anchor numbers are not reset, which keeps ids distinct across the
    // whole stream.
    anchors_.clear();
    tag_directives_.clear();
    if (bare_allowed && token->kind != TokenKind::VersionDirective &&
        token->kind != TokenKind::TagDirective && token->kind != TokenKind::ReservedDirective &&
        token->kind != TokenKind::DocumentStart) {
      // A bare document start has no text of its own: the span is empty, `explicit_marker` stays
      // false and the token is left unread for the BlockNode state.
      event.kind = EventKind::DocumentStart;
      event.span.start = token->start;
      event.span.end = token->start;
      // This is the return state of the document's root node; when that node is complete, its pop
      // leads to the DocumentEnd state.
      push_state(State::DocumentEnd);
      state_ = State::BlockNode;
      return;
    }
    // Copied before any directive is skipped, so that the event's span runs from the first
    // directive, or from "---" when there is none, to the end of "---".
    Mark start = token->start;
    bool version_seen = false;
    while (token->kind == TokenKind::VersionDirective || token->kind == TokenKind::TagDirective ||
           token->kind == TokenKind::ReservedDirective) {
      // Only a repeated version directive is an error here; the version itself is not looked at.
      // Reserved directives are skipped without effect.
      if (token->kind == TokenKind::VersionDirective) {
        if (version_seen) fail("duplicate version directive", token->start);
        version_seen = true;
      } else if (token->kind == TokenKind::TagDirective) {
        // The handle points into the input (a handle has no escapes).
        if (!tag_directives_.add(scanner_.text(token->handle), scanner_.text(token->value)))
          fail("the TAG directive must only be given at most once per handle in the same document",
               token->start);
      }
      scanner_.skip();
      scanner_.begin_event();  // what the directive holds is copied: its tokens may go
      token = &scanner_.peek();
    }
    // Reached after directives, which must be followed by "---", and also directly when no bare
    // document is allowed.
    if (token->kind != TokenKind::DocumentStart)
      fail("did not find expected <document start>", token->start);
    event.kind = EventKind::DocumentStart;
    event.explicit_marker = true;
    event.span.start = start;
    event.span.end = token->end;
    scanner_.skip();
    push_state(State::DocumentEnd);
    state_ = State::DocumentContent;
  }

  // explicit_document ::= DIRECTIVE* DOCUMENT-START block_node? DOCUMENT-END*
  //                                                 ***********
  void parse_document_content(ParseEvent& event) {
    // A document without content still delivers one node: "---\n..." gives DocumentStart, an empty
    // scalar and DocumentEnd. The pop in that branch takes the DocumentEnd state that a real root
    // node would have popped.
    const Token& token = scanner_.peek();
    switch (token.kind) {
      case TokenKind::VersionDirective:
      case TokenKind::TagDirective:
      case TokenKind::ReservedDirective:
      case TokenKind::DocumentStart:
      case TokenKind::DocumentEnd:
      case TokenKind::StreamEnd:
        pop_state();
        empty_scalar(event, token.start);
        return;
      default:
        parse_node(event, token, true, false);
    }
  }

  // implicit_document ::= block_node DOCUMENT-END*
  //                                  *************
  void parse_document_end(ParseEvent& event) {
    // Ends the document with an empty span when the next token is "---" or the end of the stream,
    // leaving that token for the next state. Anything else means content after the root node, as
    // in a directive that is not preceded by "...", and fails.
    const Token& token = scanner_.peek();
    event.kind = EventKind::DocumentEnd;
    event.span.start = token.start;
    event.span.end = token.start;
    if (token.kind == TokenKind::DocumentEnd) {
      event.explicit_marker = true;
      event.span.end = token.end;
      scanner_.skip();
    } else if (token.kind != TokenKind::DocumentStart && token.kind != TokenKind::StreamEnd) {
      fail("did not find expected <document start>", token.start);
    }
    // Carried to parse_document_start, where it decides whether the next document may omit "---".
    previous_explicit_end_ = event.explicit_marker;
    state_ = State::DocumentStart;
  }

  // ---- nodes -------------------------------------------------------------------------

  void empty_scalar(ParseEvent& event, const Mark& mark) {
    // Stands for a node that is absent from the text, with an empty span at `mark`. The text is
    // "~", which the core schema reads as null; it is a string literal, so it can be marked as
    // borrowed. Anchor and tag stay unset from reset().
    event.kind = EventKind::Scalar;
    event.style = ScalarStyle::Plain;
    event.empty = true;
    event.text = "~";
    event.text_borrowed = true;
    event.span.start = mark;
    event.span.end = mark;
  }

  // Counts the collection before comparing, so exactly kMaxNestingDepth open collections are
  // accepted and one more fails. Block and flow collections and the single pairs inside flow
  // sequences share this count, and each must lower it again at its end.
  void open_collection(const Token& token) {
    if (++depth_ > kMaxNestingDepth) fail("recursion limit exceeded", token.start);
  }

  // Splits a tag into prefix and suffix. "!!int" becomes the core prefix and "int"; with "%TAG !e!
  // tag:example," the tag "!e!x" becomes "tag:example," and "x"; "!x" without a directive keeps
  // the handle "!".
  void resolve_tag(ParseEvent& event, const TextRef& handle_ref, const TextRef& suffix_ref,
                   const Mark& mark) {
    std::string_view handle = scanner_.text(handle_ref);
    std::string_view suffix = scanner_.text(suffix_ref);
    event.has_tag = true;
    if (handle.empty()) {  // verbatim
      // A verbatim core tag such as "!<tag:yaml.org,2002:int>" is cut after the 18 characters of
      // the prefix, so it equals "!!int" and is_core() holds for both. A name that is not a core
      // type stays whole in the suffix with an empty handle. The size must be larger than the
      // prefix so that a name remains.
      if (suffix.size() > kCoreTagPrefix.size() &&
          suffix.substr(0, kCoreTagPrefix.size()) == kCoreTagPrefix &&
          is_core_type_name(suffix.substr(kCoreTagPrefix.size()))) {
        event.tag.handle = kCoreTagPrefix;
        event.tag.suffix = suffix.substr(kCoreTagPrefix.size());
      } else {
        event.tag.handle = std::string_view();
        event.tag.suffix = suffix;
      }
      return;
    }
    std::string_view prefix;
    // The directives are asked before the built-in meanings, so a document can redefine "!!" or
    // "!". Testing the built-in handles first would make such a directive useless.
    if (tag_directives_.find(handle, prefix)) {
      event.tag.handle = prefix;
      event.tag.suffix = suffix;
      return;
    }
    if (handle == "!!") {
      event.tag.handle = kCoreTagPrefix;
    } else if (handle == "!") {
      event.tag.handle = "!";
    } else {
      fail("the handle wasn't declared", mark);
    }
    event.tag.suffix = suffix;
  }

  // `start` is passed separately because a node's span begins at its anchor or tag when it has
  // one, while the token begins at the scalar itself.
  void scalar_event(ParseEvent& event, const Token& token, const Mark& start) {
    event.kind = EventKind::Scalar;
    event.style = token.style;
    if (token.style == ScalarStyle::Literal || token.style == ScalarStyle::Folded) {
      // Set for literal and folded scalars only; reset() does not clear these fields, so a reader
      // must look at the style first. The offset is that of the scalar token, not of a preceding
      // anchor or tag.
      event.block_header = token.block_header;
      event.block_header_start = token.start.offset;
    }
    event.text = scanner_.text(token.value);
    event.text_borrowed = token.value.pointer != nullptr;
    event.span.start = start;
    event.span.end = token.end;
    // Comes last because everything above still reads from the token.
    scanner_.skip();
  }

  // block_node ::= ALIAS | properties block_content? | block_content
  // flow_node  ::= ALIAS | properties flow_content? | flow_content
  // properties ::= TAG ANCHOR? | ANCHOR TAG?
  void parse_node(ParseEvent& event, bool block, bool indentless_sequence) {
    parse_node(event, scanner_.peek(), block, indentless_sequence);
  }
  // The same with the token just peeked.
  void parse_node(ParseEvent& event, const Token& token, bool block, bool indentless_sequence) {
    // Unlike parse_child, this expects the return state to be on the stack already; for the root
    // node that is the DocumentEnd state pushed at the document start.
    if (token.kind == TokenKind::Scalar) {  // most nodes: a scalar without properties
      scalar_event(event, token, token.start);
      pop_state();
      return;
    }
    parse_other_node(event, block, indentless_sequence);
  }
  // A node inside a collection, after which the parser goes on in `after`: a
  // scalar goes there at once, any other node returns there from the stack.
  void parse_child(ParseEvent& event, const Token& token, State after, bool block,
                   bool indentless_sequence) {
    if (token.kind == TokenKind::Scalar) {
      scalar_event(event, token, token.start);
      state_ = after;
      return;
    }
    // The push must come first: an alias or a node with nothing but properties pops again within
    // this same call.
    push_state(after);
    parse_other_node(event, block, indentless_sequence);
  }

  // Kept out of line so that the scalar case above inlines into every state.
  QUORVEL_NOINLINE void parse_other_node(ParseEvent& event, bool block, bool indentless_sequence) {
    const Token* token = &scanner_.peek();
    // Tested before the properties are read, so an alias takes no anchor or tag of its own.
    if (token->kind == TokenKind::Alias) {
      std::string_view name = scanner_.text(token->value);
      // The lookup gives the latest definition at this point: in "[&a 1, *a, &a 2, *a]" the
      // aliases carry the ids 1 and 2.
      auto found = anchors_.find(name);
      if (found == anchors_.end()) fail_unknown_anchor(name, token->start);
      event.kind = EventKind::Alias;
      event.anchor_id = found->second;
      event.anchor_name = name;
      event.span.start = token->start;
      event.span.end = token->end;
      scanner_.skip();
      pop_state();
      return;
    }
    Mark start = token->start;
    Mark end = token->start;
    bool has_anchor = false;
    std::string_view anchor_name;
    bool has_tag = false;
    TextRef tag_handle, tag_suffix;
    Mark tag_mark;
    // Takes at most one anchor and one tag, in either order. A second of the same sort ends the
    // loop and stays unread; the node then counts as empty, and the enclosing state meets the
    // leftover token.
    while (token->kind == TokenKind::Anchor || token->kind == TokenKind::Tag) {
      if (token->kind == TokenKind::Anchor && !has_anchor) {
        has_anchor = true;
        anchor_name = scanner_.text(token->value);
      } else if (token->kind == TokenKind::Tag && !has_tag) {
        has_tag = true;
        tag_handle = token->handle;
        tag_suffix = token->value;
        tag_mark = token->start;
      } else {
        break;
      }
      end = token->end;
      scanner_.skip();
      token = &scanner_.peek();
    }
    if (has_tag) resolve_tag(event, tag_handle, tag_suffix, tag_mark);
    if (has_anchor) {
      // Registered before the node's content is parsed, so "&a [*a]" delivers an Alias to id 1
      // while that sequence is still open; whoever consumes the events has to deal with this.
      // Redefining a name overwrites the map entry, but events already delivered keep their old
      // id.
      event.anchor_id = ++anchor_count_;
      event.anchor_name = anchor_name;
      anchors_[anchor_name] = event.anchor_id;
    }
    event.span.start = start;
    switch (token->kind) {
      case TokenKind::Scalar:
        scalar_event(event, *token, start);
        pop_state();
        return;
      case TokenKind::FlowSequenceStart:
        open_collection(*token);
        // Remembered for error messages only, and popped when the matching bracket closes.
        flow_openings_.push_back(token->start);
        event.kind = EventKind::SequenceStart;
        event.flow = true;
        event.span.end = token->end;
        scanner_.skip();
        // No push here: the state to return to after the collection is already on the stack and
        // stays there until the closing token pops it. The other collection starts below work the
        // same way.
        state_ = State::FlowSequenceFirstEntry;
        return;
      case TokenKind::FlowMappingStart:
        open_collection(*token);
        flow_openings_.push_back(token->start);
        event.kind = EventKind::MappingStart;
        event.flow = true;
        event.span.end = token->end;
        scanner_.skip();
        state_ = State::FlowMappingFirstKey;
        return;
      case TokenKind::BlockSequenceStart:
        // Flow contexts pass false, so a block collection inside brackets is either treated as a
        // missing node, when there are properties, or rejected.
        if (!block) break;
        open_collection(*token);
        event.kind = EventKind::SequenceStart;
        event.span.end = token->end;
        scanner_.skip();
        state_ = State::BlockSequenceFirstEntry;
        return;
      case TokenKind::BlockMappingStart:
        if (!block) break;
        open_collection(*token);
        event.kind = EventKind::MappingStart;
        event.span.end = token->end;
        scanner_.skip();
        state_ = State::BlockMappingFirstKey;
        return;
      case TokenKind::BlockEntry:
        // A '-' begins a sequence here only for a key or value of a block mapping, as in "k:\n-
        // a", where the dash is not indented further than the key. The token is not skipped,
        // because the entry state expects to find it.
        if (!indentless_sequence) break;
        open_collection(*token);
        event.kind = EventKind::SequenceStart;
        event.span.end = token->start;
        state_ = State::IndentlessSequenceEntry;
        return;
      default:
        break;
    }
    // A node made of properties alone, such as "!!str" with nothing after it. Its text is empty
    // rather than "~", so the tag applies to empty text and not to a tilde. The span covers the
    // properties.
    if (has_anchor || has_tag) {
      event.kind = EventKind::Scalar;
      event.style = ScalarStyle::Plain;
      event.empty = true;
      event.text = std::string_view();
      event.text_borrowed = true;
      event.span.end = end;
      pop_state();
      return;
    }
    fail("while parsing a node, did not find expected node content", token->start);
  }

  // ---- block collections ----------------------------------------------------------

  // block_sequence ::= BLOCK-SEQUENCE-START (BLOCK-ENTRY block_node?)* BLOCK-END
  //                                          *************************
  void parse_block_sequence_entry(ParseEvent& event) {
    const Token& token = scanner_.peek();
    if (token.kind == TokenKind::BlockEntry) {
      // Copied before the skip; it becomes the position of the empty scalar when nothing follows
      // the dash, as for the first entry of "-\n- b".
      Mark mark = token.end;
      scanner_.skip();
      const Token& next = scanner_.peek();
      if (next.kind != TokenKind::BlockEntry && next.kind != TokenKind::BlockEnd) {
        parse_child(event, next, State::BlockSequenceEntry, true, false);
      } else {
        state_ = State::BlockSequenceEntry;
        empty_scalar(event, mark);
      }
      return;
    }
    if (token.kind == TokenKind::BlockEnd) {
      end_collection(event, EventKind::SequenceEnd, token);
      scanner_.skip();
      pop_state();
      return;
    }
    fail("while parsing a block collection, did not find expected '-' indicator", token.start);
  }

  // indentless_sequence ::= (BLOCK-ENTRY block_node?)+
  void parse_indentless_sequence_entry(ParseEvent& event) {
    const Token& token = scanner_.peek();
    if (token.kind == TokenKind::BlockEntry) {
      Mark mark = token.end;
      scanner_.skip();
      const Token& next = scanner_.peek();
      // Key and Value also end an entry here, because the sequence sits directly inside a block
      // mapping: in "k:\n-\nm: 1" the dash is followed by the Key of "m" and its entry is empty.
      if (next.kind != TokenKind::BlockEntry && next.kind != TokenKind::Key &&
          next.kind != TokenKind::Value && next.kind != TokenKind::BlockEnd) {
        parse_child(event, next, State::IndentlessSequenceEntry, true, false);
      } else {
        state_ = State::IndentlessSequenceEntry;
        empty_scalar(event, mark);
      }
      return;
    }
    // Such a sequence has no end token of its own, so the first token that is not a '-' closes it.
    // That token belongs to the enclosing mapping and is left unread, which is why the span is
    // empty and end_collection is not used.
    event.kind = EventKind::SequenceEnd;
    event.span.start = token.start;
    event.span.end = token.start;
    --depth_;
    pop_state();
  }

  // block_mapping ::= BLOCK-MAPPING-START
  //                   ((KEY block_node_or_indentless_sequence?)?
  //                    (VALUE block_node_or_indentless_sequence?)?)* BLOCK-END
  void parse_block_mapping_key(ParseEvent& event) {
    const Token& token = scanner_.peek();
    if (token.kind == TokenKind::Key) {
      Mark mark = token.end;
      scanner_.skip();
      const Token& next = scanner_.peek();
      if (next.kind != TokenKind::Key && next.kind != TokenKind::Value &&
          next.kind != TokenKind::BlockEnd) {
        parse_child(event, next, State::BlockMappingValue, true, true);
      } else {
        state_ = State::BlockMappingValue;
        empty_scalar(event, mark);
      }
      return;
    }
    // A ':' with no key before it. The token is left in place so that parse_block_mapping_value
    // finds it and reads the value in the normal way.
    if (token.kind == TokenKind::Value) {
      state_ = State::BlockMappingValue;
      // One flag is enough despite nesting: the very next call is parse_block_mapping_value, which
      // sees the same ':' and clears the flag before it parses anything inside the value.
      empty_key_ = true;
      empty_scalar(event, token.start);
      return;
    }
    if (token.kind == TokenKind::BlockEnd) {
      end_collection(event, EventKind::MappingEnd, token);
      scanner_.skip();
      pop_state();
      return;
    }
    fail("while parsing a block mapping, did not find expected key", token.start);
  }

  void parse_block_mapping_value(ParseEvent& event) {
    const Token& token = scanner_.peek();
    if (token.kind == TokenKind::Value) {
      Mark mark = token.end;
      scanner_.skip();
      const Token& next = scanner_.peek();
      if (empty_key_) {
        empty_key_ = false;
        // After the ':' of an empty key, as after any implicit key, a block
        // collection begins on a line of its own ("? a\n: - b" is compact).
        if ((next.kind == TokenKind::BlockSequenceStart ||
             next.kind == TokenKind::BlockMappingStart) &&
            next.start.line == mark.line)
          fail_compact_after_empty_key(next);
      }
      if (next.kind != TokenKind::Key && next.kind != TokenKind::Value &&
          next.kind != TokenKind::BlockEnd) {
        // The last argument allows an unindented sequence as the value, which is why a '-' is not
        // among the tokens that mean an empty value.
        parse_child(event, next, State::BlockMappingKey, true, true);
      } else {
        state_ = State::BlockMappingKey;
        empty_scalar(event, mark);
      }
      return;
    }
    // A key without a ':', as the first one in "? a\n? b". Its value is an empty scalar, and the
    // token is left for the key state.
    state_ = State::BlockMappingKey;
    empty_scalar(event, token.start);
  }

  // ---- flow collections -------------------------------------------------------------

  // flow_sequence ::= FLOW-SEQUENCE-START (flow_sequence_entry FLOW-ENTRY)*
  //                   flow_sequence_entry? FLOW-SEQUENCE-END
  // flow_sequence_entry ::= flow_node | KEY flow_node? (VALUE flow_node?)?
  void parse_flow_sequence_entry(ParseEvent& event, bool first) {
    // In "[a, b,]" the comma is consumed before each later entry, and a ']' right after a comma
    // falls through to the end, so one trailing comma is accepted. "[a,,b]" fails in
    // parse_other_node, because a comma cannot start a node.
    const Token* token = &scanner_.peek();
    if (token->kind != TokenKind::FlowSequenceEnd) {
      if (!first) {
        if (token->kind != TokenKind::FlowEntry) {
          fail_in_flow(ends_documents(*token)
                           ? "unclosed flow sequence"
                           : "while parsing a flow sequence, expected ',' or ']'",
                       token->start);
        }
        scanner_.skip();
        token = &scanner_.peek();
      }
      if (token->kind == TokenKind::Key || token->kind == TokenKind::Value) {
        // A single pair: a mapping of one entry.
        open_collection(*token);
        // No bracket opened this mapping, so nothing goes onto `flow_openings_` and an error
        // inside it names the sequence's '['. No state is pushed either, since parse_flow_pair_end
        // always goes back to the same place.
        event.kind = EventKind::MappingStart;
        event.flow = true;
        event.span.start = token->start;
        event.span.end = token->end;
        // A ':' stays unread: for "[: 1]" parse_flow_pair_key then sees it and delivers an empty
        // key.
        if (token->kind == TokenKind::Key) scanner_.skip();
        state_ = State::FlowSequenceEntryMappingKey;
        return;
      }
      if (token->kind != TokenKind::FlowSequenceEnd) {
        parse_child(event, *token, State::FlowSequenceEntry, false, false);
        return;
      }
    }
    end_collection(event, EventKind::SequenceEnd, *token);
    flow_openings_.pop_back();
    scanner_.skip();
    pop_state();
  }

  void parse_flow_pair_key(ParseEvent& event) {
    const Token& token = scanner_.peek();
    // Any of these tokens means the key is missing; the token stays for parse_flow_pair_value.
    if (token.kind != TokenKind::Value && token.kind != TokenKind::FlowEntry &&
        token.kind != TokenKind::FlowSequenceEnd) {
      parse_child(event, token, State::FlowSequenceEntryMappingValue, false, false);
      return;
    }
    state_ = State::FlowSequenceEntryMappingValue;
    empty_scalar(event, token.start);
  }

  void parse_flow_pair_value(ParseEvent& event) {
    // Covers both a missing ':' as in "[? a]" and a ':' with nothing after it as in "[a: ]"; both
    // give an empty scalar placed at the token that follows.
    const Token* token = &scanner_.peek();
    if (token->kind == TokenKind::Value) {
      scanner_.skip();
      token = &scanner_.peek();
      if (token->kind != TokenKind::FlowEntry && token->kind != TokenKind::FlowSequenceEnd) {
        parse_child(event, *token, State::FlowSequenceEntryMappingEnd, false, false);
        return;
      }
    }
    state_ = State::FlowSequenceEntryMappingEnd;
    empty_scalar(event, token->start);
  }

  void parse_flow_pair_end(ParseEvent& event) {
    // Closes the one-entry mapping without consuming anything: the ',' or ']' found here belongs
    // to the sequence. The depth is lowered to match the open_collection call made when the pair
    // began.
    const Token& token = scanner_.peek();
    event.kind = EventKind::MappingEnd;
    event.flow = true;
    event.span.start = token.start;
    event.span.end = token.start;
    --depth_;
    state_ = State::FlowSequenceEntry;
  }

  // flow_mapping ::= FLOW-MAPPING-START (flow_mapping_entry FLOW-ENTRY)*
  //                  flow_mapping_entry? FLOW-MAPPING-END
  // flow_mapping_entry ::= flow_node | KEY flow_node? (VALUE flow_node?)?
  void parse_flow_mapping_key(ParseEvent& event, bool first) {
    const Token* token = &scanner_.peek();
    if (token->kind != TokenKind::FlowMappingEnd) {
      if (!first) {
        if (token->kind != TokenKind::FlowEntry) {
          fail_in_flow(ends_documents(*token)
                           ? "unclosed flow mapping"
                           : "while parsing a flow mapping, did not find expected ',' or '}'",
                       token->start);
        }
        scanner_.skip();
        token = &scanner_.peek();
      }
      if (token->kind == TokenKind::Key) {
        // When the key is missing after its indicator, the empty scalar is placed at the
        // indicator's end rather than at the next token.
        Mark mark = token->end;
        scanner_.skip();
        token = &scanner_.peek();
        if (token->kind != TokenKind::Value && token->kind != TokenKind::FlowEntry &&
            token->kind != TokenKind::FlowMappingEnd) {
          parse_child(event, *token, State::FlowMappingValue, false, false);
        } else {
          state_ = State::FlowMappingValue;
          empty_scalar(event, mark);
        }
        return;
      }
      // In "{: 1}" the ':' is left for parse_flow_mapping_value. Unlike in block mappings, no flag
      // is needed, as no layout rule applies to the value.
      if (token->kind == TokenKind::Value) {
        state_ = State::FlowMappingValue;
        empty_scalar(event, token->start);
        return;
      }
      if (token->kind != TokenKind::FlowMappingEnd) {
        // An entry without a Key token, like "b" in "{a: 1, b}", has no value to look for, so it
        // goes on to the state that delivers an empty one.
        parse_child(event, *token, State::FlowMappingEmptyValue, false, false);
        return;
      }
    }
    end_collection(event, EventKind::MappingEnd, *token);
    flow_openings_.pop_back();
    scanner_.skip();
    pop_state();
  }

  void parse_flow_mapping_value(ParseEvent& event, bool empty) {
    const Token* token = &scanner_.peek();
    // The scalar is made without looking for a ':'. Should one follow, FlowMappingKey meets it and
    // reports the missing ',' or '}'.
    if (empty) {
      state_ = State::FlowMappingKey;
      empty_scalar(event, token->start);
      return;
    }
    if (token->kind == TokenKind::Value) {
      scanner_.skip();
      token = &scanner_.peek();
      if (token->kind != TokenKind::FlowEntry && token->kind != TokenKind::FlowMappingEnd) {
        parse_child(event, *token, State::FlowMappingKey, false, false);
        return;
      }
    }
    state_ = State::FlowMappingKey;
    empty_scalar(event, token->start);
  }

  Scanner scanner_;
  State state_ = State::StreamStart;
  std::vector<State> states_;  // [0, state_count_) in use
  std::size_t state_count_ = 0;
  // Open collections, including single pairs; not the same as `state_count_`, which also holds the
  // document's end state.
  std::size_t depth_ = 0;
  // Where each open flow collection's bracket stands, innermost last.
  std::vector<Mark> flow_openings_;
  bool previous_explicit_end_ = false;
  // The block mapping entry being parsed has an empty key (its ':' came first).
  bool empty_key_ = false;
  ParseError error_;
  // Runs on across documents; the last id given out.
  std::uint64_t anchor_count_ = 0;
  // Names point into the input; emptied at each document start.
  std::unordered_map<std::string_view, std::uint64_t> anchors_;
  // The %TAG directives of the current document. The handles point into the
  // input (a handle has no escapes); the prefixes stay in place while the
  // document's events point at them.
  TagDirectives tag_directives_;
};

// The input is passed on as a view and not copied here. It must outlive the parser, and also the
// events, whose anchor names and borrowed texts can point into it.
Parser::Parser(std::string_view input) : impl_(std::make_unique<Impl>(input)) {}
// Defined here, where Impl is a complete type, as destroying it through the owning pointer
// requires.
Parser::~Parser() = default;
bool Parser::next(ParseEvent& event) { return impl_->next(event); }
const ParseError& Parser::error() const { return impl_->error(); }

}  // namespace quorvel
