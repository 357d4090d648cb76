# Random edits of parsed values, and where they land in the text, for the
# tests of format_yaml(original =).

read_fixture_text <- function(name) {
  path <- test_path("fixtures", name)
  text <- rawToChar(readBin(path, "raw", file.size(path)))
  Encoding(text) <- "UTF-8"
  text
}

edit_fixtures <- c("editing/pkgdown.yml", "editing/workflow.yml", "editing/deployment.yaml")

# The valid inputs of the YAML test suite, kept in the repository in
# tests/yaml-test-suite outside the package tarball (QUORVEL_YAML_TEST_SUITE
# names its folder when the tests run away from the source tree); none where
# it cannot be found.
suite_inputs <- function() {
  candidates <- c(Sys.getenv("QUORVEL_YAML_TEST_SUITE"),
                  file.path(test_path(), "..", "yaml-test-suite"),
                  file.path(test_path(), "..", "..", "..", "shared", "yaml-test-suite"))
  candidates <- candidates[nzchar(candidates) & dir.exists(candidates)]
  if (length(candidates) == 0L) return(character(0))
  dirs <- list.dirs(candidates[1L], recursive = TRUE)
  dirs[file.exists(file.path(dirs, "in.yaml")) & !file.exists(file.path(dirs, "error"))]
}

# The text of the suite input in folder `path` (one of suite_inputs()).
read_suite_input <- function(path) {
  text <- rawToChar(readBin(file.path(path, "in.yaml"), "raw", 1e6))
  Encoding(text) <- "UTF-8"
  text
}

# Every place in `x` an edit can reach: a path of positions from the top
# (list elements, and items of vectors longer than 1).
edit_paths <- function(x, path = integer()) {
  paths <- list(path)
  if (is.list(x)) {
    for (k in seq_along(x)) paths <- c(paths, edit_paths(x[[k]], c(path, k)))
  } else if (is.atomic(x) && length(x) > 1L) {
    for (k in seq_along(x)) paths <- c(paths, list(c(path, k)))
  }
  paths
}

value_at <- function(x, path) {
  for (k in path) x <- if (is.list(x)) x[[k]] else x[k]
  x
}

# `x` with the element at `path` replaced by what `change(element)` returns,
# or removed when it returns the marker `drop_element`.
drop_element <- structure(list(), class = "drop_element")

modify_at <- function(x, path, change) {
  if (length(path) == 0L) return(change(x))
  k <- path[1L]
  if (length(path) == 1L && inherits(change(NULL), "drop_element")) {
    keys <- attr(x, "yaml_keys")
    kept <- attributes(x)
    x <- x[-k]
    if (!is.null(keys)) attr(x, "yaml_keys") <- keys[-k]
    if (!is.null(kept$yaml_tag)) attr(x, "yaml_tag") <- kept$yaml_tag
    return(x)
  }
  if (is.list(x)) {
    inner <- modify_at(x[[k]], path[-1L], change)
    if (is.null(inner)) x[k] <- list(NULL) else x[[k]] <- inner
  } else {
    inner <- modify_at(unname(x[k]), path[-1L], change)
    if (length(inner) != 1L || !is.atomic(inner)) {
      x <- as.list(x)
      if (is.null(inner)) x[k] <- list(NULL) else x[[k]] <- inner
    } else {
      x[k] <- inner
    }
  }
  x
}

random_scalar <- function() {
  switch(sample(7L, 1L),
    sample(-50:50, 1L),
    round(runif(1L, -100, 100), 2L),
    paste(sample(letters, 5L), collapse = ""),
    sample(c(TRUE, FALSE), 1L),
    list(NULL),
    sample(c("yes", "12", "a: b", "# not a comment", "it's", "two\nlines\n", " padded "), 1L),
    sample(c("ünïcödé", "x, y", "[z]", "-dash"), 1L)
  )
}

# One random edit of `x`: change, remove or add keys and items at any depth,
# change a scalar's type, or replace a collection. Returns the edited value and
# the path of the collection that holds the edit.
random_edit <- function(x) {
  paths <- edit_paths(x)
  path <- paths[[sample(length(paths), 1L)]]
  target <- value_at(x, path)
  operations <- c("change", "type")
  if (length(path) > 0L) operations <- c(operations, "remove")
  if (is.list(target) || (is.atomic(target) && length(target) > 1L)) {
    operations <- c(operations, "add", "replace")
  }
  operation <- sample(operations, 1L)
  scalar <- function() {
    s <- random_scalar()
    if (is.list(s)) NULL else s
  }
  edited <- switch(operation,
    change = modify_at(x, path, function(old) scalar()),
    type = modify_at(x, path, function(old) {
      if (is.atomic(old) && length(old) == 1L && !is.na(old)) {
        if (is.character(old)) nchar(old) else as.character(old)
      } else {
        scalar()
      }
    }),
    remove = modify_at(x, path, function(old) drop_element),
    replace = modify_at(x, path, function(old) {
      if (sample(2L, 1L) == 1L) list(a = scalar(), b = list(scalar(), scalar())) else scalar()
    }),
    add = modify_at(x, path, function(old) {
      if (!is.null(attr(old, "yaml_keys"))) return(old)
      at <- sample(length(old) + 1L, 1L) - 1L
      if (is.list(old) && !is.null(names(old))) {
        added <- structure(list(scalar()), names = paste0("new_", sample(1000L, 1L)))
        if (is.null(added[[1L]])) added <- structure(list(NULL), names = names(added))
        tag <- attr(old, "yaml_tag")
        old <- c(old[seq_len(at)], added, old[seq_len(length(old) - at) + at])
        if (!is.null(tag)) attr(old, "yaml_tag") <- tag
        old
      } else {
        tag <- attr(old, "yaml_tag")
        old <- append(if (is.list(old)) old else as.list(old), list(scalar()), after = at)
        if (!is.null(tag)) attr(old, "yaml_tag") <- tag
        old
      }
    })
  )
  holder <- if (operation %in% c("add", "replace")) path else path[-length(path)]
  if (operation == "change" || operation == "type") holder <- path[-length(path)]
  list(value = edited, holder = holder, operation = operation)
}

# One random edit as random_edit makes them, or one that reorders the
# entries or items of a collection, renames a key, or grows a scalar into a
# collection; list(value, holder, operation) as random_edit gives.
random_edit_or_move <- function(x) {
  paths <- edit_paths(x)
  is_collection <- function(v) (is.list(v) || is.atomic(v)) && length(v) > 1L
  reorderable <- Filter(function(p) {
    v <- value_at(x, p)
    is_collection(v) && is.null(attr(v, "yaml_keys"))
  }, paths)
  named <- Filter(function(p) {
    v <- value_at(x, p)
    is.list(v) && !is.null(names(v)) && is.null(attr(v, "yaml_keys"))
  }, paths)
  scalars <- Filter(function(p) length(p) > 0L && is.atomic(value_at(x, p)) &&
                      length(value_at(x, p)) == 1L, paths)
  operations <- c("edit", if (length(reorderable)) "reorder", if (length(named)) "rename",
                  if (length(scalars)) "grow")
  operation <- sample(operations, 1L)
  keep_attributes <- function(changed, old) {
    for (name in c("yaml_tag", "yaml_keys")) attr(changed, name) <- attr(old, name)
    changed
  }
  pick <- function(candidates) candidates[[sample(length(candidates), 1L)]]
  switch(operation,
    edit = random_edit(x),
    reorder = {
      path <- pick(reorderable)
      value <- modify_at(x, path, function(old) {
        if (is.null(old)) return(NULL)  # modify_at's look for drop_element
        order <- sample(length(old))
        keep_attributes(old[order], old)
      })
      list(value = value, holder = path, operation = operation)
    },
    rename = {
      path <- pick(named)
      value <- modify_at(x, path, function(old) {
        if (is.null(old)) return(NULL)
        k <- sample(length(old), 1L)
        names(old)[k] <- paste0("renamed_", sample(1000L, 1L))
        old
      })
      list(value = value, holder = path, operation = operation)
    },
    grow = {
      path <- pick(scalars)
      value <- modify_at(x, path, function(old) {
        if (is.null(old)) return(NULL)
        list(was = old, items = list(old, "more"))
      })
      list(value = value, holder = path[-length(path)], operation = operation)
    })
}

# The lines [first, last] of the node at `path` in the first document of
# `text`, with the comment lines directly above its entry; NULL when the path
# leaves the text's nodes (an item of a vector written in flow style, say).
node_lines_at <- function(text, path) {
  map <- quorvel:::source_map(text)
  edit <- quorvel:::new_edit(text, map, NULL)
  node <- map$documents[1L, "root"]
  for (k in path) {
    children <- quorvel:::node_children(edit, node)
    if (quorvel:::is_kind(edit, node, "mapping")) children <- children[c(FALSE, TRUE)]
    if (k > length(children)) return(NULL)
    node <- children[k]
  }
  start <- map$nodes[node, "start"]
  if (quorvel:::is_kind(edit, node, "mapping") || quorvel:::is_kind(edit, node, "sequence")) {
    start <- quorvel:::line_start(edit, start)
  }
  parent <- map$nodes[node, "parent"]
  if (parent > 0L && quorvel:::is_kind(edit, parent, "mapping")) {
    start <- map$nodes[node - 1L, "start"]
  }
  start <- quorvel:::line_start(edit, start)
  # With the comment lines directly above.
  while (start > 0L) {
    above <- quorvel:::line_start(edit, start - 1L)
    if (!grepl("^[ \t]*#", quorvel:::text_range(edit, above, start))) break
    start <- above
  }
  end <- map$nodes[node, "end"]
  breaks <- which(charToRaw(text) == as.raw(10L)) - 1L
  c(sum(breaks < start) + 1L, sum(breaks < max(end - 1L, start)) + 1L)
}

# The lines of `before` that `after` changed: the range between their common
# first and last lines (integer(0) when none).
changed_lines <- function(before, after) {
  a <- strsplit(before, "\n", fixed = TRUE)[[1L]]
  b <- strsplit(after, "\n", fixed = TRUE)[[1L]]
  head <- 0L
  while (head < min(length(a), length(b)) && a[head + 1L] == b[head + 1L]) head <- head + 1L
  tail <- 0L
  while (tail < min(length(a), length(b)) - head &&
         a[length(a) - tail] == b[length(b) - tail]) {
    tail <- tail + 1L
  }
  c(head + 1L, length(a) - tail)
}

# `edited` read back against `original` as the edit's check reads it: the
# subtrees alike in both take the values the original's reading made, and
# with `window` only the changed root entries are read where they can be.
# list(value, windowed), `windowed` telling whether they were.
read_edited_back_how <- function(original, edited, multi = FALSE, window = TRUE) {
  read <- quorvel:::read_original(original, multi)
  back <- .Call(quorvel:::C_read_edited_native, edited, read$pointer, read$value, window)
  list(value = back[[1L]], windowed = back[[2L]])
}

read_edited_back <- function(original, edited, multi = FALSE, window = TRUE) {
  read_edited_back_how(original, edited, multi, window)$value
}

# format_yaml(value, original = original, multi = multi) and how the edit
# made it: list(text, how), `how` the name of the strategy whose text was
# taken ("unchanged" where the original stays as it is).
edit_with_outcome <- function(value, original, multi = FALSE) {
  quorvel:::edit_yaml_text(value, enc2utf8(original), multi, NULL)
}

# The strategies that splice changed nodes in their place, towards the value
# or towards what its plain formatting reads as.
splice_strategies <- c("splices", "target_splices")

# Checks a table of edits, each a list of an original text, a change of its
# value and the text expected: the edit gives that text exactly, made by one
# of `strategies` (through format_yaml, whatever made it, where NULL), and
# reads back as the changed value.
expect_edit_table <- function(cases, strategies = NULL) {
  for (label in names(cases)) {
    case <- cases[[label]]
    value <- case[[2]](parse_yaml(case[[1]]))
    if (is.null(strategies)) {
      result <- format_yaml(value, original = case[[1]])
    } else {
      outcome <- edit_with_outcome(value, case[[1]])
      result <- outcome$text
      expect_true(outcome$how %in% strategies, label = label)
    }
    expect_identical(result, case[[3]], label = label)
    expect_identical(parse_yaml(result), value, label = label)
  }
}

# A change of `x` at one place chosen at random that keeps how it prints
# but may change what identical() says: integer and double, the NA kinds,
# NaN, -0, names added, removed, changed or NA, attributes, tags and keys,
# one-item lists, factors, encodings, ALTREP sequences, pairlists, dims.
subtle_change <- function(x, depth = 0L) {
  if (is.list(x) && length(x) > 0L && depth < 8L && stats::runif(1L) < 0.65) {
    i <- sample.int(length(x), 1L)
    x[i] <- list(subtle_change(x[[i]], depth + 1L))
    return(x)
  }
  n <- length(x)
  one <- if (n > 0L) sample.int(n, 1L) else 0L
  changes <- list(
    function(v) if (is.integer(v)) as.double(v) else v,
    function(v) if (is.double(v) && all(is.finite(v) & v == round(v) & abs(v) < 1e9)) {
      as.integer(v)
    } else v,
    function(v) if (is.logical(v) && n > 0L) as.integer(v) else v,
    function(v) if (is.atomic(v) && n > 0L) replace(v, one, NA) else NA,
    function(v) if (is.atomic(v) && n > 0L && !is.character(v)) replace(v, one, NA_real_) else NaN,
    function(v) if (is.atomic(v) && n > 0L) replace(v, one, NA_character_) else NA_character_,
    function(v) if (is.double(v)) replace(v, is.na(v), NaN) else v,
    function(v) if (is.double(v)) replace(v, is.nan(v), NA) else v,
    function(v) if (is.double(v)) replace(v, v == 0, -0) else v,
    function(v) if (is.double(v) && n > 0L) replace(v, one, v[one] * (1 + 2^-52)) else v,
    function(v) if (is.character(v)) replace(v, is.na(v), "NA") else v,
    function(v) if (n > 0L) stats::setNames(v, rep("", n)) else v,
    function(v) if (!is.null(v)) unname(v) else v,
    function(v) if (n > 0L && !is.null(names(v))) {
      names(v)[one] <- sample(c(NA, "", paste0(names(v)[one], "x")), 1L)
      v
    } else v,
    function(v) if (!is.null(v)) structure(v, extra = 1L) else v,
    function(v) if (!is.null(v)) structure(v, yaml_tag = "!x") else v,
    function(v) if (!is.null(v)) structure(v, yaml_tag = NULL) else v,
    function(v) if (is.list(v) && n > 0L) {
      keys <- attr(v, "yaml_keys")
      if (is.null(keys)) keys <- as.list(seq_len(n)) else keys[one] <- list(as.double(one))
      structure(v, yaml_keys = keys)
    } else v,
    function(v) if (is.atomic(v) && n == 1L) list(v) else v,
    function(v) if (is.list(v) && n == 1L && is.atomic(v[[1L]])) v[[1L]] else v,
    function(v) if (is.atomic(v) && n > 0L) as.list(v) else v,
    function(v) if (is.character(v)) factor(v) else v,
    function(v) if (is.character(v) && n > 0L) {
      latin1 <- iconv(v, "UTF-8", "latin1")
      ifelse(is.na(latin1), v, latin1)
    } else v,
    function(v) if (is.character(v) && n > 0L) {
      Encoding(v) <- "bytes"
      v
    } else v,
    function(v) if (is.character(v) && n > 0L && !is.na(v[one])) {
      replace(v, one, paste0(substr(v[one], 1L, nchar(v[one]) - 1L), "\u00e9"))
    } else v,
    function(v) if (is.integer(v) && n > 1L && !anyNA(v) && all(diff(v) == 1L)) v[1L]:v[n] else v,
    function(v) if (is.character(v) && n > 0L) as.character(seq_len(n)) else v,
    function(v) if (is.list(v) && n > 1L) v[c(2L, 1L, seq_len(n)[-(1:2)])] else v,
    function(v) if (is.list(v) && n > 0L && !is.null(names(v))) as.pairlist(v) else v,
    function(v) if (is.null(v)) list() else if (is.list(v) && n == 0L) NULL else v,
    function(v) if (is.atomic(v) && n > 1L) structure(v, dim = n) else v,
    function(v) if (is.character(v) && n > 0L) as.Date("2001-01-01") + seq_len(n) else v
  )
  changes[[sample.int(length(changes), 1L)]](x)
}
