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
# (`target`) where the two differ. When it does not, the edit is tried again
# towards `target`, then with each changed document's root rewritten whole,
# and last the plain formatting is returned. The result is therefore never a
# wrong text.

# Node kinds and styles as the source map numbers them.
node_kind <- c(scalar = 0L, sequence = 1L, mapping = 2L, alias = 3L)
node_style <- c(
  plain = 0L, single = 1L, double = 2L, literal = 3L, folded = 4L,
  block = 5L, flow = 6L
)

# The original read once for both its value, as parse_yaml(text, multi)
# reads it, and its source map: list(value, pointer, documents), where
# `pointer` holds the native map that node_field and node_children read, and
# `documents` is an integer matrix, one row per document. Offsets count bytes
# from 0. A text that is not YAML fails with parse_yaml's error.
read_original <- function(text, multi) {
  read <- .Call(C_read_with_source_map_native, text, multi)
  list(value = read[[1L]], pointer = read[[2L]], documents = read[[3L]])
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
  if (length(original) == 1L) return(enc2utf8(original))
  enc2utf8(paste(enc2utf8(original), collapse = "\n"))
}

# An argument error (?quorvel_error) of the function called as `call`.
argument_error <- function(message, call) quorvel_abort("argument", message, call)

# Runs `expr` with every quorvel error it raises given `call`, the call of the
# function the user called, in place of the internal call that raised it.
with_call <- function(call, expr) {
  tryCatch(expr, quorvel_error = function(e) {
    e$call <- call
    stop(e)
  })
}

# `original` edited so that it reads as format_yaml(value, multi, width) does,
# or as `value` itself. The plain formatting (`fresh`) and what it reads as
# (`target`) are made only when needed: an edit that reads back as `value`
# needs neither.
edit_yaml_text <- function(value, text, multi, width, merge = FALSE) {
  # With merge keys the value is compared with the original read with merges.
  if (merge) return(edit_merged_text(value, text, multi, width))
  # Argument errors come first, as without `original`.
  .Call(C_format_yaml_native, list(), multi, width)
  # Text that is not YAML fails here with parse_yaml's own error.
  map <- read_original(text, multi)
  # The native original (a copy of the text, its map and trees: several times
  # the text's size) goes as soon as the edit is done, not when R collects it.
  on.exit(.Call(C_release_original_native, map$pointer), add = TRUE)
  old <- map$value
  if (!multi) refuse_documents_as_one(value, old, text)
  # The original already reads as the value: it stays as it is.
  if (identical(old, value)) return(edit_outcome(text, "splices"))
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
  # such as a factor, an NA, or a tagged list of strings).
  reads_right <- function(candidate) {
    if (is.null(candidate)) return(FALSE)
    # Read as parse_yaml reads it; what the edit left alike is not converted
    # again but taken from `old`, and in a large mapping only the entries
    # around the change are read again (src/editing/read_window.hpp).
    back <- tryCatch(.Call(C_read_edited_native, candidate, map$pointer, old, TRUE)[[1L]],
                     error = function(e) NULL)
    identical(back, value) || identical(back, target())
  }
  attempt <- function(goal, minimal) {
    tryCatch(edit_with_map(text, map, old, goal, multi, width, minimal),
             error = function(e) NULL)
  }
  if (nrow(map$documents) == 0L) {
    # Only comments or nothing: the new documents go after them.
    separator <- if (nzchar(text) && !endsWith(text, "\n")) "\n" else ""
    result <- paste0(text, separator, fresh(), if (multi) "" else "\n")
    if (reads_right(result)) return(edit_outcome(result, "splices"))
  }
  result <- attempt(value, TRUE)
  if (reads_right(result)) return(edit_outcome(result, "splices"))
  # A value that cannot be written (an unsupported type) fails here.
  fresh()
  if (identical(old, target())) return(edit_outcome(text, "splices"))
  if (!identical(value, target())) {
    result <- attempt(target(), TRUE)
    if (reads_right(result)) return(edit_outcome(result, "splices"))
  }
  result <- attempt(target(), FALSE)
  if (reads_right(result)) return(edit_outcome(result, "documents"))
  edit_outcome(fresh(), "formatted")
}

# How the last edit was made ("splices", "documents" when changed documents
# were rewritten whole, "formatted" when the plain formatting was returned), for
# the tests and for looking into a surprising result.
last_edit <- new.env(parent = emptyenv())

edit_outcome <- function(text, how) {
  last_edit$how <- how
  text
}

# The splices of every document, applied in one pass; NULL where the change
# cannot be made by splicing. With `minimal = FALSE` each changed document's
# root is rewritten whole.
edit_with_map <- function(text, map, old, target, multi, width, minimal) {
  docs <- map$documents
  if (!multi) {
    old <- list(old)
    target <- list(target)
  }
  if (nrow(docs) != length(old) || nrow(docs) == 0L) return(NULL)
  if (!multi && length(target) != 1L) return(NULL)
  edit <- new_edit(text, map, width)
  kept <- min(length(old), length(target))
  if (length(target) > kept) {
    # New documents go at the end, each after a "---" line.
    added <- vapply(target[-seq_len(kept)], function(document) {
      paste0("---\n", format_plain(edit, document), "\n")
    }, "")
    at <- edit$size
    separator <- if (at > 0L && byte_at(edit, at - 1L) != as.raw(10L)) "\n" else ""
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
    ok <- if (minimal) {
      edit_node(edit, root, old[[d]], target[[d]], differs = !multi)
    } else {
      replace_node(edit, root, target[[d]], old[[d]])
    }
    if (!ok) return(NULL)
  }
  if (!rewrite_stale_aliases(edit, old)) return(NULL)
  apply_splices(edit)
}

# ---- write_yaml(preserve = TRUE) --------------------------------------------------

# Edits the file at `path` in place (a missing file is written as without
# `preserve`); the arguments are checked as write_yaml checks them, before
# anything is read or written.
preserve_file <- function(value, path, multi, width, append, merge = FALSE) {
  .Call(C_format_yaml_native, list(), multi, width)
  # A bad path fails as without `preserve`, before anything is written.
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    .Call(C_write_yaml_native, value, path, multi, width, append)
  }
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
  if (identical(last_edit$how, "formatted")) {
    # The text write_yaml() writes.
    edited <- .Call(C_format_yaml_native, value, multi, width)
    if (!multi) edited <- paste0("---\n", edited, "\n")
  }
  # An edit that changes nothing leaves the file alone, its time included.
  if (!identical(edited, original)) .Call(C_write_edited_file_native, path, edited, original)
  invisible(value)
}
