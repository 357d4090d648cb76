# The texts an edit splices in: the lines of an entry or item, and a node
# rewritten in the style its place needs (edit_diff.R decides where).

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
  first <- node_field(edit, key, "start")
  question <- indicator_before(edit, key, 63L, across_comments = TRUE)
  if (!is.na(question)) first <- question
  if (node_field(edit, key, "end") <= first) return(NULL)
  lines_of_entry(edit, first, max(node_field(edit, value, "end"), node_field(edit, key, "end")))
}

item_range <- function(edit, item) {
  dash <- indicator_before(edit, item, 45L, across_comments = TRUE)
  if (is.na(dash)) return(NULL)
  lines_of_entry(edit, dash, max(node_field(edit, item, "end"), dash + 1L))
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
  start <- node_field(edit, i, "start")
  end <- node_field(edit, i, "end")
  context <- node_context(edit, i)
  # The empty value of an explicit key ("? key" alone) has no ":" yet: the
  # new value goes right after the key, with one.
  colon <- ""
  parent <- node_field(edit, i, "parent")
  if (start == end && parent > 0L && is_kind(edit, parent, "mapping") &&
      (i - parent) %% 2L == 0L) {
    key_end <- node_field(edit, i - 1L, "end")
    # Only a ":" between the key and the value counts (the separation before
    # the value starts at the key's end).
    if (is.na(indicator_before(edit, i, 58L))) {
      start <- key_end
      end <- key_end
      colon <- ":"
    }
  }
  if (context$kind == "flow") {
    text <- if (is_kind(edit, i, "scalar")) quoted_like(new, node_field(edit, i, "style"))
    if (is.null(text)) text <- flow_text(edit, new)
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
  hint <- if (is_kind(edit, i, "scalar")) node_field(edit, i, "style") else NA_integer_
  text <- block_text(edit, new, hint)
  block_collection <- (is_mapping_value(new) || is_sequence_value(new)) &&
    !grepl("^[[{!]", text)
  indicator <- switch(context$kind,
    value = if (nzchar(colon)) start - 1L else indicator_before(edit, i, 58L),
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
      key_start <- node_field(edit, i - 1L, "start")
      key_line <- line_start(edit, key_start)
      indent <- regexpr("[^ ]", text_range(edit, key_line, key_start + 1L)) - 1L
      text <- paste0(newline, strrep(" ", indent), colon, text)
      if (newline == "") text <- paste0(text, "\n")
    }
  } else if (at_line_start) {
    text <- indent_lines(text, strrep(" ", node_field(edit, i, "column")), FALSE)
  } else if (context$kind == "root") {
    text <- if (block_collection) paste0("\n", text) else indent_lines(text, " ", FALSE)
  } else {
    return(FALSE)
  }
  # A text of several lines cannot be followed by the comment that ended the
  # node's line: the comment moves to the end of the text's first line.
  original_end <- end
  one_line_node <- !has_line_feed(edit, node_field(edit, i, "start"), original_end)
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
  quoted <- quoted_like(new, hint)
  if (!is.null(quoted)) return(quoted)
  one_line <- !grepl("[[:cntrl:]\u0085\u2028\u2029\ufeff]", new)
  if (hint == node_style[["folded"]]) {
    folded <- folded_block(new)
    if (!is.null(folded)) return(folded)
  }
  if (hint %in% node_style[c("literal", "folded")] && !grepl("^[|>]", text) && one_line &&
      grepl("^[^ ].*[^ ]$|^[^ ]$", new)) {
    return(paste0("|-\n  ", new))
  }
  text
}

# `new` in the quoted style `hint` (single or double) where the string can be
# written so on one line; NULL otherwise.
quoted_like <- function(new, hint) {
  if (!is.character(new) || length(new) != 1L || is.na(new) ||
      !is.null(attr(new, "yaml_tag"))) {
    return(NULL)
  }
  if (hint == node_style[["double"]]) return(double_quoted(new))
  if (hint == node_style[["single"]] && !grepl("[[:cntrl:]\u0085\u2028\u2029\ufeff]", new)) {
    return(paste0("'", gsub("'", "''", new, fixed = TRUE), "'"))
  }
  NULL
}

# A folded block scalar (">") holding `x`, for the plain cases: lines without
# spaces or tabs at either end, no empty lines, at most one final line break.
# Each line break of the string is an empty line of the block; lines are not
# broken. NULL when `x` is not such a string.
folded_block <- function(x) {
  if (!nzchar(x) || grepl("[[:cntrl:]\u0085\u2028\u2029\ufeff]", gsub("\n", "", x, fixed = TRUE))) {
    return(NULL)
  }
  chomp <- if (endsWith(x, "\n")) "" else "-"
  body <- sub("\n$", "", x)
  lines <- strsplit(body, "\n", fixed = TRUE)[[1L]]
  if (length(lines) == 0L || any(!grepl("^[^ \t#](.*[^ \t])?$", lines))) return(NULL)
  paste0(">", chomp, "\n", paste0("  ", lines, collapse = "\n\n"))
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
  flow_scalar_texts(x, format_plain(edit, x))
}

# The flow texts of the atomic values `x` given `plain`, each one's text as
# the plain formatting writes it on one line: a string that would not read
# back inside a flow collection is double-quoted, and NA is `~`.
flow_scalar_texts <- function(x, plain) {
  if (is.character(x)) {
    quote <- !is.na(x) & !startsWith(plain, "\"") &
      grepl("[][{},#\n]|: |:$|^[-?:!&*|>'\"%@`]", plain)
    plain[quote] <- vapply(x[quote], double_quoted, "", USE.NAMES = FALSE)
  }
  plain[is.na(x)] <- "~"
  plain
}

# The flow texts of items `k` of the sequence value `x`, as flow_text writes
# each; NULL where one cannot be written so. The items of a plain vector are
# formatted in one call, one line each, where they fit one line each.
flow_item_texts <- function(edit, x, k) {
  if (is.atomic(x) && length(k) > 1L && is.null(oldClass(x)) &&
      typeof(x) %in% c("logical", "integer", "double", "character")) {
    items <- unname(x[k])
    lines <- strsplit(format_plain(edit, items), "\n", fixed = TRUE)[[1L]]
    if (length(lines) == length(k) && all(startsWith(lines, "- "))) {
      return(flow_scalar_texts(items, substring(lines, 3L)))
    }
  }
  texts <- vapply(k, function(j) {
    text <- flow_text(edit, sequence_item(x, j))
    if (is.null(text)) NA_character_ else text
  }, "")
  if (anyNA(texts)) NULL else texts
}
