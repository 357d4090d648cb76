# What an edit writes where the diff (edit_diff.R) decides: the lines of the
# entries and items it removes and inserts, and a node written again in the
# style and context its place needs, by the emitter (a native call).

# ---- entries: their lines, for removing and inserting -------------------------

# The lines of the children `nodes` (keys of a block mapping, items of a
# block sequence) as the source map finds them (src/editing/child_lines.hpp):
# one row each, with columns first (the key, the "?" before it, or the item's
# "-"), start and end (its lines with the comment lines above it and a
# comment ending its last line), indent (from its line's start to first),
# blank_above (1 or 0), blank_below_end (the end of a blank line right
# below), trail_end (the end of the deeper comment and white-space lines
# after it, where a child added after it goes), trail_depth (the most spaces
# before one of those) and lead (the first byte that is not a space on the
# line at start); NA where it has none.
child_lines <- function(edit, nodes) {
  .Call(C_source_map_child_lines_native, edit$map, as.integer(nodes))
}

# The lines of child `node` as c(start, end, indent, blank_above,
# blank_below_end, trail_end, trail_depth, lead); NULL where it shares a line
# with other content.
child_range <- function(edit, node) {
  lines <- child_lines(edit, node)
  if (is.na(lines[1L, 2L])) return(NULL)
  lines[1L, 2:9]
}

# The most spaces before a deeper comment or white-space line that follows
# the entry or item node `i` is the value of (child_lines' trail); NA where
# no such line follows it. A block scalar written for `i` must start its
# lines deeper than that, or it reads those lines as its own.
trail_depth <- function(edit, i, context) {
  child <- i
  if (context$kind == "value") {
    children <- node_children(edit, node_field(edit, i, "parent"))
    child <- children[match(i, children) - 1L]
  } else if (context$kind != "item") {
    return(NA_integer_)
  }
  lines <- child_lines(edit, child)
  if (is.na(lines[1L, 3L]) || is.na(lines[1L, 7L]) || lines[1L, 7L] <= lines[1L, 3L]) {
    return(NA_integer_)
  }
  lines[1L, 8L]
}

entry_range <- function(edit, key, value) child_range(edit, key)

item_range <- function(edit, item) child_range(edit, item)

# Where an entry added after the entry of `key` goes: after its lines and the
# deeper comment and white-space lines that follow them (which a block scalar
# in the new entry would take as its own), also for an entry that shares its
# first line with the "- " of its item; NULL where content follows it there.
entry_end <- function(edit, key, value) {
  end <- child_lines(edit, key)[1L, 7L]
  if (is.na(end)) NULL else end
}

# The lines of a new mapping entry or sequence item (`entry`, a one-element
# named or unnamed list) at column `indent`, to insert at offset `at`.
entry_text <- function(edit, entry, indent, at) {
  text <- format_plain(edit, entry)
  text <- paste0(indent_lines(text, strrep(" ", indent), TRUE), "\n")
  if (!at_line_start(edit, at)) text <- paste0("\n", text)
  text
}

indent_lines <- function(text, prefix, first) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  if (length(lines) == 0L) lines <- ""
  shift <- if (first) seq_along(lines) else seq_along(lines)[-1L]
  lines[shift] <- ifelse(nzchar(lines[shift]), paste0(prefix, lines[shift]), lines[shift])
  paste(lines, collapse = "\n")
}

# `value` as the plain formatting writes it, laid out as the original's block
# collections are (file_layout).
format_plain <- function(edit, value) {
  text <- .Call(C_format_yaml_native, value, FALSE, edit$width)
  # A text of one line has no nesting to lay out: the file's layout is looked
  # for only when a text has more.
  if (!grepl("\n", text, fixed = TRUE)) return(text)
  relayout(text, file_layout(edit))
}

# ---- rewriting one node ---------------------------------------------------------

# Writes `new` in place of node `i` (which reads as `old`, where the caller
# knows it), in the style its place needs; FALSE when no text can stand there
# (a value flow style cannot hold inside a flow collection). The steps: where
# the text goes, then its text in flow style, or in block style placed after
# its key's ":" or its "-" and indented under them, with the comment that
# ended the node's line kept at the end of the text's first line.
replace_node <- function(edit, i, new, old = NULL) {
  new <- keep_sequences(edit, i, new, old)
  place <- replaced_range(edit, i)
  context <- node_context(edit, i)
  if (context$kind == "flow") return(replace_in_flow(edit, i, new, place))
  if (is_kind(edit, i, "mapping") || is_kind(edit, i, "sequence")) {
    if (is_flow(edit, i) && (is_mapping_value(new) || is_sequence_value(new))) {
      text <- flow_text(edit, new)
      if (!is.null(text)) return(add_splice(edit, place$start, place$end, text))
    }
  }
  hint <- if (is_kind(edit, i, "scalar") && !is_sequence_value(new)) {
    node_field(edit, i, "style")
  } else {
    NA_integer_
  }
  text <- block_text(edit, new, hint)
  depth <- trail_depth(edit, i, context)
  if (!is.na(depth) && grepl("^(![^ \n]* +)?[|>][-+]?[0-9]", text)) {
    # Its indentation indicator fixes how deep its lines start, under the key
    # or "-": where that cannot be deeper than the lines that follow, the
    # string is written quoted, which no following line can join.
    quoted <- styled_text(edit, new, node_style[["double"]], flow = FALSE)
    if (!is.null(quoted)) text <- quoted
  }
  indicator <- switch(context$kind,
    value = if (nzchar(place$colon)) place$start - 1L else indicator_before(edit, i, 58L),
    item = context$dash,
    NA_integer_
  )
  if (!is.na(indicator) && !nzchar(place$colon) &&
      keep_block_header(edit, i, text, context$indent, depth)) {
    return(TRUE)
  }
  placed <- place_block_text(edit, i, new, text, place, context, indicator, depth)
  if (is.null(placed)) return(FALSE)
  placed <- with_line_comment(edit, i, placed)
  add_splice(edit, placed$start, placed$end, placed$text)
}

# The bytes node `i` takes, and the ":" its text needs: the empty value of
# an explicit key ("? key" alone) has no ":" yet, so the new value goes right
# after the key, with one.
replaced_range <- function(edit, i) {
  start <- node_field(edit, i, "start")
  end <- node_field(edit, i, "end")
  parent <- node_field(edit, i, "parent")
  if (start == end && parent > 0L && is_kind(edit, parent, "mapping") &&
      (i - parent) %% 2L == 0L) {
    # Only a ":" between the key and the value counts (the separation before
    # the value starts at the key's end).
    if (is.na(indicator_before(edit, i, 58L))) {
      key_end <- node_field(edit, i - 1L, "end")
      return(list(start = key_end, end = key_end, colon = ":"))
    }
  }
  list(start = start, end = end, colon = "")
}

# Inside a flow collection: a scalar in its old style where that holds the
# value, else the value's flow text.
replace_in_flow <- function(edit, i, new, place) {
  # A scalar's style is kept for a scalar only (not for a vector in I()).
  scalar <- is_kind(edit, i, "scalar") && !is_sequence_value(new)
  text <- if (scalar) styled_text(edit, new, node_field(edit, i, "style"))
  if (is.null(text)) text <- flow_text(edit, new)
  if (is.null(text)) return(FALSE)
  if (nzchar(place$colon)) text <- paste0(" : ", text)
  add_splice(edit, place$start, place$end, text)
}

# Block `text` for node `i` placed: after the ":" or "-" at `indicator`
# (NA for none) with its lines indented under them, the key's or item's, or
# at its line's start, or after a root's properties; list(start, end, text),
# NULL where it cannot stand. Where comment or white-space lines that start
# with `depth` spaces follow it (NA for none), the lines under the first go
# deeper than they do, so that a block scalar ending the text cannot read them
# as its own and they keep their place after it.
place_block_text <- function(edit, i, new, text, place, context, indicator,
                             depth = NA_integer_) {
  start <- place$start
  end <- place$end
  block_collection <- (is_mapping_value(new) || is_sequence_value(new)) &&
    !grepl("^[[{!]", text)
  if (!is.na(indicator)) {
    start <- indicator + 1L
    # A block scalar's lines are already indented under its header; a
    # collection's lines go under the key (at the file's step) or the "-".
    block_scalar <- grepl("^(![^ \n]* +)?[|>]", text)
    offset <- if (block_scalar) 0L else 2L
    if (block_collection && context$kind == "value") {
      layout <- file_layout(edit)
      offset <- if (startsWith(text, "- ")) layout$dash else layout$step
    }
    prefix <- strrep(" ", context$indent + offset)
    # A collection goes on the lines under its key; an item's on its "-"
    # line, or under it where a block scalar in it must start its lines
    # deeper than comment lines that follow (the first line cannot shift).
    under <- block_collection &&
      (context$kind == "value" ||
         context$kind == "item" && !is.na(depth) && holds_block_scalar(text))
    if (under) {
      text <- paste0("\n", indent_lines(text, prefix, TRUE))
    } else {
      text <- paste0(" ", indent_lines(text, prefix, FALSE))
    }
    # All the lines after the first shift alike: a block scalar's own or a
    # whole collection's under its key or "-", whose indentation indicators
    # count from columns that shift with them.
    if (!is.na(depth) && !nzchar(place$colon) &&
        (block_scalar && !grepl("^ (![^ \n]* +)?[|>][-+]?[0-9]", text) || under)) {
      text <- deeper_than(text, depth)
    }
    if (nzchar(place$colon)) {
      # An explicit key's ":" starts a line of its own at the mapping's column.
      start <- end
      newline <- if (end > 0L && at_line_start(edit, end)) "" else "\n"
      text <- paste0(newline, strrep(" ", context$indent), place$colon, text)
      if (newline == "") text <- paste0(text, "\n")
    }
  } else if (only_spaces(edit, line_start(edit, start), start)) {
    text <- indent_lines(text, strrep(" ", node_field(edit, i, "column")), FALSE)
  } else if (context$kind == "root") {
    text <- if (block_collection) paste0("\n", text) else indent_lines(text, " ", FALSE)
  } else {
    return(NULL)
  }
  list(start = start, end = end, text = text)
}

# Whether a text of the plain formatting holds a block scalar: a line that
# ends with its header ("|", ">" and their indicators, alone or after a
# space).
holds_block_scalar <- function(text) grepl("(^|[ \n])[|>][-+0-9]*(\n|$)", text)

# `text` with its lines after the first, where one starts with `depth`
# spaces or fewer, shifted right until each starts with more.
deeper_than <- function(text, depth) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  rest <- seq_along(lines)[-1L]
  shown <- rest[grepl("[^ ]", lines[rest])]
  if (length(shown) == 0L) return(text)
  least <- min(attr(regexpr("^ *", lines[shown]), "match.length"))
  if (least > depth) return(text)
  shift <- rest[nzchar(lines[rest])]
  lines[shift] <- paste0(strrep(" ", depth + 1L - least), lines[shift])
  paste0(paste(lines, collapse = "\n"), if (endsWith(text, "\n")) "\n")
}

# `placed` (place_block_text) with the comment that ended the one line node
# `i` stood on moved to the end of the text's first line, with the spacing
# before it, where the text takes several lines; and the line break a block
# scalar's range ended with kept at the text's end. Where the text goes
# after an explicit key (`placed` ends at the key), the comment is the key's.
with_line_comment <- function(edit, i, placed) {
  text <- placed$text
  end <- placed$end
  original_end <- end
  one_line_node <- !has_line_break(edit, node_field(edit, i, "start"), original_end)
  if (grepl("\n", text, fixed = TRUE) && one_line_node) {
    ending <- if (end == node_field(edit, i, "end")) i else i - 1L
    comment_end <- node_field(edit, ending, "comment_end")
    if (!is.na(comment_end)) {
      first_break <- regexpr("\n", text, fixed = TRUE)
      first_line <- sub("[ \t]+$", "", substr(text, 1L, first_break - 1L))
      text <- paste0(first_line, text_range(edit, end, comment_end), substring(text, first_break))
      end <- comment_end
    }
  }
  if (original_end > 0L && at_line_start(edit, original_end) && !grepl("\n$", text)) {
    text <- paste0(text, "\n")
  }
  list(start = placed$start, end = end, text = text)
}

# A block scalar `text` (as block_text writes it) in place of block scalar
# node `i`, whose lines go at column `indent` and two more, written under the
# header line of `i`: only the header's indicators change where the new ones
# differ, so a comment after them stays with its spacing. FALSE, with nothing
# spliced, where `i` or `text` is no bare block scalar (properties before the
# header are the node's; a tag in `text` is the value's). Its lines go deeper
# than `depth` spaces where comment lines that deep follow it (NA for none).
keep_block_header <- function(edit, i, text, indent, depth = NA_integer_) {
  if (!grepl("^[|>][-+0-9]*\n", text)) return(FALSE)
  header <- .Call(C_source_map_block_header_native, edit$map, as.integer(i))
  if (is.null(header) || header[1L] != node_field(edit, i, "start")) return(FALSE)
  # The header line must end with a line feed of its own, before the lines.
  end <- node_field(edit, i, "end")
  if (header[3L] > end || !at_line_start(edit, header[3L])) return(FALSE)
  first_break <- regexpr("\n", text, fixed = TRUE)
  indicators <- substr(text, 1L, first_break - 1L)
  lines <- indent_lines(substring(text, first_break + 1L), strrep(" ", indent), TRUE)
  if (!is.na(depth) && !grepl("[0-9]", indicators)) {
    lines <- substring(deeper_than(paste0("\n", lines), depth), 2L)
  }
  if (!identical(indicators, text_range(edit, header[1L], header[2L]))) {
    add_splice(edit, header[1L], header[2L], indicators)
  }
  add_splice(edit, header[3L], end, paste0(sub("\n$", "", lines), "\n"))
}

# The text of `new` for a block context, keeping the original scalar style
# `hint` where that style can hold the new value.
block_text <- function(edit, new, hint) {
  if (!is.na(hint) && hint != node_style[["plain"]]) {
    text <- styled_text(edit, new, hint, flow = FALSE)
    if (!is.null(text)) return(text)
  }
  format_plain(edit, new)
}

# The text of `x` for one place of the edit, written by the emitter as the
# plain formatting writes it: in flow style on one line (as a flow mapping's
# key with `key`), or without `flow` a string in block context; a string in
# scalar style `style` (node_style; NA lets the emitter choose). NULL where the
# place cannot hold `x` so: a collection as a key, a string that the style
# cannot hold, or in block context anything but one untagged string.
styled_text <- function(edit, x, style = NA_integer_, flow = TRUE, key = FALSE) {
  .Call(C_edit_text_native, x, as.integer(style), flow, key, edit$width)
}

flow_text <- function(edit, x, key = FALSE) styled_text(edit, x, NA_integer_, TRUE, key)

# The flow texts of items `k` of the sequence value `x`, joined by ", " as in a
# flow sequence; NULL where one cannot be written in flow style. The items of
# a plain vector are written in one call, as the flow sequence they make.
flow_items_text <- function(edit, x, k) {
  if (is.atomic(x) && length(k) > 1L && is.null(oldClass(x))) {
    text <- flow_text(edit, unname(x[k]))
    if (!is.null(text) && startsWith(text, "[") && endsWith(text, "]")) {
      return(substr(text, 2L, nchar(text) - 1L))
    }
  }
  texts <- character(length(k))
  for (j in seq_along(k)) {
    text <- flow_text(edit, sequence_item(x, k[j]))
    if (is.null(text)) return(NULL)
    texts[j] <- text
  }
  paste(texts, collapse = ", ")
}
