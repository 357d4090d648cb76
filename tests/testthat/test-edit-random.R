# Random edits as a user makes them, several at once too, over real-looking
# files, the same files as front matter or the first of several documents,
# a file with anchors and flow collections, and the test suite's inputs:
# each result reads back as the edited value, a single edit touches only the
# lines of the collection that holds it, and nothing after the first document
# changes.

# The bytes of `text` from byte `from` (counted from 0) to its end.
bytes_after <- function(text, from) {
  bytes <- charToRaw(text)
  rawToChar(bytes[seq_len(length(bytes) - from) + from])
}

# The files edited: each fixture as it is, as an .Rmd's front matter, and
# as the first of two documents; and a file of anchors and flow collections.
random_edit_inputs <- function() {
  fixtures <- vapply(edit_fixtures, read_fixture_text, "")
  anchors <- paste0("base: &v 1.4  # shared\nx: *v\nlist: &l [1, 2, 3]\ncopy: *l\n",
                    "flow: {a: 1, b: [x, 'y'], c: {d: e}}  # flow\n",
                    "defaults: &d\n  image: r-base  # img\n  env: [A, B]\njob: *d\n")
  inputs <- c(fixtures, anchors = anchors)
  wrapped <- c(
    setNames(paste0("---\n", fixtures, "---\n\n# Body\n\nText: *not yaml* [here\n"),
             paste(names(fixtures), "front matter")),
    setNames(paste0(fixtures, "---\nsecond: [document]  # untouched\n"),
             paste(names(fixtures), "first of two")))
  c(inputs, wrapped)
}

test_that("random edits, several at once too, read back and touch only their lines", {
  set.seed(20270103)
  inputs <- random_edit_inputs()
  for (name in names(inputs)) {
    original <- inputs[[name]]
    x <- parse_yaml(original)
    document_end <- quorvel:::read_original(original, FALSE)$documents[1L, "end"]
    after <- bytes_after(original, document_end)
    for (round in 1:25) {
      count <- sample(c(1L, 1L, 2L, 3L), 1L)
      value <- x
      edits <- list()
      for (k in seq_len(count)) {
        edits[[k]] <- random_edit_or_move(value)
        value <- edits[[k]]$value
      }
      label <- paste(name, round, paste(vapply(edits, `[[`, "", "operation"), collapse = "+"))
      plain <- tryCatch(format_yaml(value), error = function(e) NULL)
      if (is.null(plain)) next
      outcome <- edit_with_outcome(value, original)
      result <- outcome$text
      back <- parse_yaml(result)
      expect_true(identical(back, value) || identical(back, parse_yaml(plain)), label = label)
      expect_true(outcome$how %in% c(splice_strategies, "unchanged"), label = label)
      # Nothing after the first document changes.
      expect_true(endsWith(result, after), label = paste(label, "after the document"))
      # One edit: only the lines of the collection that holds it, except the
      # aliases of an anchored node written out where they stand.
      if (count == 1L && !grepl("&", original, fixed = TRUE)) {
        allowed <- node_lines_at(original, edits[[1L]]$holder)
        changed <- changed_lines(original, result)
        if (!is.null(allowed) && changed[1L] <= changed[2L]) {
          expect_true(changed[1L] >= allowed[1L] && changed[2L] <= allowed[2L] + 1L,
                      label = paste(label, "lines", paste(changed, collapse = "-"), "within",
                                    paste(allowed, collapse = "-")))
        }
      }
    }
  }
})

test_that("random edits and moves of the test suite's inputs read back as the edited value", {
  skip_if(length(suite_inputs()) == 0L, "the YAML test suite is not next to the package")
  set.seed(20270104)
  for (path in suite_inputs()) {
    text <- read_suite_input(path)
    x <- parse_yaml(text)
    for (round in 1:2) {
      edit <- random_edit_or_move(x)
      plain <- tryCatch(format_yaml(edit$value), error = function(e) NULL)
      if (is.null(plain)) next
      result <- format_yaml(edit$value, original = text)
      back <- parse_yaml(result)
      expect_true(identical(back, parse_yaml(plain)) || identical(back, edit$value),
                  label = paste(basename(path), round, edit$operation))
    }
  }
})

test_that("random edits of real-looking files touch only the edited lines", {
  set.seed(20261217)
  for (name in edit_fixtures) {
    original <- read_fixture_text(name)
    x <- parse_yaml(original)
    for (round in 1:40) {
      edit <- random_edit(x)
      outcome <- edit_with_outcome(edit$value, original)
      result <- outcome$text
      back <- parse_yaml(result)
      expect_true(identical(back, parse_yaml(format_yaml(edit$value))) ||
                    identical(back, edit$value), label = paste(name, round))
      expect_true(outcome$how %in% c(splice_strategies, "unchanged"), label = paste(name, round))
      allowed <- node_lines_at(original, edit$holder)
      changed <- changed_lines(original, result)
      # Aliases of an anchored node in the edit are written out where they stand.
      anchored <- !is.null(allowed) &&
        any(grepl("&", strsplit(original, "\n")[[1]][allowed[1]:allowed[2]], fixed = TRUE))
      if (!is.null(allowed) && !anchored && changed[1] <= changed[2]) {
        expect_true(changed[1] >= allowed[1] && changed[2] <= allowed[2] + 1L,
                    label = paste(name, round, edit$operation, "lines",
                                  paste(changed, collapse = "-"), "within",
                                  paste(allowed, collapse = "-")))
      }
    }
  }
})

test_that("random edits of the test suite's inputs read back as the edited value", {
  skip_if(length(suite_inputs()) == 0L, "the YAML test suite is not next to the package")
  set.seed(42)
  for (path in suite_inputs()) {
    text <- read_suite_input(path)
    x <- parse_yaml(text)
    for (round in 1:3) {
      edit <- random_edit(x)
      plain <- tryCatch(format_yaml(edit$value), error = function(e) NULL)
      if (is.null(plain)) next
      result <- format_yaml(edit$value, original = text)
      back <- parse_yaml(result)
      expect_true(identical(back, parse_yaml(plain)) || identical(back, edit$value),
                  label = paste(basename(path), round, edit$operation))
      # The check's read-back, which reuses the original's values, reads the
      # result as parse_yaml does.
      expect_identical(read_edited_back(text, result), back,
                       label = paste(basename(path), round, "read back"))
    }
  }
})
