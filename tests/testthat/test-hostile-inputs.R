# Damaged, endless and oversized input: a compressed file cut short, damaged
# or followed by other bytes, a stream larger than an R string can hold, a NUL
# byte or text that is not UTF-8 through a connection. Each is a file error
# naming the input and what is wrong; nothing is returned.

# The text of the damaged files: long enough that a cut at any point below
# falls inside the compressed data.
damaged_text <- paste0(paste0("- item ", seq_len(3000), collapse = "\n"), "\n")

compressed_bytes <- function(open_connection, text = damaged_text) {
  path <- tempfile()
  on.exit(unlink(path))
  con <- open_connection(path, "wb")
  writeBin(charToRaw(text), con)
  close(con)
  readBin(path, "raw", file.size(path))
}

flip <- function(bytes, at) {
  bytes[at] <- xor(bytes[at], as.raw(0x20))
  bytes
}

# read_yaml() of `bytes` written to a file: the value, or the condition.
read_bytes <- function(bytes, ...) {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeBin(bytes, path)
  tryCatch(read_yaml(path, ...), error = function(e) {
    e$file <- if (identical(e$file, path)) "<the file>" else e$file
    e$message <- sub(path, "<the file>", conditionMessage(e), fixed = TRUE)
    e
  })
}

test_that("a damaged compressed file of each format is a file error, an intact one reads", {
  cut <- "compressed data ends before its end marker"
  damaged <- "compressed data fails its check"
  trailing <- "compressed data is followed by bytes that are not part of it"
  # Where the trailer's check value sits, counted from the end: the gzip
  # CRC-32, the bzip2 stream CRC (before at most one byte of padding), the
  # xz stream footer.
  formats <- list(gzip = list(open = gzfile, check_byte = 6L),
                  bzip2 = list(open = bzfile, check_byte = 3L),
                  xz = list(open = xzfile, check_byte = 9L))
  expected <- paste0("item ", seq_len(3000))
  for (format in names(formats)) {
    whole <- compressed_bytes(formats[[format]]$open)
    n <- length(whole)
    rows <- list(
      list("cut at 10%", whole[seq_len(n %/% 10)], cut),
      list("cut at 50%", whole[seq_len(n %/% 2)], cut),
      list("cut at 90%", whole[seq_len((n * 9) %/% 10)], cut),
      list("cut at 99.9%", whole[seq_len(floor(n * 0.999))], cut),
      list("last byte missing", whole[-n], cut),
      list("a byte flipped in the data", flip(whole, n %/% 2), damaged),
      list("a byte flipped in the trailer", flip(whole, n + 1L - formats[[format]]$check_byte), damaged),
      list("trailing garbage", c(whole, charToRaw("garbage")), trailing),
      list("a member after trailing garbage", c(whole, charToRaw("x"), whole), trailing)
    )
    for (row in rows) {
      label <- paste(format, row[[1]])
      error <- read_bytes(row[[2]])
      expect_s3_class(error, "quorvel_file_error")
      expect_identical(conditionMessage(error), paste0("Failed to read `<the file>`: ", row[[3]]),
                       label = label)
      expect_identical(error$file, "<the file>", label = label)
    }
    expect_identical(read_bytes(whole), expected, label = paste(format, "whole"))
    # Members (streams) one after the other are one text.
    twice <- c(compressed_bytes(formats[[format]]$open, "--- 1\n"),
               compressed_bytes(formats[[format]]$open, "--- 2\n"))
    expect_identical(read_bytes(twice, multi = TRUE), list(1L, 2L), label = paste(format, "members"))
  }
})

test_that("a NUL byte through a connection is a file error in our words", {
  skip_on_os("windows")
  rows <- list(
    list(make = function() pipe("printf 'a: 1\\nb: \\000\\n'"),
         reason = "stream contains a NUL byte on line 2"),
    list(make = function() rawConnection(as.raw(c(0x61, 0x3a, 0x0a, 0x00))),
         reason = "stream contains a NUL byte at byte 3")
  )
  for (row in rows) {
    con <- row$make()
    error <- tryCatch(read_yaml(con), error = identity)
    close_if_left(con)
    expect_s3_class(error, "quorvel_file_error")
    expect_match(conditionMessage(error), paste0(": ", row$reason, "$"))
  }
})

test_that("text that is not UTF-8 from a connection is a file error with its place", {
  bytes <- c(charToRaw("a: 1\nb: caf"), as.raw(0xe9), charToRaw("\n"))
  path <- tempfile()
  writeBin(bytes, path)
  on.exit(unlink(path))
  # Read as bytes, and as text in the session's encoding, where the bad byte
  # must not turn into the characters "<e9>".
  makers <- list(binary = function() rawConnection(bytes), text = function() file(path))
  if (!isTRUE(l10n_info()[["UTF-8"]])) makers$text <- NULL
  for (label in names(makers)) {
    con <- makers[[label]]()
    error <- tryCatch(read_yaml(con), error = identity)
    close_if_left(con)
    expect_s3_class(error, "quorvel_file_error")
    expect_match(conditionMessage(error),
                 ": stream did not contain valid UTF-8 at byte 11 line 2 column 7 \\(byte 0xE9\\)$",
                 label = label)
  }
  # Named, the encoding is read.
  expect_identical(read_yaml(file(path, encoding = "latin1")), list(a = 1L, b = "caf\u00e9"))
})

test_that("input past the limit is refused as it arrives, by every reader", {
  # The same checks as at R's limit of 2^31 - 1 bytes, on a limit of 1000.
  limit <- 1000
  too_large <- "input is larger than 2 GB, the most R can hold in one string"
  read_limited <- function(input) {
    tryCatch(quorvel:::read_input(input, FALSE, TRUE, NULL, FALSE, "1.2", quote(read_yaml(input)), limit),
             error = identity)
  }
  big <- strrep("a: 1\n", 250)
  small <- strrep("a: 1\n", 150)
  plain <- tempfile()
  writeBin(charToRaw(big), plain)
  bomb <- tempfile(fileext = ".gz")
  writeBin(compressed_bytes(gzfile, big), bomb)
  on.exit(unlink(c(plain, bomb)))
  rows <- list(
    "a plain file" = function() plain,
    "a gzip file" = function() bomb,
    "a text connection" = function() textConnection(strsplit(big, "\n")[[1]]),
    "a binary connection" = function() rawConnection(charToRaw(big)),
    "compressed bytes from a connection" = function() rawConnection(compressed_bytes(xzfile, big))
  )
  if (.Platform$OS.type == "unix") rows[["an endless pipe"]] <- function() pipe("yes 'a: 1'")
  for (label in names(rows)) {
    input <- rows[[label]]()
    error <- read_limited(input)
    if (inherits(input, "connection")) close_if_left(input)
    expect_s3_class(error, "quorvel_file_error")
    expect_match(conditionMessage(error), paste0(": ", too_large, "$"), label = label)
  }
  # Within the limit, the same readers read.
  writeBin(charToRaw(small), plain)
  expect_identical(read_limited(plain), list(a = 1L))
  con <- textConnection(strsplit(small, "\n")[[1]])
  expect_identical(read_limited(con), list(a = 1L))
  close(con)  # At the limit exactly, with and without a final line break, through each
  # kind of connection: the line feed a text reader adds after a last line
  # that has none does not count.
  at_limit <- strrep("# xxxxxxx\n", 100)
  unended <- paste0(strrep("# xxxxxxx\n", 99), "# xxxxxxxx")
  for (text in list(at_limit, unended, paste0(unended, "x"), paste0(at_limit, "#"))) {
    writeBin(charToRaw(text), plain)
    fits <- nchar(text, type = "bytes") <= limit
    for (make in list(text = function() file(plain), binary = function() file(plain, "rb"))) {
      con <- make()
      result <- read_limited(con)
      close_if_left(con)
      if (fits) {
        expect_null(result)
      } else {
        expect_match(conditionMessage(result), paste0(": ", too_large, "$"))
      }
    }
  }
})

test_that("a file over 2 GB is refused before it is read", {
  skip_on_os("windows")
  skip_on_cran()
  # A sparse file: its size is 2^31 bytes, its blocks almost none.
  path <- tempfile()
  on.exit(unlink(path))
  con <- file(path, "wb")
  seek(con, 2^31 - 1, rw = "write")
  writeBin(as.raw(0x0a), con)
  close(con)
  skip_if(!identical(file.size(path), 2^31), "no sparse files here")
  too_large <- "input is larger than 2 GB, the most R can hold in one string"
  for (call in list(function() read_yaml(path),
                    function() write_yaml(list(a = 1L), path, preserve = TRUE))) {
    error <- tryCatch(call(), error = identity)
    expect_s3_class(error, "quorvel_file_error")
    expect_identical(conditionMessage(error), sprintf("Failed to read `%s`: %s", path, too_large))
  }
  expect_identical(file.size(path), 2^31)
})
