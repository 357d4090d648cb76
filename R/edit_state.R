# The state of one edit: the original's bytes, lines and source map as the
# diff reads them (edit_diff.R), and the splices it collects (see edit.R for
# the whole edit).

# ---- the edit state -----------------------------------------------------------

new_edit <- function(text, map, width) {
  edit <- new.env(parent = emptyenv())
  edit$text <- text
  edit$size <- nchar(text, type = "bytes")
  # How the text ends its lines, which the lines spliced in take on.
  edit$line_break <- .Call(C_line_break_native, text)
  edit$map <- map$pointer
  edit$documents <- map$documents
  # The fields of the nodes the diff has looked at, by node index (node_field).
  edit$nodes <- new.env(parent = emptyenv())
  edit$width <- width
  edit$count <- 0L
  edit$starts <- integer(16L)
  edit$ends <- integer(16L)
  edit$texts <- character(16L)
  edit
}

# The splices are held in vectors with room to spare, `count` of them in use:
# each vector is taken out of the edit before it is written to, so that R
# changes it in place instead of copying it, and its room doubles when full,
# so that adding k splices one at a time costs time linear in k.
add_splice <- function(edit, start, end, text) add_splices(edit, start, end, text)

add_splices <- function(edit, starts, ends, texts) {
  added <- length(starts)
  if (added == 0L) return(TRUE)
  count <- edit$count
  room <- length(edit$starts)
  positions <- count + seq_len(added)
  for (field in c("starts", "ends", "texts")) {
    values <- edit[[field]]
    edit[[field]] <- NULL
    if (count + added > room) length(values) <- max(2L * room, count + added)
    values[positions] <- switch(field, starts = starts, ends = ends, texts = texts)
    edit[[field]] <- values
  }
  edit$count <- count + added
  TRUE
}

# The splices in use, as list(starts, ends, texts).
splices_of <- function(edit) {
  used <- seq_len(edit$count)
  list(starts = edit$starts[used], ends = edit$ends[used], texts = edit$texts[used])
}

# Forgets the splices after the first `count`.
drop_splices <- function(edit, count) {
  edit$count <- min(edit$count, count)
}

apply_splices <- function(edit) {
  splices <- splices_of(edit)
  order <- if (edit$count > 1L) {
    order(splices$starts, splices$ends, seq_along(splices$starts), method = "radix")
  } else {
    seq_len(edit$count)
  }
  starts <- as.integer(splices$starts[order])
  ends <- as.integer(splices$ends[order])
  # Splices never overlap: each starts at or after the end of the one before.
  if (any(starts[-1L] < ends[-length(ends)])) edit_unfit("overlapping splices")
  texts <- enc2utf8(splices$texts[order])
  # A text with CRLF (or CR only) line ends gets them in what is spliced in too.
  if (edit$line_break == "crlf") texts <- gsub("\r?\n", "\r\n", texts)
  if (edit$line_break == "cr") texts <- gsub("\n", "\r", texts, fixed = TRUE)
  .Call(C_splice_text_native, edit$text, starts, ends, texts)
}

rawToUtf8 <- function(raw) {
  text <- rawToChar(raw)
  Encoding(text) <- "UTF-8"
  text
}

# Bytes [from, to) of the original, offsets from 0 (read natively: the edit
# looks at a few lines, never at all of a large text).
bytes_of <- function(edit, from, to) {
  if (to <= from) return(raw())
  .Call(C_text_bytes_native, edit$text, as.integer(from), as.integer(to))
}

text_range <- function(edit, from, to) rawToUtf8(bytes_of(edit, from, to))

# ---- positions ----------------------------------------------------------------

# Lines are found natively from an offset (src/editing/text_lines.hpp): they
# end at a line feed, a CR and line feed, or a CR alone, as the scanner reads
# them; an edit looks at a few lines, never at all.

# c(start, end) of the line of `text` holding `offset`: its first byte, and
# just after the line break ending it (the text's end when it has none).
line_bounds <- function(text, offset) .Call(C_line_bounds_native, text, as.integer(offset))

# Offset of the first byte of the line holding `offset`.
line_start <- function(edit, offset) line_bounds(edit$text, offset)[1L]

# Offset just after the line break ending the line holding `offset` (the
# text's end when the line has none).
line_end <- function(edit, offset) line_bounds(edit$text, offset)[2L]

# Whether a line begins at `offset`: the text's start, or after a line break.
at_line_start <- function(edit, offset) line_start(edit, offset) == offset

# How many bytes of [from, to) are among `set` (a raw vector).
count_bytes <- function(edit, from, to, set) {
  if (to <= from) return(0L)
  .Call(C_count_bytes_native, edit$text, as.integer(from), as.integer(to), set)
}

# Whether bytes [from, to) hold a line break (a line feed or a CR).
has_line_break <- function(edit, from, to) count_bytes(edit, from, to, as.raw(c(10L, 13L))) > 0L

# Whether bytes [from, to) are all spaces or tabs.
only_spaces <- function(edit, from, to) {
  to <= from || count_bytes(edit, from, to, as.raw(c(32L, 9L))) == to - from
}

# The offset of the indicator `byte` (":", "-" or "?", as a number) that is
# the last thing before node `i`, outside comments, or NA. Comments in
# between are passed over only with `across_comments` (for the range of a
# whole entry, which takes them along). The source map finds it
# (src/editing/child_lines.hpp).
indicator_before <- function(edit, i, byte, across_comments = FALSE) {
  .Call(C_source_map_indicator_native, edit$map, as.integer(i), as.integer(byte), across_comments)
}

# ---- the tree -----------------------------------------------------------------

# Field `field` ("start", "end", "kind", ...; see source_map) of the nodes at
# `i`: the map stays native and is read only where the diff goes.
node_field <- function(edit, i, field) {
  if (length(i) != 1L || !is.environment(edit)) {
    return(.Call(C_source_map_field_native, edit$map, as.integer(i), field))
  }
  # One node's fields come in one native call, kept for the rest of the edit
  # (the map does not change while it lasts).
  key <- as.character(i)
  fields <- edit$nodes[[key]]
  if (is.null(fields)) {
    fields <- .Call(C_source_map_node_native, edit$map, as.integer(i))
    assign(key, fields, envir = edit$nodes)
  }
  fields[[field]]
}

# The children of node `i` in order (a mapping's keys and values alternating).
node_children <- function(edit, i) .Call(C_source_map_children_native, edit$map, as.integer(i))

is_kind <- function(edit, i, kind) node_field(edit, i, "kind") == node_kind[[kind]]
is_flow <- function(edit, i) node_field(edit, i, "style") == node_style[["flow"]]

# Where a node stands: its parent's kind and style decide how a new text for it
# must look.
node_context <- function(edit, i) {
  parent <- node_field(edit, i, "parent")
  if (parent == 0L) return(list(kind = "root", indent = node_field(edit, i, "column")))
  if (is_flow(edit, parent)) return(list(kind = "flow"))
  if (is_kind(edit, parent, "mapping")) {
    return(list(kind = "value", indent = node_field(edit, parent, "indent")))
  }
  dash <- indicator_before(edit, i, 45L)
  if (is.na(dash)) return(list(kind = "other", indent = node_field(edit, i, "column")))
  list(kind = "item", indent = dash - line_start(edit, dash), dash = dash)
}

# A list, not a pairlist (which is.list() also takes): the writer takes no
# pairlist, so one is replaced whole and fails there as the plain formatting
# fails, never compared item by item.
is_mapping_value <- function(x) {
  typeof(x) == "list" && (!is.null(names(x)) || !is.null(attr(x, "yaml_keys")))
}

# A vector in I() is written as a sequence at any length.
is_sequence_value <- function(x) {
  !is_mapping_value(x) &&
    (typeof(x) == "list" || (is.atomic(x) && (length(x) != 1L || inherits(x, "AsIs"))))
}

mapping_keys <- function(x) {
  keys <- attr(x, "yaml_keys")
  if (is.null(keys)) as.list(names(x)) else keys
}

# Item `i` of a list or vector; an item of a vector in I() is a plain scalar.
sequence_item <- function(x, i) {
  if (is.list(x)) return(x[[i]])
  if (inherits(x, "AsIs")) class(x) <- setdiff(oldClass(x), "AsIs")
  unname(x[i])
}

# Items `k` of the sequence value `x` as a list, each as sequence_item gives it.
sequence_items <- function(x, k) {
  if (is.list(x)) return(unname(unclass(x)[k]))
  if (inherits(x, "AsIs")) class(x) <- setdiff(oldClass(x), "AsIs")
  as.list(unname(x[k]))
}
