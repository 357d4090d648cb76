# Grammar rules at the edges of the YAML 1.2 syntax, as R users meet them:
# byte order marks between documents, bytes that are not UTF-8, block scalars
# without a content line, escaped surrogate pairs.

bom <- "\ufeff"

test_that("a byte order mark stands only before a document", {
  refused <- list(
    list(paste0("- a\n", bom, "- b\n"), "at byte 4 line 2 column 1"),
    list(paste0("a: 1\n", bom, "b: 2\n"), "at byte 5 line 2 column 1"),
    list(paste0("--- x\n", bom, "y\n"), "at byte 6 line 2 column 1"),
    list(c("a: 1", paste0(bom, "b: 2")), "at byte 5 line 2 column 1")
  )
  for (row in refused) {
    expect_identical(error_message(parse_yaml(row[[1]], multi = TRUE)),
                     paste("YAML parse error: a byte order mark may only stand before a document", row[[2]]),
                     label = paste(row[[1]], collapse = "\\n"))
  }
  accepted <- list(
    list(paste0(bom, "a: 1\n"), list(list(a = 1L))),
    list(paste0("a: 1\n...\n", bom, "b: 2\n"), list(list(a = 1L), list(b = 2L))),
    list(paste0("a: 1\n", bom, "--- b\n"), list(list(a = 1L), "b"))
  )
  for (row in accepted) {
    expect_identical(parse_yaml(row[[1]], multi = TRUE), row[[2]], label = row[[1]])
  }
  # Files concatenated with their byte order marks: the second needs its "---".
  path <- tempfile(fileext = ".yaml")
  writeBin(c(as.raw(c(0xEF, 0xBB, 0xBF)), charToRaw("a: 1\n"), as.raw(c(0xEF, 0xBB, 0xBF)),
             charToRaw("b: 2\n")), path)
  expect_identical(error_message(read_yaml(path)),
                   "YAML parse error: a byte order mark may only stand before a document at byte 8 line 2 column 1")
  writeBin(c(as.raw(c(0xEF, 0xBB, 0xBF)), charToRaw("a: 1\n"), as.raw(c(0xEF, 0xBB, 0xBF)),
             charToRaw("--- {b: 2}\n")), path)
  expect_identical(read_yaml(path, multi = TRUE), list(list(a = 1L), list(b = 2L)))
  unlink(path)
})

test_that("text that is not UTF-8 is refused before parsing, in texts and files", {
  # Each holds a byte that is no part of well-formed UTF-8.
  # Each with the place of its first bad byte, as a file error gives it.
  rows <- list(
    list(c(0x61, 0xFF, 0x3A, 0x20, 0x62, 0x0A), "byte 1 line 1 column 2", 0xFF),  # a\xff: b
    list(c(0x22, 0xC2, 0x22), "byte 1 line 1 column 2", 0xC2),                    # "\xc2"
    list(c(0x7C, 0x0A, 0x20, 0xC3, 0x0A), "byte 3 line 2 column 2", 0xC3),        # |\n \xc3
    list(c(0x26, 0x61, 0x80, 0x20, 0x78), "byte 2 line 1 column 3", 0x80),        # &a\x80 x
    list(c(0x23, 0x20, 0xFF, 0x0A, 0x61, 0x0A), "byte 2 line 1 column 3", 0xFF)   # # \xff\na
  )
  for (case in rows) {
    row <- case[[1]]
    text <- rawToChar(as.raw(row))
    Encoding(text) <- "UTF-8"
    expect_identical(error_message(parse_yaml(text)), "R UTF-8 string contains invalid UTF-8")
    path <- tempfile(fileext = ".yaml")
    writeBin(as.raw(row), path)
    expect_identical(error_message(read_yaml(path)),
                     paste0("Failed to read `", path, "`: ", not_utf8_reason(case[[2]], case[[3]])))
    unlink(path)
  }
})

test_that("a NUL or control byte in a file is a YAML parse error, shown escaped", {
  rows <- list(
    list(c(charToRaw("123"), as.raw(0x00)), "unexpected character: `\\0' at byte 3 line 1 column 4"),
    list(c(charToRaw("# a"), as.raw(0x00), charToRaw("\n--- 1\n")),
         "unexpected character: `\\0' at byte 3 line 1 column 4"),
    list(c(charToRaw("a: \"x"), as.raw(0x0C), charToRaw("\"\n")),
         "unexpected character: `\\f' at byte 5 line 1 column 6"),
    list(c(charToRaw("a: |\n  x\n  y"), as.raw(0x01), charToRaw("\n")),
         "unexpected character: `\\x01' at byte 12 line 3 column 4")
  )
  path <- tempfile(fileext = ".yaml")
  for (row in rows) {
    writeBin(row[[1]], path)
    expect_identical(error_message(read_yaml(path)), paste0("YAML parse error: ", row[[2]]))
  }
  unlink(path)
})

test_that("a block scalar without a content line holds only its empty lines", {
  rows <- list(
    list("a: |\n   \nb: 1\n", list(a = "", b = 1L)),
    list("a: |+\n   \nb: 1\n", list(a = "\n", b = 1L)),
    list("a: >\n \n  \nb: 1\n", list(a = "", b = 1L)),
    list("|\n \n...\n", ""),
    list("|+\n\n ", "\n"),
    list("|+\n\n\n  ", "\n\n"),
    list("- |+\n a\n ", "a\n")
  )
  for (row in rows) expect_identical(parse_yaml(row[[1]]), row[[2]], label = row[[1]])
})

test_that("an escaped surrogate pair is one character; a lone surrogate is refused", {
  expect_identical(parse_yaml('["\\uD834\\uDD1E"]'), "\U0001D11E")
  expect_identical(parse_yaml('{"k\\ud83d\\ude00": "x\\uD83D\\uDE00y"}'),
                   setNames(list("x\U0001F600y"), "k\U0001F600"))
  for (text in c('"\\uD834"', '"\\uDD1E"', '"\\uDD1E\\uD834"', '"\\uD834 \\uDD1E"', '"\\uD834\\U0000DD1E"')) {
    expect_match(error_message(parse_yaml(text)),
                 "^YAML parse error: while parsing a quoted scalar, found invalid Unicode character escape code at byte 1 ",
                 label = text)
  }
})

test_that("an implicit key of up to 1024 characters reads back, whatever its bytes", {
  for (unit in c("k", "\u00e9", "\u6f22", "\U0001F600")) {
    for (count in c(600L, 1024L)) {
      value <- setNames(list(1L), strrep(unit, count))
      text <- format_yaml(value)
      expect_false(startsWith(text, "?"), label = paste(unit, count))
      expect_identical(parse_yaml(text), value, label = paste(unit, count))
    }
  }
  expect_identical(error_message(parse_yaml(paste0(strrep("\u00e9", 1025), ": 1"))),
                   "YAML parse error: mapping values are not allowed in this context at byte 2050 line 1 column 1026")
})
