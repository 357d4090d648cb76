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
  refused <- "R string marked \"bytes\" has no UTF-8 form"
  # An argument's error, then a value's, which names where the string sits.
  rows <- list(
    parse = list(function() parse_yaml(bytes), "argument", refused),
    read = list(function() read_yaml(bytes), "argument", refused),
    dbg = list(function() dbg_yaml(c("a", bytes)), "argument", refused),
    write = list(function() write_yaml(1, bytes), "argument", refused),
    value = list(function() format_yaml(list(a = 1, b = list(c = c("ok", bytes)))), "format",
                 paste0(refused, "\n`value$b$c[2]` is a string marked \"bytes\"")),
    name = list(function() format_yaml(setNames(list(1), bytes)), "format",
                paste0(refused, "\n`names(value)[1]` is a string marked \"bytes\"")),
    document = list(function() format_yaml(list(list(a = bytes)), multi = TRUE), "format",
                    paste0(refused, "\n`value[[1]]$a` is a string marked \"bytes\"")),
    written = list(function() write_yaml(bytes, tempfile()), "format",
                   paste0(refused, "\n`value` is a string marked \"bytes\"")),
    tag = list(function() format_yaml(list(a = structure(1, yaml_tag = string_of_bytes(c(0x21, 0xe9), "bytes")))),
               "format", paste0(refused, "\n`attr(value$a, \"yaml_tag\")` is a string marked \"bytes\""))
  )
  for (label in names(rows)) {
    row <- rows[[label]]
    condition <- tryCatch(row[[1]](), error = identity)
    expect_s3_class(condition, paste0("quorvel_", row[[2]], "_error"))
    expect_identical(conditionMessage(condition), row[[3]], label = label)
  }
})

test_that("a string that is not valid UTF-8 is named by where it sits", {
  bad <- string_of_bytes(c(0x63, 0x61, 0x66, 0xe9), "UTF-8")  # "caf" and a latin1 byte
  invalid <- "R UTF-8 string contains invalid UTF-8"
  # value, multi, the second line
  rows <- list(
    value = list(list(a = list(b = bad)), FALSE, "`value$a$b` is not valid UTF-8"),
    element = list(list(a = 1, b = list(c = c("ok", bad))), FALSE, "`value$b$c[2]` is not valid UTF-8"),
    alone = list(bad, FALSE, "`value` is not valid UTF-8"),
    "after NA" = list(c(NA, "ok", bad), FALSE, "`value[3]` is not valid UTF-8"),
    name = list(setNames(list(1), bad), FALSE, "`names(value)[1]` is not valid UTF-8"),
    "nested name" = list(list(x = 1, y = setNames(list(1, 2), c("ok", bad))), FALSE,
                         "`names(value$y)[2]` is not valid UTF-8"),
    "name before its value" = list(setNames(list(list(bad)), bad), FALSE,
                                   "`names(value)[1]` is not valid UTF-8"),
    "earlier element first" = list(list(list(a = "ok", b = bad), bad), FALSE,
                                   "`value[[1]]$b` is not valid UTF-8"),
    key = list(structure(list(1, 2), yaml_keys = list("a", bad)), FALSE,
               "`attr(value, \"yaml_keys\")[[2]]` is not valid UTF-8"),
    tag = list(list(a = structure("x", yaml_tag = paste0("!", bad))), FALSE,
               "`attr(value$a, \"yaml_tag\")` is not valid UTF-8"),
    "node before its tag" = list(structure(list(bad), yaml_tag = paste0("!", bad)), FALSE,
                                 "`value[[1]]` is not valid UTF-8"),
    document = list(list(list(ok = 1), list(a = bad)), TRUE, "`value[[2]]$a` is not valid UTF-8"),
    # Only a string taken as UTF-8 is refused: the same bytes marked latin1 are written.
    "after latin1" = list(list(string_of_bytes(0xe9, "latin1"), bad), FALSE,
                          "`value[[2]]` is not valid UTF-8")
  )
  # A native string is taken as UTF-8 in a UTF-8 locale.
  if (l10n_info()[["UTF-8"]])
    rows$native <- list(list(a = list(b = c(1, 2), c = string_of_bytes(charToRaw(bad), "unknown"))),
                        FALSE, "`value$a$c` is not valid UTF-8")
  for (label in names(rows)) {
    row <- rows[[label]]
    condition <- tryCatch(format_yaml(row[[1]], multi = row[[2]]), error = identity)
    expect_s3_class(condition, "quorvel_format_error")
    expect_identical(conditionMessage(condition), paste0(invalid, "\n", row[[3]]), label = label)
  }
  # The same through write_yaml, with or without `preserve`, and an edit,
  # each leaving the file as it was.
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines(c("a:", "  b: x"), path)
  value <- list(a = list(b = "x", c = bad))
  expected <- paste0(invalid, "\n`value$a$c` is not valid UTF-8")
  calls <- list(
    write = function() write_yaml(value, path),
    preserve = function() write_yaml(value, path, preserve = TRUE),
    original = function() format_yaml(value, original = "a:\n  b: x\n"),
    "original, merge" = function() format_yaml(value, original = "a:\n  b: x\n", merge = TRUE),
    "changed name" = function() format_yaml(setNames(list("x"), bad), original = "a: x\n")
  )
  for (label in names(calls)) {
    condition <- tryCatch(calls[[label]](), error = identity)
    expect_s3_class(condition, "quorvel_format_error")
    want <- if (label == "changed name") paste0(invalid, "\n`names(value)[1]` is not valid UTF-8") else expected
    expect_identical(conditionMessage(condition), want, label = label)
  }
  expect_identical(readLines(path), c("a:", "  b: x"))
})
