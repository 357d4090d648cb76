# Editing with merge keys: format_yaml(original =, merge = TRUE) and
# write_yaml(preserve = TRUE, merge = TRUE).
#
# The value to write is compared with the original read with merges. The edit
# itself works on the text as written, where a `<<` entry is one entry: the
# new value is first turned into the value the text must hold when read
# without merges (unmerge_value), keeping each `<<` entry whose merged entries
# the new value still holds, and that value is edited in as any other. A
# merged key whose value changed becomes an entry of the mapping's own after
# the `<<`, which wins over the merged one and, standing after it, reads in
# the merged key's place. The result must read, with merges, as the value;
# otherwise the value is edited in with its merges written out, and failing
# that the call fails with nothing written.

# A mapping read from YAML whose keys are all distinct strings.
is_string_mapping <- function(x) {
  is.list(x) && !is.null(names(x)) && is.null(attr(x, "yaml_keys")) && !anyDuplicated(names(x))
}

# Whether a mapping of the text (`raw`, read without merges) holds a merge
# key: an entry `<<` that the merged read (`merged`) no longer holds. A
# quoted "<<" stays in both.
has_merge_key <- function(raw, merged) {
  "<<" %in% names(raw) && !("<<" %in% names(merged))
}

# The keys a merge key's value (as read without merges) can bring: those of
# its mapping or mappings, and of the merge keys inside them.
merge_source_names <- function(value) {
  if (!is.list(value)) return(character(0))
  if (is.null(names(value))) return(unique(unlist(lapply(value, merge_source_names))))
  c(setdiff(names(value), "<<"), if ("<<" %in% names(value)) merge_source_names(value[["<<"]]))
}

# The value a text read without merges must hold so that, read with merges,
# it holds `new`: `raw` and `merged` are what the original holds read without
# and with merges. Unchanged parts keep their form as written; a mapping that
# cannot keep its merge keys takes `new` itself (its merges written out).
unmerge_value <- function(raw, merged, new) {
  if (identical(merged, new)) return(raw)
  if (is_string_mapping(raw) && is_string_mapping(merged) && is_string_mapping(new)) {
    if (has_merge_key(raw, merged)) return(unmerge_mapping(raw, merged, new))
    for (key in intersect(names(new), names(raw))) {
      new[key] <- list(unmerge_value(raw[[key]], merged[[key]], new[[key]]))
    }
    return(new)
  }
  if (is.list(raw) && is.null(names(raw)) && is.list(new) && is.null(names(new)) &&
      is.list(merged) && length(merged) == length(raw) && length(new) == length(raw)) {
    for (i in seq_along(new)) new[i] <- list(unmerge_value(raw[[i]], merged[[i]], new[[i]]))
  }
  new
}

# unmerge_value for a mapping with a merge key: its entries as written, in
# their order, those of its own keys made to read as `new` holds them; keys new
# to the mapping after the entry of the key before them in `new`; and merged
# keys whose value changed as entries of its own at the end.
unmerge_mapping <- function(raw, merged, new) {
  own <- setdiff(names(raw), "<<")
  brought <- setdiff(names(merged), own)
  # A merged key taken away, or an own key taken away that a merged mapping
  # holds too, cannot be written with the `<<` kept.
  if (!all(brought %in% names(new))) return(new)
  if (any(setdiff(own, names(new)) %in% merge_source_names(raw[["<<"]]))) return(new)
  order <- names(raw)[names(raw) == "<<" | names(raw) %in% names(new)]
  values <- raw[order]
  for (key in intersect(own, names(new))) {
    values[key] <- list(unmerge_value(raw[[key]], merged[[key]], new[[key]]))
  }
  # Where the entry standing for a key of `new` is in `order`.
  standing <- function(key) match(if (key %in% brought) "<<" else key, order)
  for (q in seq_along(new)) {
    key <- names(new)[q]
    if (key %in% names(raw) || key %in% brought) next
    before <- vapply(names(new)[seq_len(q - 1L)], standing, integer(1))
    at <- if (length(before) == 0L) 0L else max(c(0L, before), na.rm = TRUE)
    order <- append(order, key, after = at)
    values[key] <- list(new[[key]])
  }
  changed <- brought[!vapply(brought, function(key) identical(new[[key]], merged[[key]]), NA)]
  for (key in changed) values[key] <- list(new[[key]])
  result <- values[c(order, changed)]
  attr(result, "yaml_tag") <- attr(new, "yaml_tag")
  result
}

# edit_yaml_text with merge keys: `original` edited so that, read with merges,
# it holds `value`; list(text, how) as edit_yaml_text gives it. The edit
# towards the value as written without merges is tried first, then towards
# the value itself (its merges written out), whose last strategy rewrites the
# changed documents whole; where neither reads back with merges as the value,
# the call fails with a format error and nothing is written. The original is
# read once, for its value with and without merges and its source map, which
# both edits use. The arguments are checked by the caller.
edit_merged_text <- function(value, text, multi, width) {
  # Text that is not YAML fails here with parse_yaml's own error.
  map <- read_original(text, multi, merge = TRUE)
  on.exit(.Call(C_release_original_native, map$pointer), add = TRUE)
  # Where the read cannot tell the merged value (a merge key whose value
  # cannot be merged, whose error this read raises; merge keys inside a
  # mapping key), the text is read with merges.
  merged <- if (is.null(map$merged)) {
    parse_yaml(text, multi = multi, merge = TRUE)
  } else {
    map$merged[[1L]]
  }
  if (!multi) refuse_documents_as_one(value, merged, text)
  if (identical(merged, value)) return(edit_outcome(text, "unchanged"))
  raw <- map$value
  goal <- if (!multi) {
    unmerge_value(raw, merged, value)
  } else if (is.list(value) && is.null(names(value)) && length(value) == length(raw)) {
    Map(unmerge_value, raw, merged, value)
  } else {
    value
  }
  # A text that does not read at all is not right, whatever the value.
  reads_merged <- function(candidate) {
    # The original itself reads as `merged`, which is not the value.
    if (identical(candidate, text)) return(FALSE)
    back <- tryCatch(list(parse_yaml(candidate, multi = multi, merge = TRUE)),
                     quorvel_parse_error = function(e) NULL,
                     quorvel_value_error = function(e) NULL)
    !is.null(back) && identical(back[[1L]], value)
  }
  # The edit towards `goal` failing to read back is a format error of its
  # own; towards `value`, any error is the call's.
  result <- tryCatch(edit_read_text(goal, text, map, multi, width),
                     quorvel_format_error = function(e) NULL)
  if (!is.null(result) && reads_merged(result$text)) return(result)
  result <- edit_read_text(value, text, map, multi, width)
  if (reads_merged(result$text)) return(result)
  format_error(paste("Cannot edit `original` so that it reads back with merge keys as the",
                     "value; nothing was written"))
}
