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
# The value compared is not `value` itself but what its plain formatting reads
# back as (`target`), so that the edit aims at exactly the value that
# format_yaml(value) would give. Before returning, the edited text is read back
# and must give `target`; when it does not (a case a splice cannot express),
# the edit falls back to rewriting the first document's root, and then to the
# plain formatting. The result is therefore never a wrong text.

# Columns of the source map's node matrix (source_map_routine.cpp).
source_map_node_fields <- c(
  "kind", "style", "tagged", "document", "parent", "last", "anchor", "alias",
  "start", "end", "line", "column"
)
source_map_document_fields <- c("start", "end", "root", "explicit_start", "explicit_end")

# Node kinds and styles as the source map numbers them.
node_kind <- c(scalar = 0L, sequence = 1L, mapping = 2L, alias = 3L)
node_style <- c(
  plain = 0L, single = 1L, double = 2L, literal = 3L, folded = 4L,
  block = 5L, flow = 6L
)

# The source map of `text` (one string) as two integer matrices: `nodes`, one
# row per node in document order, and `documents`. Offsets count bytes from 0.
source_map <- function(text, multi = FALSE) {
  map <- .Call(C_source_map_native, text, multi)
  nodes <- map[[1]]
  dim(nodes) <- c(length(nodes) %/% length(source_map_node_fields), length(source_map_node_fields))
  dimnames(nodes) <- list(NULL, source_map_node_fields)
  documents <- map[[2]]
  dim(documents) <- c(length(documents) %/% length(source_map_document_fields),
                      length(source_map_document_fields))
  dimnames(documents) <- list(NULL, source_map_document_fields)
  list(nodes = nodes, documents = documents)
}

# The text of `original` as format_yaml and write_yaml take it: one UTF-8
# string, elements joined with line feeds as parse_yaml joins them.
original_text <- function(original) {
  if (!is.character(original)) {
    stop(sprintf("Argument `original` must be NULL or character, not %s", typeof(original)),
         call. = FALSE)
  }
  if (anyNA(original)) stop("`original` must not contain NA strings", call. = FALSE)
  if (length(original) == 1L) return(enc2utf8(original))
  enc2utf8(paste(enc2utf8(original), collapse = "\n"))
}

# `original` edited so that it reads as format_yaml(value, multi, width) does,
# or as `value` itself. The plain formatting (`fresh`) and what it reads as
# (`target`) are made only when needed: an edit that reads back as `value`
# needs neither.
edit_yaml_text <- function(value, text, multi, width) {
  # Argument errors come first, as without `original`.
  .Call(C_format_yaml_native, list(), multi, width)
  # Text that is not YAML fails here with parse_yaml's own error.
  old <- parse_yaml(text, multi = multi)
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
  map <- source_map(text, multi)
  # A result must read as `value` itself, or as the plain formatting does
  # where that differs (a value the plain formatting cannot write as it is,
  # such as a factor, an NA, or a tagged list of strings).
  reads_right <- function(candidate) {
    if (is.null(candidate)) return(FALSE)
    back <- tryCatch(parse_yaml(candidate, multi = multi), error = function(e) NULL)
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
    at <- length(edit$raw)
    separator <- if (at > 0L && byte_at(edit, at - 1L) != as.raw(10L)) "\n" else ""
    add_splice(edit, at, at, paste0(separator, paste(added, collapse = "")))
  } else if (length(old) > kept) {
    # Documents dropped from the end go with everything after them.
    add_splice(edit, docs[kept + 1L, "start"], length(edit$raw), "")
  }
  for (d in seq_len(kept)) {
    root <- docs[d, "root"]
    if (identical(old[[d]], target[[d]])) next
    ok <- if (minimal) {
      edit_node(edit, root, old[[d]], target[[d]])
    } else {
      replace_node(edit, root, target[[d]])
    }
    if (!ok) return(NULL)
  }
  if (!rewrite_stale_aliases(edit, old)) return(NULL)
  apply_splices(edit)
}

# ---- the edit state -----------------------------------------------------------

new_edit <- function(text, map, width) {
  edit <- new.env(parent = emptyenv())
  edit$text <- text
  edit$raw <- charToRaw(text)
  first_feed <- regexpr("\n", text, fixed = TRUE)
  edit$crlf <- first_feed > 1L && substr(text, first_feed - 1L, first_feed - 1L) == "\r"
  edit$nodes <- map$nodes
  edit$last <- map$nodes[, "last"]
  edit$width <- width
  edit$starts <- integer()
  edit$ends <- integer()
  edit$texts <- character()
  edit
}

add_splice <- function(edit, start, end, text) {
  edit$starts <- c(edit$starts, start)
  edit$ends <- c(edit$ends, end)
  edit$texts <- c(edit$texts, text)
  TRUE
}

apply_splices <- function(edit) {
  order <- order(edit$starts, edit$ends, seq_along(edit$starts))
  starts <- as.integer(edit$starts[order])
  ends <- as.integer(edit$ends[order])
  # Splices never overlap: each starts at or after the end of the one before.
  if (any(starts[-1L] < ends[-length(ends)])) stop("overlapping splices")
  texts <- enc2utf8(edit$texts[order])
  # A text with CRLF line ends gets them in what is spliced in too.
  if (isTRUE(edit$crlf)) texts <- gsub("\r?\n", "\r\n", texts)
  .Call(C_splice_text_native, edit$text, starts, ends, texts)
}

rawToUtf8 <- function(raw) {
  text <- rawToChar(raw)
  Encoding(text) <- "UTF-8"
  text
}

# Bytes [from, to) of `raw`, offsets from 0.
raw_range <- function(raw, from, to) {
  if (to <= from) raw() else raw[(from + 1L):to]
}

text_range <- function(edit, from, to) rawToUtf8(raw_range(edit$raw, from, to))

# ---- positions ----------------------------------------------------------------

# Lines are found by looking at the bytes around an offset, in windows that
# grow until a line feed shows: an edit looks at a few lines, never at all.
line_window <- 256L

# Offset of the first byte of the line holding `offset`.
line_start <- function(edit, offset) {
  window <- line_window
  repeat {
    from <- max(0L, offset - window)
    feeds <- which(raw_range(edit$raw, from, offset) == as.raw(10L))
    if (length(feeds) > 0L) return(from + feeds[length(feeds)])
    if (from == 0L) return(0L)
    window <- window * 4L
  }
}

# Offset just after the line feed ending the line holding `offset` (the text's
# end when the line has none).
line_end <- function(edit, offset) {
  size <- length(edit$raw)
  window <- line_window
  repeat {
    to <- min(size, offset + window)
    feeds <- which(raw_range(edit$raw, offset, to) == as.raw(10L))
    if (length(feeds) > 0L) return(offset + feeds[1L])
    if (to == size) return(size)
    window <- window * 4L
  }
}

# Whether bytes [from, to) hold a line feed.
has_line_feed <- function(edit, from, to) any(raw_range(edit$raw, from, to) == as.raw(10L))

byte_at <- function(edit, offset) edit$raw[offset + 1L]

is_space_byte <- function(byte) byte == as.raw(32L) || byte == as.raw(9L)

# Whether bytes [from, to) are all spaces or tabs.
only_spaces <- function(edit, from, to) {
  if (to <= from) return(TRUE)
  all(edit$raw[(from + 1L):to] %in% as.raw(c(32L, 9L)))
}

# Whether the line from `from` (inside it) to its end holds only white space
# and maybe a comment.
rest_is_comment <- function(edit, from) {
  rest <- sub("[\r\n]*$", "", text_range(edit, from, line_end(edit, from)))
  grepl("^([ \t]*|[ \t]+#.*)$", rest)
}

# Walking back from `offset` over white space and line breaks: the offset of
# the indicator `byte` (":" or "-") found there, or NA.
indicator_before <- function(edit, offset, byte) {
  position <- offset - 1L
  while (position >= 0L && byte_at(edit, position) %in% as.raw(c(32L, 9L, 10L, 13L))) {
    position <- position - 1L
  }
  if (position >= 0L && byte_at(edit, position) == as.raw(byte)) position else NA_integer_
}

# ---- the tree -----------------------------------------------------------------

node_children <- function(edit, i) {
  last_of <- edit$last
  last <- last_of[i]
  children <- integer(last - i)
  count <- 0L
  child <- i + 1L
  while (child <= last) {
    count <- count + 1L
    children[count] <- child
    child <- last_of[child] + 1L
  }
  children[seq_len(count)]
}

is_kind <- function(edit, i, kind) edit$nodes[i, "kind"] == node_kind[[kind]]
is_flow <- function(edit, i) edit$nodes[i, "style"] == node_style[["flow"]]

# Where a node stands: its parent's kind and style decide how a new text for it
# must look.
node_context <- function(edit, i) {
  parent <- edit$nodes[i, "parent"]
  if (parent == 0L) return(list(kind = "root", indent = edit$nodes[i, "column"]))
  if (is_flow(edit, parent)) return(list(kind = "flow"))
  if (is_kind(edit, parent, "mapping")) {
    return(list(kind = "value", indent = mapping_indent(edit, parent)))
  }
  dash <- indicator_before(edit, edit$nodes[i, "start"], 45L)
  if (is.na(dash)) return(list(kind = "other", indent = edit$nodes[i, "column"]))
  list(kind = "item", indent = dash - line_start(edit, dash), dash = dash)
}

# The column of a block mapping's keys: its first key's, or that of the "?"
# before it for an explicit key.
mapping_indent <- function(edit, i) {
  key_start <- edit$nodes[i + 1L, "start"]
  before <- text_range(edit, line_start(edit, key_start), key_start)
  if (grepl("^ *\\?[ \t]+$", before)) return(regexpr("?", before, fixed = TRUE)[[1L]] - 1L)
  edit$nodes[i + 1L, "column"]
}

is_mapping_value <- function(x) {
  is.list(x) && (!is.null(names(x)) || !is.null(attr(x, "yaml_keys")))
}

is_sequence_value <- function(x) {
  !is_mapping_value(x) && (is.list(x) || (is.atomic(x) && length(x) != 1L))
}

mapping_keys <- function(x) {
  keys <- attr(x, "yaml_keys")
  if (is.null(keys)) as.list(names(x)) else keys
}

sequence_item <- function(x, i) if (is.list(x)) x[[i]] else unname(x[i])

# ---- the diff -----------------------------------------------------------------

# Makes node `i`, which reads as `old`, read as `new`; FALSE when it cannot.
edit_node <- function(edit, i, old, new) {
  if (identical(old, new)) return(TRUE)
  nodes <- edit$nodes
  same_tag <- identical(attr(old, "yaml_tag"), attr(new, "yaml_tag"))
  # An anchored collection is edited in place too: the aliases that must keep
  # its old value are written out afterwards (rewrite_stale_aliases).
  if (same_tag) {
    if (is_kind(edit, i, "mapping") && is_mapping_value(old) && is_mapping_value(new) &&
        length(new) > 0L) {
      if (edit_mapping(edit, i, old, new)) return(TRUE)
    } else if (is_kind(edit, i, "sequence") && !is_mapping_value(old) &&
               (is_sequence_value(new) && length(new) > 0L ||
                  is.atomic(new) && length(new) == 1L && is.atomic(old))) {
      # A length-1 vector is compared item by item with a sequence of scalars:
      # a one-item sequence reads as that one value.
      if (edit_sequence(edit, i, old, new)) return(TRUE)
    }
  }
  replace_node(edit, i, new)
}

edit_mapping <- function(edit, i, old, new) {
  children <- node_children(edit, i)
  keys <- children[c(TRUE, FALSE)]
  values <- children[c(FALSE, TRUE)]
  # A key given twice reads as one entry: the pairs no longer match the value.
  if (length(keys) != length(old)) return(FALSE)
  old_keys <- mapping_keys(old)
  new_keys <- mapping_keys(new)
  if (is.null(attr(old, "yaml_keys")) && is.null(attr(new, "yaml_keys"))) {
    matched <- match(unlist(new_keys), unlist(old_keys))
  } else {
    matched <- vapply(new_keys, function(key) {
      hit <- which(vapply(old_keys, identical, logical(1), key))
      if (length(hit) == 0L) NA_integer_ else hit[1L]
    }, integer(1))
  }
  kept <- matched[!is.na(matched)]
  if (is.unsorted(kept, strictly = TRUE)) return(FALSE)
  if (is_flow(edit, i)) {
    # A flow mapping keeps its entries' text when only values change; any
    # other change rewrites it as a flow mapping.
    if (length(kept) != length(old) || length(new) != length(old)) return(FALSE)
    for (q in seq_along(new)) {
      if (!edit_node(edit, values[q], old[[q]], new[[q]])) return(FALSE)
    }
    return(TRUE)
  }
  # Entry ranges are found only for the entries an edit needs.
  range_of <- function(p) entry_range(edit, keys[p], values[p])
  for (p in setdiff(seq_along(old), kept)) {
    range <- range_of(p)
    if (is.null(range)) return(FALSE)
    add_splice(edit, range[1L], range[2L], "")
  }
  indent <- mapping_indent(edit, i)
  # Most entries of a large mapping are unchanged: the changed ones are found
  # by halving the matched entries while they differ.
  both <- which(!is.na(matched))
  changed <- c(which(is.na(matched)), changed_pairs(old, new, matched[both], both))
  for (q in sort(changed)) {
    p <- matched[q]
    if (!is.na(p)) {
      if (!edit_node(edit, values[p], old[[p]], new[[q]])) return(FALSE)
      next
    }
    following <- matched[seq_len(length(new) - q) + q]
    following <- following[!is.na(following)]
    at <- if (length(following) > 0L) range_of(following[1L])[1L] else range_of(length(keys))[2L]
    if (is.null(at)) return(FALSE)
    entry <- new[q]
    if (!is.null(attr(new, "yaml_keys"))) attr(entry, "yaml_keys") <- new_keys[q]
    add_splice(edit, at, at, entry_text(edit, entry, indent, at))
  }
  TRUE
}

edit_sequence <- function(edit, i, old, new) {
  items <- node_children(edit, i)
  if (length(items) != length(old)) return(FALSE)
  n_old <- length(old)
  n_new <- length(new)
  same <- function(a, b) identical(sequence_item(old, a), sequence_item(new, b))
  pairs <- align_items(n_old, n_new, same, old, new)
  if (is_flow(edit, i)) {
    if (n_old != n_new) {
      # Items added or removed: the sequence is written again, in flow style.
      parts <- vapply(seq_len(n_new), function(k) {
        text <- flow_text(edit, sequence_item(new, k))
        if (is.null(text)) NA_character_ else text
      }, character(1))
      if (anyNA(parts)) return(FALSE)
      nodes <- edit$nodes
      return(add_splice(edit, nodes[i, "start"], nodes[i, "end"],
                        paste0("[", paste(parts, collapse = ", "), "]")))
    }
    for (k in seq_len(n_new)) {
      if (!edit_node(edit, items[k], sequence_item(old, k), sequence_item(new, k))) return(FALSE)
    }
    return(TRUE)
  }
  range_of <- function(k) item_range(edit, items[k])
  indent <- NA_integer_
  a <- 0L
  b <- 0L
  anchors <- rbind(pairs, c(n_old + 1L, n_new + 1L))
  for (r in seq_len(nrow(anchors))) {
    next_a <- anchors[r, 1L]
    next_b <- anchors[r, 2L]
    gap_old <- seq_len(next_a - a - 1L) + a
    gap_new <- seq_len(next_b - b - 1L) + b
    common <- min(length(gap_old), length(gap_new))
    for (k in seq_len(common)) {
      if (!edit_node(edit, items[gap_old[k]], sequence_item(old, gap_old[k]),
                     sequence_item(new, gap_new[k]))) return(FALSE)
    }
    for (k in gap_old[seq_len(length(gap_old) - common) + common]) {
      range <- range_of(k)
      if (is.null(range)) return(FALSE)
      add_splice(edit, range[1L], range[2L], "")
    }
    added <- gap_new[seq_len(length(gap_new) - common) + common]
    if (length(added) > 0L) {
      at <- if (next_a <= n_old) range_of(next_a)[1L] else range_of(n_old)[2L]
      if (is.null(at)) return(FALSE)
      if (is.na(indent)) {
        first <- range_of(1L)
        if (is.null(first)) return(FALSE)
        indent <- first[3L]
      }
      for (k in added) {
        add_splice(edit, at, at, entry_text(edit, list(sequence_item(new, k)), indent, at))
      }
    }
    a <- next_a
    b <- next_b
  }
  TRUE
}

# The elements of `new` at `b` that differ from those of `old` at `a` (paired
# index vectors), found by comparing halves: few comparisons when few differ.
changed_pairs <- function(old, new, a, b) {
  if (length(a) == 0L || identical(old[a], new[b])) return(integer())
  if (length(a) == 1L) return(b)
  half <- length(a) %/% 2L
  first <- seq_len(half)
  c(changed_pairs(old, new, a[first], b[first]), changed_pairs(old, new, a[-first], b[-first]))
}

# The length of the longest run of equal items at the start (or the end) of
# `old` and `new`, found by halving with whole-run comparisons, so that a long
# sequence with one change costs a few comparisons, not one per item. A lower
# bound: item types that compare equal one by one but not as runs give 0.
common_run <- function(n_old, n_new, old, new, from_end) {
  if (is.null(old) || is.null(new)) return(0L)
  limit <- min(n_old, n_new)
  run <- function(x, n, k) {
    positions <- if (from_end) seq_len(k) + n - k else seq_len(k)
    unname(x[positions])
  }
  low <- 0L
  high <- limit
  while (low < high) {
    k <- (low + high + 1L) %/% 2L
    if (identical(run(old, length(old), k), run(new, length(new), k))) low <- k else high <- k - 1L
  }
  low
}

# A minimal alignment of two sequences: the pairs (old index, new index) of a
# longest common subsequence of equal items, after the common head and tail.
align_items <- function(n_old, n_new, same, old = NULL, new = NULL) {
  head <- common_run(n_old, n_new, old, new, from_end = FALSE)
  while (head < n_old && head < n_new && same(head + 1L, head + 1L)) head <- head + 1L
  tail <- common_run(n_old - head, n_new - head, old, new, from_end = TRUE)
  while (tail < n_old - head && tail < n_new - head && same(n_old - tail, n_new - tail)) {
    tail <- tail + 1L
  }
  pairs <- cbind(seq_len(head), seq_len(head))
  middle_old <- seq_len(n_old - head - tail) + head
  middle_new <- seq_len(n_new - head - tail) + head
  if (length(middle_old) > 0L && length(middle_new) > 0L &&
      length(middle_old) * length(middle_new) <= 250000L) {
    pairs <- rbind(pairs, lcs_pairs(middle_old, middle_new, same))
  }
  rbind(pairs, cbind(seq_len(tail) + n_old - tail, seq_len(tail) + n_new - tail))
}

lcs_pairs <- function(rows, cols, same) {
  n <- length(rows)
  m <- length(cols)
  equal <- matrix(FALSE, n, m)
  for (r in seq_len(n)) for (c in seq_len(m)) equal[r, c] <- same(rows[r], cols[c])
  length_table <- matrix(0L, n + 1L, m + 1L)
  for (r in rev(seq_len(n))) {
    for (c in rev(seq_len(m))) {
      length_table[r, c] <- if (equal[r, c]) {
        length_table[r + 1L, c + 1L] + 1L
      } else {
        max(length_table[r + 1L, c], length_table[r, c + 1L])
      }
    }
  }
  pairs <- matrix(integer(), 0L, 2L)
  r <- 1L
  c <- 1L
  while (r <= n && c <= m) {
    if (equal[r, c]) {
      pairs <- rbind(pairs, c(rows[r], cols[c]))
      r <- r + 1L
      c <- c + 1L
    } else if (length_table[r + 1L, c] >= length_table[r, c + 1L]) {
      r <- r + 1L
    } else {
      c <- c + 1L
    }
  }
  pairs
}

# ---- entries: their lines, for removing and inserting -------------------------

# Extends `start` (a line start) upward over the comment lines directly above.
with_comments_above <- function(edit, start) {
  while (start > 0L) {
    above <- line_start(edit, start - 1L)
    if (!grepl("^[ \t]*#", text_range(edit, above, start))) break
    start <- above
  }
  start
}

# The lines [start, end) of an entry that begins at `first` (its key, or its
# item's "-") and ends where node `last_node` ends, with the comment lines
# directly above it and a comment at the end of its last line; NULL when the
# entry shares a line with other content.
lines_of_entry <- function(edit, first, end) {
  start <- line_start(edit, first)
  if (!only_spaces(edit, start, first)) return(NULL)
  if (end > 0L && byte_at(edit, end - 1L) == as.raw(10L)) {
    stop_at <- end
  } else {
    if (!rest_is_comment(edit, end)) return(NULL)
    stop_at <- line_end(edit, end)
  }
  c(with_comments_above(edit, start), stop_at, first - start)
}

entry_range <- function(edit, key, value) {
  nodes <- edit$nodes
  first <- nodes[key, "start"]
  question <- indicator_before(edit, first, 63L)
  if (!is.na(question)) first <- question
  if (nodes[key, "end"] <= first) return(NULL)
  lines_of_entry(edit, first, max(nodes[value, "end"], nodes[key, "end"]))
}

item_range <- function(edit, item) {
  dash <- indicator_before(edit, edit$nodes[item, "start"], 45L)
  if (is.na(dash)) return(NULL)
  lines_of_entry(edit, dash, max(edit$nodes[item, "end"], dash + 1L))
}

# The lines of a new mapping entry or sequence item (`entry`, a one-element
# named or unnamed list) at column `indent`, to insert at offset `at`.
entry_text <- function(edit, entry, indent, at) {
  text <- format_plain(edit, entry)
  text <- paste0(indent_lines(text, strrep(" ", indent), TRUE), "\n")
  if (at > 0L && byte_at(edit, at - 1L) != as.raw(10L)) text <- paste0("\n", text)
  text
}

indent_lines <- function(text, prefix, first) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  if (length(lines) == 0L) lines <- ""
  shift <- if (first) seq_along(lines) else seq_along(lines)[-1L]
  lines[shift] <- ifelse(nzchar(lines[shift]), paste0(prefix, lines[shift]), lines[shift])
  paste(lines, collapse = "\n")
}

format_plain <- function(edit, value) {
  .Call(C_format_yaml_native, value, FALSE, edit$width)
}

# ---- rewriting one node ---------------------------------------------------------

# Writes `new` in place of node `i`, in the style its place needs; FALSE when
# no text can stand there (a value flow style cannot hold inside a flow
# collection).
replace_node <- function(edit, i, new) {
  nodes <- edit$nodes
  start <- nodes[i, "start"]
  end <- nodes[i, "end"]
  context <- node_context(edit, i)
  # The empty value of an explicit key ("? key" alone) has no ":" yet: the
  # new value goes right after the key, with one.
  colon <- ""
  parent <- nodes[i, "parent"]
  if (start == end && parent > 0L && is_kind(edit, parent, "mapping") &&
      (i - parent) %% 2L == 0L) {
    key_end <- nodes[i - 1L, "end"]
    if (is.na(indicator_before(edit, start, 58L)) ||
        indicator_before(edit, start, 58L) < key_end) {
      start <- key_end
      end <- key_end
      colon <- ":"
    }
  }
  if (context$kind == "flow") {
    text <- flow_text(edit, new)
    if (is.null(text)) return(FALSE)
    if (nzchar(colon)) text <- paste0(" : ", text)
    return(add_splice(edit, start, end, text))
  }
  if (is_kind(edit, i, "mapping") || is_kind(edit, i, "sequence")) {
    if (is_flow(edit, i) && (is_mapping_value(new) || is_sequence_value(new))) {
      text <- flow_text(edit, new)
      if (!is.null(text)) return(add_splice(edit, start, end, text))
    }
  }
  hint <- if (is_kind(edit, i, "scalar")) nodes[i, "style"] else NA_integer_
  text <- block_text(edit, new, hint)
  block_collection <- (is_mapping_value(new) || is_sequence_value(new)) &&
    !grepl("^[[{!]", text)
  indicator <- switch(context$kind,
    value = if (nzchar(colon)) start - 1L else indicator_before(edit, start, 58L),
    item = context$dash,
    NA_integer_
  )
  at_line_start <- only_spaces(edit, line_start(edit, start), start)
  if (!is.na(indicator)) {
    start <- indicator + 1L
    # A block scalar's lines are already indented under its header; a
    # collection's lines go under the key or the "-".
    block_scalar <- grepl("^(![^ \n]* +)?[|>]", text)
    prefix <- strrep(" ", context$indent + if (block_scalar) 0L else 2L)
    if (block_collection && context$kind == "value") {
      text <- paste0("\n", indent_lines(text, prefix, TRUE))
    } else {
      text <- paste0(" ", indent_lines(text, prefix, FALSE))
    }
    if (nzchar(colon)) {
      # An explicit key's ":" starts a line of its own at the mapping's column.
      start <- end
      newline <- if (end > 0L && byte_at(edit, end - 1L) == as.raw(10L)) "" else "\n"
      key_line <- line_start(edit, nodes[i - 1L, "start"])
      indent <- regexpr("[^ ]", text_range(edit, key_line, nodes[i - 1L, "start"] + 1L)) - 1L
      text <- paste0(newline, strrep(" ", indent), colon, text)
      if (newline == "") text <- paste0(text, "\n")
    }
  } else if (at_line_start) {
    text <- indent_lines(text, strrep(" ", nodes[i, "column"]), FALSE)
  } else if (context$kind == "root") {
    text <- if (block_collection) paste0("\n", text) else indent_lines(text, " ", FALSE)
  } else {
    return(FALSE)
  }
  # A text of several lines cannot be followed by the comment that ended the
  # node's line: the comment moves to the end of the text's first line.
  original_end <- end
  one_line_node <- !has_line_feed(edit, nodes[i, "start"], original_end)
  if (grepl("\n", text, fixed = TRUE) && one_line_node) {
    rest <- sub("[\r\n]*$", "", text_range(edit, end, line_end(edit, end)))
    if (grepl("^[ \t]+#", rest)) {
      first_break <- regexpr("\n", text, fixed = TRUE)
      text <- paste0(substr(text, 1L, first_break - 1L), " ", sub("^[ \t]+", "", rest),
                     substring(text, first_break))
      end <- end + length(charToRaw(rest))
    }
  }
  # A block scalar's range ends with its line break; the new text needs one too.
  if (original_end > 0L && byte_at(edit, original_end - 1L) == as.raw(10L) &&
      !grepl("\n$", text)) {
    text <- paste0(text, "\n")
  }
  add_splice(edit, start, end, text)
}

# The text of `new` for a block context, keeping the original scalar style
# `hint` where that style can hold the new value.
block_text <- function(edit, new, hint) {
  text <- format_plain(edit, new)
  if (is.na(hint) || !is.character(new) || length(new) != 1L || is.na(new) ||
      !is.null(attr(new, "yaml_tag"))) {
    return(text)
  }
  one_line <- !grepl("[[:cntrl:]\u0085\u2028\u2029\ufeff]", new)
  if (hint == node_style[["single"]] && one_line) {
    return(paste0("'", gsub("'", "''", new, fixed = TRUE), "'"))
  }
  if (hint == node_style[["double"]]) return(double_quoted(new))
  if (hint %in% node_style[c("literal", "folded")] && !grepl("^[|>]", text) && one_line &&
      grepl("^[^ ].*[^ ]$|^[^ ]$", new)) {
    return(paste0("|-\n  ", new))
  }
  text
}

# A double-quoted scalar holding `x` (one string) in one line.
double_quoted <- function(x) {
  codes <- utf8ToInt(enc2utf8(x))
  pieces <- vapply(codes, function(code) {
    if (code == 92L) return("\\\\")
    if (code == 34L) return("\\\"")
    if (code == 10L) return("\\n")
    if (code == 9L) return("\\t")
    if (code < 32L || code == 127L) return(sprintf("\\x%02X", code))
    if (code %in% c(0x85L, 0xA0L, 0x2028L, 0x2029L, 0xFEFFL)) return(sprintf("\\u%04X", code))
    intToUtf8(code)
  }, character(1))
  paste0("\"", paste(pieces, collapse = ""), "\"")
}

# The text of `x` in flow style, on one line; NULL for a value flow style
# cannot write here (a tagged value).
flow_text <- function(edit, x) {
  if (!is.null(attr(x, "yaml_tag"))) return(NULL)
  if (is.null(x)) return("~")
  if (is_mapping_value(x)) {
    keys <- mapping_keys(x)
    parts <- character(length(x))
    for (k in seq_along(x)) {
      key <- flow_text(edit, keys[[k]])
      value <- flow_text(edit, x[[k]])
      if (is.null(key) || is.null(value)) return(NULL)
      parts[k] <- paste0(key, ": ", value)
    }
    return(paste0("{", paste(parts, collapse = ", "), "}"))
  }
  if (is.list(x) || length(x) != 1L) {
    parts <- character(length(x))
    for (k in seq_along(x)) {
      item <- flow_text(edit, sequence_item(x, k))
      if (is.null(item)) return(NULL)
      parts[k] <- item
    }
    return(paste0("[", paste(parts, collapse = ", "), "]"))
  }
  if (!is.atomic(x)) return(NULL)
  if (is.na(x)) return("~")
  text <- format_plain(edit, x)
  if (!is.character(x)) return(text)
  if (startsWith(text, "\"")) return(text)
  if (grepl("[][{},#\n]|: |:$|^[-?:!&*|>'\"%@`]", text)) return(double_quoted(x))
  text
}

# ---- anchors --------------------------------------------------------------------

# An alias whose anchored node a splice touched would now read the new text
# (or find no anchor): each such alias outside every splice is written out as
# the value it read before. FALSE when one cannot be.
rewrite_stale_aliases <- function(edit, old) {
  nodes <- edit$nodes
  aliases <- which(nodes[, "kind"] == node_kind[["alias"]])
  if (length(aliases) == 0L || length(edit$starts) == 0L) return(TRUE)
  anchored <- which(nodes[, "anchor"] > 0L)
  touched <- anchored[vapply(anchored, function(a) {
    any((edit$starts < nodes[a, "end"] & edit$ends > nodes[a, "start"]) |
          (edit$starts == edit$ends & edit$starts > nodes[a, "start"] &
             edit$starts < nodes[a, "end"]))
  }, logical(1))]
  if (length(touched) == 0L) return(TRUE)
  stale <- aliases[nodes[aliases, "alias"] %in% nodes[touched, "anchor"]]
  splice_count <- length(edit$starts)
  for (a in stale) {
    inside <- any(edit$starts[seq_len(splice_count)] <= nodes[a, "start"] &
                    edit$ends[seq_len(splice_count)] >= nodes[a, "end"] &
                    edit$ends[seq_len(splice_count)] > edit$starts[seq_len(splice_count)])
    if (inside) next
    value <- value_at_node(edit, a, old)
    anchored_node <- touched[nodes[touched, "anchor"] == nodes[a, "alias"]][1L]
    flow <- if (is_flow(edit, anchored_node)) flow_text(edit, value$value)
    if (!is.null(flow) && !value$key) {
      # An alias of a flow collection becomes that collection in flow style.
      add_splice(edit, nodes[a, "start"], nodes[a, "end"], flow)
    } else if (value$key) {
      # An alias standing as a key: the key's text on one line.
      text <- flow_text(edit, value$value)
      if (is.null(text)) return(FALSE)
      add_splice(edit, nodes[a, "start"], nodes[a, "end"], text)
    } else if (!replace_node(edit, a, value$value)) {
      return(FALSE)
    }
  }
  TRUE
}

# The value node `i` reads as, found by walking from its document's root.
value_at_node <- function(edit, i, old) {
  nodes <- edit$nodes
  path <- integer()
  key <- FALSE
  node <- i
  while (nodes[node, "parent"] != 0L) {
    parent <- nodes[node, "parent"]
    position <- match(node, node_children(edit, parent))
    if (is_kind(edit, parent, "mapping")) {
      if (position %% 2L == 1L) {
        # A key: only the node itself may be one (a key inside a key is not
        # reached from the value).
        if (node != i) stop("an alias inside a mapping key")
        key <- TRUE
      }
      position <- (position + 1L) %/% 2L
    }
    path <- c(position, path)
    node <- parent
  }
  value <- old[[nodes[i, "document"]]]
  for (step in seq_along(path)) {
    if (key && step == length(path)) {
      value <- mapping_keys(value)[[path[step]]]
    } else {
      value <- sequence_item(value, path[step])
    }
  }
  list(value = value, key = key)
}

# ---- write_yaml(preserve = TRUE) --------------------------------------------------

# Edits the file at `path` in place (a missing file is written as without
# `preserve`); the arguments are checked as write_yaml checks them, before
# anything is read or written.
preserve_file <- function(value, path, multi, width, append) {
  .Call(C_format_yaml_native, list(), multi, width)
  if (!is.character(path) || length(path) != 1L || is.na(path)) {
    stop("`path` must be NULL or a single, non-missing string", call. = FALSE)
  }
  expanded <- path.expand(path)
  if (!file.exists(expanded) || dir.exists(expanded)) {
    return(invisible(.Call(C_write_yaml_native, value, path, multi, width, append)))
  }
  size <- file.size(expanded)
  original <- rawToUtf8(readBin(expanded, "raw", n = size))
  edited <- edit_yaml_text(value, original, multi, width)
  if (identical(last_edit$how, "formatted")) {
    return(invisible(.Call(C_write_yaml_native, value, path, multi, width, append)))
  }
  .Call(C_write_text_native, expanded, edited)
  invisible(value)
}
