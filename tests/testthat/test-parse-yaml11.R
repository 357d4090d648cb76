# version = "1.1": plain scalars typed by the YAML 1.1 types, as the yaml
# package (and so knitr and rmarkdown) reads front matter; merge keys on.

read_1_1 <- function(text) parse_yaml(paste("x:", text), version = "1.1")$x

test_that("every YAML 1.1 form reads as its type", {
  cases <- list(
    # booleans
    list(c("y", "Y", "yes", "Yes", "YES", "true", "True", "TRUE", "on", "On", "ON"), TRUE),
    list(c("n", "N", "no", "No", "NO", "false", "False", "FALSE", "off", "Off", "OFF"), FALSE),
    # nulls, the empty value included
    list(c("~", "null", "Null", "NULL", ""), NULL),
    # integers: decimal with separators, binary, octal from a leading 0, hex, base 60
    list(c("0", "-0", "+0", "00", "0_"), 0L),
    list(c("1_000", "+1_000", "1__000", "0b1111101000", "0b11_1110_1000", "01750", "0_1750",
           "0x3E8", "0x3_e8", "16:40"), 1000L),
    list(c("-0b101", "-05", "-0x5"), -5L),
    list("0755", 493L),
    list(c("190:20:30", "+190:20:30"), 685230L),
    list("-1:30", -90L),
    # beyond R's integers a double, beyond 64 bits the nearest double
    list("3000000000", 3e9),
    list("123456789012345678901234", 123456789012345678901234),
    # floats: decimals, exponents with a sign, separators, base 60, infinities
    list(c("1.5", "+1.5", "1.5_0", "15.0e-1", "0.15E+1"), 1.5),
    list(c("685.230_15e+03", "685_230.15", "190:20:30.15"), 685230.15),
    list(c("1:30.5", "01:30.5"), 90.5),
    list("1:00:01.5", 3601.5),
    list(c("1.", "1.0", "+1.", "1.0e+0"), 1),
    list(c("-.5", "-0.5", "-0:0.5"), -0.5),
    list(c(".inf", ".Inf", ".INF", "+.inf"), Inf),
    list(c("-.inf", "-.Inf", "-.INF"), -Inf),
    list("1.0e+400", Inf),
    list("1.0e-400", 0)
  )
  for (case in cases) {
    for (text in case[[1]]) expect_identical(read_1_1(text), case[[2]], info = text)
  }
  for (text in c(".nan", ".NaN", ".NAN")) expect_true(is.nan(read_1_1(text)), info = text)
})

test_that("look-alikes and timestamps stay strings, and so do quoted forms", {
  plain <- c(
    # words of other spellings and lengths
    "yES", "nO", "ye", "yess", "o", "of", "Norway", "nope", "tRUE", "nuLL",
    # numbers of YAML 1.2 or of no 1.1 form
    "0o17", "1e3", "1.0e3", "1,000", "09", "0_8", "0:30", "0b", "0b2", "0b_", "0x", "0xG",
    "_1", "12:60", "1:300", "1.2.3", ".", "+.", "..", "+.nan", ".Nan",
    # timestamps (a handler of a tag can turn them into dates)
    "2001-12-14", "2001-12-14t21:59:43.10-05:00", "2001-12-14 21:59:43.10 -5",
    # the merge and value keys as values
    "<<", "="
  )
  for (text in plain) expect_identical(read_1_1(text), text, info = text)
  quoted <- list(list("'yes'", "yes"), list("\"0755\"", "0755"), list("|\n  no", "no\n"),
                 list(">-\n  1_000", "1_000"))
  for (case in quoted) expect_identical(read_1_1(case[[1]]), case[[2]], info = case[[1]])
})

test_that("version = \"1.2\" is today's reading, and 1.1 types keys and tags too", {
  text <- "toc: yes\nmode: 0755\ncount: 1_000\nyes: 1\n"
  expect_identical(parse_yaml(text), parse_yaml(text, version = "1.2"))
  expect_identical(parse_yaml(text), list(toc = "yes", mode = 755L, count = "1_000", yes = 1L))
  expect_identical(parse_yaml(text, version = "1.1"),
                   structure(list(TRUE, 493L, 1000L, 1L), names = c("toc", "mode", "count", ""),
                             yaml_keys = list("toc", "mode", "count", TRUE)))
  # Core tags read their text by the 1.1 forms of their type.
  expect_identical(parse_yaml("[!!bool yes, !!int 0755, !!float 1:30, !!null ~, !!str on]",
                              version = "1.1", simplify = FALSE),
                   list(TRUE, 493L, 90, NULL, "on"))
  error <- tryCatch(parse_yaml("!!int 0o17", version = "1.1"), error = identity)
  expect_s3_class(error, "quorvel_value_error")
  # Sequences of 1.1 values simplify as any others.
  expect_identical(parse_yaml("[yes, no, ~]", version = "1.1"), c(TRUE, FALSE, NA))
})

test_that("version = \"1.1\" merges keys unless merge = FALSE", {
  text <- "a: &a {x: 1}\nb: {<<: *a, z: on}"
  expect_identical(parse_yaml(text, version = "1.1"),
                   list(a = list(x = 1L), b = list(x = 1L, z = TRUE)))
  expect_identical(parse_yaml(text, version = "1.1", merge = TRUE),
                   parse_yaml(text, version = "1.1"))
  expect_identical(parse_yaml(text, version = "1.1", merge = FALSE)$b,
                   list("<<" = list(x = 1L), z = TRUE))
})

test_that("`version` must be \"1.2\" or \"1.1\"", {
  for (version in list("1.0", "1.3", 1.1, NA_character_, c("1.1", "1.2"), NULL)) {
    error <- tryCatch(parse_yaml("a: 1", version = version), error = identity)
    expect_s3_class(error, "quorvel_argument_error")
    expect_identical(conditionMessage(error), "`version` must be \"1.2\" or \"1.1\"")
  }
  error <- tryCatch(read_yaml(test_path("fixtures", "report.Rmd"), version = "2"),
                    error = identity)
  expect_identical(conditionMessage(error), "`version` must be \"1.2\" or \"1.1\"")
  expect_identical(error_message(parse_yaml("a", merge = 1)),
                   "Argument `merge` must be logical, not double")
})

test_that("a front matter reads as knitr sees it", {
  skip_if_not_installed("yaml")
  path <- test_path("fixtures", "report.Rmd")
  lines <- readLines(path, encoding = "UTF-8")
  fences <- which(lines == "---")
  front_matter <- lines[(fences[[1]] + 1):(fences[[2]] - 1)]
  expected <- yaml::yaml.load(paste(front_matter, collapse = "\n"))
  value <- read_yaml(path, version = "1.1")
  expect_identical(value, expected)
  expect_true(value$output$html_document$toc)
  expect_identical(value$params$mode, 493L)
  # As YAML 1.2 reads it, `toc: yes` is a string.
  expect_identical(read_yaml(path)$output$html_document$toc, "yes")
})

test_that("connections and compressed files are read with the same options", {
  text <- c("toc: yes", "b: {<<: {a: 1}, c: 0755}")
  expected <- list(toc = TRUE, b = list(a = 1L, c = 493L))
  con <- textConnection(text)
  on.exit(close(con))
  expect_identical(read_yaml(con, version = "1.1"), expected)
  packed <- tempfile(fileext = ".yaml.gz")
  on.exit(unlink(packed), add = TRUE)
  gz <- gzfile(packed, "w")
  writeLines(text, gz)
  close(gz)
  expect_identical(read_yaml(packed, version = "1.1"), expected)
  expect_identical(read_yaml(packed, merge = TRUE)$b, list(a = 1L, c = 755L))
})
