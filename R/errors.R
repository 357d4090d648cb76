#' Errors: their classes, fields and messages
#'
#' Every error that [parse_yaml()], [read_yaml()], [format_yaml()],
#' [write_yaml()] and [dbg_yaml()] raise is a condition of class
#' `quorvel_error`, with a class before it that says what went wrong, so that
#' code can catch the errors it can act on with [tryCatch()] or
#' [withCallingHandlers()] and let the others pass.
#'
#' @section Classes:
#' The class vector is, most specific first, one of these followed by
#' `"quorvel_error"`, `"error"` and `"condition"`:
#'
#' | Class | When |
#' |---|---|
#' | `quorvel_parse_error` | the text is not valid YAML, or a limit was hit (nesting, aliases) |
#' | `quorvel_value_error` | the YAML is valid but has no R value (`!!int abc`, an alias inside its own anchor) |
#' | `quorvel_format_error` | an R value cannot be written as YAML (a function, duplicate names, a bad `yaml_tag`) |
#' | `quorvel_file_error` | a file cannot be read or written, or replacing it would lose the text after its front matter |
#' | `quorvel_argument_error` | an argument is not what the function takes |
#'
#' An internal fault ("panic happened") is a `quorvel_error` alone. An error
#' raised by a tag handler, and an interrupt, reach you unchanged, with their
#' own class; no error of R's own does: what R refuses (a string holding a
#' NUL character, a string marked `"bytes"`, a connection that cannot be
#' opened) is one of the errors above, in words that name the problem.
#'
#' @section Fields:
#' Besides `message` and `call` (the call of the function you called), a
#' parse or value error has the fields `line` and `column` (from 1, the
#' column in characters), `byte` (the offset from the start of the text, from
#' 0) and `file` (the path given to [read_yaml()], or the description of
#' the connection it was given; `NULL` for text). For a
#' value error whose place in the text cannot be found they are `NULL`. A
#' file error has the field `file`. When [parse_yaml()] is given several
#' strings, lines are counted over all of them, joined by line feeds.
#'
#' @section Messages:
#' The first line of a message names the problem and, for a parse error, its
#' place: "YAML parse error: " followed by the parser's message, the byte,
#' line and column. The lines after it show the text: for [read_yaml()] the
#' file or connection, then the line of the text with a caret under the column, and for a
#' flow collection (`[`, `{`) or quoted scalar (`"`, `'`) that was not closed
#' where it should have been, also the line where it opened:
#'
#' ```
#' > read_yaml("config.yaml")
#' Error in read_yaml("config.yaml") :
#'   YAML parse error: unclosed flow sequence at byte 31 line 3 column 1
#' File: config.yaml
#' 3: workers: 4
#'    ^
#' The `[` it belongs to opened at line 2 column 10:
#' 2: formats: [csv, json
#'             ^
#' ```
#'
#' An alias to an anchor that is not defined names the anchor, and a scalar
#' that does not fit its tag gives its text, tag and place:
#'
#' ```
#' > parse_yaml("port: !!int eighty")
#' Error in parse_yaml("port: !!int eighty") :
#'   Unsupported YAML: Encountered an invalid YAML scalar value
#' `eighty` at line 1 column 13 is not a valid !!int value:
#' 1: port: !!int eighty
#'                ^
#' ```
#'
#' The shown text is kept short and safe to print: a tab is shown as `\t`,
#' other control characters, line separators and bidirectional controls as
#' `\xNN` or `\uNNNN` escapes, and a long line is cut to the part around the
#' column, with `...` where it was cut. Names and paths a message quotes (a
#' duplicate key, a handler's name, a file) are escaped and cut the same way;
#' the field `file` keeps the path as it was given. Other errors are one line, such as
#' "Failed to read `path`: No such file or directory (os error 2)" or
#' "Argument `multi` must be length 1 of non-missing value".
#'
#' @name quorvel_error
#' @aliases quorvel_parse_error quorvel_value_error quorvel_format_error
#'   quorvel_file_error quorvel_argument_error
#' @seealso [parse_yaml()] and [format_yaml()], whose Errors sections list the
#'   messages.
#' @examples
#' # Catch what you can act on, by class
#' read_config <- function(text) {
#'   tryCatch(parse_yaml(text), quorvel_parse_error = function(e) {
#'     message("not YAML, line ", e$line, ", column ", e$column)
#'     NULL
#'   })
#' }
#' read_config("workers: [1, 2")
#'
#' # The whole message, as R prints it
#' e <- tryCatch(parse_yaml("a: 1\nb: [1, 2\nc: 3"), error = identity)
#' class(e)
#' cat(conditionMessage(e), "\n")
#' e$line
#'
#' e <- tryCatch(parse_yaml("a: *missing"), error = identity)
#' cat(conditionMessage(e), "\n")
#'
#' # Writing: a value with no YAML form
#' e <- tryCatch(format_yaml(list(f = mean)), error = identity)
#' class(e)
NULL

# ---- making the conditions -------------------------------------------------------

# The kinds of error and their classes, most specific first.
error_kinds <- c(parse = "quorvel_parse_error", value = "quorvel_value_error",
                 format = "quorvel_format_error", file = "quorvel_file_error",
                 argument = "quorvel_argument_error")

# The condition of every classed error the package raises, made here alone:
# the native layer calls it too (src/r_interface/r_bridge.c). `kind` is one
# of names(error_kinds), or "internal" for a fault of the package itself
# (class quorvel_error alone); `...` are the fields (line, column, byte,
# file).
quorvel_condition <- function(kind, message, call = NULL, ...) {
  specific <- if (identical(kind, "internal")) character(0) else error_kinds[[kind]]
  structure(class = c(specific, "quorvel_error", "error", "condition"),
            list(message = message, call = call, ...))
}

# Signals quorvel_condition(...).
quorvel_abort <- function(kind, message, call = NULL, ...) {
  stop(quorvel_condition(kind, message, call, ...))
}

# `text` as an error message shows what the user gave: control, line
# separator and bidirectional characters escaped and long text cut, as the
# parser's excerpts are (src/loading/source_excerpt.hpp).
shown_text <- function(text) .Call(C_shown_text_native, text)
