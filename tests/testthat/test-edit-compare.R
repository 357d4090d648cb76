# The edit's native comparison of its original with the value to write,
# made before any R value is built: whether the original reads as the value,
# and the original's value made with the parts found alike taken from the
# value. A TRUE answer must be identical()'s own; the value must be the one
# parse_yaml gives, whatever the answer.

# The original `text` read against `value`: list(value, same).
read_against <- function(text, value, multi = FALSE) {
  read <- quorvel:::read_original(text, multi, like = value)
  .Call(quorvel:::C_release_original_native, read$pointer)
  list(value = read$value, same = read$same)
}

# Checks one pair: the value read is parse_yaml's, a TRUE answer is right,
# and where the comparison decides the shape (`decided`), it is identical()'s.
expect_compared <- function(text, value, multi = FALSE, decided = TRUE, label = text) {
  read <- read_against(text, value, multi)
  parsed <- parse_yaml(text, multi = multi)
  truth <- identical(parsed, value)
  expect_identical(read$value, parsed, label = paste(label, "value"))
  if (decided) {
    expect_identical(read$same, truth, label = paste(label, "answer"))
  } else if (read$same) {
    expect_true(truth, label = paste(label, "answer"))
  }
}

test_that("the native comparison answers as identical() on tricky pairs", {
  latin1 <- "\xe9"
  Encoding(latin1) <- "latin1"
  native <- enc2native("\u00e9")
  long <- strrep("long text ", 20000)
  # text, value, and whether the comparison decides the shape itself.
  cases <- list(
    list("a: 1", list(a = 1L)),
    list("a: 1", list(a = 1)),
    list("a: 1.0", list(a = 1)),
    list("a: 1.0", list(a = 1L)),
    list("a: 3000000000", list(a = 3e9)),
    list("[-2147483648, 1]", c(-2147483648, 1)),
    list("[-2147483647, 1]", c(-2147483647L, 1L)),
    list("[1, 2.5]", c(1, 2.5)),
    list("[1, 2.5]", c(1L, 2L)),
    list("[1, ~, 3]", c(1L, NA, 3L)),
    list("[1, ~, 3]", c(1, NA, 3)),
    list("[.nan, 1.0]", c(NaN, 1)),
    list("[.nan, 1.0]", c(NA, 1)),
    list("[1.5, ~]", c(1.5, NA)),
    list("[1.5, ~]", c(1.5, NaN)),
    list("-0.0", 0),
    list("0.0", -0),
    list(".inf", Inf),
    list("[a, ~]", c("a", NA)),
    list("[a, ~]", c("a", "NA")),
    list("[true, ~]", c(TRUE, NA)),
    list("[true, ~]", c(1L, NA)),
    list("[~, ~]", list(NULL, NULL)),
    list("[~, ~]", c(NA, NA)),
    list("a: ~", list(a = NULL)),
    list("a: ~", list(a = NA)),
    list("a: yes", list(a = "yes")),
    list("a: ''", list(a = "")),
    list("a: [x]", list(a = "x")),
    list("a: [x]", list(a = I("x"))),
    list("a: [x]", list(a = list("x"))),
    list("{a: 1, b: 2}", list(a = 1L, b = 2L)),
    list("{a: 1, b: 2}", list(b = 2L, a = 1L)),
    list("{a: 1, b: 2}", list(1L, 2L)),
    list("{a: 1, b: 2}", list(a = 1L, b = 2L, c = 3L)),
    list("{a: 1, b: 2}", list(a = 1L)),
    list("{a: 1, b: 2}", structure(list(a = 1L, b = 2L), class = "thing")),
    list("{a: 1, b: 2}", structure(list(a = 1L, b = 2L), yaml_tag = "!x")),
    list("{}", setNames(list(), character())),
    list("{}", list()),
    list("[]", list()),
    list("[]", setNames(list(), character())),
    list("1: a\n2: b", parse_yaml("1: a\n2: b")),
    list("1: a\n2: b", structure(list("a", "b"), names = c("", ""),
                                 yaml_keys = list(1L, 3L))),
    list("1: a\n2: b", structure(list("a", "b"), names = c("", ""))),
    list("1: a\nb: c", parse_yaml("1: a\nb: c")),
    list("[1, 2]: a", parse_yaml("[1, 2]: a")),
    list("'': a\n~: b", parse_yaml("'': a\n~: b")),
    list("'': a\n~: b", list(a = "a", b = "b")),
    list("<<: {a: 1}\nb: 2", parse_yaml("<<: {a: 1}\nb: 2")),
    list("a: &x [1, {b: c}]\nd: *x", parse_yaml("a: &x [1, {b: c}]\nd: *x")),
    list("a: &x [1, {b: c}]\nd: *x", list(a = list(1L, list(b = "c")), d = list(1L, list(b = "e")))),
    # Strings on either side of the length where the comparison changes its
    # way, equal, one byte off at the end, or one a prefix of the other.
    list(paste0("a: ", strrep("s", 31)), list(a = strrep("s", 31))),
    list(paste0("a: ", strrep("s", 31)), list(a = paste0(strrep("s", 30), "t"))),
    list(paste0("a: ", strrep("s", 31)), list(a = strrep("s", 32))),
    list(paste0("a: ", strrep("s", 32)), list(a = strrep("s", 32))),
    list(paste0("a: ", strrep("s", 32)), list(a = strrep("s", 31))),
    list(paste0("a: ", strrep("s", 33)), list(a = paste0(strrep("s", 32), "t"))),
    list("a: abc", list(a = "abcd")),
    list("a: abcd", list(a = "abc")),
    list("abc: 1", list(abcd = 1L)),
    list(paste0("a: '", long, "'"), list(a = long)),
    list(paste0("a: '", long, "'"), list(a = paste0(long, "x"))),
    list("a: \u00e9t\u00e9\nb: \U0001F600", list(a = "\u00e9t\u00e9", b = "\U0001F600")),
    list("a: \u00e9", list(a = "e")),
    list("\u00e9: 1", list("\u00e9" = 1L)),
    list("a: {b: [1, 2], c: {d: [x, y]}}", list(a = list(b = 1:2 + 0L, c = list(d = c("x", "y"))))),
    list("a: {b: [1, 2], c: {d: [x, y]}}", list(a = list(b = 1:2 + 0L, c = list(d = c("x", "z"))))),
    list("- a: 1\n- a: 2\n- a: 3", list(list(a = 1L), list(a = 2L), list(a = 3L))),
    list("- a: 1\n- a: 2\n- a: 3", list(list(a = 1L), list(a = 3L))),
    # Made around the parts alike: entries added after the original's, names
    # that carry attributes of their own, lists of lists.
    list("a: {x: [1, 2]}\nb: 2", list(a = list(x = 1:2 + 0L), b = 3L, c = 4L)),
    list("a: {x: [1, 2]}\nb: 2", structure(list(a = list(x = 1:2 + 0L), b = 3L),
                                             names = structure(c("a", "b"), note = "n"))),
    list("- [a, {b: c}]\n- [d]", list(list("a", list(b = "e")), "d")),
    list("- [a, {b: c}]\n- ~", list(list("a", list(b = "c")), NA)),
    list("", NULL),
    list("", list()),
    # What the comparison leaves to the conversion: tags, strings R would
    # translate, ALTREP vectors.
    list("a: !foo x", parse_yaml("a: !foo x"), FALSE),
    list("a: !!str 1", list(a = "1"), FALSE),
    list("a: !foo [1]", parse_yaml("a: !foo [1]"), FALSE),
    list("a: \u00e9", list(a = latin1), FALSE),
    list("a: \u00e9", list(a = native), FALSE),
    list("[1, 2, 3]", 1:3, FALSE)
  )
  for (case in cases) {
    expect_compared(case[[1]], case[[2]], decided = !isFALSE(case[3][[1]]))
  }
  # A text R cannot hold reads as no value: the conversion's error stays.
  expect_error(read_against('a: "x\\0y"', list(a = "x")), class = "quorvel_value_error")
  expect_error(read_against('a: !!int x', list(a = "x")), "not a valid !!int value")
  multi <- list(
    list("--- 1\n--- [a]\n", list(1L, "a")),
    list("--- 1\n--- [a]\n", list(1L, "b")),
    list("--- 1\n--- [a]\n", list(1L)),
    list("--- 1\n--- [a]\n", list(1L, "a", 2L)),
    list("--- 1\n--- [a]\n", structure(list(1L, "a"), names = c("x", "y"))),
    list("", list()),
    list("# only a comment\n", list())
  )
  for (case in multi) expect_compared(case[[1]], case[[2]], multi = TRUE)
})

test_that("the native comparison answers as identical() on edits of the suite's inputs", {
  skip_if(length(suite_inputs()) == 0L, "the YAML test suite is not next to the package")
  set.seed(20270103)
  for (path in suite_inputs()) {
    text <- read_suite_input(path)
    x <- tryCatch(parse_yaml(text), error = function(e) NULL)
    if (is.null(x)) next
    # A text without tags is decided by the comparison; a tag leaves it to
    # the conversion.
    tagged <- grepl("!", text, fixed = TRUE)
    expect_compared(text, x, decided = !tagged, label = basename(path))
    for (round in 1:3) {
      edited <- random_edit(x)$value
      expect_compared(text, edited, decided = !tagged, label = paste(basename(path), round))
    }
  }
})

test_that("an original with a node of no value fails as parse_yaml fails on it", {
  # The original's value is made around the parts alike, in another order
  # than the whole conversion; its error must still be parse_yaml's, the
  # first such node it names, with the note on it.
  texts <- c("a: !!int x\n", "a: [1, !!int x]\nb: \"\\0\"\n", "b: \"\\0\"\na: [1, !!int x]\n",
             "- !!bool maybe\n- {c: !!int z}\n", "- {c: !!int z}\n- !!bool maybe\n")
  values <- list(list(a = 1L), list(a = list(1L, 2L), b = "q"), list(b = "q", a = list(1L, 2L)),
                 list("maybe", list(c = 1L)))
  for (text in texts) {
    expected <- tryCatch(parse_yaml(text), error = conditionMessage)
    for (value in values) {
      got <- tryCatch(format_yaml(value, original = text), error = conditionMessage)
      expect_identical(got, expected, label = text)
    }
  }
})

test_that("the check's native read-back answers as identical() of the whole read", {
  # The edited text's tree is compared with the value natively; the
  # original's subtrees spliced into it unchanged are known to read as the
  # parts of the value they were found to read as, and only as those very
  # objects.
  read_back <- function(original, candidate, like, value = like) {
    read <- quorvel:::read_original(original, FALSE, like = like)
    on.exit(.Call(quorvel:::C_release_original_native, read$pointer))
    .Call(quorvel:::C_read_edited_against_native, candidate, read$pointer, read$value, TRUE,
          list(value))
  }
  expect_read_back <- function(original, candidate, like, value = like, label = candidate) {
    back <- read_back(original, candidate, like, value)
    parsed <- parse_yaml(candidate)
    expect_identical(back[[3L]], identical(parsed, value), label = paste(label, "answer"))
    if (!back[[3L]]) expect_identical(back[[1L]], parsed, label = paste(label, "value"))
    back[[2L]]
  }
  original <- "a: [1, 2]\nb:\n  c: {d: [x, y]}\n  e: 1\nf: [3, 4]\ng: {h: 5}\n"
  changed <- "a: [1, 2]\nb:\n  c: {d: [x, z]}\n  e: 1\nf: [3, 4]\ng: {h: 5}\n"
  value <- parse_yaml(changed)
  # Read by its window and alike.
  expect_true(expect_read_back(original, changed, value))
  # The window reads otherwise than the value.
  expect_read_back(original, changed, parse_yaml(original))
  stale <- value
  stale$b$e <- 1
  expect_read_back(original, changed, stale)
  # A part outside the window differs: the part the original was found to
  # read as is not the value's part there.
  moved <- value
  moved$g$h <- 6L
  expect_true(expect_read_back(original, changed, value, moved))
  moved <- value
  moved$f <- c(3L, 5L)
  expect_true(expect_read_back(original, changed, value, moved))
  # Entries added and removed.
  added <- paste0(changed, "i: [7]\n")
  expect_read_back(original, added, parse_yaml(added))
  removed <- "a: [1, 2]\nf: [3, 4]\ng: {h: 5}\n"
  expect_read_back(original, removed, parse_yaml(removed))
  expect_read_back(original, removed, value)
  set.seed(20270103)
  for (name in edit_fixtures) {
    text <- read_fixture_text(name)
    x <- parse_yaml(text)
    for (round in 1:10) {
      edited <- random_edit(x)$value
      result <- format_yaml(edited, original = text)
      expect_read_back(text, result, edited, label = paste(name, round))
    }
  }
})

test_that("an unchanged value leaves the original as it is, found natively", {
  # The answer is made before the original's value is: a large original that
  # reads as the value costs no value of its own.
  text <- paste0("# head\n", paste0("k", 1:2000, ": [", 1:2000, ", x]  # c", collapse = "\n"), "\n")
  value <- parse_yaml(text)
  read <- read_against(text, value)
  expect_true(read$same)
  expect_identical(format_yaml(value, original = text), text)
  value$k1000[2] <- "y"
  read <- read_against(text, value)
  expect_false(read$same)
  # The parts alike are the value's own objects: the diff finds them at once.
  expect_true(identical(read$value$k999, value$k999))
  edited <- format_yaml(value, original = text)
  expect_identical(parse_yaml(edited), value)
  expect_identical(sum(strsplit(edited, "\n")[[1]] != strsplit(text, "\n")[[1]]), 1L)
})

test_that("the native comparison survives gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  text <- "a: [1, 2.5]\nb: {c: [x, y], d: ~}\n1: [k]\n"
  value <- parse_yaml(text)
  changed <- value
  changed$b$c <- c("x", "z")
  added <- changed
  added$z <- list(1L)
  gctorture(TRUE)
  same <- read_against(text, value)
  other <- read_against(text, changed)
  more <- read_against(text, added)
  edited <- format_yaml(changed, original = text)
  gctorture(FALSE)
  expect_true(same$same)
  expect_identical(same$value, value)
  expect_false(other$same)
  expect_identical(other$value, value)
  expect_identical(more$value, value)
  expect_identical(edited, "a: [1, 2.5]\nb: {c: [x, z], d: ~}\n1: [k]\n")
})

test_that("the native comparison never finds a value alike that identical() does not", {
  # A wrong "alike" would return the original unchanged as the edit of a
  # value it does not read as. Each pair: a text and a value that looks like
  # its reading, with merge keys and several documents where asked.
  alike <- function(text, value, multi = FALSE, merge = FALSE) {
    read <- quorvel:::read_original(text, multi, like = value, merge = merge)
    .Call(quorvel:::C_release_original_native, read$pointer)
    read$same
  }
  long <- strrep("abc ", 3000)
  pairs <- list(
    list("a: [1, 2, 3]", list(a = c(1, 2, 3))),
    list("a: [1, 2, 3]", list(a = structure(1:3, dim = 3L))),
    list("a: [1, 2, 3]", list(a = as.pairlist(list(1L, 2L, 3L)))),
    list("a: 1\nb: 2", as.pairlist(list(a = 1L, b = 2L))),
    list("a: ['1', '2']", list(a = factor(c("1", "2")))),
    list("a: 2001-01-02", list(a = as.Date("2001-01-02"))),
    list("a: [x, ~]", list(a = c("x", "NA"))),
    list("a: [1, ~]", list(a = c(1, NA))),
    list("a: [1.5, .nan]", list(a = c(1.5, NA))),
    list("a: [1.5, ~]", list(a = c(1.5, NaN))),
    list("a: [true, ~]", list(a = c(1L, NA))),
    list("a: 0.1", list(a = 0.1 * (1 + 2^-52))),
    list("a: 1", list(a = list(1L))),
    list("a: [1]", list(a = list(1L))),
    list("a: {b: 1}", list(a = list(1L))),
    list("a: {b: 1}", list(a = list(b = 1L, 1L))),
    list("a: 1", list(1L)),
    list("a: 1", stats::setNames(list(1L), "")),
    list("a: 1", stats::setNames(list(1L), NA)),
    list("~: 1", stats::setNames(list(1L), "")),
    list("'': 1", stats::setNames(list(1L), NA)),
    list("1: a", structure(list("a"), names = "", yaml_keys = list(1))),
    list("1: a", structure(list("a"), names = "1")),
    list("a: !x 1", list(a = "1")),
    list("a: 1", list(a = structure(1L, yaml_tag = "!x"))),
    list("a: 1", structure(list(a = 1L), extra = TRUE)),
    list("a: \u00e9", list(a = { s <- "\u00e9"; Encoding(s) <- "bytes"; s })),
    list(paste0("a: '", long, "x'"), list(a = paste0(long, "y"))),
    list(paste0("a: '", long, "'"), list(a = substr(long, 1, nchar(long) - 1L))),
    list("a: &v [1, 2]\nb: *v", list(a = 1:2, b = c(1L, 3L))),
    list("a: &v {p: 1}\nb: *v", list(a = list(p = 1L), b = list(p = 1))),
    list("a: &v {p: 1, q: 2}\nb:\n  <<: *v\n  q: 3", list(a = list(p = 1L, q = 2L),
                                                       b = list(q = 3L, p = 1L)), FALSE, TRUE),
    list("a: &v {p: 1, q: 2}\nb:\n  <<: *v\n  q: 3", list(a = list(p = 1L, q = 2L),
                                                       b = list(q = 3L, p = 2L)), FALSE, TRUE),
    list("a: &v {p: 1}\nb:\n  <<: *v", list(a = list(p = 1L), b = list(p = 1L)), FALSE, FALSE),
    list("--- 1\n--- [a]", list(1L, list("a")), TRUE),
    list("--- 1\n--- [a]", list(1, "a"), TRUE),
    list("--- {a: 1}\n--- {a: 1}", list(list(a = 1L), list(a = 1)), TRUE)
  )
  for (pair in pairs) {
    multi <- isTRUE(pair[3][[1]])
    merge <- isTRUE(pair[4][[1]])
    text <- pair[[1]]
    truth <- identical(parse_yaml(text, multi = multi, merge = merge), pair[[2]])
    expect_false(truth, label = text)
    expect_false(alike(text, pair[[2]], multi, merge), label = text)
  }
  # Values identical() finds alike, held as ALTREP vectors: the original
  # stays as it is, whichever way the comparison answers.
  for (pair in list(list("a: [1, 2, 3]", list(a = 1:3)),
                    list("a: ['1', '2']", list(a = as.character(1:2))),
                    list("[1, 2]", seq_len(2L)))) {
    expect_identical(format_yaml(pair[[2]], original = pair[[1]]), pair[[1]])
  }
  # The same over the suite's inputs, changed subtly at random places; an
  # edit towards each such value reads back as it or as its plain formatting.
  skip_if(length(suite_inputs()) == 0L, "the YAML test suite is not next to the package")
  set.seed(20270104)
  for (path in suite_inputs()) {
    text <- read_suite_input(path)
    multi <- stats::runif(1L) < 0.5
    merge <- grepl("<<", text, fixed = TRUE)
    x <- tryCatch(parse_yaml(text, multi = multi, merge = merge), error = function(e) NULL)
    if (is.null(x)) next
    for (round in 1:4) {
      value <- subtle_change(x)
      label <- paste(basename(path), round)
      if (alike(text, value, multi, merge)) {
        expect_identical(value, x, label = label)
      }
      if (round > 1L) next
      edited <- tryCatch(format_yaml(value, multi = multi, original = text, merge = merge),
                         quorvel_format_error = function(e) NULL,
                         quorvel_argument_error = function(e) NULL)
      if (is.null(edited)) next
      back <- parse_yaml(edited, multi = multi, merge = merge)
      plain <- parse_yaml(format_yaml(value, multi = multi), multi = multi, merge = merge)
      expect_true(identical(back, value) || identical(back, plain), label = label)
    }
  }
})
