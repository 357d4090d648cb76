# Decoding of R strings in every encoding R declares. The path of read_yaml()
# comes back verbatim in its "Failed to read" message, which makes the decoded
# UTF-8 text visible without parsing anything.

missing_dir <- file.path(tempdir(), "quorvel-no-such-dir")

read_failure_path <- function(name) {
  message <- error_message(read_yaml(file.path(missing_dir, name)))
  sub("^Failed to read `(.*)`: .*$", "\\1", message)
}

test_that("strings in every declared encoding decode to UTF-8", {
  cases <- list(
    list(name = "ascii", bytes = charToRaw("plain.yaml"), encoding = "unknown",
         expected = "plain.yaml"),
    list(name = "latin1", bytes = c(charToRaw("caf"), as.raw(0xe9)), encoding = "latin1",
         expected = "caf\u00e9"),
    list(name = "utf8", bytes = c(charToRaw("caf"), as.raw(c(0xc3, 0xa9))), encoding = "UTF-8",
         expected = "caf\u00e9"),
    list(name = "native utf8", bytes = as.raw(c(0xe2, 0x82, 0xac)), encoding = "unknown",
         expected = "\u20ac"),
    list(name = "bytes, ascii only", bytes = charToRaw("bytes.yaml"), encoding = "bytes",
         expected = "bytes.yaml"),
    list(name = "empty", bytes = raw(0), encoding = "UTF-8", expected = "")
  )
  for (case in cases) {
    name <- string_of_bytes(case$bytes, case$encoding)
    decoded <- read_failure_path(name)
    expect_identical(charToRaw(decoded), charToRaw(enc2utf8(file.path(missing_dir, case$expected))),
                     label = case$name)
    expect_identical(Encoding(decoded) %in% c("UTF-8", "unknown"), TRUE, label = case$name)
  }
})

test_that("invalid UTF-8 declared or taken as UTF-8 is refused", {
  invalid <- list(
    "lone 0xff" = as.raw(0xff),
    "truncated sequence" = as.raw(c(0x61, 0xc3)),
    "overlong slash" = as.raw(c(0xc0, 0xaf)),
    "surrogate" = as.raw(c(0xed, 0xa0, 0x80)),
    "beyond U+10FFFF" = as.raw(c(0xf4, 0x90, 0x80, 0x80))
  )
  skip_if_not(l10n_info()[["UTF-8"]], "native strings are only UTF-8 in a UTF-8 locale")
  for (label in names(invalid)) {
    for (encoding in c("UTF-8", "unknown")) {
      text <- string_of_bytes(invalid[[label]], encoding)
      expect_identical(error_message(parse_yaml(text)), "R UTF-8 string contains invalid UTF-8",
                       label = paste(label, encoding))
      expect_identical(error_message(read_yaml(text)), "R UTF-8 string contains invalid UTF-8",
                       label = paste(label, encoding))
      expect_identical(error_message(dbg_yaml(c("a", text))),
                       "R UTF-8 string contains invalid UTF-8", label = paste(label, encoding))
    }
  }
})

test_that("a decoding error comes before a later NA element", {
  bad <- string_of_bytes(0xff, "UTF-8")
  expect_identical(error_message(parse_yaml(c("a", bad, NA))),
                   "R UTF-8 string contains invalid UTF-8")
  expect_identical(error_message(parse_yaml(c("a", NA, bad))),
                   "`text` must not contain NA strings")
})

test_that("a non-ASCII string marked \"bytes\" is our error: an argument's or a value's", {
  bytes <- string_of_bytes(c(0x61, 0xe9), "bytes")
  calls <- list(parse = function() parse_yaml(bytes), read = function() read_yaml(bytes),
                dbg = function() dbg_yaml(c("a", bytes)), write = function() write_yaml(1, bytes),
                value = function() format_yaml(list(a = bytes)),
                name = function() format_yaml(setNames(list(1), bytes)),
                "written value" = function() write_yaml(c("x", bytes), tempfile()))
  classes <- c(parse = "quorvel_argument_error", read = "quorvel_argument_error",
               dbg = "quorvel_argument_error", write = "quorvel_argument_error",
               value = "quorvel_format_error", name = "quorvel_format_error",
               "written value" = "quorvel_format_error")
  for (label in names(calls)) {
    condition <- tryCatch(calls[[label]](), error = identity)
    expect_s3_class(condition, classes[[label]])
    expect_identical(conditionMessage(condition), "R string marked \"bytes\" has no UTF-8 form",
                     label = label)
  }
})
