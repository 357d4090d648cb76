# The edit's internals: the check's read-back of an edited text (whole, by
# its window, reusing the original's values), the native original's release,
# and the source map and an edit under gctorture.

test_that("an edited text is read back as parse_yaml reads it", {
  # The read-back converts only what differs from the original and takes the
  # rest from the original's value: it must still give parse_yaml's value.
  read_back <- read_edited_back
  cases <- list(
    c("a: [1]\nb: [2]\n", "b: [2]\na: [1]\n"),
    c("a: [1]\na: [2]\nb: [3]\n", "a: [1]\nb: [3]\n"),
    c("a: [1]\nb: [3]\n", "a: [1]\na: [2]\nb: [3]\n"),
    c("- [1]\n- [2]\n", "- [0]\n- [1]\n- [2]\n"),
    c("- [1]\n- [2]\n- [3]\n", "- [1]\n- [3]\n"),
    c("- [1]\n- [2]\n", "- 1\n- [2]\n"),
    c("- 1\n- [2]\n", "- [1]\n- [2]\n"),
    c("a: {b: [1, 2]}\nc: {d: e}\n", "a: {b: [1, '2']}\nc: {d: e}\n"),
    c("a: !x [1]\nb: [2]\n", "a: !y [1]\nb: [2]\n"),
    c("a: [1]\nb: [2]\n", "a: !x [1]\nb: [2]\n"),
    c("a: {x: 1}\nb: [2]\n", "a: [x, 1]\nb: [2]\n"),
    c("? [k]\n: [1]\nz: [2]\n", "? [k]\n: [1]\nz: [3]\n"),
    c("? [k]\n: [1]\nz: [2]\n", "? [j]\n: [1]\nz: [2]\n"),
    c("a: &x [1]\nb: *x\n", "a: &x [2]\nb: *x\n"),
    c("a: [1, 2]\nb: {c: [3]}\n", "a: [1, 2]\nb: {c: [3], d: [4]}\n"),
    c("a: [.nan, 0.0]\nb: [1]\n", "a: [.nan, -0.0]\nb: [1]\n"),
    c("a: [1]\n", "[1, 2]\n"),
    c("a: [1]\n", "")
  )
  for (case in cases) {
    expect_identical(read_back(case[1], case[2]), parse_yaml(case[2]), label = case[2])
  }
  multi <- c("--- [1]\n--- {a: [2]}\n", "--- [1]\n--- [3]\n--- {a: [2]}\n")
  expect_identical(read_back(multi[1], multi[2], TRUE), parse_yaml(multi[2], multi = TRUE))
  # Random edits of the real-looking files, read back both ways.
  set.seed(20261218)
  for (name in edit_fixtures) {
    original <- read_fixture_text(name)
    x <- parse_yaml(original)
    for (round in 1:15) {
      result <- format_yaml(random_edit(x)$value, original = original)
      expect_identical(read_back(original, result), parse_yaml(result),
                       label = paste(name, round))
    }
  }
})

test_that("a change is read back by its window only where that is safe", {
  # The window is a run of whole children of a block collection (the
  # innermost that holds the change), from a child that begins before the
  # first changed byte to the first child left in place after it, or to the
  # end of the collection's lines; it is read alone and spliced between the
  # original's children.
  base <- "a: 1\nb: [x, y]\nc: 3\n"
  records <- "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2]\n  - id: 3\n"
  # Read by the window: original, edited.
  windowed <- list(
    c(base, "a: 1\nb: [x, z]\nc: 3\n"),
    c(base, "a: 1\nb: [x, y]\nb2: {n: 1}\nc: 3\n"),
    c(base, "a: 1\nc: 3\n"),
    c(base, "a: 5\nb: [x, y]\nc: 3\n"),
    # Lines added to the end of a changed entry belong to it: blank lines
    # kept by "|+", an indentless sequence, a flow sequence over lines.
    c("a: 1\nb: x\n\n\nc: 3\n", "a: 1\nb: |+\n  x\n\n\nc: 3\n"),
    c(base, "a: 1\nb:\n- x\n- z\nc: 3\n"),
    c(base, "a: 1\nb: [x,\n z]\nc: 3\n"),
    c("---\na: 1\nb: 2\nc: 3\n...\n", "---\na: 1\nb: 5\nc: 3\n...\n"),
    c("a: 1\nb: 2\nc: 3\n---\nbody\n", "a: 1\nb: 5\nc: 3\n---\nbody\n"),
    # Children of a nested collection, where the root has no entry after the
    # change: items changed, removed and added, an entry of a nested mapping.
    c(records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2, 5]\n  - id: 3\n"),
    c(records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 3\n"),
    c(records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - new\n  - id: 2\n    v: [2]\n  - id: 3\n"),
    c("a: 1\nlist:\n- x\n- y\n- z\n", "a: 1\nlist:\n- x\n- [y]\n- z\n"),
    c("a: 1\nm:\n  x: 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  x: 1\n  y: 5\n  z: 3\n"),
    c("- 1\n- 2\n- 3\n", "- 1\n- 5\n- 3\n"),
    # The last child: the window runs to the end of the text, or to the
    # parent's next child.
    c(base, "a: 1\nb: [x, y]\nc: 4\n"),
    c(base, "a: 1\nb: [x, y]\nc: 3\nd: |+\n  x\n\n"),
    c(records, sub("id: 3", "id: 4", records)),
    c("a: 1\nlist:\n  - x\n  - y\nb: 2\n", "a: 1\nlist:\n  - x\n  - [y]\nb: 2\n"),
    # A nested window that does not read alone as its collection (here it
    # would hold a new root entry), or whose keys meet a key outside it
    # (plain or quoted), gives way to the window around it.
    c("a: 1\nb:\n  x: 1\n  y: 2\n", "a: 1\nb:\n  x: 1\n  y: 5\nc: 3\n"),
    c("a: 1\nm:\n  x: 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  x: 1\n  y: 2\n  x: 5\n  z: 3\n"),
    c("a: 1\nm:\n  'x': 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  'x': 1\n  y: 2\n  'x' : 5\n  z: 3\n"),
    # Whole lines changed from a child's first byte, taken away, or added
    # before a child or after the last: the window begins at the change.
    c(base, "z: 1\nb: [x, y]\nc: 3\n"),
    c(paste0(base, "d: 4\n"), "a: 1\nb: [x, y]\nd: 4\n"),
    c(base, "a: 1\nn: [0]\nb: [x, y]\nc: 3\n"),
    c(base, paste0(base, "d: 4\n")),
    # A child added among the blank lines after a child: before them where
    # they end no "|+" block scalar, which would keep them.
    c("a: 1\nb: |\n  x\n\n# end\n", "a: 1\nb: |\n  x\nc: 3\n\n# end\n"),
    c("a: 1\nb: |+\n  x\n\n", "a: 1\nb: |+\n  x\nc: 3\n\n"),
    c("a: 1\nb: >2+ # folded\n   x\n\nd: 4\n", "a: 1\nb: >2+ # folded\n   x\nc: 3\n\nd: 4\n"),
    # An item added after the last one, before the parent's next key.
    c("a:\n  - x\n  - [y]\nb: 1\n", "a:\n  - x\n  - [y]\n  - z\nb: 1\n"),
    # All of a collection's children taken away: its key's line reads as
    # null, in the window around it.
    c("a:\n  - x\n  - y\n", "a:\n"),
    # Text added before a key without a line feed joins the key's line: the
    # window runs on to the next key.
    c(paste0(base, "d: 4\n"), "a: 1\nb: [x, y]\nn: [1,\n  2]  #c: 3\nd: 4\n")
  )
  # Read whole, and why: original, edited.
  whole <- list(
    "a key again after the window" = c(base, "a: 1\nb: [x, y]\na: 2\nc: 3\n"),
    "a key again before the window" = c(base, "a: 1\nb: [x, y]\nc: 3\na: 4\n"),
    "a document after the changed last entry" =
      c("a: 1\nb: 2\n---\nbody\n", "a: 1\nb: 5\n---\nbody\n"),
    "a document end marker after the changed last entry" =
      c("a: 1\nb: 2\n...\n", "a: 1\nb: 5\n...\n"),
    "an alias in the text" = c("a: &k 1\nb: 2\nc: *k\n", "a: &k 1\nb: 5\nc: *k\n"),
    "an anchor in the window" = c(base, "a: 1\nb: &k 2\nc: 3\n"),
    "a directive" = c("%YAML 1.2\n---\na: 1\nb: 2\nc: 3\n", "%YAML 1.2\n---\na: 1\nb: 5\nc: 3\n"),
    "a document end marker in the window" = c(base, "a: 1\nb: 2\n...\nc: 3\n"),
    "a change after a document that follows" =
      c("a: 1\nb: 2\n---\nbody: 1\n", "a: 1\nb: 2\n---\nbody: 1\nz: 1\n"),
    "text after a document end marker" = c("a: 1\nb: 2\n...\n", "a: 1\nb: 2\n...\nz: 1\n"),

    "a document start marker in the window" = c(base, "a: 1\nb: 2\n---\nc: 3\n"),
    "a flow root" = c("{a: 1, b: 2, c: 3}\n", "{a: 1, b: 5, c: 3}\n"),
    "an explicit key" = c("? a\n: 1\nb: 2\nc: 3\n", "? a\n: 1\nb: 5\nc: 3\n"),
    "a tagged root" = c("!m\na: 1\nb: 2\nc: 3\n", "!m\na: 1\nb: 5\nc: 3\n")
  )
  for (case in windowed) {
    back <- read_edited_back_how(case[1], case[2])
    expect_identical(back$value, parse_yaml(case[2]), label = case[2])
    expect_true(back$windowed, label = case[2])
  }
  for (why in names(whole)) {
    back <- read_edited_back_how(whole[[why]][1], whole[[why]][2])
    expect_identical(back$value, parse_yaml(whole[[why]][2]), label = why)
    expect_false(back$windowed, label = why)
  }
  # A window whose first line has another shape than a child's (a blank line
  # first, a key off the column) is not taken for one.
  nested <- "m:\n  x: 1\n  y: 2\n  z: 3\n"
  for (edited in c("m:\n  x: 1\n\n y: 2\n  z: 3\n", "m:\n  x: 1\n   y: 2\n  z: 3\n",
                   "m:\n  x: 1\n\ty: 2\n  z: 3\n", "m:\n  x: 1\n- y\n  z: 3\n")) {
    expected <- tryCatch(parse_yaml(edited), error = conditionMessage)
    expect_identical(tryCatch(read_edited_back(nested, edited), error = conditionMessage), expected,
                     label = encodeString(edited))
  }
  # A window that is not YAML alone is read whole, and the whole text's error
  # is met; so is text added to a last line without a line feed.
  for (case in list(c(base, "a: 1\nb: [x, y\nc: 3\n"), c("a: 1\nb: 2", "a: 1\nb: 2c: 3\n"))) {
    expect_error(read_edited_back(case[1], case[2]), error_message(parse_yaml(case[2])),
                 fixed = TRUE)
  }
  # Random bytes spliced into random places of files full of constructs that
  # end only at the next child's line: wherever the window is used, it reads
  # as the whole text does.
  set.seed(20261218)
  windowed <- 0L
  for (round in 1:500) {
    original <- window_test_document()
    size <- nchar(original, "bytes")
    for (change in 1:4) {
      at <- sample(size, 1L)
      piece <- paste0(sample(window_test_pieces, sample(3L, 1L), replace = TRUE), collapse = "")
      edited <- paste0(substr(original, 1L, at - 1L), piece,
                       substr(original, at + sample(0:3, 1L), size))
      back <- tryCatch(read_edited_back_how(original, edited), error = function(e) NULL)
      if (is.null(back) || !back$windowed) next
      windowed <- windowed + 1L
      expect_identical(back$value, parse_yaml(edited), label = encodeString(edited))
    }
  }
  expect_gt(windowed, 250L)
})

test_that("the check's read-back takes only values the diff found identical", {
  # The diff's native comparisons keep the pairs they found identical(); the
  # read-back takes the new value's part for such an original part. A pair
  # not compared (after the first difference, when only that is sought) or
  # found different must not be taken.
  text <- "a: {x: 1}\nb: {y: 2}\nc: {z: 3}\nd: [4]\n"
  read <- quorvel:::read_original(text, FALSE)
  other <- list(a = list(x = 1L), b = list(y = 5L), c = list(z = 9L), d = list(4L))
  other$d <- 4L
  changed <- function(first) {
    .Call(quorvel:::C_changed_items_native, read$value, other, 1:4, 1:4, first, read$pointer)
  }
  expect_identical(changed(TRUE), 2L)
  edited <- "a: {x: 1}\nb: {y: 6}\nc: {z: 3}\nd: [4]\n"
  back <- function() .Call(quorvel:::C_read_edited_native, edited, read$pointer, read$value, TRUE)
  expect_identical(back()[[1L]], parse_yaml(edited))
  expect_identical(changed(FALSE), c(2L, 3L))
  expect_identical(back()[[1L]], parse_yaml(edited))
  expect_identical(back()[[1L]]$a, other$a)
})

test_that("the native original is released when its edit ends", {
  read <- quorvel:::read_original("a: 1\nb: [2]\nc: 3\n", FALSE)
  expect_identical(quorvel:::node_field(list(map = read$pointer), 1L, "kind"), 2L)
  .Call(quorvel:::C_release_original_native, read$pointer)
  for (call in list(
    function() quorvel:::node_field(list(map = read$pointer), 1L, "kind"),
    function() .Call(quorvel:::C_read_edited_native, "a: 2\n", read$pointer, read$value, TRUE),
    function() .Call(quorvel:::C_release_original_native, read$pointer)
  )) {
    expect_error(call(), "not a read original (released when its edit ended, or from an earlier session)",
                 fixed = TRUE)
  }
  # An edit releases its own original on the way out, also when it fails.
  expect_identical(format_yaml(list(a = 2L), original = "a: 1\n"), "a: 2\n")
  expect_error(format_yaml(list(a = environment()), original = "a: 1\n"), class = "quorvel_error")
})

test_that("the source map and an edit survive gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  text <- "a: &x [1, {b: c}]\nd: *x\n"
  gctorture(TRUE)
  map <- quorvel:::source_map(text)
  edited <- format_yaml(list(a = list(1L, list(b = "e")), d = list(1L, list(b = "c"))),
                        original = text)
  # Unchanged entries compared natively, and their values reused on reading back.
  second <- "a: [1, x]\nb: {c: [d]}\ne: 2   # two\n"
  second_edited <- format_yaml(list(a = list(1L, "x"), b = list(c = "d"), e = 3L),
                               original = second)
  # The middle entry read back by its window.
  third_edited <- format_yaml(list(a = list(1L, "x"), b = list(c = "f"), e = 2L),
                              original = second)
  gctorture(FALSE)
  expect_identical(edited, "a: &x [1, {b: e}]\nd: [1, {b: c}]\n")
  expect_identical(second_edited, "a: [1, x]\nb: {c: [d]}\ne: 3   # two\n")
  expect_identical(third_edited, "a: [1, x]\nb: {c: [f]}\ne: 2   # two\n")
  expect_identical(unname(map$nodes[, "kind"]), c(2L, 0L, 1L, 0L, 2L, 0L, 0L, 0L, 3L))
})

test_that("the texts an edit writes and the lines it finds survive gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  original <- "a: | # note\n  text\nx: [1, 2.5, 3]\nl:\n  - p\n\n  - q\n\n  - r\nm: {k: 'v'}\n"
  value <- parse_yaml(original)
  value$a <- "new\n"
  value$x <- value$x[-2]
  value$l <- value$l[-2]
  value$m$k <- "w, z"
  gctorture(TRUE)
  edited <- format_yaml(value, original = original)
  gctorture(FALSE)
  expect_identical(edited, paste0("a: | # note\n  new\nx: [1.0, 3.0]\nl:\n  - p\n\n  - r\n",
                                  "m: {k: 'w, z'}\n"))
})
