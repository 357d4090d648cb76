# Hostile input: invalid UTF-8 in texts, files and R strings, NUL bytes and
# "\0" escapes, control characters, byte order marks, CR and CRLF line ends.

bytes <- function(...) {
  text <- rawToChar(as.raw(c(...)))
  Encoding(text) <- "UTF-8"
  text
}

# Each malformed form, after a valid prefix "a: ".
invalid_utf8 <- list(
  lone_continuation = c(0x80),
  continuation_run = c(0xBF, 0xBF),
  overlong_slash = c(0xC0, 0xAF),
  overlong_three = c(0xE0, 0x80, 0xAF),
  overlong_four = c(0xF0, 0x80, 0x80, 0xAF),
  surrogate_high = c(0xED, 0xA0, 0x80),
  surrogate_low = c(0xED, 0xBF, 0xBF),
  beyond_max = c(0xF4, 0x90, 0x80, 0x80),
  lead_f5 = c(0xF5, 0x80, 0x80, 0x80),
  byte_ff = c(0xFF),
  truncated_two = c(0xC3),
  truncated_three = c(0xE2, 0x82),
  truncated_four = c(0xF0, 0x9F, 0x98)
)

test_that("invalid UTF-8 is refused in texts, files, R strings and names", {
  for (label in names(invalid_utf8)) {
    bad <- invalid_utf8[[label]]
    text <- bytes(0x61, 0x3A, 0x20, bad)
    path <- tempfile(fileext = ".yaml")
    writeBin(as.raw(c(0x61, 0x3A, 0x20, bad)), path)
    expect_identical(error_message(parse_yaml(text)),
                     "R UTF-8 string contains invalid UTF-8", label = paste("text", label))
    expect_identical(error_message(parse_yaml(c("ok: 1", text))),
                     "R UTF-8 string contains invalid UTF-8", label = paste("second element", label))
    expect_identical(error_message(read_yaml(path)),
                     paste0("Failed to read `", path, "`: ",
                            not_utf8_reason("byte 3 line 1 column 4", bad[1])),
                     label = paste("file", label))
    expect_identical(error_message(format_yaml(bytes(bad))),
                     "R UTF-8 string contains invalid UTF-8", label = paste("string", label))
    expect_identical(error_message(format_yaml(setNames(list(1L), bytes(bad)))),
                     "R UTF-8 string contains invalid UTF-8", label = paste("name", label))
    expect_identical(error_message(format_yaml(structure(1L, yaml_tag = bytes(0x21, bad)))),
                     "R UTF-8 string contains invalid UTF-8", label = paste("tag", label))
    expect_identical(error_message(dbg_yaml(text)),
                     "R UTF-8 string contains invalid UTF-8", label = paste("dump", label))
    unlink(path)
  }
  # The largest valid forms of each length pass.
  edge <- bytes(0x7F, 0xDF, 0xBF, 0xED, 0x9F, 0xBF, 0xEE, 0x80, 0x80, 0xF4, 0x8F, 0xBF, 0xBF)
  expect_identical(parse_yaml(format_yaml(edge)), edge)
})

test_that("\\0 escapes end in a value error, NUL bytes in a parse error", {
  nul_file <- tempfile()
  writeBin(as.raw(c(0x61, 0x3A, 0x20, 0x00, 0x62)), nul_file)
  nul_at_end <- tempfile()
  writeBin(as.raw(c(0x61, 0x3A, 0x20, 0x62, 0x0A, 0x00)), nul_at_end)
  rows <- list(
    list(function() parse_yaml("a: \"x\\0y\""), "Unsupported YAML: An R string cannot hold a NUL character"),
    list(function() parse_yaml("\"\\x00\""), "Unsupported YAML: An R string cannot hold a NUL character"),
    list(function() parse_yaml("\"\\u0000\""), "Unsupported YAML: An R string cannot hold a NUL character"),
    list(function() parse_yaml("{\"k\\0\": 1}"), "Unsupported YAML: An R string cannot hold a NUL character"),
    list(function() read_yaml(nul_file),
         "YAML parse error: unexpected character: `\\0' at byte 3 line 1 column 4"),
    list(function() read_yaml(nul_at_end),
         "YAML parse error: unexpected character: `\\0' at byte 5 line 2 column 1")
  )
  for (row in rows) expect_identical(error_message(row[[1]]()), row[[2]])
  # Nothing of the failed call stays behind: the next call works.
  expect_identical(parse_yaml("a: \"x\\x01y\""), list(a = "x\001y"))
  unlink(c(nul_file, nul_at_end))
})

test_that("control characters are refused raw, accepted escaped, and written escaped", {
  raw_rows <- list(
    list("a: b\001c", "unexpected character: `\\x01' at byte 4 line 1 column 5"),
    list("\033", "unexpected character: `\\e' at byte 0 line 1 column 1"),
    list("- \177", "found `\\x7F', which may only stand inside quotes at byte 2 line 1 column 3"),
    list("a: \"x\fy\"", "unexpected character: `\\f' at byte 5 line 1 column 6"),
    list("# \002\n", "unexpected character: `\\x02' at byte 2 line 1 column 3")
  )
  for (row in raw_rows) {
    expect_identical(error_message(parse_yaml(row[[1]])), paste0("YAML parse error: ", row[[2]]),
                     label = row[[1]])
  }
  controls <- intToUtf8(c(1:8, 11:12, 14:31, 127, 0x80, 0x85, 0x9F, 0x2028, 0x2029, 0xFEFF, 0xFFFE,
                          0xFFFF), multiple = TRUE)
  value <- paste(controls, collapse = "")
  expect_identical(parse_yaml(format_yaml(value)), value)
  expect_identical(parse_yaml(format_yaml(as.list(controls))), controls)
  expect_identical(parse_yaml(format_yaml(setNames(as.list(seq_along(controls)), controls))),
                   setNames(as.list(seq_along(controls)), controls))
  expect_identical(parse_yaml("\"\\a\\b\\e\\f\\v\\x7f\\u0085\""), intToUtf8(c(7, 8, 27, 12, 11, 127, 0x85)))
})

test_that("byte order marks: ignored at the start of a document, content inside quotes", {
  bom <- "\ufeff"
  rows <- list(
    list(paste0(bom, "a: 1"), list(list(a = 1L))),
    list(bom, list()),
    list(paste0(bom, "# only a comment"), list()),
    list(paste0("--- 1\n...\n", bom, "--- 2"), list(1L, 2L)),
    list(paste0("--- 1\n...\n", bom, bom, "--- 2"), list(1L, 2L)),
    list(paste0("a: \"x", bom, "y\""), list(list(a = paste0("x", bom, "y")))),
    list(paste0("a: 'x", bom, "y'"), list(list(a = paste0("x", bom, "y"))))
  )
  for (row in rows) {
    expect_identical(parse_yaml(row[[1]], multi = TRUE), row[[2]], label = row[[1]])
  }
  # Outside quotes it is no character of the text.
  expect_identical(error_message(parse_yaml(paste0("a: x", bom, "y"))),
                   "YAML parse error: found `U+FEFF', which may only stand inside quotes at byte 4 line 1 column 5")
  path <- tempfile()
  writeBin(c(as.raw(c(0xEF, 0xBB, 0xBF)), charToRaw("k: v\n")), path)
  expect_identical(read_yaml(path), list(k = "v"))
  expect_identical(parse_yaml(format_yaml(paste0(bom, "x"))), paste0(bom, "x"))
  unlink(path)
})

test_that("CR and CRLF line ends read as line feeds", {
  rows <- list(
    list("a: 1\r\nb: 2\r\n", list(a = 1L, b = 2L)),
    list("a: 1\rb: 2\r", list(a = 1L, b = 2L)),
    list("- x\r\n- y", c("x", "y")),
    list("a: |\r\n  x\r\n  y\r\n", list(a = "x\ny\n")),
    list("a: >\r  x\r  y\r", list(a = "x y\n")),
    list("a: \"x\r\n  y\"", list(a = "x y")),
    list("a: 'x\r\r  y'", list(a = "x\ny")),
    list("a: 1\r\n---\r\nb: 2", list(a = 1L))
  )
  for (row in rows) expect_identical(parse_yaml(row[[1]]), row[[2]], label = row[[1]])
  expect_identical(error_message(parse_yaml("a: 1\r\n  b: 2")),
                   "YAML parse error: mapping values are not allowed in this context at byte 9 line 2 column 4")
  # Written strings keep their CRs.
  for (value in c("x\ry", "x\r\ny", "\r", "a\r\n")) {
    expect_identical(parse_yaml(format_yaml(value)), value, label = value)
  }
})
