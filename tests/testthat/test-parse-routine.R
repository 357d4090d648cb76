# The parsing routines' own steps: empty input, several text elements read as
# one text, the first document only with multi = FALSE, files read whole, and
# R conditions raised inside a call reaching the caller unchanged.

test_that("empty input gives NULL, or no documents with multi", {
  cases <- list(
    list(text = character(0), multi = FALSE, expected = NULL),
    list(text = character(0), multi = TRUE, expected = NULL),
    list(text = "", multi = FALSE, expected = NULL),
    list(text = "", multi = TRUE, expected = list()),
    list(text = "# only a comment", multi = TRUE, expected = list())
  )
  for (case in cases) {
    expect_identical(parse_yaml(case$text, multi = case$multi), case$expected,
                     label = paste(deparse(case$text), case$multi))
  }
})

test_that("several elements read as the text joined with line feeds", {
  cases <- list(
    c("a: 1", "b: 2"),
    c("- x", "", "- y"),
    c("key: |", "  line one", "  line two"),
    c("--- 1", "--- 2")
  )
  for (text in cases) {
    for (multi in c(FALSE, TRUE)) {
      expect_identical(parse_yaml(text, multi = multi),
                       parse_yaml(paste(text, collapse = "\n"), multi = multi),
                       label = paste(deparse(text), multi))
    }
  }
})

test_that("a parse error in a later element is reported at its joined position", {
  split <- error_message(parse_yaml(c("a: 1", "b: [x,")))
  joined <- error_message(parse_yaml("a: 1\nb: [x,"))
  expect_identical(split, joined)
  expect_match(split, "^YAML parse error: ")
  expect_match(split, "line 2")
})

test_that("with multi = FALSE only the first document is loaded", {
  text <- "a: 1\n---\n["
  expect_identical(parse_yaml(text), list(a = 1L))
  expect_match(error_message(parse_yaml(text, multi = TRUE)), "^YAML parse error: ")
  expect_identical(parse_yaml("--- 1\n--- 2", multi = TRUE), list(1L, 2L))
})

test_that("strings in other encodings are parsed as their UTF-8 text", {
  latin1 <- string_of_bytes(c(charToRaw("k: caf"), as.raw(0xe9)), "latin1")
  expect_identical(parse_yaml(latin1), list(k = "caf\u00e9"))
  expect_identical(parse_yaml(c("a: 1", latin1)), list(a = 1L, k = "caf\u00e9"))
})

test_that("read_yaml reads the whole file as parse_yaml reads its text", {
  dir <- tempfile("quorvel-read-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  texts <- list(empty = "", scalar = "42", mapping = "a: [1, 2]\nb: text\n",
                documents = "--- 1\n--- two\n", unicode = "k: caf\u00e9\n",
                no_final_line_feed = "a: 1")
  for (label in names(texts)) {
    path <- file.path(dir, paste0(label, ".yaml"))
    writeBin(charToRaw(enc2utf8(texts[[label]])), path)
    for (multi in c(FALSE, TRUE)) {
      expect_identical(read_yaml(path, multi = multi), parse_yaml(texts[[label]], multi = multi),
                       label = paste(label, multi))
    }
  }
  expect_null(read_yaml(file.path(dir, "empty.yaml")))
  expect_identical(read_yaml(file.path(dir, "empty.yaml"), multi = TRUE), list())
})

test_that("a file written by write_yaml reads back as its value", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  value <- list(name = "quorvel", sizes = c(1L, 2L), nested = list(flag = TRUE))
  write_yaml(value, path)
  expect_identical(read_yaml(path), value)
  write_yaml(value, path, append = TRUE)
  expect_identical(read_yaml(path, multi = TRUE), list(value, value))
})

test_that("handlers are validated before empty text is returned", {
  expect_identical(error_message(parse_yaml(character(0), handlers = 1)),
                   error_message(parse_yaml("a", handlers = 1)))
  expect_identical(error_message(parse_yaml("a", multi = NA, handlers = 1)),
                   "Argument `multi` must be length 1 of non-missing value")
  missing <- file.path(tempdir(), "quorvel-no-file.yaml")
  expect_identical(error_message(read_yaml(missing, handlers = 1)),
                   error_message(parse_yaml("a", handlers = 1)))
  expect_identical(error_message(read_yaml(c("a", "b"), handlers = 1)),
                   "`path` must be a single, non-missing string")
})

test_that("an R condition raised in a handler reaches the caller unchanged", {
  custom <- structure(class = c("quorvel_test_error", "error", "condition"),
                      list(message = "boom", call = NULL))
  raise_custom <- list("!h" = function(x) stop(custom))
  for (attempt in 1:2) {
    caught <- tryCatch(parse_yaml("a: !h x", handlers = raise_custom),
                       quorvel_test_error = identity)
    expect_identical(caught, custom, label = paste("attempt", attempt))
  }
  plain <- tryCatch(parse_yaml("!h x", handlers = list("!h" = function(x) stop("boom %d"))),
                    error = identity)
  expect_identical(conditionMessage(plain), "boom %d")
  interrupt <- structure(class = c("interrupt", "condition"), list())
  signalled <- tryCatch(
    parse_yaml("[!h x]", handlers = list("!h" = function(x) signalCondition(interrupt))),
    interrupt = function(condition) "interrupted")
  expect_identical(signalled, "interrupted")
  warned <- local({
    old <- options(warn = 2)
    on.exit(options(old))
    tryCatch(parse_yaml("!h x", handlers = list("!h" = function(x) warning("careful"))),
             error = conditionMessage)
  })
  expect_match(warned, "careful", fixed = TRUE)
  expect_identical(parse_yaml("a: 1"), list(a = 1L))
})

test_that("a user interrupt while a handler runs ends the call as that interrupt", {
  skip_on_os("windows")
  interrupting <- list("!h" = function(x) {
    tools::pskill(Sys.getpid(), tools::SIGINT)
    for (i in 1:100) Sys.sleep(0.01)  # R notices the pending interrupt here
    "not interrupted"
  })
  outcome <- tryCatch(parse_yaml("a: !h x", handlers = interrupting),
                      interrupt = function(condition) class(condition))
  expect_identical(outcome, c("interrupt", "condition"))
  expect_identical(parse_yaml("a: 1"), list(a = 1L))
})

test_that("a handler may call the package again", {
  nested <- list("!yaml" = function(x) parse_yaml(x))
  expect_identical(parse_yaml("inner: !yaml '[1, 2]'", handlers = nested),
                   list(inner = c(1L, 2L)))
  failing <- list("!yaml" = function(x) parse_yaml(x))
  expect_match(error_message(parse_yaml("inner: !yaml '[1, '", handlers = failing)),
               "^YAML parse error: ")
})

test_that("dbg_yaml prints the joined text's dump and returns NULL invisibly", {
  expect_output(expect_invisible(dbg_yaml("a: 1")))
  expect_identical(capture.output(dbg_yaml(c("a: 1", "b: [x, y]"))),
                   capture.output(dbg_yaml("a: 1\nb: [x, y]")))
  expect_output(expect_null(dbg_yaml("a")))
  expect_true(length(capture.output(dbg_yaml(""))) >= 1)
  expect_output(dbg_yaml(character(0)), NA)
  expect_match(error_message(dbg_yaml("a: [")), "^YAML parse error: ")
})

test_that("parsing holds under gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  handlers <- list("!up" = function(x) toupper(x))
  gctorture(TRUE)
  parsed <- parse_yaml(c("a: [1, 2]", "b: !up k", "c: {d: ~}"), handlers = handlers)
  caught <- tryCatch(parse_yaml("!h x", handlers = list("!h" = function(x) stop("boom"))),
                     error = conditionMessage)
  gctorture(FALSE)
  expect_identical(parsed, list(a = c(1L, 2L), b = "K", c = list(d = NULL)))
  expect_identical(caught, "boom")
})
