# Editing with merge keys: the value is compared with the original read with
# merges; every `<<` line whose merged entries are unchanged stays, and a
# merged key whose value changed is written as an entry of the mapping's own.

compose_text <- function() {
  path <- test_path("fixtures", "compose.yaml")
  text <- rawToChar(readBin(path, "raw", file.size(path)))
  Encoding(text) <- "UTF-8"
  text
}

lines_of <- function(text) strsplit(text, "\n", fixed = TRUE)[[1]]

test_that("edits of a merged compose file keep its `<<` lines", {
  text <- compose_text()
  merge_lines <- grep("<<:", lines_of(text), value = TRUE, fixed = TRUE)
  expect_length(merge_lines, 3L)
  cases <- list(
    # An own key: its line alone changes.
    list(edit = function(x) {
      x$services$worker$image <- "registry.example.com/worker:2.5"
      x
    }, added = "    image: registry.example.com/worker:2.5   # pinned",
    removed = "    image: registry.example.com/worker:2.4   # pinned"),
    # A merged key: written as web's own entry, the `<<` stays.
    list(edit = function(x) {
      x$services$web$restart <- "on-failure"
      x
    }, added = "    restart: on-failure", removed = character(0)),
    # A merged mapping changed inside: the whole merged value becomes db's own.
    list(edit = function(x) {
      x$services$db$environment$TZ <- "Europe/Oslo"
      x
    }, added = c("    environment:", "      TZ: Europe/Oslo"), removed = character(0)),
    # A key new to a service, beside its merges.
    list(edit = function(x) {
      x$services$worker$stop_grace_period <- "1m"
      x
    }, added = "    stop_grace_period: 1m", removed = character(0))
  )
  for (case in cases) {
    value <- case$edit(read_yaml(test_path("fixtures", "compose.yaml"), merge = TRUE))
    edited <- format_yaml(value, original = text, merge = TRUE)
    expect_identical(parse_yaml(edited, merge = TRUE), value)
    expect_identical(setdiff(lines_of(edited), lines_of(text)), case$added)
    expect_identical(setdiff(lines_of(text), lines_of(edited)), case$removed)
    expect_identical(grep("<<:", lines_of(edited), value = TRUE, fixed = TRUE), merge_lines)
  }
})

test_that("edits that the `<<` cannot express still read as the value", {
  text <- compose_text()
  original <- parse_yaml(text, merge = TRUE)
  cases <- list(
    # A merged key taken away: web's merges are written out.
    function(x) {
      x$services$web$logging <- NULL
      x
    },
    # An own key taken away that the merge also brings (worker's restart).
    function(x) {
      x$services$worker$restart <- NULL
      x
    },
    # The anchored defaults changed, the services keep what they had.
    function(x) {
      x$`x-defaults`$restart <- "no"
      x
    },
    # Merged keys in another order.
    function(x) {
      x$services$web <- rev(x$services$web)
      x
    }
  )
  for (edit in cases) {
    value <- edit(original)
    edited <- format_yaml(value, original = text, merge = TRUE)
    expect_identical(parse_yaml(edited, merge = TRUE), value)
  }
  # The services the change does not touch keep their `<<` lines.
  value <- cases[[1]](original)
  edited <- lines_of(format_yaml(value, original = text, merge = TRUE))
  expect_true(all(c("    <<: *defaults") %in% edited))
})

test_that("an unchanged value gives the text back; without merge editing is as before", {
  text <- compose_text()
  merged <- parse_yaml(text, merge = TRUE)
  expect_identical(format_yaml(merged, original = text, merge = TRUE), text)
  raw <- parse_yaml(text)
  raw$services$worker$image <- "w:3"
  expect_identical(format_yaml(raw, original = text, merge = FALSE),
                   format_yaml(raw, original = text))
  # Read without merges, the edited text holds the `<<` entries as keys.
  expect_identical(parse_yaml(format_yaml(raw, original = text)), raw)
})

test_that("write_yaml(preserve = TRUE, merge = TRUE) edits the file in place", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeBin(charToRaw(compose_text()), path)
  value <- read_yaml(path, merge = TRUE)
  value$services$web$image <- "nginx:1.27"
  write_yaml(value, path, preserve = TRUE, merge = TRUE)
  written <- rawToChar(readBin(path, "raw", file.size(path)))
  expect_identical(written, format_yaml(value, original = compose_text(), merge = TRUE))
  expect_identical(read_yaml(path, merge = TRUE), value)
  expect_length(grep("<<:", lines_of(written), fixed = TRUE), 3L)
})

test_that("merge arguments and originals that cannot be merged are refused", {
  expect_identical(error_message(format_yaml(1, original = "a: 1", merge = NA)),
                   "Argument `merge` must be length 1 of non-missing value")
  expect_identical(error_message(write_yaml(1, tempfile(), merge = "yes")),
                   "Argument `merge` must be logical, not character")
  # Without `original` too, where a valid `merge` changes nothing.
  for (bad in list(NA, c(TRUE, FALSE), logical(0), "yes", 1)) {
    error <- tryCatch(format_yaml(1, merge = bad), error = identity)
    expect_s3_class(error, "quorvel_argument_error")
    expect_match(conditionMessage(error), "^Argument `merge` must be")
    expect_identical(conditionCall(error)[[1]], as.name("format_yaml"))
  }
  expect_identical(format_yaml(list(a = 1L), merge = TRUE), "a: 1")
  # Documents given as one value are refused as without merge.
  error <- tryCatch(format_yaml(list(1L, 2L), original = "a: 1\n---\nb: 2", merge = TRUE),
                    error = identity)
  expect_s3_class(error, "quorvel_argument_error")
  error <- tryCatch(format_yaml(list(a = 1L), original = "a: {<<: 5}", merge = TRUE),
                    error = identity)
  expect_s3_class(error, "quorvel_value_error")
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines("a:\n  <<: 5", path)
  error <- tryCatch(write_yaml(list(a = 1L), path, preserve = TRUE, merge = TRUE),
                    error = identity)
  expect_s3_class(error, "quorvel_value_error")
  expect_identical(error$file, path)
  expect_identical(readLines(path), c("a:", "  <<: 5"))
})

test_that("an edit with merge keys reads its original once", {
  # The one read gives the value with and without merges: its merged value
  # is parse_yaml's, or NULL where only a read with merges can tell it (a
  # merge key inside a mapping key, a merge key that cannot be merged).
  texts <- list(
    compose_text(),
    "base: &b {x: 1, y: 2}\nm:\n  <<: *b\n  y: 3\n",
    "a: &a {p: 1}\nb: &b {q: 2}\nc:\n  <<: [*a, *b]\n  r: 3\n",
    "a: &a {p: 1, <<: {s: 4}}\nc: !t\n  <<: *a\n  '<<': quoted\n",
    "- &a {p: 1}\n- <<: *a\n  n:\n    <<: *a\n    p: 2\n"
  )
  for (text in texts) {
    for (multi in c(FALSE, TRUE)) {
      read <- quorvel:::read_original(text, multi, merge = TRUE)
      .Call(quorvel:::C_release_original_native, read$pointer)
      expect_identical(read$merged, list(parse_yaml(text, multi = multi, merge = TRUE)),
                       label = text)
      expect_identical(read$value, parse_yaml(text, multi = multi), label = text)
    }
  }
  read <- quorvel:::read_original("c: 1\n", FALSE)
  .Call(quorvel:::C_release_original_native, read$pointer)
  expect_null(read$merged)
  for (text in c("? {<<: {a: 1}}\n: v\n", "m:\n  <<: scalar\n")) {
    read <- quorvel:::read_original(text, FALSE, merge = TRUE)
    .Call(quorvel:::C_release_original_native, read$pointer)
    expect_null(read$merged, label = text)
  }
  # Each edit, the one the `<<` lines express and those it cannot, reads the
  # original once, for both the edit towards the value as written and the
  # one towards the value with its merges written out.
  text <- compose_text()
  reads <- new.env()
  reads$count <- 0L
  counted <- bquote(if (identical(text, .(text))) {
    assign("count", get("count", envir = .(reads)) + 1L, envir = .(reads))
  })
  for (name in c("read_original", "parse_yaml")) {
    suppressMessages(trace(name, counted, print = FALSE, where = asNamespace("quorvel")))
  }
  on.exit(for (name in c("read_original", "parse_yaml")) {
    suppressMessages(untrace(name, where = asNamespace("quorvel")))
  }, add = TRUE)
  original <- parse_yaml(text, merge = TRUE)
  edits <- list(
    function(x) { x$services$worker$image <- "w:2"; x },
    function(x) { x$services$web$logging <- NULL; x },
    function(x) { x$services$web <- rev(x$services$web); x }
  )
  for (edit in edits) {
    reads$count <- 0L
    value <- edit(original)
    edited <- format_yaml(value, original = text, merge = TRUE)
    expect_identical(reads$count, 1L)
    expect_identical(parse_yaml(edited, merge = TRUE), value)
  }
})

test_that("the one read of a merged original survives gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  text <- "base: &b {x: 1, y: [2]}\nm:\n  <<: *b\n  y: 3\n"
  value <- parse_yaml(text, merge = TRUE)
  value$m$x <- 5L
  gctorture(TRUE)
  read <- quorvel:::read_original(text, FALSE, merge = TRUE)
  edited <- format_yaml(value, original = text, merge = TRUE)
  gctorture(FALSE)
  .Call(quorvel:::C_release_original_native, read$pointer)
  expect_identical(read$merged, list(parse_yaml(text, merge = TRUE)))
  expect_identical(parse_yaml(edited, merge = TRUE), value)
})
