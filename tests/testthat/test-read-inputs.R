# read_yaml() beyond plain files: files compressed with gzip, bzip2 or xz
# (known by their first bytes, not their names) and connections, read whole,
# closed (destroyed) afterwards only when read_yaml() opened them, as
# read.table() does.

yaml_text <- "a: 1\nb: [x, y]\nc: |+\n  keep\n\n"
yaml_value <- list(a = 1L, b = c("x", "y"), c = "keep\n\n")

# read_yaml() of a text connection over `lines`, closed afterwards.
read_lines_connection <- function(lines, ...) {
  con <- textConnection(lines)
  on.exit(close(con))
  read_yaml(con, ...)
}

scratch_dir <- function() {
  dir <- tempfile("quorvel-inputs-")
  dir.create(dir)
  dir
}

# Writes `text` (a string, or raw bytes) to `path` through the connection
# that `open_connection(path, mode)` makes.
write_through <- function(path, open_connection, text) {
  con <- open_connection(path, "wb")
  on.exit(close(con))
  writeBin(if (is.raw(text)) text else charToRaw(text), con)
}

test_that("compressed files are read by their first bytes, whatever their names", {
  dir <- scratch_dir()
  on.exit(unlink(dir, recursive = TRUE))
  cases <- list(
    list(name = "gzip.yaml.gz", open = gzfile),
    list(name = "bzip2.yaml.bz2", open = bzfile),
    list(name = "xz.yaml.xz", open = xzfile),
    list(name = "gzip-named-plainly.yaml", open = gzfile),
    list(name = "xz-named-as-gzip.gz", open = xzfile),
    list(name = "plain-named-as-gzip.yaml.gz", open = file)
  )
  for (case in cases) {
    path <- file.path(dir, case$name)
    write_through(path, case$open, yaml_text)
    expect_identical(read_yaml(path), yaml_value, label = case$name)
    expect_identical(read_yaml(path, multi = TRUE), list(yaml_value), label = case$name)
  }
  # Two gzip members one after the other are one stream: both are read.
  both <- file.path(dir, "members.yaml.gz")
  write_through(file.path(dir, "one.gz"), gzfile, "--- 1\n")
  write_through(file.path(dir, "two.gz"), gzfile, "--- 2\n")
  writeBin(c(readBin(file.path(dir, "one.gz"), "raw", 100), readBin(file.path(dir, "two.gz"), "raw", 100)),
           both)
  expect_identical(read_yaml(both, multi = TRUE), list(1L, 2L))
  # A compressed file that holds nothing is an empty stream.
  empty <- file.path(dir, "empty.gz")
  write_through(empty, gzfile, "")
  expect_null(read_yaml(empty))
})

test_that("compressed files that cannot be read fail with a read error", {
  dir <- scratch_dir()
  on.exit(unlink(dir, recursive = TRUE))
  whole <- file.path(dir, "whole.gz")
  write_through(whole, gzfile, strrep("key: value\n", 200))
  # Cut inside the trailer (damaged streams of every format: test-hostile-files.R).
  bytes <- readBin(whole, "raw", file.size(whole))
  truncated <- file.path(dir, "truncated.gz")
  writeBin(bytes[seq_len(length(bytes) - 3)], truncated)
  latin1 <- file.path(dir, "latin1.gz")
  write_through(latin1, gzfile, c(charToRaw("a: caf"), as.raw(0xe9)))
  nul <- file.path(dir, "nul.xz")
  write_through(nul, xzfile, as.raw(c(0x61, 0x3a, 0x20, 0x00)))
  cases <- list(
    list(path = truncated, reason = "compressed data ends before its end marker"),
    list(path = latin1, reason = not_utf8_reason("byte 6 line 1 column 7", 0xe9)),
    list(path = nul, reason = "stream contains a NUL byte at byte 3")
  )
  for (case in cases) {
    expect_identical(error_message(read_yaml(case$path)),
                     sprintf("Failed to read `%s`: %s", case$path, case$reason), label = case$path)
  }
  # A bad argument is reported before the file is read.
  expect_identical(error_message(read_yaml(truncated, multi = "no")),
                   "Argument `multi` must be logical, not character")
})

test_that("connections are read whole and closed only when read_yaml opened them", {
  dir <- scratch_dir()
  on.exit(unlink(dir, recursive = TRUE))
  plain <- file.path(dir, "plain.yaml")
  writeBin(charToRaw(yaml_text), plain)
  packed <- file.path(dir, "packed.yaml.gz")
  write_through(packed, gzfile, yaml_text)
  no_final_break <- file.path(dir, "no-final-break.yaml")
  writeBin(charToRaw("a: |+\n  x"), no_final_break)

  # Not open: opened for the call and closed (destroyed) after it, whether it
  # was read or failed, so that no connection is left behind.
  before <- nrow(showConnections(all = TRUE))
  makers <- list(file = function() file(plain), packed = function() file(packed),
                 gzfile = function() gzfile(packed), url = function() url(paste0("file://", plain)))
  for (label in names(makers)) {
    con <- makers[[label]]()
    expect_identical(read_yaml(con), yaml_value, label = label)
    expect_false(connection_exists(con), label = label)
    con <- makers[[label]]()
    limited <- tryCatch(quorvel:::read_input(con, FALSE, TRUE, NULL, FALSE, "1.2", NULL, limit = 5),
                        error = identity)
    expect_s3_class(limited, "quorvel_file_error")
    expect_false(connection_exists(con), label = label)
  }
  expect_identical(nrow(showConnections(all = TRUE)), before)
  # One that cannot be opened is left to the caller, who closes it.
  con <- file(file.path(dir, "missing.yaml"))
  expect_match(error_message(read_yaml(con)), "cannot open")
  expect_false(isOpen(con))
  close(con)
  # The text of a file without a final line break reads as the file does.
  expect_identical(read_yaml(file(no_final_break)), read_yaml(no_final_break))
  # Text connections: each element is a line.
  expect_identical(read_lines_connection(strsplit(yaml_text, "\n")[[1]]), yaml_value)
  expect_identical(read_lines_connection(c("c: |+", "  keep")), list(c = "keep\n"))
  expect_null(read_lines_connection(character(0)))
  # Open in text mode: read from where it stands and left open.
  con <- file(plain, "rt")
  expect_identical(readLines(con, n = 1), "a: 1")
  expect_identical(read_yaml(con), yaml_value[-1])
  expect_true(isOpen(con))
  close(con)
  # Open in binary mode: the bytes, decompressed when they are compressed.
  for (path in c(plain, packed)) {
    con <- file(path, "rb")
    expect_identical(read_yaml(con), yaml_value, label = path)
    expect_true(isOpen(con))
    close(con)
  }
  con <- rawConnection(memCompress(charToRaw(yaml_text), "xz"))
  expect_identical(read_yaml(con, multi = TRUE), list(yaml_value))
  close(con)
})

test_that("connections that cannot be read fail with a read error naming them", {
  dir <- scratch_dir()
  on.exit(unlink(dir, recursive = TRUE))
  missing <- file.path(dir, "missing.yaml")
  nul <- file.path(dir, "nul.yaml")
  writeBin(as.raw(c(0x61, 0x3a, 0x20, 0x00, 0x62, 0x0a)), nul)
  # Not UTF-8, which its connection declares: readLines() warns of invalid
  # input, then of an incomplete last line, and stops at the bad byte.
  latin1 <- file.path(dir, "latin1.yaml")
  writeBin(c(charToRaw("a: 1\nb: caf"), as.raw(0xe9), charToRaw("\nc: 2\n")), latin1)
  invalid <- sprintf(gettext("invalid input found on input connection '%s'", domain = "R"), latin1)
  # Each connection is made for its case and closed after it.
  cases <- list(
    list(make = function() file(missing),
         pattern = sprintf("^Failed to read `%s`: cannot open", missing)),
    list(make = function() file(nul),
         pattern = sprintf("^Failed to read `%s`: stream contains a NUL byte on line 1$", nul)),
    list(make = function() file(latin1, encoding = "UTF-8"),
         pattern = sprintf("^Failed to read `%s`: %s$", latin1, invalid)),
    list(make = function() rawConnection(as.raw(c(0x61, 0x3a, 0x20, 0x00))),
         pattern = "^Failed to read `.*`: stream contains a NUL byte at byte 3$"),
    list(make = function() rawConnection(c(charToRaw("a: caf"), as.raw(0xe9))),
         pattern = "^Failed to read `.*`: stream did not contain valid UTF-8 at byte 6 line 1 column 7 \\(byte 0xE9\\)$")
  )
  for (case in cases) {
    con <- case$make()
    # Read once: expect_match() would evaluate a call given to it twice.
    message <- error_message(read_yaml(con))
    close_if_left(con)
    expect_match(message, case$pattern)
  }
  # A connection closed (destroyed) before the call.
  closed <- file(nul)
  close(closed)
  expect_identical(error_message(read_yaml(closed)),
                   "Failed to read `connection`: invalid connection")
  # A syntax error in a connection's text is the parser's error.
  message <- error_message(read_lines_connection("a: [1, 2"))
  expect_match(message, "^YAML parse error: ")
  # A bad argument is reported before anything is read: the text stays.
  con <- textConnection(c("a: 1", "b: 2"))
  expect_identical(error_message(read_yaml(con, multi = "yes")),
                   "Argument `multi` must be logical, not character")
  expect_identical(read_yaml(con), list(a = 1L, b = 2L))
  close(con)
})

test_that("parse and value errors of compressed files and connections name them", {
  dir <- scratch_dir()
  on.exit(unlink(dir, recursive = TRUE))
  gz <- file.path(dir, "broken.yaml.gz")
  write_through(gz, gzfile, "a: 1\nb: [x\n")
  bad_value <- file.path(dir, "value.yaml.xz")
  write_through(bad_value, function(path, mode) xzfile(path, mode), "n: !!int twelve\n")
  con <- textConnection(c("a: 1", "b: {x"))
  on.exit(close(con), add = TRUE)
  rows <- list(
    list(function() read_yaml(gz), gz, "quorvel_parse_error"),
    list(function() read_yaml(bad_value), bad_value, "quorvel_value_error"),
    list(function() read_yaml(con), summary(con)$description, "quorvel_parse_error")
  )
  for (row in rows) {
    error <- tryCatch(row[[1]](), quorvel_error = function(e) e)
    expect_s3_class(error, row[[3]])
    expect_identical(error$file, row[[2]])
    expect_identical(strsplit(conditionMessage(error), "\n")[[1]][2], paste0("File: ", row[[2]]))
  }
})

test_that("a URL is read through url(), as R's readers read one", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines(c("a: 1", "b: [x, y]"), path)
  address <- paste0("file://", normalizePath(path))
  expect_identical(read_yaml(address), list(a = 1L, b = c("x", "y")))
  # Its errors name the URL; a bad argument is refused before it is opened.
  error <- tryCatch(read_yaml(paste0(address, ".missing")), error = identity)
  expect_s3_class(error, "quorvel_file_error")
  expect_match(conditionMessage(error), paste0("^Failed to read `", address, ".missing`: "))
  expect_identical(error_message(read_yaml("https://example.invalid/x.yaml", multi = NA)),
                   "Argument `multi` must be length 1 of non-missing value")
})

test_that("the buffer of a connection's bytes is freed once, and refused after", {
  buffer <- .Call(quorvel:::C_connection_buffer_native, 100)
  .Call(quorvel:::C_append_connection_chunk_native, buffer, c("a: 1", "b: 2"), "lines")
  .Call(quorvel:::C_append_connection_chunk_native, buffer, charToRaw("c: 3"), "lines")
  expect_identical(.Call(quorvel:::C_connection_text_native, buffer, "lines", FALSE),
                   "a: 1\nb: 2\nc: 3")
  expect_null(.Call(quorvel:::C_release_connection_buffer_native, buffer))
  expect_null(.Call(quorvel:::C_release_connection_buffer_native, buffer))
  for (use in list(function() .Call(quorvel:::C_append_connection_chunk_native, buffer, "x", "lines"),
                   function() .Call(quorvel:::C_connection_text_native, buffer, "lines", TRUE))) {
    error <- tryCatch(use(), error = identity)
    expect_s3_class(error, "quorvel_argument_error")
    expect_identical(conditionMessage(error), "`buffer` must be a connection buffer")
  }
})
