# The formatting routines' own steps: the "---" line and final line feed of
# single and several documents, the console, and the file written only once
# the whole text exists (replaced or appended to); nothing is written when the
# value cannot be converted.

scratch_file <- function(contents = NULL) {
  path <- tempfile("quorvel-write-", fileext = ".yaml")
  if (!is.null(contents)) writeBin(charToRaw(contents), path)
  path
}

file_text <- function(path) rawToChar(readBin(path, "raw", file.size(path)))

test_that("format_yaml drops the document start line of a single document only", {
  single <- format_yaml(list(a = 1L))
  expect_false(startsWith(single, "---"))
  expect_false(endsWith(single, "\n"))
  several <- format_yaml(list(list(a = 1L), "b"), multi = TRUE)
  expect_true(startsWith(several, "---\n"))
  expect_true(endsWith(several, "\n"))
  expect_identical(several, paste0("---\n", single, "\n---\nb\n"))
  expect_identical(format_yaml(list(), multi = TRUE), "")
})

test_that("format_yaml returns one string marked UTF-8 unless it is ASCII", {
  ascii <- format_yaml("plain")
  expect_type(ascii, "character")
  expect_length(ascii, 1)
  expect_identical(Encoding(ascii), "unknown")
  accented <- format_yaml("caf\u00e9")
  expect_identical(Encoding(accented), "UTF-8")
  expect_identical(accented, "caf\u00e9")
})

test_that("write_yaml writes the same bytes to the console and to a file", {
  values <- list(
    single = list(value = list(a = 1L, b = "x"), multi = FALSE, text = "---\na: 1\nb: x\n"),
    vector = list(value = list(a = 1L, b = c("x", "y")), multi = FALSE,
                  text = "---\na: 1\nb:\n  - x\n  - \"y\"\n"),
    scalar = list(value = "text", multi = FALSE, text = "---\ntext\n"),
    several = list(value = list(1L, list(k = "v")), multi = TRUE, text = "---\n1\n---\nk: v\n"),
    two = list(value = list(1L, 2L), multi = TRUE, text = "---\n1\n---\n2\n"),
    none = list(value = list(), multi = TRUE, text = "")
  )
  for (label in names(values)) {
    case <- values[[label]]
    formatted <- format_yaml(case$value, multi = case$multi)
    expected <- if (case$multi) formatted else paste0("---\n", formatted, "\n")
    expect_identical(expected, case$text, label = label)
    printed <- paste(c(capture.output(write_yaml(case$value, multi = case$multi)), ""),
                     collapse = "\n")
    expect_identical(printed, expected, label = label)
    path <- scratch_file()
    write_yaml(case$value, path, multi = case$multi)
    expect_identical(file_text(path), expected, label = label)
    unlink(path)
  }
})

test_that("write_yaml writes block scalars, folded lines and UTF-8 to a file as they read back", {
  forms <- list(
    literal = list(value = "a\nb\n", width = NULL, text = "---\n|\n  a\n  b\n\n"),
    folded = list(value = list(k = "one two three four five six seven"), width = 20,
                  text = "---\nk: >-\n  one two three four\n  five six seven\n"),
    utf8 = list(value = "\u00e9\u6f22", width = NULL, text = enc2utf8("---\n\u00e9\u6f22\n"))
  )
  for (label in names(forms)) {
    form <- forms[[label]]
    path <- scratch_file()
    write_yaml(form$value, path, width = form$width)
    expect_identical(readBin(path, "raw", 100), charToRaw(form$text), label = label)
    expect_identical(read_yaml(path), form$value, label = label)
    unlink(path)
  }
})

test_that("write_yaml returns its value invisibly, to a file or the console", {
  value <- list(a = 1:3, b = list(c = "d"))
  path <- scratch_file()
  on.exit(unlink(path))
  expect_invisible(write_yaml(value, path))
  expect_identical(write_yaml(value, path), value)
  capture.output(returned <- withVisible(write_yaml(value)))
  expect_identical(returned, list(value = value, visible = FALSE))
})

test_that("append adds documents and replace starts over", {
  path <- scratch_file("old: contents\n")
  on.exit(unlink(path))
  write_yaml(list(run = 1L), path, append = TRUE)
  write_yaml(list(run = 2L), path, append = TRUE)
  expect_identical(file_text(path), "old: contents\n---\nrun: 1\n---\nrun: 2\n")
  write_yaml(list(1L, "two"), path, multi = TRUE, append = TRUE)
  expect_identical(file_text(path), "old: contents\n---\nrun: 1\n---\nrun: 2\n---\n1\n---\ntwo\n")
  expect_identical(read_yaml(path, multi = TRUE),
                   list(list(old = "contents"), list(run = 1L), list(run = 2L), 1L, "two"))
  write_yaml(list(run = 3L), path)
  expect_identical(file_text(path), "---\nrun: 3\n")
  fresh <- scratch_file()
  on.exit(unlink(fresh), add = TRUE)
  write_yaml(list(run = 4L), fresh, append = TRUE)
  expect_identical(file_text(fresh), "---\nrun: 4\n")
})

test_that("a value that cannot be converted leaves the file as it was", {
  function_message <- "Unsupported R type Function for YAML conversion"
  unconvertible <- list(
    "a function" = list(value = mean, multi = FALSE, message = function_message),
    "a function deep inside" = list(value = list(a = list(b = mean)), multi = FALSE,
                                    message = function_message),
    "an environment after a value" = list(value = list(ok = 1L, bad = new.env()), multi = FALSE,
                                          message = "Unsupported R type Other for YAML conversion"),
    "a function in a later document" = list(value = list(1, mean), multi = TRUE,
                                            message = function_message),
    "not a list with multi" = list(value = 1, multi = TRUE,
                                   message = "`value` must be a list when `multi = TRUE`")
  )
  for (label in names(unconvertible)) {
    case <- unconvertible[[label]]
    expect_identical(error_message(format_yaml(case$value, multi = case$multi)), case$message,
                     label = label)
    for (append in c(FALSE, TRUE)) {
      path <- scratch_file("kept: true\n")
      message <- error_message(write_yaml(case$value, path, multi = case$multi, append = append))
      expect_identical(message, case$message, label = paste(label, append))
      expect_identical(file_text(path), "kept: true\n", label = paste(label, append))
      unlink(path)
    }
    missing <- scratch_file()
    expect_identical(error_message(write_yaml(case$value, missing, multi = case$multi)),
                     case$message, label = label)
    expect_false(file.exists(missing), label = label)
    # Nor is anything printed on the console.
    expect_identical(capture.output(try(write_yaml(case$value, multi = case$multi), silent = TRUE)),
                     character(0), label = label)
  }
})

test_that("a leading tilde is expanded for writing and reading", {
  home <- tempfile("quorvel-home-")
  dir.create(home)
  old_home <- Sys.getenv("HOME")
  Sys.setenv(HOME = home)
  on.exit({
    Sys.setenv(HOME = old_home)
    unlink(home, recursive = TRUE)
  })
  expect_identical(path.expand("~/x.yaml"), file.path(home, "x.yaml"))
  write_yaml(list(a = 1L), "~/x.yaml")
  expect_identical(file_text(file.path(home, "x.yaml")), "---\na: 1\n")
  write_yaml(list(b = 2L), "~/x.yaml", append = TRUE)
  expect_identical(read_yaml("~/x.yaml", multi = TRUE), list(list(a = 1L), list(b = 2L)))
})

test_that("files with unusual names are written and read back", {
  dir <- tempfile("quorvel-names-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  latin1_name <- string_of_bytes(c(charToRaw("l"), as.raw(0xe9), charToRaw(".yaml")), "latin1")
  names <- c("caf\u00e9.yaml", "100% sure.yaml", "a~b.yaml", "%d%s.yaml", latin1_name)
  for (name in names) {
    path <- file.path(dir, name)
    write_yaml(list(name = name), path)
    expect_true(file.exists(enc2utf8(path)), label = name)
    expect_identical(read_yaml(path), list(name = enc2utf8(name)), label = name)
  }
})
