# Formatting under gctorture: R collects garbage at every allocation. The
# conversion reads R values in place and keeps views into R's string storage,
# so those strings must stay alive while the text is written, also strings
# that an ALTREP vector makes only when asked (as.character of a sequence).
# Slow, so it runs only when QUORVEL_GCTORTURE=1.

test_that("formatting keeps every string it reads alive under gctorture", {
  skip_if_not(identical(Sys.getenv("QUORVEL_GCTORTURE"), "1"), "set QUORVEL_GCTORTURE=1 to run")
  value <- list(
    deferred = as.character(101:104), plain = c("a", NA, "caf\u00e9"),
    latin1 = iconv("caf\u00e9", "UTF-8", "latin1"),
    nested = list(structure(list(k = "v"), yaml_tag = "!t"), 1:3, c(0.5, NA)),
    keyed = structure(list("x", "y"), yaml_keys = list(1L, as.character(7:8))))
  expected <- paste(
    "deferred:", "  - \"101\"", "  - \"102\"", "  - \"103\"", "  - \"104\"",
    "plain:", "  - a", "  - ~", "  - caf\u00e9", "latin1: caf\u00e9",
    "nested:", "  - !t", "    k: v", "  - - 1", "    - 2", "    - 3", "  - - 0.5", "    - ~",
    "keyed:", "  1: x", "  ? - \"7\"", "    - \"8\"", "  : \"y\"", sep = "\n")
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))

  gctorture(TRUE)
  text <- format_yaml(value)
  several <- format_yaml(list(as.character(1:2), list(a = "b")), multi = TRUE, width = 5)
  length <- .Call(quorvel:::C_formatted_length_native, value, FALSE, NULL)
  write_yaml(value, path)
  failed <- tryCatch(format_yaml(list(ok = "x", bad = new.env())), error = conditionMessage)
  gctorture(FALSE)

  expect_identical(text, expected)
  expect_identical(several, "---\n- \"1\"\n- \"2\"\n---\na: b\n")
  expect_identical(length, as.double(nchar(expected, type = "bytes")))
  expect_identical(readLines(path, encoding = "UTF-8"), c("---", strsplit(expected, "\n")[[1]]))
  expect_identical(failed, paste0("Unsupported R type Other for YAML conversion\n",
                                  "`value$bad` is an environment (class environment)"))
})

test_that("an I() value and a refused write hold under gctorture", {
  skip_if_not(identical(Sys.getenv("QUORVEL_GCTORTURE"), "1"), "set QUORVEL_GCTORTURE=1 to run")
  page <- tempfile(fileext = ".Rmd")
  on.exit(unlink(page))
  writeLines(c("---", "title: Draft", "---", "Body"), page)
  before <- readLines(page)

  gctorture(TRUE)
  text <- format_yaml(list(args = I(as.character(7L)), keyed = structure(list(I("v")), yaml_keys = list(1L))))
  refused <- tryCatch(write_yaml(list(title = "Final"), page), quorvel_file_error = function(e) e$file)
  gctorture(FALSE)

  expect_identical(text, "args:\n  - \"7\"\nkeyed:\n  1:\n    - v")
  expect_identical(refused, page)
  expect_identical(readLines(page), before)
})
