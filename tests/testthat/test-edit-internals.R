# The edit's internals: the check's read-back of an edited text (whole, by
# its window, reusing the original's values; which texts a window may read,
# tests/native/read_window_test.cpp checks), the native original's release,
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
  # Read by a window (which texts are, the native tests decide): the
  # children outside it take the original's values, and the value is still
  # parse_yaml's.
  records <- "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2]\n  - id: 3\n"
  for (edited in c("a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2, 5]\n  - id: 3\n",
                   "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - new\n  - id: 2\n    v: [2]\n  - id: 3\n",
                   "a: 2\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2]\n  - id: 3\n")) {
    back <- read_edited_back_how(records, edited)
    expect_true(back$windowed, label = edited)
    expect_identical(back$value, parse_yaml(edited), label = edited)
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
