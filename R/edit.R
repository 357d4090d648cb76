# Lossless read, change, write back: format_yaml(original =) and
# write_yaml(preserve = TRUE).
#
# The edit compares the value to write with the value the original text reads
# as, walking both together with the source map of the text (where each node
# sits, from the parser's spans; see src/editing/), and turns every difference
# into a splice: a byte range of the original and the text that takes its
# place. Only the ranges of changed nodes are touched, so comments, blank
# lines, quoting and layout elsewhere keep their bytes.
#
# Where a collection cannot be edited entry by entry (keys reordered, a key
# given twice, an entry sharing its line with other content), it is rewritten
# whole in its place. Before returning, the edited text is read back and must
# give `value`, or what the plain formatting of `value` reads back as
# (`target`) where the two differ. When it does not, the next of the named
# strategies in `edit_strategies` is tried: towards `target`, then with each
# changed document's root rewritten in place, then with each changed document
# written anew in its place, everything around it kept. Where none reads back,
# the call fails with a format error and nothing is written: the result is
# never a wrong text, and never loses a byte outside the documents it changes.

# Node kinds and styles as the source map numbers them.
node_kind <- c(scalar = 0L, sequence = 1L, mapping = 2L, alias = 3L)
node_style <- c(
  plain = 0L, single = 1L, double = 2L, literal = 3L, folded = 4L,
  block = 5L, flow = 6L
)

# The original read once for both its value, as parse_yaml(text, multi)
# reads it, and its source map: list(value, pointer, documents, same,
# merged), where `pointer` holds the native map that node_field and
# node_children read, and `documents` is an integer matrix, one row per
# document. Offsets count bytes from 0. A text that is not YAML fails with
# parse_yaml's error.
#
# Given `like`, the value to be written, the original is compared with it
# natively first: `same` says whether it reads as `like`, and the parts of
# `value` that read as parts of `like` are those parts of `like` themselves
# (identical() to what they would be otherwise), so that only what differs is
# made anew and the diff's comparisons find the same objects where nothing
# changed.
#
# With `merge`, `merged` is list(its value as parse_yaml(text, multi, merge =
# TRUE) reads it), made from the same read (NULL where only a read with
# merges can tell it).
read_original <- function(text, multi, like, merge = FALSE) {
  read <- .Call(C_read_with_source_map_native, text, multi,
                if (missing(like)) NULL else list(like), merge)
  list(value = read[[1L]], pointer = read[[2L]], documents = read[[3L]], same = read[[4L]],
       merged = read[[5L]])
}

# The whole source map of `text` for the tests: read_original's `pointer` and
# `documents`, and `nodes`, an integer matrix of every node's fields, one row
# per node in document order (the last node is the last of the last root).
source_map <- function(text, multi = FALSE) {
  read <- read_original(text, multi)
  edit <- list(map = read$pointer)
  roots <- read$documents[, "root"]
  count <- if (length(roots) == 0L) 0L else node_field(edit, roots[length(roots)], "last")
  fields <- c("kind", "style", "tagged", "document", "parent", "last", "anchor", "alias",
              "start", "end", "column")
  nodes <- vapply(fields, function(field) node_field(edit, seq_len(count), field),
                  integer(count))
  if (count == 1L) nodes <- matrix(nodes, 1L, dimnames = list(NULL, fields))
  list(nodes = nodes, documents = read$documents, pointer = read$pointer)
}

# The text of `original` as format_yaml and write_yaml take it: one UTF-8
# string, elements joined with line feeds as parse_yaml joins them.
original_text <- function(original, call) {
  if (!is.character(original)) {
    argument_error(sprintf("Argument `original` must be NULL or character, not %s",
                           typeof(original)), call)
  }
  if (anyNA(original)) argument_error("`original` must not contain NA strings", call)
  if (any(Encoding(original) == "bytes")) {
    argument_error("`original` holds a string marked \"bytes\", which has no UTF-8 form", call)
  }
  # The original's bytes are its own: a native string that is not UTF-8 in a
  # UTF-8 session fails as parse_yaml fails on it, where enc2utf8() would
  # write its bytes as "<e9>".
  native <- Encoding(original) == "unknown"
  if (isTRUE(l10n_info()[["UTF-8"]]) && any(native)) {
    valid <- .Call(C_valid_utf8_native, original[native])
    if (!all(valid)) parse_yaml(original[native][!valid][1L])
  }
  if (length(original) == 1L) return(enc2utf8(original))
  enc2utf8(paste(enc2utf8(original), collapse = "\n"))
}

# An argument error (?quorvel_error) of the function called as `call`.
argument_error <- function(message, call) quorvel_abort("argument", message, call)

# A format error (?quorvel_error) of the edit.
format_error <- function(message) quorvel_abort("format", message)

# Runs `expr` with every quorvel error it raises given `call`, the call of the
# function the user called, in place of the internal call that raised it
# (kept as a field when it is NULL).
with_call <- function(call, expr) {
  tryCatch(expr, quorvel_error = function(e) {
    e["call"] <- list(call)
    stop(e)
  })
}

# ---- arguments -------------------------------------------------------------------

# The check the native routines make of `width`, made in R before anything
# is read, with the same message (flag_argument checks the flags).
check_width <- function(width, call) {
  if (is.null(width)) return(invisible())
  number <- (is.double(width) || is.integer(width)) && !is.factor(width)
  if (!number || length(width) != 1L || is.na(width) || !(width >= 1)) {
    argument_error("`width` must be NULL, Inf, or a single number >= 1", call)
  }
}

# ---- the edit ----------------------------------------------------------------------

# The edit's own signal that a strategy's text cannot be made or does not
# read back as the value: with a format error of a part of the value (which
# the plain formatting of the whole then names, or writes), the only
# condition that moves the ladder on to the next strategy. Any other (a time
# limit, an interrupt, an allocation failure, a handler's error) ends the
# call, with nothing returned or written.
edit_unfit <- function(why) {
  stop(structure(class = c("quorvel_edit_unfit", "condition"),
                 list(message = why, call = NULL)))
}

# `original` edited so that it reads as format_yaml(value, multi, width) does,
# or as `value` itself: list(text, how), `how` the name of the strategy that
# made the text (edit_strategies), or "unchanged". The plain formatting
# (`fresh`) and what it reads as (`target`) are made only when needed: an
# edit that reads back as `value` needs neither. The arguments are checked by
# the caller.
edit_yaml_text <- function(value, text, multi, width, merge = FALSE) {
  # With merge keys the value is compared with the original read with merges.
  if (merge) return(edit_merged_text(value, text, multi, width))
  # Text that is not YAML fails here with parse_yaml's own error.
  map <- read_original(text, multi, like = value)
  # The native original (a copy of the text, its map and trees: several times
  # the text's size) goes as soon as the edit is done, not when R collects it.
  on.exit(.Call(C_release_original_native, map$pointer), add = TRUE)
  edit_read_text(value, text, map, multi, width, same = map$same)
}

# edit_yaml_text of the original `text` as read_original read it (`map`),
# which the caller releases: an edit with merge keys makes up to two edits of
# one read. `same`: the map was read against `value` (read_original's
# `like`) and found to read as it.
edit_read_text <- function(value, text, map, multi, width, same = FALSE) {
  # The pairs the diff notes as identical() in the native original point into
  # this frame's values (the plain formatting's reading among them): they go
  # when it returns, before another edit of the same read begins.
  on.exit(.Call(C_forget_identical_native, map$pointer), add = TRUE)
  old <- map$value
  if (!multi) refuse_documents_as_one(value, old, text)
  # The original already reads as the value: it stays as it is.
  if (same || identical(old, value)) return(edit_outcome(text, "unchanged"))
  plain <- new.env(parent = emptyenv())
  fresh <- function() {
    if (is.null(plain$fresh)) plain$fresh <- .Call(C_format_yaml_native, value, multi, width)
    plain$fresh
  }
  target <- function() {
    if (is.null(plain$target)) plain$target <- list(parse_yaml(fresh(), multi = multi))
    plain$target[[1L]]
  }
  # A result must read as `value` itself, or as the plain formatting does
  # where that differs (a value the plain formatting cannot write as it is,
  # such as a factor, an NA, or a tagged list of strings). A text that does
  # not read at all is not right, whatever the value.
  reads_right <- function(candidate) {
    # Read as parse_yaml reads it; what the edit left alike is not converted
    # again but taken from `old`, and in a large mapping only the entries
    # around the change are read again (src/editing/read_window.hpp).
    # The tree read is compared with `value` natively first, and converted
    # only where it does not read as `value` there.
    back <- tryCatch(
      .Call(C_read_edited_against_native, candidate, map$pointer, old, TRUE, list(value)),
      quorvel_parse_error = function(e) NULL, quorvel_value_error = function(e) NULL)
    !is.null(back) &&
      (back[[3L]] || identical(back[[1L]], value) || identical(back[[1L]], target()))
  }
  state <- list(text = text, map = map, old = old, value = value, multi = multi,
                width = width, fresh = fresh, target = target)
  for (name in names(edit_strategies)) {
    if (name == "target_splices") {
      # A value that cannot be written (an unsupported type) fails here, once
      # the edit towards it as it is did not read back; an original that
      # reads as the plain formatting of the value does stays as it is.
      fresh()
      if (identical(old, target())) return(edit_outcome(text, "unchanged"))
    }
    result <- tryCatch(edit_strategies[[name]](state), quorvel_edit_unfit = function(e) NULL,
                       # A part that cannot be written: the plain formatting
                       # of the whole value names where it sits.
                       quorvel_format_error = function(e) {
                         fresh()
                         NULL
                       })
    if (!is.null(result) && reads_right(result)) return(edit_outcome(result, name))
  }
  format_error(paste("Cannot edit `original` so that it reads back as the value:",
                     "even its changed documents written anew do not; nothing was written"))
}

# The ways an edit is made, tried in order until one gives a text that reads
# back right. Each takes the edit's state and returns a text, or NULL (or
# signals edit_unfit) where it cannot make one; none changes a byte outside
# the documents whose value changed, nor after the first document without
# `multi` (an .Rmd's body).
edit_strategies <- list(
  # A text of no document: the new documents go after its comments.
  appended = function(state) {
    if (nrow(state$map$documents) != 0L) return(NULL)
    text <- state$text
    size <- nchar(text, type = "bytes")
    separator <- if (size > 0L && line_bounds(text, size)[1L] != size) "\n" else ""
    paste0(text, separator, state$fresh(), if (state$multi) "" else "\n")
  },
  # Each changed node spliced in its place, towards the value itself.
  splices = function(state) edit_with_map(state, state$value, "splices"),
  # The same towards what the plain formatting reads as, where that differs.
  target_splices = function(state) {
    if (identical(state$value, state$target())) return(NULL)
    edit_with_map(state, state$target(), "splices")
  },
  # Each changed document's root rewritten whole in its place.
  roots = function(state) edit_with_map(state, state$target(), "roots"),
  # Each changed document rewritten whole in its place, from its "---" line
  # (kept) to the line of the next document marker or the end of the text:
  # the comment lines after its last node go with it.
  documents = function(state) edit_with_map(state, state$target(), "documents")
)

edit_outcome <- function(text, how) list(text = text, how = how)

# The splices of every document, applied in one pass; NULL where the change
# cannot be made so. `mode` says how a changed document is edited: "splices"
# node by node, "roots" its root rewritten whole, "documents" all of it
# rewritten whole (rewrite_document).
edit_with_map <- function(state, target, mode) {
  text <- state$text
  map <- state$map
  old <- state$old
  multi <- state$multi
  docs <- map$documents
  if (!multi) {
    old <- list(old)
    target <- list(target)
  }
  if (nrow(docs) != length(old) || nrow(docs) == 0L) return(NULL)
  if (!multi && length(target) != 1L) return(NULL)
  edit <- new_edit(text, map, state$width)
  kept <- min(length(old), length(target))
  if (length(target) > kept) {
    # New documents go at the end, each after a "---" line.
    added <- vapply(target[-seq_len(kept)], function(document) {
      paste0("---\n", format_plain(edit, document), "\n")
    }, "")
    at <- edit$size
    separator <- if (!at_line_start(edit, at)) "\n" else ""
    add_splice(edit, at, at, paste0(separator, paste(added, collapse = "")))
  } else if (length(old) > kept) {
    # Documents dropped from the end go with everything after them.
    add_splice(edit, docs[kept + 1L, "start"], edit$size, "")
  }
  for (d in seq_len(kept)) {
    root <- docs[d, "root"]
    # A single document is known to differ: the caller compared it (a large
    # value is costly to compare again).
    if (multi && identical(old[[d]], target[[d]])) next
    ok <- switch(mode,
      splices = edit_node(edit, root, old[[d]], target[[d]], differs = !multi),
      roots = replace_node(edit, root, target[[d]], old[[d]]),
      documents = rewrite_document(edit, d, target[[d]])
    )
    if (!ok) return(NULL)
  }
  if (!rewrite_stale_aliases(edit, old)) return(NULL)
  apply_splices(edit)
}

# Document `d` rewritten whole as the plain formatting writes `value`, in its
# place (the source map's document lines): what stands before its root's line
# (a byte order mark, directives, comment lines, the "---" line) keeps its
# bytes, and so does everything from the next document marker line after its
# last node ("---" or "...", or the text's end): the documents after it, or
# without `multi` the text after the first document, which need not be YAML
# at all.
rewrite_document <- function(edit, d, value) {
  lines <- .Call(C_source_map_document_lines_native, edit$map, as.integer(d))
  # The root begins on the "---" line: the line is written again, alone.
  prefix <- if (lines[3L] == 1L) "---\n" else ""
  end <- lines[2L]
  body <- format_plain(edit, value)
  # The text ends its last line where more follows, or where the original
  # ended with a line break; one the formatting wrote (after a block scalar
  # whose line feed it keeps) is not doubled.
  wants_break <- end != edit$size || (edit$size > 0L && at_line_start(edit, edit$size))
  if (wants_break && !endsWith(body, "\n")) body <- paste0(body, "\n")
  add_splice(edit, lines[1L], end, paste0(prefix, body))
}

# ---- write_yaml(preserve = TRUE) --------------------------------------------------

# Edits the file at `path` in place (a missing file is written as without
# `preserve`); the arguments are checked as write_yaml checks them, before
# anything is read or written. Nothing is written where the edit fails.
preserve_file <- function(value, path, multi, width, append, call, merge = FALSE) {
  flag_argument(multi, "multi", call)
  flag_argument(append, "append", call)
  if (!is.character(path)) {
    argument_error("`path` must be NULL or a single, non-missing string", call)
  }
  if (length(path) != 1L || is.na(path)) {
    argument_error("`path` must be a single, non-missing string", call)
  }
  check_width(width, call)
  # A missing file is written as without `preserve`; anything else there is
  # read natively, refused as a file error when it cannot be edited (binary,
  # not UTF-8, compressed, too large), and written back only while it still
  # holds the text read.
  if (!file.exists(path)) {
    return(invisible(.Call(C_write_yaml_native, value, path, multi, width, append)))
  }
  original <- .Call(C_read_file_to_edit_native, path, max_input_bytes)
  # A file that is not YAML fails with read_yaml's error, which shows the file.
  # With merge keys, a merge key that cannot be merged is a value error about
  # the text, which read_yaml shows in the file too.
  edited <- tryCatch(edit_yaml_text(value, original, multi, width, merge),
                     quorvel_parse_error = function(e) {
                       read_yaml(path, multi = multi)
                       stop(e)
                     },
                     quorvel_value_error = function(e) {
                       if (merge) read_yaml(path, multi = multi, merge = TRUE)
                       stop(e)
                     })
  # An edit that changes nothing leaves the file alone, its time included.
  if (!identical(edited$text, original)) {
    .Call(C_write_edited_file_native, path, edited$text, original)
  }
  invisible(value)
}
