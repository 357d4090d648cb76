# File input and output: messages with the system's error text and code, the
# "~" expansion, and "%" shown literally.

scratch_dir <- function() {
  dir <- tempfile("quorvel-files-")
  dir.create(dir)
  dir
}

test_that("files that cannot be read fail with the system's reason", {
  dir <- scratch_dir()
  on.exit(unlink(dir, recursive = TRUE))
  missing <- file.path(dir, "missing.yaml")
  not_utf8 <- file.path(dir, "bom16.yaml")
  writeBin(as.raw(c(0xff, 0xfe)), not_utf8)
  latin1 <- file.path(dir, "latin1.yaml")
  writeBin(c(charToRaw("a: caf"), as.raw(0xe9)), latin1)
  cases <- list(
    list(path = missing, reason = "No such file or directory (os error 2)"),
    list(path = file.path(dir, "missing", "x.yaml"), reason = "No such file or directory (os error 2)"),
    list(path = dir, reason = "Is a directory (os error 21)"),
    list(path = not_utf8, reason = not_utf8_reason("byte 0 line 1 column 1", 0xff)),
    list(path = latin1, reason = not_utf8_reason("byte 6 line 1 column 7", 0xe9))
  )
  for (case in cases) {
    expect_identical(error_message(read_yaml(case$path)),
                     sprintf("Failed to read `%s`: %s", case$path, case$reason), label = case$path)
  }
})

test_that("files that cannot be written fail with the system's reason", {
  dir <- scratch_dir()
  on.exit(unlink(dir, recursive = TRUE))
  cases <- list(
    list(path = file.path(dir, "missing", "x.yaml"), reason = "No such file or directory (os error 2)"),
    list(path = dir, reason = "Is a directory (os error 21)")
  )
  for (case in cases) {
    for (append in c(FALSE, TRUE)) {
      expect_identical(error_message(write_yaml(list(a = 1L), case$path, append = append)),
                       sprintf("Failed to write `%s`: %s", case$path, case$reason),
                       label = paste(case$path, append))
    }
  }
  expect_false(file.exists(file.path(dir, "missing")))
})

test_that("a percent sign in a path is shown literally", {
  dir <- scratch_dir()
  on.exit(unlink(dir, recursive = TRUE))
  for (name in c("100%.yaml", "%d%s%n.yaml", "%%.yaml", "%5$s.yaml")) {
    path <- file.path(dir, name)
    expect_identical(error_message(read_yaml(path)),
                     sprintf("Failed to read `%s`: No such file or directory (os error 2)", path),
                     label = name)
  }
})

test_that("a leading tilde is expanded by R, and only a leading one", {
  home_path <- "~/quorvel-surely-missing/x.yaml"
  expect_identical(error_message(read_yaml(home_path)),
                   sprintf("Failed to read `%s`: No such file or directory (os error 2)",
                           path.expand(home_path)))
  expect_false(startsWith(path.expand(home_path), "~"))
  expect_identical(error_message(write_yaml(1, home_path)),
                   sprintf("Failed to write `%s`: No such file or directory (os error 2)",
                           path.expand(home_path)))
  inner <- file.path(tempdir(), "a~b", "x.yaml")
  expect_identical(error_message(read_yaml(inner)),
                   sprintf("Failed to read `%s`: No such file or directory (os error 2)", inner))
  expect_identical(error_message(read_yaml("a~b.yaml")),
                   "Failed to read `a~b.yaml`: No such file or directory (os error 2)")
})

test_that("the expansion uses base R's path.expand whatever the caller sees", {
  path.expand <- function(path) stop("not this one")
  expect_match(error_message(read_yaml("~/quorvel-missing.yaml")), "^Failed to read `")
})

test_that("paths that are not one string are not expanded, and the body reports them", {
  expect_identical(error_message(read_yaml(c("~/a.yaml", "~/b.yaml"))),
                   "`path` must be a single, non-missing string")
  expect_identical(error_message(write_yaml(1, c("~/a.yaml", "~/b.yaml"))),
                   "`path` must be a single, non-missing string")
})
