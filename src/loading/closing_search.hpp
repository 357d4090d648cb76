// Whether a quoted scalar or a flow collection that met a line indented too
// little goes on to close on that line. When it does, the fault is the
// indentation of a construct that is otherwise whole; when it does not, the
// construct was never closed, and the message says so. Both run only once a
// fault has been found.
#pragma once

namespace quorvel {

// The quoted scalar (single-quoted when `single`) whose text goes on at
// `from` ends on that line, with what may follow a closed scalar after its
// closing quote: a blank, the end of the line, ':', ',' or a closing bracket.
bool quoted_scalar_closes_on_line(const char* from, const char* end, bool single);

// The innermost flow collection open at `from` is closed on that line by a
// bracket outside quoted scalars and comments.
bool flow_collection_closes_on_line(const char* from, const char* end);

}  // namespace quorvel
