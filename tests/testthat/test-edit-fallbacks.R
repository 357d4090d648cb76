# What an edit may return: a text that reads back as the value, or an error
# with nothing written; the check that decides it, the ladder of strategies
# it tries, and the bytes every strategy keeps.

# The value a text reads as, or the error it gives.
read_or_error <- function(text, multi = FALSE) {
  tryCatch(parse_yaml(text, multi = multi), error = function(e) structure("error", class = "read_error"))
}

test_that("new content before lines a block scalar would take reads back as the value", {
  # Each edit adds, after the last child of a nested collection, an entry or
  # item that is or holds a block scalar; the lines after it (a deeper
  # comment, a whitespace-only line) would be content of that scalar.
  cases <- list(
    "an entry before a deep comment" = list(
      original = "a:\n  b: 1\n      # deep comment\nc: 2\n",
      change = function(v) { v$a$n <- "x\ny"; v }),
    "an item before a deep comment" = list(
      original = "l:\n  - 1\n      # deep\nc: 2\n",
      change = function(v) { v$l <- list(1L, "x\ny"); v }),
    "an entry before a deep comment, CRLF" = list(
      original = "a:\r\n  b: 1\r\n      # deep comment\r\nc: 2\r\n",
      change = function(v) { v$a$n <- "x\ny"; v }),
    "an entry holding a block scalar in a mapping" = list(
      original = "a:\n  b: 1\n        # deep\n   \nc: 2\n",
      change = function(v) { v$a$m <- list(k = "p\nq\n"); v }),
    "an entry after a block scalar whose last line holds only spaces" = list(
      original = "code: |2\n    indented\n   \n",
      change = function(v) { v$added <- 1L; v }),
    "an entry after a folded one" = list(
      original = "code: >2\n    indented\n   \n",
      change = function(v) { v$added <- 1L; v })
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    value <- case$change(parse_yaml(case$original))
    result <- format_yaml(value, original = case$original)
    expect_identical(read_or_error(result), value, label = label)
  }
})

test_that("a child added after the last one goes after the deeper lines that follow it", {
  # Spliced, the comment and whitespace-only lines deeper than the children
  # keep their place above the new node (where a block scalar cannot take
  # them), and the lines at the children's column or less stay below it.
  cases <- list(
    "an entry" = list(
      original = "a:\n  b: 1\n      # deep comment\nc: 2\n",
      change = function(v) { v$a$n <- "x\ny"; v },
      result = "a:\n  b: 1\n      # deep comment\n  \"n\": |-\n    x\n    y\nc: 2\n"),
    "an item" = list(
      original = "l:\n  - 1\n      # deep\nc: 2\n",
      change = function(v) { v$l <- list(1L, "x\ny"); v },
      result = "l:\n  - 1\n      # deep\n  - |-\n    x\n    y\nc: 2\n"),
    "an entry, CRLF" = list(
      original = "a:\r\n  b: 1\r\n      # deep comment\r\nc: 2\r\n",
      change = function(v) { v$a$n <- "x\ny"; v },
      result = "a:\r\n  b: 1\r\n      # deep comment\r\n  \"n\": |-\r\n    x\r\n    y\r\nc: 2\r\n"),
    "an item, CRLF" = list(
      original = "l:\r\n  - 1\r\n      # deep\r\n\r\nc: 2\r\n",
      change = function(v) { v$l <- list(1L, "x\ny"); v },
      result = "l:\r\n  - 1\r\n      # deep\r\n  - |-\r\n    x\r\n    y\r\n\r\nc: 2\r\n"),
    "past blank and whitespace-only lines, before a shallow comment" = list(
      original = "a:\n  b: 1\n\n        # deep\n   \n  # about the end\nc: 2\n",
      change = function(v) { v$a$m <- list(k = "p\nq\n"); v },
      result = paste0("a:\n  b: 1\n\n        # deep\n   \n  m:\n    k: |\n      p\n      q\n",
                      "  # about the end\nc: 2\n")),
    "after the last root entry" = list(
      original = "a: 1\n   # deep\n# last\n",
      change = function(v) { v$n <- "x\ny"; v },
      result = "a: 1\n   # deep\n\"n\": |-\n  x\n  y\n# last\n")
  )
  expect_edit_table(cases, "splices")
})

test_that("a child changed into a block scalar keeps the deeper lines after it", {
  # Spliced, the new block scalar starts its lines deeper than the comment
  # and white-space lines that follow the child, so they stay comments after
  # it; where an indentation indicator fixes its depth, the string is quoted.
  deep <- "a:\n  b: 1\n      # deep comment\nc: 2\n"
  items <- "l:\n  - 0\n  - 1\n      # deep\nc: 2\n"
  crlf <- function(x) gsub("\n", "\r\n", x, fixed = TRUE)
  cases <- list(
    "an entry" = list(
      original = deep,
      change = function(v) { v$a$b <- "x\ny"; v },
      result = "a:\n  b: |-\n       x\n       y\n      # deep comment\nc: 2\n"),
    "an item" = list(
      original = items,
      change = function(v) { v$l <- list(0L, "x\ny"); v },
      result = "l:\n  - 0\n  - |-\n       x\n       y\n      # deep\nc: 2\n"),
    "an entry, CRLF" = list(
      original = crlf(deep),
      change = function(v) { v$a$b <- "x\ny"; v },
      result = crlf("a:\n  b: |-\n       x\n       y\n      # deep comment\nc: 2\n")),
    "an item, CRLF" = list(
      original = crlf(items),
      change = function(v) { v$l <- list(0L, "x\ny"); v },
      result = crlf("l:\n  - 0\n  - |-\n       x\n       y\n      # deep\nc: 2\n")),
    "a nested mapping holding a block scalar" = list(
      original = deep,
      change = function(v) { v$a$b <- list(k = "x\ny"); v },
      result = "a:\n  b:\n       k: |-\n         x\n         y\n      # deep comment\nc: 2\n"),
    "past blank and whitespace-only lines" = list(
      original = "a:\n  b: 1\n\n        # deep\n   \n  # about the end\nc: 2\n",
      change = function(v) { v$a$b <- "x\ny"; v },
      result = paste0("a:\n  b: |-\n         x\n         y\n\n        # deep\n   \n",
                      "  # about the end\nc: 2\n")),
    "a line of spaces, before the next document" = list(
      original = "a: short\n   \n---\nb: 2\n",
      change = function(v) { v$a <- "x\ny"; v },
      result = "a: |-\n    x\n    y\n   \n---\nb: 2\n"),
    "a block scalar's header and its comment kept" = list(
      original = "a:\n  b: |  # note\n      old\n    # deep\nc: 2\n",
      change = function(v) { v$a$b <- "x\ny\n"; v },
      result = "a:\n  b: |  # note\n     x\n     y\n    # deep\nc: 2\n"),
    "an item's block scalar header kept" = list(
      original = "a:\n  - |\n      old\n    # deep\nc: 2\n",
      change = function(v) { v$a[[1L]] <- "x\ny\n"; v },
      result = "a:\n  - |\n     x\n     y\n    # deep\nc: 2\n"),
    "not the last child" = list(
      original = "a:\n  b: 1\n      # deep comment\n  c: 3\n",
      change = function(v) { v$a$b <- "x\ny"; v },
      result = "a:\n  b: |-\n       x\n       y\n      # deep comment\n  c: 3\n"),
    "an indentation indicator" = list(
      original = deep,
      change = function(v) { v$a$b <- "  x\ny"; v },
      result = "a:\n  b: \"  x\\ny\"\n      # deep comment\nc: 2\n"),
    # An item's collection holding a block scalar goes under its "-", whose
    # line cannot shift; one without stays on the "-" line.
    "an item's mapping holding a block scalar" = list(
      original = items,
      change = function(v) { v$l <- list(0L, list(p = 1L, q = "x\ny")); v },
      result = "l:\n  - 0\n  -\n       p: 1\n       q: |-\n         x\n         y\n      # deep\nc: 2\n"),
    "an item's sequence holding a block scalar, indentless" = list(
      original = "l:\n- 0\n- 1\n  # deep\nc: 2\n",
      change = function(v) { v$l <- list(0L, c("z", "x\ny")); v },
      result = "l:\n- 0\n-\n   - z\n   - |-\n     x\n     y\n  # deep\nc: 2\n"),
    "a root item's mapping holding a block scalar" = list(
      original = "# top\n- x\n    # deep\n",
      change = function(v) list(list(p = 1L, q = "x\ny")),
      result = "# top\n-\n     p: 1\n     q: |-\n       x\n       y\n    # deep\n"),
    "an item's mapping without one" = list(
      original = items,
      change = function(v) { v$l <- list(0L, list(p = 1L, q = 2L)); v },
      result = "l:\n  - 0\n  - p: 1\n    q: 2\n      # deep\nc: 2\n")
  )
  expect_edit_table(cases, "splices")
})

test_that("a root rewritten whole takes a block scalar's lines of spaces that are content", {
  # Under an indentation indicator, a line of more spaces than the indicator
  # gives is content, however deep the first line is: it belongs to the root
  # and goes with it, where no line of it may stay behind. Lines no deeper
  # than the indentation are blank lines after the root, and stay.
  suppressMessages(trace("edit_node", quote(quorvel:::edit_unfit("splices refused")),
                         print = FALSE, where = asNamespace("quorvel")))
  on.exit(suppressMessages(untrace("edit_node", where = asNamespace("quorvel"))), add = TRUE)
  cases <- list(
    "literal" = c("x: 1\ncode: |2\n    indented\n   \n",
                  "x: 2\ncode: |2\n    indented\n   \n"),
    "folded" = c("x: 1\ncode: >2\n    indented\n   \n",
                 "x: 2\ncode: |2\n    indented\n   \n"),
    "several lines, strip" = c("x: 1\ncode: |1-\n  a\n  \n\n# end\n",
                               "x: 2\ncode: |2-\n   a\n   \n\n# end\n"),
    "a blank line after it" = c("x: 1\ncode: |2\n    indented\n  \n",
                                "x: 2\ncode: |2\n    indented\n  \n")
  )
  for (label in names(cases)) {
    original <- cases[[label]][1L]
    value <- parse_yaml(original)
    value$x <- 2L
    outcome <- edit_with_outcome(value, original)
    expect_identical(outcome$how, "roots", label = label)
    expect_identical(outcome$text, cases[[label]][2L], label = label)
    expect_identical(parse_yaml(outcome$text), value, label = label)
  }
})

test_that("write_yaml(preserve = TRUE) keeps a block scalar's whitespace-only last line", {
  # format_yaml writes text that starts with spaces with an indentation
  # indicator; a last line of spaces only is content there.
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  strings <- c("  indented\n \n", "  indented\n  \n", "  a\n \n \n", "  a\n   b\n \n")
  for (string in strings) {
    for (added in list(1L, "x\ny")) {
      write_yaml(list(code = string), path)
      x <- read_yaml(path)
      x$added <- added
      write_yaml(x, path, preserve = TRUE)
      expect_identical(read_yaml(path), x, label = deparse(c(string, added)))
    }
  }
})

test_that("a document replaced in a file with CR line ends reads back, the rest kept", {
  # A value that formats as null: a text that does not read at all once
  # passed the check as reading as null.
  original <- "---\r- |-\r  x\r---\rb: 1\r"
  for (value in list(NULL, NA)) {
    result <- format_yaml(value, original = original)
    expect_null(read_or_error(result))
    expect_true(endsWith(result, "---\rb: 1\r"))
  }
  multi <- format_yaml(list(NULL, list(b = 1L)), multi = TRUE, original = original)
  expect_identical(read_or_error(multi, multi = TRUE), list(NULL, list(b = 1L)))
  expect_true(endsWith(multi, "---\rb: 1\r"))
})

test_that("the check reads an edited text as the whole read does, on shapes a window could miss", {
  # Each pair: an original and an edited text; the check's read back (by a
  # window where the text has one) must give what parse_yaml gives, or fail
  # where it fails.
  pairs <- list(
    "a byte order mark on a line of its own" = c("a: 1\nb: 2\nc: 3\n", "a: 1\n\ufeff\nb: 2\nc: 3\n"),
    "a byte order mark before a key" = c("a: 1\nb: 2\nc: 3\n", "a: 1\n\ufeffb: 2\nc: 3\n"),
    "empty keys on both sides of the edge" = c("a: 1\n: 2\nb: 3\n", "a: 1\n: 2\n: 4\nb: 3\n"),
    "an empty key after the window" = c("a: 1\nb: 2\n: 3\nc: 4\n", "a: 1\nb: 5\n: 3\nc: 4\n"),
    "an explicit key, then a ': v' entry" = c("a: 1\n: v\nb: 2\n", "a: 1\n? k\n: v\nb: 2\n"),
    "an explicit key before an empty key" = c("x: 1\na: 1\n: v\nb: 2\n", "x: 2\n? a\n: v\nb: 2\n"),
    "a deep comment after new lines" = c("a:\n  b: 1\n      # deep\nc: 2\n",
                                         "a:\n  b: 1\n  n: |\n    x\n      # deep\nc: 2\n"),
    "blank lines after a new keep block scalar" = c("a:\n  b: 1\n\n\nc: 2\n",
                                                    "a:\n  b: 1\n  n: |+\n    x\n\n\nc: 2\n"),
    "the first root entry taken away" = c("a: 1\nb: 2\n", "b: 2\n")
  )
  for (label in names(pairs)) {
    original <- pairs[[label]][1L]
    edited <- pairs[[label]][2L]
    back <- tryCatch(read_edited_back(original, edited),
                     error = function(e) structure("error", class = "read_error"))
    expect_identical(back, read_or_error(edited), label = label)
  }
})

test_that("no strategy changes a byte after the first document without multi", {
  # The front matter of an .Rmd, and documents 2..n of a stream read without
  # `multi`: the document is rewritten in place, and what follows it kept.
  cases <- list(
    "documents after the first" = list(
      original = "a: short\n   \n---\nb: 2\n---\nc: 3\n", after = "---\nb: 2\n---\nc: 3\n"),
    "an .Rmd body" = list(
      original = "---\ntitle: short\n   \n---\n\n# Heading\n\nText: with a colon {r}\n",
      after = "---\n\n# Heading\n\nText: with a colon {r}\n"),
    "after an explicit end" = list(
      original = "a: short\n  \n...\nnot: [yaml\n", after = "...\nnot: [yaml\n"),
    "CRLF" = list(original = "a: short\r\n   \r\n---\r\nb: 2\r\n", after = "---\r\nb: 2\r\n"),
    "a byte order mark" = list(original = "\ufeffa: short\n   \n---\nb: 2\n", after = "---\nb: 2\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    value <- parse_yaml(case$original)
    value[[1L]] <- "x\ny"
    result <- format_yaml(value, original = case$original)
    expect_identical(read_or_error(result), value, label = label)
    expect_true(endsWith(result, case$after), label = label)
    expect_identical(startsWith(result, "\ufeff"), startsWith(case$original, "\ufeff"), label = label)
  }
  # The text the plain formatting ends with a line break (a block scalar
  # keeping its line feeds) is not given a second one.
  for (string in c("x\n\n", "  x\n \n", "x\n")) {
    original <- "%YAML 1.2\n---\n# c\na: short\n   \n...\n"
    value <- list(a = string)
    result <- format_yaml(value, original = original)
    expect_identical(read_or_error(result), value, label = deparse(string))
    expect_true(startsWith(result, "%YAML 1.2\n---\n# c\n"), label = deparse(string))
    expect_true(endsWith(result, "\n...\n"), label = deparse(string))
  }
  # The same through write_yaml(preserve = TRUE): the body stays.
  path <- tempfile(fileext = ".Rmd")
  on.exit(unlink(path))
  writeBin(charToRaw(cases[[2L]]$original), path)
  value <- read_yaml(path)
  value$title <- "x\ny"
  write_yaml(value, path, preserve = TRUE)
  written <- rawToChar(readBin(path, "raw", 1e4))
  expect_true(endsWith(written, cases[[2L]]$after))
  expect_identical(read_yaml(path), value)
})

test_that("with multi, a document rewritten whole keeps the documents around it", {
  original <- "# head\na: short\n   \n---\nb: 2  # two\n---\nc: 3  # three\n"
  value <- parse_yaml(original, multi = TRUE)
  value[[1L]]$a <- "x\ny"
  outcome <- edit_with_outcome(value, original, multi = TRUE)
  expect_identical(read_or_error(outcome$text, multi = TRUE), value)
  expect_true(startsWith(outcome$text, "# head\n"))
  expect_true(endsWith(outcome$text, "---\nb: 2  # two\n---\nc: 3  # three\n"))
})

test_that("the ladder tries its strategies in order and says which made the text", {
  expect_identical(names(quorvel:::edit_strategies),
                   c("appended", "splices", "target_splices", "roots", "documents"))
  cases <- list(
    list(original = "a: 1  # one\nb: 2\n", change = function(v) { v$b <- 3L; v },
         how = "splices"),
    list(original = "a: 1  # one\nb: 2\n", change = function(v) v, how = "unchanged"),
    list(original = "# only a comment\n", change = function(v) list(a = 1L), how = "appended"),
    # An item's mapping goes under its "-", deeper than the line of spaces
    # after it, which its block scalar would take otherwise.
    list(original = "- short\n     \n---\nb: 2\n",
         change = function(v) { v[[1L]] <- list(k = "x\ny"); v }, how = "splices"),
    # A root's mapping cannot: its lines start at the root's column, and the
    # line of spaces goes with the document rewritten.
    list(original = "short\n     \n---\nb: 2\n",
         change = function(v) list(k = "x\ny"), how = "documents")
  )
  for (case in cases) {
    value <- case$change(parse_yaml(case$original))
    outcome <- edit_with_outcome(value, case$original)
    expect_identical(outcome$how, case$how, label = case$original)
    expect_identical(read_or_error(outcome$text), value, label = case$original)
  }
})

test_that("an edit no strategy can make fails with a format error, nothing written", {
  # Every strategy made to give a text that does not read back: its splices
  # applied to a text that is not YAML.
  suppressMessages(trace("apply_splices", quote({
    edit$text <- "a: ["
    edit$count <- 0L
  }), print = FALSE, where = asNamespace("quorvel")))
  on.exit(suppressMessages(untrace("apply_splices", where = asNamespace("quorvel"))),
          add = TRUE)
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path), add = TRUE)
  writeLines("a: 1  # one", path)
  before <- readBin(path, "raw", 100)
  expect_error(format_yaml(list(a = 2L), original = "a: 1\n"),
               class = "quorvel_format_error", regexp = "reads back")
  expect_error(write_yaml(list(a = 2L), path, preserve = TRUE), class = "quorvel_format_error")
  expect_identical(readBin(path, "raw", 100), before)
})

test_that("a condition raised inside the edit ends it, nothing written", {
  # Only the edit's own signal moves the ladder on: an error from inside (a
  # handler, a time limit, an allocation) ends the call with that error.
  suppressMessages(trace("edit_node", quote(stop("raised inside the edit")), print = FALSE,
                         where = asNamespace("quorvel")))
  on.exit(suppressMessages(untrace("edit_node", where = asNamespace("quorvel"))), add = TRUE)
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path), add = TRUE)
  writeLines(c("a: 1  # one", "b: 2"), path)
  before <- readBin(path, "raw", 100)
  expect_error(format_yaml(list(a = 2L, b = 2L), original = "a: 1  # one\nb: 2\n"),
               "raised inside the edit")
  expect_error(write_yaml(list(a = 2L, b = 2L), path, preserve = TRUE), "raised inside the edit")
  expect_identical(readBin(path, "raw", 100), before)
})

test_that("a time limit ends an edit with nothing written, or lets it finish as without one", {
  skip_on_cran()
  entries <- sprintf("key%05d: value %d  # note", seq_len(20000L), seq_len(20000L))
  original <- paste0(paste(entries, collapse = "\n"), "\n")
  value <- parse_yaml(original)
  value$key00100 <- "changed"
  value$key15000 <- list("x", "y")
  expected <- format_yaml(value, original = original)
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  for (limit in c(0.01, 0.02, 0.05, 0.1, 0.2, 0.4)) {
    writeBin(charToRaw(original), path)
    result <- tryCatch({
      setTimeLimit(elapsed = limit, transient = TRUE)
      on.exit(setTimeLimit(), add = TRUE)
      write_yaml(value, path, preserve = TRUE)
      "written"
    }, error = function(e) "stopped")
    setTimeLimit()
    written <- rawToChar(readBin(path, "raw", 2e6))
    # The limit may also strike after the file was written: the file then
    # holds the edit's text; never another one.
    expect_true(identical(written, expected) || (result == "stopped" && identical(written, original)),
                label = paste("limit", limit))
  }
})

test_that("an original that is not UTF-8 fails as parse_yaml fails on it", {
  skip_if_not(isTRUE(l10n_info()[["UTF-8"]]))
  for (original in list("a: \xe9\n", c("a: 1", "b: \xe9"))) {
    expected <- tryCatch(parse_yaml(original), error = identity)
    expect_s3_class(expected, "quorvel_error")
    got <- tryCatch(format_yaml(list(a = "x"), original = original), error = identity)
    expect_identical(class(got), class(expected))
    expect_identical(conditionMessage(got), conditionMessage(expected))
  }
})

test_that("arguments are checked before the original is read", {
  # A bad flag or width fails with its own message though `original` is not
  # YAML; with preserve, before the file is read.
  expect_error(format_yaml(1, multi = NA, original = "a: ["), "`multi` must be length 1")
  expect_error(format_yaml(1, width = 0, original = "a: ["), "`width` must be NULL")
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines("a: [", path)
  expect_error(write_yaml(1, path, width = "80", preserve = TRUE), "`width` must be NULL",
               class = "quorvel_argument_error")
  expect_error(write_yaml(1, path, multi = 1, preserve = TRUE),
               "Argument `multi` must be logical, not double", class = "quorvel_argument_error")
  expect_error(write_yaml(1, c(path, path), preserve = TRUE),
               "`path` must be a single, non-missing string", class = "quorvel_argument_error")
})

test_that("a node's fields and a document rewritten in place survive gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  text <- "a: [1, {b: c}]\nd: 2\n"
  map <- quorvel:::read_original(text, FALSE)
  on.exit(.Call(quorvel:::C_release_original_native, map$pointer))
  gctorture(TRUE)
  fields <- .Call(quorvel:::C_source_map_node_native, map$pointer, 3L)
  # A root mapping whose block scalar a deeper white-space line would join:
  # only the document written anew reads back.
  rewritten <- format_yaml(list(k = "x\ny"), original = "short\n     \n---\nb: 2\n")
  gctorture(FALSE)
  expect_identical(fields[c("start", "end", "parent")], c(start = 3L, end = 14L, parent = 1L))
  expect_identical(rewritten, "k: |-\n  x\n  y\n---\nb: 2\n")
})

test_that("random edits never change a byte after the first document without multi", {
  # Each fixture as front matter before an .Rmd body, and before more
  # documents; whatever strategy makes the text, what follows the first
  # document keeps its bytes.
  set.seed(20270103)
  files <- file.path(test_path("fixtures", "editing"),
                     c("pkgdown.yml", "workflow.yml", "deployment.yaml"))
  tails <- c("---\n\n# Results\n\nSome text: with {r} and [links].\n",
             "---\nsecond: [x, y]\n# after\n---\nthird: 3\n")
  for (file in files) {
    front <- rawToChar(readBin(file, "raw", 1e6))
    Encoding(front) <- "UTF-8"
    for (tail in tails) {
      original <- paste0("---\n", front, if (!endsWith(front, "\n")) "\n", tail)
      x <- parse_yaml(original)
      for (round in 1:15) {
        edit <- random_edit(x)
        outcome <- edit_with_outcome(edit$value, original)
        label <- paste(basename(file), round, outcome$how)
        expect_true(endsWith(outcome$text, tail), label = label)
        back <- read_or_error(outcome$text)
        expect_true(identical(back, edit$value) ||
                      identical(back, parse_yaml(format_yaml(edit$value))), label = label)
      }
    }
  }
})
