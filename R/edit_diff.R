# The diff behind format_yaml(original =): a walk of the old and new values
# along the source map that turns each difference into splices (edit.R).

# ---- the diff -----------------------------------------------------------------

# Makes node `i`, which reads as `old`, read as `new`; FALSE when it cannot.
# `differs`: the caller knows the two differ.
edit_node <- function(edit, i, old, new, differs = FALSE) {
  if (!differs && identical(old, new)) return(TRUE)
  anchors <- anchors_of(edit)
  if (i %in% anchors$aliased && alias_follows(edit, i, new)) return(TRUE)
  anchored <- i %in% anchors$anchored
  same_tag <- identical(attr(old, "yaml_tag"), attr(new, "yaml_tag"))
  # An anchored collection is edited in place too: the aliases that must keep
  # its old value are written out afterwards (rewrite_stale_aliases).
  # A collection that cannot be edited entry by entry is rewritten whole in
  # its place, without the splices (and anchor notes) the attempt left.
  mark <- edit$count
  notes <- length(anchors$noted)
  if (same_tag) {
    if (is_kind(edit, i, "mapping") && is_mapping_value(old) && is_mapping_value(new) &&
        length(new) > 0L) {
      if (edit_mapping(edit, i, old, new)) return(note_anchor(edit, i, new, anchored))
    } else if (is_kind(edit, i, "sequence") && !is_mapping_value(old) &&
               (is_sequence_value(new) && length(new) > 0L ||
                  is.atomic(new) && length(new) == 1L && is.atomic(old))) {
      # A length-1 vector is compared item by item with a sequence of scalars:
      # a one-item sequence reads as that one value.
      if (edit_sequence(edit, i, old, new)) return(note_anchor(edit, i, new, anchored))
    }
  }
  drop_splices(edit, mark)
  forget_anchor_notes(edit, notes)
  if (anchored && keep_anchored_scalar(edit, i, new)) return(note_anchor(edit, i, new, TRUE))
  replace_node(edit, i, new, old)
}

# ---- anchors kept --------------------------------------------------------------

# Where every copy of an anchored value changes alike, the anchor and its
# aliases stay: each anchored node the diff edits in place, its anchor kept,
# is noted with its new value, and an alias whose new value is the one noted
# for its anchor (which comes before it) is left as it is. The other aliases
# of a changed anchor are written out (rewrite_stale_aliases).

# The map's anchored nodes and aliases, found once per edit, and the notes.
anchors_of <- function(edit) {
  if (is.null(edit$anchors)) {
    edit$anchors <- list(anchored = .Call(C_source_map_which_native, edit$map, "anchor"),
                         aliased = .Call(C_source_map_which_native, edit$map, "alias"),
                         noted = integer(), values = list(), kept = integer())
  }
  edit$anchors
}

note_anchor <- function(edit, i, new, anchored) {
  if (!anchored) return(TRUE)
  anchors <- anchors_of(edit)
  anchors$noted <- c(anchors$noted, node_field(edit, i, "anchor"))
  anchors$values <- c(anchors$values, list(new))
  edit$anchors <- anchors
  TRUE
}

# Forgets the notes after the first `count` (their edit was dropped), and
# the aliases kept by them.
forget_anchor_notes <- function(edit, count) {
  anchors <- anchors_of(edit)
  if (length(anchors$noted) <= count) return(invisible())
  gone <- anchors$noted[-seq_len(count)]
  anchors$noted <- anchors$noted[seq_len(count)]
  anchors$values <- anchors$values[seq_len(count)]
  if (length(anchors$kept) > 0L) {
    anchors$kept <- anchors$kept[!node_field(edit, anchors$kept, "alias") %in% gone]
  }
  edit$anchors <- anchors
  invisible()
}

alias_follows <- function(edit, i, new) {
  anchors <- anchors_of(edit)
  noted <- match(node_field(edit, i, "alias"), anchors$noted)
  if (is.na(noted) || !identical(anchors$values[[noted]], new)) return(FALSE)
  anchors$kept <- c(anchors$kept, i)
  edit$anchors <- anchors
  TRUE
}

# Writes `new` in place of anchored scalar `i` after its anchor ("&v 1.4"
# becomes "&v 1.5"), where the new text is one line; FALSE, with nothing
# spliced, for a tagged node or value, a collection, or text of several lines.
keep_anchored_scalar <- function(edit, i, new) {
  if (!is_kind(edit, i, "scalar") || node_field(edit, i, "tagged") != 0L) return(FALSE)
  if (!is.null(attr(new, "yaml_tag")) || is_mapping_value(new) || is_sequence_value(new)) {
    return(FALSE)
  }
  # The new text goes after the anchor and the spaces after it on its line.
  content <- node_field(edit, i, "content")
  if (is.na(content) || content == node_field(edit, i, "start")) return(FALSE)
  style <- node_field(edit, i, "style")
  if (node_context(edit, i)$kind == "flow") {
    text <- styled_text(edit, new, style)
    if (is.null(text)) text <- flow_text(edit, new)
  } else {
    text <- block_text(edit, new, style)
  }
  if (is.null(text) || grepl("\n", text, fixed = TRUE)) return(FALSE)
  add_splice(edit, content, node_field(edit, i, "end"), text)
}

# `new` as a rewrite of node `i`, which reads as `old`, is to write it: where
# the original holds a sequence and the value there is a vector of length 1,
# the vector goes in I(), so that it is written as the one-item sequence it
# was read from, not as a scalar (compose `volumes: [db_data:/data]`).
# Mappings are followed by their keys, sequences by position.
keep_sequences <- function(edit, i, new, old) {
  kind <- node_field(edit, i, "kind")
  if (kind == node_kind[["sequence"]]) {
    if (is.atomic(new) && length(new) == 1L && is.null(attributes(new))) return(I(new))
    if (!is.list(new) || is_mapping_value(new)) return(new)
    items <- node_children(edit, i)
    for (k in seq_len(min(length(items), length(new)))) {
      if (!is.list(new[[k]]) && length(new[[k]]) != 1L) next
      old_item <- if (k <= length(old)) sequence_item(old, k)
      new[k] <- list(keep_sequences(edit, items[k], new[[k]], old_item))
    }
  } else if (kind == node_kind[["mapping"]] && is_mapping_value(new) && is_mapping_value(old) &&
             is.null(attr(new, "yaml_keys")) && is.null(attr(old, "yaml_keys"))) {
    children <- node_children(edit, i)
    # A key given twice reads as one entry: the pairs no longer match the value.
    if (length(children) != 2L * length(old)) return(new)
    values <- children[c(FALSE, TRUE)]
    matched <- match(names(new), names(old))
    for (q in which(!is.na(matched))) {
      if (!is.list(new[[q]]) && length(new[[q]]) != 1L) next
      new[q] <- list(keep_sequences(edit, values[matched[q]], new[[q]], old[[matched[q]]]))
    }
  }
  new
}

# Matches the entries of mapping node `i` (reading as `old`) with those of
# `new` by key and edits it in its flow or block half; FALSE when it cannot be
# edited entry by entry (a key given twice, keys reordered).
edit_mapping <- function(edit, i, old, new) {
  children <- node_children(edit, i)
  keys <- children[c(TRUE, FALSE)]
  values <- children[c(FALSE, TRUE)]
  # A key given twice reads as one entry: the pairs no longer match the value.
  if (length(keys) != length(old)) return(FALSE)
  if (is.null(attr(old, "yaml_keys")) && is.null(attr(new, "yaml_keys"))) {
    # The names of a mapping's value are its distinct string keys: where the
    # new value's names begin with the same, each of those entries matches its
    # own (entries added at the end are matched by name).
    old_names <- names(old)
    new_names <- names(new)
    own <- seq_along(old_names)
    matched <- if (length(new_names) >= length(old_names) &&
                   identical(new_names[own], old_names)) {
      c(own, match(new_names[seq_along(new_names) > length(own)], old_names))
    } else {
      match(new_names, old_names)
    }
  } else {
    matched <- match_keys(mapping_keys(old), mapping_keys(new))
  }
  # Keys reordered: the entries off a longest run of kept entries in their
  # old order move, each removed and inserted again with its own text
  # (`moved`: the old entry a new entry moves from).
  moved <- rep(NA_integer_, length(new))
  kept <- matched[!is.na(matched)]
  if (is.unsorted(kept, strictly = TRUE)) {
    at <- which(!is.na(matched))
    going <- at[!increasing_run(kept)]
    moved[going] <- matched[going]
    matched[going] <- NA_integer_
    # An entry holding an anchor or an alias is written anew where it goes:
    # its old text could put an alias before its anchor.
    moving <- which(!is.na(moved))
    anchor_free <- holds_no_anchor(edit, keys[moved[moving]], values[moved[moving]])
    moved[moving[!anchor_free]] <- NA_integer_
  }
  if (is_flow(edit, i)) return(edit_flow_mapping(edit, i, keys, values, old, new, matched, moved))
  edit_block_mapping(edit, i, keys, values, old, new, matched, moved)
}

# Which elements of `x` (distinct integers) make up a longest strictly
# increasing run of it, found by patience sorting in n log n.
increasing_run <- function(x) {
  n <- length(x)
  tails <- integer()  # positions in x of the smallest tail of each run length
  previous <- integer(n)
  for (k in seq_len(n)) {
    length_before <- if (length(tails) == 0L) 0L else findInterval(x[k] - 0.5, x[tails])
    previous[k] <- if (length_before > 0L) tails[length_before] else 0L
    tails[length_before + 1L] <- k
  }
  keep <- logical(n)
  k <- if (length(tails) > 0L) tails[length(tails)] else 0L
  while (k > 0L) {
    keep[k] <- TRUE
    k <- previous[k]
  }
  keep
}

# Whether the nodes from each of `firsts` to the end of the subtree of the
# matching one of `lasts` (an entry's key and value, or an item twice) hold no
# anchor and no alias.
holds_no_anchor <- function(edit, firsts, lasts) {
  anchors <- anchors_of(edit)
  anchored <- c(anchors$anchored, anchors$aliased)
  if (length(anchored) == 0L || length(firsts) == 0L) return(rep(TRUE, length(firsts)))
  ends <- node_field(edit, lasts, "last")
  vapply(seq_along(firsts), function(k) !any(anchored >= firsts[k] & anchored <= ends[k]),
         logical(1))
}

# Whether new entry or item `q` moves unchanged from the old one `from[q]`,
# so that its old text can be inserted again.
moves_unchanged <- function(from, q, old, new) {
  !is.na(from[q]) && identical(sequence_item(old, from[q]), sequence_item(new, q))
}

edit_flow_mapping <- function(edit, i, keys, values, old, new, matched, moved) {
  firsts <- node_field(edit, keys, "start")
  lasts <- pmax(node_field(edit, keys, "end"), node_field(edit, values, "end"))
  if (any(node_field(edit, keys, "end") <= firsts)) return(FALSE)
  added <- which(is.na(matched))
  texts <- vapply(added, function(q) {
    p <- moved[q]
    if (moves_unchanged(moved, q, old, new)) return(text_range(edit, firsts[p], lasts[p]))
    key <- flow_text(edit, mapping_keys(new)[[q]], key = TRUE)
    value <- flow_text(edit, new[[q]])
    if (is.null(key) || is.null(value)) NA_character_ else paste0(key, ": ", value)
  }, character(1))
  if (anyNA(texts)) return(FALSE)
  before <- next_matched(matched)[added]
  removed <- !seq_along(old) %in% matched
  # A single pair inside a flow sequence ("[a: b]") has no braces and holds
  # one entry only: entries added or removed rewrite it.
  braced <- node_field(edit, i, "braced") == 1L
  if (!braced && (any(removed) || length(added) > 0L)) return(FALSE)
  if (!flow_entry_splices(edit, firsts, lasts, removed, before, texts)) return(FALSE)
  for (q in which(!is.na(matched))) {
    p <- matched[q]
    if (!edit_node(edit, values[p], old[[p]], new[[q]])) return(FALSE)
  }
  TRUE
}

# A block mapping's entries are removed and added by their lines. Its first
# entry may share its line with the "- " of the item the mapping is (a
# compact item, "- name: a"): that entry is removed up to the next kept entry,
# which then follows the "- ", and an entry added before it goes right after
# the "- ", the first entry's text moving to the next line.
edit_block_mapping <- function(edit, i, keys, values, old, new, matched, moved) {
  matched <- rename_keys(edit, keys, old, new, matched, moved)
  kept <- matched[!is.na(matched)]
  # Entry ranges are found only for the entries an edit needs.
  range_of <- function(p) entry_range(edit, keys[p], values[p])
  head_lines <- child_lines(edit, keys[1L])
  head <- head_lines[1L, 1L]
  # The first entry shares its line with what stands before it, not after.
  compact <- is.na(head_lines[1L, 2L]) && !is.na(head_lines[1L, 3L])
  removed <- which(tabulate(kept, length(old)) == 0L)
  # Where entries are added before the first entry, or before the first one
  # kept when the first goes.
  head_target <- 1L
  if (compact && 1L %in% removed) {
    if (length(kept) == 0L) return(FALSE)
    head_target <- min(kept)
    following <- range_of(head_target)
    if (is.null(following)) return(FALSE)
    # Up to the first byte of the line where the entry kept (or the comment
    # lines above it) begins, past its indentation.
    add_splice(edit, head, following[8L], "")
    removed <- removed[removed > head_target]
  }
  if (!remove_runs(edit, removed, range_of)) return(FALSE)
  indent <- node_field(edit, i, "indent")
  # Most entries of a large mapping are unchanged: the changed ones are found
  # by halving the matched entries while they differ.
  both <- which(!is.na(matched))
  for (q in changed_pairs(edit, old, new, matched[both], both)) {
    p <- matched[q]
    if (!edit_node(edit, values[p], old[[p]], new[[q]], differs = TRUE)) return(FALSE)
  }
  # New entries go before the kept entry that follows them, or after the last
  # entry; a run of them that goes to one place is written in one piece.
  added <- which(is.na(matched))
  following <- if (length(added) > 0L) next_matched(matched)[added] else integer()
  entries_of <- function(run) {
    entries <- new[run]
    if (!is.null(attr(new, "yaml_keys"))) attr(entries, "yaml_keys") <- attr(new, "yaml_keys")[run]
    entries
  }
  for (run in runs_of(added, following)) {
    before <- following[match(run[1L], added)]
    if (compact && identical(before, head_target)) {
      # Right after the "- ": the entries' lines without the first one's
      # indentation, then the indentation of the text that stood there.
      text <- inserted_lines(edit, run, moved, old, new, range_of, entries_of, indent, head)
      add_splice(edit, head, head, paste0(sub("^\n?[ \t]*", "", text), strrep(" ", indent)))
      next
    }
    at <- if (!is.na(before)) range_of(before)[1L] else entry_end(edit, keys[length(keys)],
                                                                 values[length(keys)])
    if (is.null(at)) return(FALSE)
    add_splice(edit, at, at,
               inserted_lines(edit, run, moved, old, new, range_of, entries_of, indent, at))
  }
  TRUE
}

# The lines of the new entries or items `run` (positions in `new`) inserted
# at `at`, at column `indent`: those that move unchanged (`from`, the old
# position each moves from) with their old lines, the comments above them
# included (`range_of` gives them); the others written in one piece per
# stretch between them (`format_run` gives their value).
inserted_lines <- function(edit, run, from, old, new, range_of, format_run, indent, at) {
  moving <- vapply(run, function(q) moves_unchanged(from, q, old, new), logical(1))
  if (!any(moving)) return(entry_text(edit, format_run(run), indent, at))
  pieces <- character()
  stretches <- split(run, cumsum(moving | c(TRUE, moving[-length(moving)])))
  for (stretch in stretches) {
    range <- if (moving[match(stretch[1L], run)]) range_of(from[stretch[1L]])
    if (!is.null(range)) {
      text <- text_range(edit, range[1L], range[2L])
      pieces <- c(pieces, if (at_line_start(edit, range[2L])) text else paste0(text, "\n"))
    } else {
      text <- format_plain(edit, format_run(stretch))
      pieces <- c(pieces, paste0(indent_lines(text, strrep(" ", indent), TRUE), "\n"))
    }
  }
  text <- paste(pieces, collapse = "")
  if (!at_line_start(edit, at)) text <- paste0("\n", text)
  text
}

# Renames keys in their place: where a new entry stands where an old one
# goes, right before the same kept entry, and has its value, only the key is
# written again, so the entry keeps its comments and layout. Returns
# `matched` with each new entry so renamed matched to its old entry.
rename_keys <- function(edit, keys, old, new, matched, moved) {
  added <- which(is.na(matched) & is.na(moved))
  if (length(added) == 0L) return(matched)
  following <- next_matched(matched)
  # The old entries already taken, kept or moved, looked up in constant time.
  taken <- logical(length(old))
  taken[c(matched[!is.na(matched)], moved[!is.na(moved)])] <- TRUE
  for (q in added) {
    before <- following[q]
    p <- if (is.na(before)) length(old) else before - 1L
    if (p < 1L || taken[p]) next
    if (!identical(old[[p]], new[[q]])) next
    key <- mapping_keys(new)[[q]]
    text <- styled_text(edit, key, node_field(edit, keys[p], "style"), flow = TRUE, key = TRUE)
    if (is.null(text)) text <- flow_text(edit, key, key = TRUE)
    if (is.null(text)) next
    add_splice(edit, node_field(edit, keys[p], "start"), node_field(edit, keys[p], "end"), text)
    matched[q] <- p
    taken[p] <- TRUE
  }
  matched
}

# The position of each key of `new_keys` among `old_keys` (lists of mapping
# keys): the first identical() one, or NA. Keys are looked up by their type
# and text, and each hit confirmed identical() in one native pass; a key
# whose hit is a different key of the same text (1.0 and 1.0000000000000002)
# is looked up among the keys of that text only.
match_keys <- function(old_keys, new_keys) {
  key_text <- function(keys) paste(vapply(keys, typeof, ""), as.character(keys))
  old_text <- key_text(old_keys)
  new_text <- key_text(new_keys)
  matched <- match(new_text, old_text)
  hit <- which(!is.na(matched))
  if (length(hit) == 0L) return(matched)
  wrong <- hit[.Call(C_changed_items_native, old_keys, new_keys, matched[hit], hit, FALSE, NULL)]
  if (length(wrong) == 0L) return(matched)
  by_text <- split(seq_along(old_text), match(old_text, old_text))
  for (q in wrong) {
    same_text <- by_text[[as.character(match(new_text[q], old_text))]]
    found <- Position(function(p) identical(old_keys[[p]], new_keys[[q]]), same_text)
    matched[q] <- if (is.na(found)) NA_integer_ else same_text[found]
  }
  matched
}

# For each position of `matched` (the old position of each new entry, NA for
# an added one, increasing where not NA), the first old position matched
# after it, or NA.
next_matched <- function(matched) {
  kept <- which(!is.na(matched))
  matched[kept[findInterval(seq_along(matched), kept) + 1L]]
}

# Aligns the items of sequence node `i` (reading as `old`) with those of
# `new` and edits it in its flow or block half: aligned items that differ are
# edited in place, the others removed and added (an item that moves keeps its
# text); FALSE when it cannot be edited item by item.
edit_sequence <- function(edit, i, old, new) {
  items <- node_children(edit, i)
  if (length(items) != length(old)) return(FALSE)
  same <- function(a, b) identical(sequence_item(old, a), sequence_item(new, b))
  pairs <- align_items(length(old), length(new), same, old, new, edit$map)
  gaps <- sequence_gaps(pairs, length(old), length(new))
  from <- moved_items(gaps, old, new)
  moving <- which(!is.na(from))
  from[moving[!holds_no_anchor(edit, items[from[moving]], items[from[moving]])]] <- NA_integer_
  edited <- if (is_flow(edit, i)) {
    edit_flow_sequence(edit, items, old, new, gaps, from)
  } else {
    edit_block_sequence(edit, items, old, new, gaps, from)
  }
  edited && keep_doubles(edit, items, new, pairs)
}

# The items between aligned ones (`gaps`): removed with the ", " before them,
# added as flow texts before the next aligned item.
edit_flow_sequence <- function(edit, items, old, new, gaps, from) {
  n_old <- length(old)
  starts <- node_field(edit, items, "start")
  ends <- node_field(edit, items, "end")
  removed <- rep(FALSE, n_old)
  before <- vector("list", length(gaps))
  texts <- vector("list", length(gaps))
  for (g in seq_along(gaps)) {
    gap <- gaps[[g]]
    gap_old <- gap$old
    gap_new <- gap$new
    common <- min(length(gap_old), length(gap_new))
    if (!edit_gap_items(edit, items, old, new, gap, common)) return(FALSE)
    removed[gap_old[seq_len(length(gap_old) - common) + common]] <- TRUE
    added <- gap_new[seq_len(length(gap_new) - common) + common]
    if (length(added) == 0L) next
    texts[[g]] <- if (all(is.na(from[added]))) {
      flow_items_text(edit, new, added)
    } else {
      moved_flow_text(edit, new, added, from, starts, ends)
    }
    if (is.null(texts[[g]])) return(FALSE)
    before[[g]] <- if (gap$next_old <= n_old) gap$next_old else NA_integer_
  }
  flow_entry_splices(edit, starts, ends, removed, as.integer(unlist(before)),
                     as.character(unlist(texts)))
}

# The items between aligned ones (`gaps`): removed by their lines, runs of
# neighbours as one range; added in one piece per gap, before the next
# aligned item's lines or after the last item's, at the items' indentation.
edit_block_sequence <- function(edit, items, old, new, gaps, from) {
  n_old <- length(old)
  range_of <- function(k) item_range(edit, items[k])
  indent <- NA_integer_
  for (gap in gaps) {
    next_a <- gap$next_old
    gap_old <- gap$old
    gap_new <- gap$new
    common <- min(length(gap_old), length(gap_new))
    if (!edit_gap_items(edit, items, old, new, gap, common)) return(FALSE)
    if (!remove_runs(edit, gap_old[seq_len(length(gap_old) - common) + common], range_of)) {
      return(FALSE)
    }
    added <- gap_new[seq_len(length(gap_new) - common) + common]
    if (length(added) == 0L) next
    # After the last item, past the deeper lines that follow it.
    at <- if (next_a <= n_old) range_of(next_a)[1L] else range_of(n_old)[6L]
    if (is.null(at)) return(FALSE)
    if (is.na(indent)) {
      first <- range_of(1L)
      if (is.null(first)) return(FALSE)
      indent <- first[3L]
    }
    # The added items of one gap go in one piece.
    add_splice(edit, at, at, inserted_lines(edit, added, from, old, new, range_of,
                                            function(run) sequence_items(new, run), indent, at))
  }
  TRUE
}

# The old item each new item that `gaps` (sequence_gaps) add moves from: an
# item the gaps take away whose value it is, each taken once; NA for a new
# item that is no such move. Looked for only while the pairs to compare stay
# few: each move is inserted as its own piece of text, looked up line by line.
moved_items <- function(gaps, old, new) {
  from <- rep(NA_integer_, length(new))
  beyond <- function(x, y) x[seq_len(length(x) - min(length(x), length(y))) + length(y)]
  taken <- unlist(lapply(gaps, function(gap) beyond(gap$old, gap$new)))
  added <- unlist(lapply(gaps, function(gap) beyond(gap$new, gap$old)))
  if (length(taken) == 0L || length(added) == 0L || length(taken) * length(added) > 10000L) {
    return(from)
  }
  # Each added item moves from the first old item taken away, not yet moved,
  # that is identical() to it: the k-th added copy of a value from its k-th
  # copy taken away, found by numbering the items (item_ids) in one pass.
  ids <- item_ids(old, new, taken, added)
  copy <- function(x) {
    order <- order(x, method = "radix")
    sorted <- x[order]
    number <- integer(length(x))
    number[order] <- seq_along(x) - match(sorted, sorted) + 1L
    number
  }
  hit <- match(paste(ids$new, copy(ids$new)), paste(ids$old, copy(ids$old)))
  from[added[!is.na(hit)]] <- taken[hit[!is.na(hit)]]
  from
}

# The flow text of new items `added`, those that move (`from`) with their
# old text (bytes [starts, ends) of the old item), joined as flow entries.
moved_flow_text <- function(edit, new, added, from, starts, ends) {
  texts <- character(length(added))
  for (j in seq_along(added)) {
    k <- added[j]
    text <- if (is.na(from[k])) {
      flow_text(edit, sequence_item(new, k))
    } else {
      text_range(edit, starts[from[k]], ends[from[k]])
    }
    if (is.null(text)) return(NULL)
    texts[j] <- text
  }
  paste(texts, collapse = ", ")
}

# A double vector whose edit only took items away reads back as integers
# where every item left is written as one (`[1, 2.5, 3]` without 2.5): those
# items are written again as the doubles they are, in place. An item written
# new (changed or added) is written as a double already, and one left that
# reads as a double keeps the vector double.
keep_doubles <- function(edit, items, new, pairs) {
  if (!is.double(new) || !is.null(attributes(new)) || nrow(pairs) != length(new)) return(TRUE)
  kept <- pairs[, 1L]
  kinds <- .Call(C_source_map_plain_kinds_native, edit$map, as.integer(items[kept]))
  scalar_kind <- c(null = 0L, integer = 2L)
  if (anyNA(kinds) || !all(kinds %in% scalar_kind) || !any(kinds == scalar_kind[["integer"]])) {
    return(TRUE)
  }
  for (k in which(kinds == scalar_kind[["integer"]])) {
    if (!replace_node(edit, items[kept[k]], new[[pairs[k, 2L]]])) return(FALSE)
  }
  TRUE
}

# Removes the lines [start, end) of one or more neighbouring children of a
# block collection (child_range; `first` and `last` the ranges of the first
# and the last). Between a blank line above and one below, the one below goes
# too: one blank line stays between the neighbours, as the file had it.
remove_lines <- function(edit, first, last = first) {
  end <- last[2L]
  if (first[4L] == 1L && !is.na(last[5L])) end <- last[5L]
  add_splice(edit, first[1L], end, "")
}

# Removes the children at `positions` (increasing) of a block collection,
# whose lines `range_of` gives: each run of neighbours goes as one range,
# from the first line of its first child to the end of its last, so that a
# run costs two lookups however long it is. Every child but the first of a
# block collection begins its own line, so what lies between the two is the
# lines of the run and the comment and blank lines among them. FALSE where a
# child of a run shares a line with other content.
remove_runs <- function(edit, positions, range_of) {
  if (length(positions) == 0L) return(TRUE)
  for (run in runs_of(positions, positions - seq_along(positions))) {
    first <- range_of(run[1L])
    last <- if (length(run) == 1L) first else range_of(run[length(run)])
    if (is.null(first) || is.null(last)) return(FALSE)
    remove_lines(edit, first, last)
  }
  TRUE
}

# Edits the first `common` old items of `gap` (see sequence_gaps) into its
# first `common` new items, one by one; FALSE when one cannot be.
edit_gap_items <- function(edit, items, old, new, gap, common) {
  for (k in seq_len(common)) {
    if (!edit_node(edit, items[gap$old[k]], sequence_item(old, gap$old[k]),
                   sequence_item(new, gap$new[k]))) return(FALSE)
  }
  TRUE
}

# The runs of items between the aligned `pairs` (old index, new index) of two
# sequences of `n_old` and `n_new` items, only those that hold items: for
# each, its old items and its new items (either may be none) and the old item
# after it (n_old + 1 at the end). Found at once, so that a long sequence
# with one change is not walked pair by pair.
sequence_gaps <- function(pairs, n_old, n_new) {
  anchors <- rbind(pairs, c(n_old + 1L, n_new + 1L))
  previous <- rbind(c(0L, 0L), anchors[-nrow(anchors), , drop = FALSE])
  rows <- which(anchors[, 1L] - previous[, 1L] > 1L | anchors[, 2L] - previous[, 2L] > 1L)
  lapply(rows, function(r) {
    list(old = seq_len(anchors[r, 1L] - previous[r, 1L] - 1L) + previous[r, 1L],
         new = seq_len(anchors[r, 2L] - previous[r, 2L] - 1L) + previous[r, 2L],
         next_old = anchors[r, 1L])
  })
}

# The splices that remove and add entries of a flow collection whose entries
# span bytes [firsts, lasts): a removed entry goes with the ", " before it (or,
# at the front, the text up to the first kept entry); a new entry (`texts`)
# goes before the kept entry `before` names, or after the last entry where it
# is NA. FALSE when the collection has no entry to place a new one by.
flow_entry_splices <- function(edit, firsts, lasts, removed, before, texts) {
  count <- length(firsts)
  kept <- which(!removed)
  if (length(kept) == 0L && (count > 0L || length(texts) > 0L)) return(FALSE)
  for (k in which(removed)) {
    if (k < kept[1L]) {
      if (k == 1L) add_splice(edit, firsts[1L], firsts[kept[1L]], "")
    } else {
      add_splice(edit, lasts[k - 1L], lasts[k], "")
    }
  }
  # The new entries that go to one place are joined into one piece.
  if (length(texts) == 0L) return(TRUE)
  at_end <- is.na(before)
  if (any(at_end)) {
    add_splice(edit, lasts[count], lasts[count], paste0(", ", texts[at_end], collapse = ""))
  }
  places <- before[!at_end]
  runs <- runs_of(texts[!at_end], places)
  pieces <- vapply(runs, paste0, "", ", ", collapse = "")
  at <- firsts[places[cumsum(lengths(runs))]]
  add_splices(edit, at, at, pieces)
}

# `x` split into its runs of neighbours with equal `by` (NA equal to NA), in
# order: split() without the factor it makes.
runs_of <- function(x, by) {
  count <- length(by)
  if (count == 0L) return(list())
  if (count == 1L) return(list(x))
  same <- by[-1L] == by[-count]
  missing <- is.na(same)
  same[missing] <- (is.na(by[-1L]) & is.na(by[-count]))[missing]
  firsts <- which(c(TRUE, !same))
  lasts <- c(firsts[-1L] - 1L, count)
  lapply(seq_along(firsts), function(r) x[firsts[r]:lasts[r]])
}

# The elements of `new` at `b` that differ from those of `old` at `a` (paired
# index vectors), compared in one native pass. The pairs found identical are
# kept with the edit's native original, for the check's read-back (see
# read_edited in src/routines/edit_routines.cpp).
changed_pairs <- function(edit, old, new, a, b) {
  if (length(a) == 0L) return(integer())
  b[.Call(C_changed_items_native, old, new, as.integer(a), as.integer(b), FALSE, edit$map)]
}

# The length of the longest run of equal items at the start (or the end) of
# `old` and `new`. Lists are compared item by item in one native pass; atomic
# vectors by halving with whole-run comparisons, which compare contiguous
# memory, so that a long sequence with one change costs a few comparisons. A
# lower bound: item types that compare equal one by one but not as runs give 0.
common_run <- function(n_old, n_new, old, new, from_end, map = NULL) {
  if (is.null(old) || is.null(new)) return(0L)
  limit <- min(n_old, n_new)
  if (limit == 0L) return(0L)
  if (is.list(old) && is.list(new)) {
    positions <- function(x) {
      if (from_end) seq.int(length(x), by = -1L, length.out = limit) else seq_len(limit)
    }
    # The position in the run, from 1, of the first item that differs.
    changed <- .Call(C_changed_items_native, old, new, positions(old), positions(new), TRUE, map)
    return(if (length(changed) == 0L) limit else changed[1L] - 1L)
  }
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

# An alignment of two sequences: the pairs (old index, new index) of equal
# items kept in place, after the common head and tail, a longest common
# subsequence of the items between them, or a coarser alignment where that
# would cost more than linear time (src/editing/sequence_alignment.hpp).
# `map`: the edit's native original, which keeps the items of lists found
# identical (as changed_pairs does).
align_items <- function(n_old, n_new, same, old = NULL, new = NULL, map = NULL) {
  head <- common_run(n_old, n_new, old, new, from_end = FALSE, map)
  while (head < n_old && head < n_new && same(head + 1L, head + 1L)) head <- head + 1L
  tail <- common_run(n_old - head, n_new - head, old, new, from_end = TRUE, map)
  while (tail < n_old - head && tail < n_new - head && same(n_old - tail, n_new - tail)) {
    tail <- tail + 1L
  }
  pairs <- cbind(seq_len(head), seq_len(head))
  middle_old <- seq_len(n_old - head - tail) + head
  middle_new <- seq_len(n_new - head - tail) + head
  # One item left on each side differs from the other: the loops above
  # stopped at it.
  if (length(middle_old) > 0L && length(middle_new) > 0L &&
      length(middle_old) + length(middle_new) > 2L) {
    ids <- item_ids(old, new, middle_old, middle_new)
    middle <- .Call(C_align_items_native, ids$old, ids$new)
    pairs <- rbind(pairs, cbind(middle_old[middle[, 1L]], middle_new[middle[, 2L]]))
  }
  rbind(pairs, cbind(seq_len(tail) + n_old - tail, seq_len(tail) + n_new - tail))
}

# Integer ids of items `a` of the sequence value `old` and items `b` of `new`:
# items with one id are identical(). The items of two plain vectors of one
# type are numbered by match(); others by a native hash, each confirmed
# identical() to the first item of its hash. Items that share a hash but
# differ (in an attribute the hash leaves out) are numbered again among
# themselves, a few rounds, after which each left gets an id of its own.
item_ids <- function(old, new, a, b) {
  plain <- function(x) {
    is.atomic(x) && is.null(oldClass(x)) &&
      typeof(x) %in% c("logical", "integer", "double", "character")
  }
  if (plain(old) && plain(new) && typeof(old) == typeof(new)) {
    items <- c(unname(old[a]), unname(new[b]))
    ids <- match(items, items)
  } else {
    items <- c(sequence_items(old, a), sequence_items(new, b))
    hashes <- .Call(C_item_hashes_native, items)
    ids <- match(hashes, hashes)
    open <- seq_along(items)
    for (round in 1:4) {
      open <- open[.Call(C_changed_items_native, items, items, ids[open], open, FALSE, NULL)]
      if (length(open) == 0L) break
      ids[open] <- open[match(hashes[open], hashes[open])]
    }
    ids[open] <- -open
  }
  list(old = ids[seq_along(a)], new = ids[length(a) + seq_along(b)])
}

# ---- anchors --------------------------------------------------------------------

# An alias whose anchored node a splice touched would now read the new text
# (or find no anchor): each such alias outside every splice is written out as
# the value it read before. FALSE when one cannot be.
rewrite_stale_aliases <- function(edit, old) {
  aliases <- .Call(C_source_map_which_native, edit$map, "alias")
  if (length(aliases) == 0L || edit$count == 0L) return(TRUE)
  # The splices made by the diff; those added below for the aliases come after.
  splices <- splices_of(edit)
  anchored <- .Call(C_source_map_which_native, edit$map, "anchor")
  starts <- node_field(edit, anchored, "start")
  ends <- node_field(edit, anchored, "end")
  block <- node_field(edit, anchored, "style") == node_style[["block"]]
  touched <- anchored[vapply(seq_along(anchored), function(k) {
    # A new entry of a block collection goes after its last line.
    insert_end <- if (block[k]) line_end(edit, ends[k]) else ends[k]
    any((splices$starts < ends[k] & splices$ends > starts[k]) |
          (splices$starts == splices$ends & splices$starts > starts[k] &
             splices$starts <= insert_end))
  }, logical(1))]
  if (length(touched) == 0L) return(TRUE)
  stale <- aliases[node_field(edit, aliases, "alias") %in% node_field(edit, touched, "anchor")]
  # An alias changed as its anchor was stays one.
  stale <- setdiff(stale, anchors_of(edit)$kept)
  touched_anchors <- node_field(edit, touched, "anchor")
  for (a in stale) {
    a_start <- node_field(edit, a, "start")
    a_end <- node_field(edit, a, "end")
    inside <- any(splices$starts <= a_start & splices$ends >= a_end &
                    splices$ends > splices$starts)
    if (inside) next
    value <- value_at_node(edit, a, old)
    anchored_node <- touched[touched_anchors == node_field(edit, a, "alias")][1L]
    flow <- if (is_flow(edit, anchored_node)) flow_text(edit, value$value)
    if (!is.null(flow) && !value$key) {
      # An alias of a flow collection becomes that collection in flow style.
      add_splice(edit, a_start, a_end, flow)
    } else if (value$key) {
      # An alias standing as a key: the key's text on one line.
      text <- flow_text(edit, value$value, key = TRUE)
      if (is.null(text)) return(FALSE)
      add_splice(edit, a_start, a_end, text)
    } else if (!replace_node(edit, a, value$value)) {
      return(FALSE)
    }
  }
  TRUE
}

# The value node `i` reads as, found by walking from its document's root.
value_at_node <- function(edit, i, old) {
  path <- integer()
  key <- FALSE
  node <- i
  while ((parent <- node_field(edit, node, "parent")) != 0L) {
    position <- match(node, node_children(edit, parent))
    if (is_kind(edit, parent, "mapping")) {
      if (position %% 2L == 1L) {
        # A key: only the node itself may be one (a key inside a key is not
        # reached from the value).
        if (node != i) edit_unfit("an alias inside a mapping key")
        key <- TRUE
      }
      position <- (position + 1L) %/% 2L
    }
    path <- c(position, path)
    node <- parent
  }
  value <- old[[node_field(edit, i, "document")]]
  for (step in seq_along(path)) {
    if (key && step == length(path)) {
      value <- mapping_keys(value)[[path[step]]]
    } else {
      value <- sequence_item(value, path[step])
    }
  }
  list(value = value, key = key)
}
