# The layout of the original's block collections (its indentation step and
# whether sequences under keys are indented), and new text laid out so.

# How the original indents its block collections, from the first of each it
# holds as a key's value: `step`, the columns from a key to the keys of a
# mapping under it, and `dash`, from a key to the "-" of a sequence under it
# (0 where sequences are not indented). The plain formatting's 2 and 2 where
# the original has none. Found once per edit, from its first nodes.
file_layout <- function(edit) {
  if (!is.null(edit$layout)) return(edit$layout)
  layout <- list(step = 2L, dash = 2L)
  roots <- edit$documents[, "root"]
  if (length(roots) > 0L) {
    count <- min(node_field(edit, roots[length(roots)], "last"), 5000L)
    nodes <- seq_len(count)
    kinds <- node_field(edit, nodes, "kind")
    styles <- node_field(edit, nodes, "style")
    parents <- node_field(edit, nodes, "parent")
    nested <- nodes[parents > 0L & styles == node_style[["block"]] & kinds != node_kind[["scalar"]]]
    nested <- nested[styles[parents[nested]] == node_style[["block"]] &
                       kinds[parents[nested]] == node_kind[["mapping"]]]
    # A value of its mapping, not a key: the node before it ends its key.
    nested <- nested[nested - 1L != parents[nested]]
    first_of <- function(kind) nested[kinds[nested] == node_kind[[kind]]][1L]
    mapping <- first_of("mapping")
    if (!is.na(mapping)) {
      step <- node_field(edit, mapping, "indent") - node_field(edit, parents[mapping], "indent")
      if (step > 0L) layout$step <- step
    }
    # A block sequence without properties begins at its first "-".
    sequence <- first_of("sequence")
    if (!is.na(sequence) &&
        identical(node_field(edit, sequence, "content"), node_field(edit, sequence, "start"))) {
      offset <- node_field(edit, sequence, "column") - node_field(edit, parents[sequence], "indent")
      if (offset >= 0L) layout$dash <- offset
    }
  }
  edit$layout <- layout
  layout
}

# A text of the plain formatting (block collections two columns a level, a
# sequence under a key indented) laid out by `layout` (file_layout). Each line
# is indentation, then "- ", "? " or ": " markers, then content: a line
# indented past the content of the line before is that line's child, at the
# layout's step (or its dash offset, for a sequence), and any other line
# stands at the column its siblings took. The markers' own columns do not
# change (content after "- " is two columns on). A text holding a block scalar
# keeps the plain layout: its lines' spaces may be content.
relayout <- function(text, layout) {
  if (layout$step == 2L && layout$dash == 2L) return(text)
  if (holds_block_scalar(text)) return(text)
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  if (length(lines) < 2L) return(text)
  indents <- attr(regexpr("^ *", lines), "match.length")
  bodies <- substring(lines, indents + 1L)
  markers <- attr(regexpr("^([-?:] )*", bodies), "match.length") %/% 2L
  columns <- integer()  # the new column of each old one, at index column + 1
  content <- -1L
  new_content <- 0L
  for (k in seq_along(lines)) {
    indent <- indents[k]
    if (k == 1L) {
      base <- indent
    } else if (indent > content) {
      base <- new_content + if (startsWith(bodies[k], "- ")) layout$dash else layout$step
    } else {
      base <- columns[indent + 1L]
      if (is.na(base)) return(text)
    }
    columns[indent + 2L * seq.int(0L, markers[k]) + 1L] <- base + 2L * seq.int(0L, markers[k])
    content <- indent + 2L * markers[k]
    new_content <- base + 2L * markers[k]
    lines[k] <- paste0(strrep(" ", base), bodies[k])
  }
  paste0(paste(lines, collapse = "\n"), if (endsWith(text, "\n")) "\n" else "")
}
