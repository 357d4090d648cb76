# write_yaml(): files replaced or appended to, the console, and nothing written
# when the value cannot be converted.

test_that("files are replaced or appended to, each document framed by --- and a line break", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  read_back <- function() readChar(path, file.size(path), useBytes = TRUE)
  value <- list(a = 1L)

  expect_identical(write_yaml(value, path), value)
  expect_identical(read_back(), "---\na: 1\n")
  write_yaml(list(b = "x"), path)
  expect_identical(read_back(), "---\nb: x\n")
  write_yaml(list(c = 2L), path, append = TRUE)
  expect_identical(read_back(), "---\nb: x\n---\nc: 2\n")
  write_yaml(list(1L, "two"), path, multi = TRUE, append = TRUE)
  expect_identical(read_back(), "---\nb: x\n---\nc: 2\n---\n1\n---\ntwo\n")
  expect_identical(read_yaml(path, multi = TRUE), list(list(b = "x"), list(c = 2L), 1L, "two"))
  write_yaml("a\nb\n", path)
  expect_identical(read_back(), "---\n|\n  a\n  b\n\n")
  expect_identical(read_yaml(path), "a\nb\n")
  write_yaml(list(k = "one two three four five six seven"), path, width = 20)
  expect_identical(read_back(), "---\nk: >-\n  one two three four\n  five six seven\n")
  write_yaml("\u00e9\u6f22", path)
  expect_identical(readBin(path, "raw", 100), charToRaw(enc2utf8("---\n\u00e9\u6f22\n")))
})

test_that("write_yaml returns its value invisibly and prints the same bytes on the console", {
  value <- list(a = 1L, b = c("x", "y"))
  printed <- capture.output(result <- withVisible(write_yaml(value)))
  expect_identical(result, list(value = value, visible = FALSE))
  expect_identical(printed, c("---", "a: 1", "b:", "  - x", "  - \"y\""))
  expect_identical(capture.output(write_yaml(list(1L, 2L), multi = TRUE)), c("---", "1", "---", "2"))
})

test_that("a value that cannot be converted leaves the file as it was", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines("keep: me", path)
  before <- readLines(path)
  bad <- list(ok = 1L, bad = new.env())
  for (append in c(FALSE, TRUE)) {
    expect_identical(error_message(write_yaml(bad, path, append = append)),
                     "Unsupported R type Other for YAML conversion")
    expect_identical(readLines(path), before)
  }
  expect_identical(error_message(write_yaml(list(1, mean), path, multi = TRUE)),
                   "Unsupported R type Function for YAML conversion")
  expect_identical(readLines(path), before)
  missing <- tempfile(fileext = ".yaml")
  expect_identical(error_message(write_yaml(bad, missing)), "Unsupported R type Other for YAML conversion")
  expect_false(file.exists(missing))
  expect_identical(capture.output(try(write_yaml(bad), silent = TRUE)), character(0))
})
