# Argument checks of the five functions: the exact messages, and which check
# wins when several arguments are bad (the first in each routine's order).

flag_cases <- function(name, call_with) {
  cases <- list(
    list(value = NA, message = "Argument `%s` must be length 1 of non-missing value"),
    list(value = c(TRUE, FALSE), message = "Argument `%s` must be length 1 of non-missing value"),
    list(value = logical(0), message = "Argument `%s` must be length 1 of non-missing value"),
    list(value = 1, message = "Argument `%s` must be logical, not double"),
    list(value = 1L, message = "Argument `%s` must be logical, not integer"),
    list(value = "TRUE", message = "Argument `%s` must be logical, not character"),
    list(value = NULL, message = "Argument `%s` must be logical, not NULL"),
    list(value = list(TRUE), message = "Argument `%s` must be logical, not list")
  )
  out <- list()
  for (case in cases) {
    label <- paste0(name, " = ", deparse(case$value))
    out[[label]] <- list(
      call = local({ value <- case$value; function() call_with(value) }),
      message = sprintf(case$message, name)
    )
  }
  out
}

test_that("flags are checked with their own names in every function", {
  # Every other argument is valid, so the flag's own error is reported (or, for
  # parse_yaml, the later steps that need the loader are never reached).
  expect_messages(c(
    flag_cases("multi", function(v) parse_yaml("a", multi = v)),
    flag_cases("simplify", function(v) parse_yaml("a", simplify = v)),
    flag_cases("multi", function(v) read_yaml("x.yaml", multi = v)),
    flag_cases("simplify", function(v) read_yaml("x.yaml", simplify = v)),
    flag_cases("multi", function(v) format_yaml(1, multi = v)),
    flag_cases("multi", function(v) write_yaml(1, tempfile(), multi = v)),
    flag_cases("append", function(v) write_yaml(1, tempfile(), append = v))
  ))
})

test_that("text and path must be character vectors", {
  expect_messages(list(
    "parse numeric" = list(call = function() parse_yaml(1), message = "Argument `text` must be character, not double"),
    "parse NULL" = list(call = function() parse_yaml(NULL), message = "Argument `text` must be character, not NULL"),
    "parse list" = list(call = function() parse_yaml(list("a")), message = "Argument `text` must be character, not list"),
    "parse factor" = list(call = function() parse_yaml(factor("a")), message = "Argument `text` must be character, not integer"),
    "dbg logical" = list(call = function() dbg_yaml(NA), message = "Argument `text` must be character, not logical"),
    "dbg NULL" = list(call = function() dbg_yaml(NULL), message = "Argument `text` must be character, not NULL"),
    "read numeric" = list(call = function() read_yaml(1), message = "Argument `path` must be character, not double"),
    "read NULL" = list(call = function() read_yaml(NULL), message = "Argument `path` must be character, not NULL")
  ))
})

test_that("a path must be one non-missing string", {
  single <- "`path` must be a single, non-missing string"
  expect_messages(list(
    "read two" = list(call = function() read_yaml(c("a.yaml", "b.yaml")), message = single),
    "read NA" = list(call = function() read_yaml(NA_character_), message = single),
    "read none" = list(call = function() read_yaml(character(0)), message = single),
    "write two" = list(call = function() write_yaml(1, c("a.yaml", "b.yaml")), message = single),
    "write NA" = list(call = function() write_yaml(1, NA_character_), message = single),
    "write none" = list(call = function() write_yaml(1, character(0)), message = single),
    "write numeric" = list(call = function() write_yaml(1, 1), message = "`path` must be NULL or a single, non-missing string"),
    "write NA logical" = list(call = function() write_yaml(1, NA), message = "`path` must be NULL or a single, non-missing string"),
    "write list" = list(call = function() write_yaml(1, list("a")), message = "`path` must be NULL or a single, non-missing string")
  ))
})

test_that("width accepts NULL, Inf or one number of at least 1 and nothing else", {
  bad_widths <- list(0.99, 0, -1, -Inf, NaN, NA_real_, NA_integer_, NA, TRUE, "80",
                     c(80, 90), numeric(0), integer(0), list(80), factor(80), 80i)
  width_message <- "`width` must be NULL, Inf, or a single number >= 1"
  for (width in bad_widths) {
    label <- deparse(width)
    expect_identical(error_message(format_yaml(1, width = width)), width_message, label = label)
    expect_identical(error_message(write_yaml(1, tempfile(), width = width)), width_message,
                     label = label)
  }
})

test_that("valid widths are taken as their floor, and huge ones as no limit", {
  long <- paste(rep("word", 60), collapse = " ")
  value <- list(text = long)
  unlimited <- format_yaml(value)
  equivalent <- list(
    list(width = Inf, same_as = NULL),
    list(width = 1e300, same_as = NULL),
    list(width = 2^64, same_as = NULL),
    list(width = 80.9, same_as = 80L),
    list(width = 80, same_as = 80L),
    list(width = 1, same_as = 1L),
    list(width = 1.5, same_as = 1L)
  )
  for (case in equivalent) {
    expect_identical(format_yaml(value, width = case$width),
                     format_yaml(value, width = case$same_as), label = deparse(case$width))
  }
  expect_identical(format_yaml(value, width = NULL), unlimited)
  expect_false(identical(format_yaml(value, width = 80L), unlimited))
})

test_that("text holding NA is refused, whatever its other elements", {
  na_message <- "`text` must not contain NA strings"
  texts <- list(NA_character_, c("a: 1", NA), c(NA, "a: 1"), c("a", "b", NA))
  for (text in texts) {
    expect_identical(error_message(parse_yaml(text)), na_message, label = deparse(text))
    expect_identical(error_message(dbg_yaml(text)), na_message, label = deparse(text))
  }
})

test_that("empty text gives NULL before anything is loaded", {
  expect_null(parse_yaml(character(0)))
  expect_null(parse_yaml(character(0), multi = TRUE))
  expect_null(parse_yaml(character(0), simplify = FALSE))
  expect_output(expect_null(dbg_yaml(character(0))), NA)
})

test_that("the first failing check wins", {
  missing <- file.path(tempdir(), "quorvel-missing.yaml")
  expect_messages(list(
    "parse: text before multi" = list(
      call = function() parse_yaml(1, multi = NA),
      message = "Argument `text` must be character, not double"),
    "parse: multi before simplify" = list(
      call = function() parse_yaml("a", multi = 1, simplify = NA),
      message = "Argument `multi` must be logical, not double"),
    "parse: simplify before NA text" = list(
      call = function() parse_yaml(NA_character_, simplify = "x"),
      message = "Argument `simplify` must be logical, not character"),
    "read: path type before multi" = list(
      call = function() read_yaml(1, multi = NA),
      message = "Argument `path` must be character, not double"),
    "read: flags before path length" = list(
      call = function() read_yaml(c("a", "b"), simplify = NA),
      message = "Argument `simplify` must be length 1 of non-missing value"),
    "read: path length before the file" = list(
      call = function() read_yaml(NA_character_),
      message = "`path` must be a single, non-missing string"),
    "format: multi before width" = list(
      call = function() format_yaml(1, multi = NA, width = 0),
      message = "Argument `multi` must be length 1 of non-missing value"),
    "write: multi before append" = list(
      call = function() write_yaml(1, 1, multi = NA, append = 1),
      message = "Argument `multi` must be length 1 of non-missing value"),
    "write: append before path" = list(
      call = function() write_yaml(1, 1, append = 1),
      message = "Argument `append` must be logical, not double"),
    "write: path before width" = list(
      call = function() write_yaml(1, 1, width = 0),
      message = "`path` must be NULL or a single, non-missing string"),
    "write: path length before width" = list(
      call = function() write_yaml(1, c("a", "b"), width = 0),
      message = "`path` must be a single, non-missing string"),
    "write: width before the conversion" = list(
      call = function() write_yaml(function() 1, missing, width = 0),
      message = "`width` must be NULL, Inf, or a single number >= 1")
  ))
  expect_false(file.exists(missing))
})

test_that("read_yaml checks every argument before it opens the file", {
  missing <- file.path(tempdir(), "quorvel-never-read.yaml")
  expect_identical(error_message(read_yaml(missing, multi = NA)),
                   "Argument `multi` must be length 1 of non-missing value")
  expect_match(error_message(read_yaml(missing)), "^Failed to read `")
})

test_that("argument checks hold under gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  gctorture(TRUE)
  on.exit(gctorture(FALSE))
  messages <- c(
    error_message(parse_yaml(1)),
    error_message(parse_yaml(c("a", NA))),
    error_message(parse_yaml("a", multi = NA)),
    error_message(read_yaml(c("a", "b"))),
    error_message(read_yaml("~/quorvel-missing-%d.yaml")),
    error_message(format_yaml(1, width = 0)),
    error_message(write_yaml(1, 1)),
    error_message(dbg_yaml(NULL)),
    error_message(parse_yaml(string_of_bytes(0xff, "UTF-8"))),
    error_message(parse_yaml(string_of_bytes(0xe9, "bytes")))
  )
  gctorture(FALSE)
  expect_identical(messages[1:8], c(
    "Argument `text` must be character, not double",
    "`text` must not contain NA strings",
    "Argument `multi` must be length 1 of non-missing value",
    "`path` must be a single, non-missing string",
    sprintf("Failed to read `%s`: No such file or directory (os error 2)",
            path.expand("~/quorvel-missing-%d.yaml")),
    "`width` must be NULL, Inf, or a single number >= 1",
    "`path` must be NULL or a single, non-missing string",
    "Argument `text` must be character, not NULL"
  ))
  expect_identical(messages[9], "R UTF-8 string contains invalid UTF-8")
  expect_match(messages[10], "bytes", fixed = TRUE)
})
