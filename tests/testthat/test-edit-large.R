# format_yaml(original =) on large values: many entries, keys of every type,
# many items added at once, long sequences reordered. These check the texts
# such edits give; how their time grows is measured by
# bench/edit_scaling_bench.R.

# `text` with its lines at `at` replaced by `by` (both in the order given).
replace_lines <- function(text, at, by) {
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  lines[at] <- by
  paste0(lines, "\n", collapse = "")
}

test_that("mappings are matched by key whatever the keys' types", {
  n <- 3000L
  int_keys <- paste0(seq_len(n), ": v", seq_len(n), "\n", collapse = "")
  one_int_key <- paste0("7: seven\n", paste0("k", seq_len(n), ": v", seq_len(n), "\n",
                                                collapse = ""))
  # Keys of one type whose texts are alike: as.character() writes both 0.3.
  alike <- "0.30000000000000004: a\n0.3: b\n'0.3': c\n"
  cases <- list(
    list(text = int_keys, at = 1500L, line = "1500: changed"),
    list(text = int_keys, at = n, line = "3000: changed"),
    list(text = one_int_key, at = 1L, line = "7: changed"),
    list(text = one_int_key, at = 2001L, line = "k2000: changed"),
    list(text = alike, at = 1L, line = "0.30000000000000004: changed"),
    list(text = alike, at = 2L, line = "0.3: changed"),
    list(text = alike, at = 3L, line = "'0.3': changed")
  )
  for (case in cases) {
    value <- parse_yaml(case$text)
    value[[case$at]] <- "changed"
    result <- format_yaml(value, original = case$text)
    expect_identical(result, replace_lines(case$text, case$at, case$line))
    expect_identical(parse_yaml(result), value)
  }
  # A key added among integer keys goes before the key that follows it.
  value <- parse_yaml(alike)
  keys <- attr(value, "yaml_keys")
  value <- c(value[1L], list(x = "new"), value[-1L])
  attr(value, "yaml_keys") <- c(keys[1L], list(5L), keys[-1L])
  result <- format_yaml(value, original = alike)
  expect_identical(result, "0.30000000000000004: a\n5: new\n0.3: b\n'0.3': c\n")
})

test_that("entries and items added at once go in one piece to each place", {
  n <- 5000L
  words <- paste0("w", seq_len(n))
  cases <- list(
    list(text = "# items\nx: [a, b]  # kept\ny: 1\n",
         edit = function(v) { v$x <- c(v$x, words); v },
         expected = paste0("# items\nx: [a, b, ", paste(words, collapse = ", "),
                           "]  # kept\ny: 1\n")),
    list(text = "x: [a, d]\n",
         edit = function(v) { v$x <- c("z", "a", "b", "c", "d", "e"); v },
         expected = "x: [z, a, b, c, d, e]\n"),
    list(text = "m: {a: 1, d: 4}\n",
         edit = function(v) { v$m <- list(a = 1L, b = 2L, c = 3L, d = 4L, e = 5L); v },
         expected = "m: {a: 1, b: 2, c: 3, d: 4, e: 5}\n"),
    list(text = "# keys\na: 1\nb: 2  # two\n",
         edit = function(v) { v[words] <- as.list(seq_len(n)); v },
         expected = paste0("# keys\na: 1\nb: 2  # two\n",
                           paste0(words, ": ", seq_len(n), "\n", collapse = ""))),
    list(text = "a: 1\nc: 3\n",
         edit = function(v) list(a = 1L, b = 2L, b2 = 2.5, c = 3L, d = "x"),
         expected = "a: 1\nb: 2\nb2: 2.5\nc: 3\nd: x\n"),
    list(text = "l:\n  - a  # first\n  - d\n",
         edit = function(v) { v$l <- c("a", "b", "c", "d", "e", "f"); v },
         expected = "l:\n  - a  # first\n  - b\n  - c\n  - d\n  - e\n  - f\n"),
    list(text = "x: [1, 2]  # kept\n",
         edit = function(v) { v$x <- seq_len(1e5); v },
         expected = paste0("x: [", paste(seq_len(1e5), collapse = ", "), "]  # kept\n"))
  )
  for (case in cases) {
    value <- case$edit(parse_yaml(case$text))
    result <- format_yaml(value, original = case$text)
    expect_identical(result, case$expected)
    expect_identical(parse_yaml(result), value)
  }
})

test_that("the items of a vector are written in flow style as one by one", {
  edit <- list(width = NULL)
  vectors <- list(
    c(1.5, NA, Inf, -Inf, NaN, -0, 1e300, 2),
    c(3L, NA, -7L),
    c(TRUE, NA, FALSE),
    c("a", "x, y", "[z]", "-dash", NA, "yes", "", "#c", "a: b", "it's", "ünï", "1.5", "~"),
    c("two\nlines", "one")
  )
  for (x in vectors) {
    one_by_one <- vapply(seq_along(x), function(k) {
      quorvel:::flow_text(edit, unname(x[k]))
    }, "")
    expect_identical(quorvel:::flow_items_text(edit, x, seq_along(x)),
                     paste(one_by_one, collapse = ", "))
  }
})

test_that("long sequences are aligned minimally, or by their unique items", {
  # Each item's line ends with its own comment, which shows the alignment.
  noted <- function(count) {
    paste0("- item", seq_len(count), "  # ", seq_len(count), "\n", collapse = "")
  }
  # 600 items, changed at both ends: a minimal alignment of all of them.
  text <- noted(600L)
  value <- parse_yaml(text)[-300L]
  value[c(1L, 599L)] <- c("first", "last")
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  expected <- c("- first  # 1", lines[2:299], lines[301:599], "- last  # 600")
  expect_identical(format_yaml(value, original = text), paste0(expected, "\n", collapse = ""))
  # 3000 items, too many for a minimal alignment: the items found once on each
  # side are kept where their order agrees, and the one moved takes its line
  # along.
  text <- noted(3000L)
  value <- parse_yaml(text)
  moved <- c(value[-1L], value[1L])
  result <- format_yaml(moved, original = text)
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  expect_identical(result, paste0(c(lines[-1L], lines[1L]), "\n", collapse = ""))
  # Records (lists) are aligned by their values, names included.
  records <- paste0("- name: r", 1:300, "\n  size: ", 1:300, "\n", collapse = "")
  value <- parse_yaml(records)
  swapped <- value[c(1:149, 151:300)]
  swapped <- append(swapped, list(list(size = 1L, name = "r1")), after = 200L)
  result <- format_yaml(swapped, original = records)
  lines <- strsplit(records, "\n", fixed = TRUE)[[1L]]
  expect_identical(result, paste0(c(lines[1:298], lines[301:402], "- size: 1", "  name: r1",
                                    lines[403:600]), "\n", collapse = ""))
  # Many lists re-sorted: each reads back in its new order.
  lists <- paste0(vapply(1:8, function(l) {
    paste0("list", l, ":\n", paste0("  - item", l, "_", 1:200, "\n", collapse = ""))
  }, ""), collapse = "")
  value <- lapply(parse_yaml(lists), rev)
  expect_identical(parse_yaml(format_yaml(value, original = lists)), value)
})

test_that("neighbours that go to one place are grouped into runs", {
  cases <- list(
    list(by = integer(), runs = list()),
    list(by = 5L, runs = list(1L)),
    list(by = c(2L, 2L, NA, NA), runs = list(1:2, 3:4)),
    list(by = c(NA, NA, 3L, NA), runs = list(1:2, 3L, 4L)),
    list(by = c(1L, 2L, 2L, 2L, 7L), runs = list(1L, 2:4, 5L))
  )
  for (case in cases) {
    expect_identical(quorvel:::runs_of(seq_along(case$by), case$by), case$runs)
  }
})

test_that("each added item moves from the first like item taken away", {
  gaps <- function(taken, added) {
    list(list(old = taken, new = integer(), next_old = max(taken) + 1L),
         list(old = integer(), new = added, next_old = max(taken) + 1L))
  }
  cases <- list(
    list(old = c("a", "b", "a", "c"), new = c("a", "a", "a", "c", "b"),
         from = c(1L, 3L, NA, 4L, 2L)),
    list(old = list(list(a = 1L), list(b = 1L), list(a = 1L)),
         new = list(list(b = 1L), list(a = 1L)), from = c(2L, 1L)),
    list(old = c(1.5, 2, 3), new = c(3L, 2L), from = c(NA_integer_, NA_integer_))
  )
  for (case in cases) {
    moved <- quorvel:::moved_items(gaps(seq_along(case$old), seq_along(case$new)),
                                   case$old, case$new)
    expect_identical(moved, case$from)
  }
})

test_that("a run of removed entries or items goes as one range, blank lines among them", {
  sequence <- "l:\n  # one\n  - 1  # a\n  # two\n  - 2  # b\n\n  # three\n  - 3\n\n  - 4\n  - 5\nm: 1\n"
  mapping <- "a: 1\n\nb: 2  # bee\n# about c\nc: 3\n\nd: 4\n\ne: 5\n\nf: 6\n"
  n <- 4000L
  many <- paste0("k", seq_len(n), ": ", seq_len(n), "\n", collapse = "")
  cases <- list(
    list(text = sequence, edit = function(v) { v$l <- v$l[-(2:4)]; v },
         expected = "l:\n  # one\n  - 1  # a\n  - 5\nm: 1\n"),
    list(text = sequence, edit = function(v) { v$l <- v$l[c(1L, 3L)]; v },
         expected = "l:\n  # one\n  - 1  # a\n\n  # three\n  - 3\n\nm: 1\n"),
    list(text = mapping, edit = function(v) v[c("a", "d", "f")],
         expected = "a: 1\n\nd: 4\n\nf: 6\n"),
    list(text = mapping, edit = function(v) v[c("c", "d")],
         expected = "# about c\nc: 3\n\nd: 4\n\n"),
    list(text = many, edit = function(v) v[seq(1L, n, by = 3L)],
         expected = paste0("k", seq(1L, n, by = 3L), ": ", seq(1L, n, by = 3L), "\n",
                           collapse = ""))
  )
  for (case in cases) {
    value <- case$edit(parse_yaml(case$text))
    result <- format_yaml(value, original = case$text)
    expect_identical(result, case$expected)
    expect_identical(parse_yaml(result), value)
  }
})

test_that("items numbered by their hash and aligned natively survive gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  text <- "- {a: 1}\n- {b: 1}\n- [x]\n- 2\n"
  value <- parse_yaml(text)[c(2L, 4L, 3L, 1L)]
  gctorture(TRUE)
  result <- format_yaml(value, original = text)
  gctorture(FALSE)
  expect_identical(parse_yaml(result), value)
  expect_identical(result, format_yaml(value, original = text))
})
