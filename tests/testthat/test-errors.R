# Errors as conditions: each failure of the five functions has a class that
# says what went wrong, the fields a handler needs, a first line that names
# the problem, and for parse and value errors lines that show it in the text.

# The class vector of a condition of the given kind.
classes_of <- function(kind) {
  c(if (!is.null(kind)) paste0("quorvel_", kind, "_error"), "quorvel_error", "error", "condition")
}

test_that("every error is classed, carries its fields and keeps its first line", {
  missing_file <- file.path(tempdir(), "quorvel-no-such-file.yaml")
  bad_file <- tempfile(fileext = ".yaml")
  on.exit(unlink(bad_file))
  writeLines(c("a: 1", "b: [x, y"), bad_file)
  no_position <- list(line = NULL, column = NULL, byte = NULL, file = NULL)
  position <- function(line, column, byte, file = NULL)
    list(line = line, column = column, byte = byte, file = file)
  rows <- list(
    unclosed_bracket = list(
      function() parse_yaml("a: [1, 2"), "parse", position(1, 9, 8),
      "YAML parse error: unclosed flow sequence at byte 8 line 1 column 9"),
    unclosed_brace = list(
      function() parse_yaml("a: {x: 1"), "parse", position(1, 9, 8),
      "YAML parse error: unclosed flow mapping at byte 8 line 1 column 9"),
    unclosed_double_quote = list(
      function() parse_yaml("a: \"abc"), "parse", position(1, 8, 7),
      "YAML parse error: unclosed quoted scalar at byte 7 line 1 column 8"),
    unclosed_single_quote = list(
      function() parse_yaml("a: 'abc\nb: 1"), "parse", position(2, 1, 8),
      "YAML parse error: unclosed quoted scalar at byte 8 line 2 column 1"),
    bad_indentation = list(
      function() parse_yaml("a: 1\n b: 2"), "parse", position(2, 3, 7),
      "YAML parse error: mapping values are not allowed in this context at byte 7 line 2 column 3"),
    tab = list(
      function() parse_yaml("a:\n\tb: 1"), "parse", position(2, 1, 3),
      "YAML parse error: tab cannot be used as indentation at byte 3 line 2 column 1"),
    unknown_alias = list(
      function() parse_yaml("a: 1\nb: *nope"), "parse", position(2, 4, 8),
      "YAML parse error: while parsing node, found unknown anchor at byte 8 line 2 column 4"),
    limit = list(
      function() parse_yaml(strrep("[", 256)), "parse", position(1, 256, 255),
      "YAML parse error: recursion limit exceeded at byte 255 line 1 column 256"),
    in_a_file = list(
      function() read_yaml(bad_file), "parse", position(3, 1, 14, bad_file),
      "YAML parse error: unclosed flow sequence at byte 14 line 3 column 1"),
    debug_dump = list(
      function() dbg_yaml("[1"), "parse", position(1, 3, 2),
      "YAML parse error: unclosed flow sequence at byte 2 line 1 column 3"),
    invalid_int = list(
      function() parse_yaml("a: !!int abc"), "value", position(1, 10, 9),
      "Unsupported YAML: Encountered an invalid YAML scalar value"),
    invalid_in_a_file = list(
      function() {
        writeLines("- !!bool yes", bad_file)
        read_yaml(bad_file)
      }, "value", position(1, 10, 9, bad_file),
      "Unsupported YAML: Encountered an invalid YAML scalar value"),
    alias_inside_its_anchor = list(
      function() parse_yaml("&a [1, *a]"), "value", position(1, 8, 7),
      "Unsupported YAML: Encountered an invalid YAML scalar value"),
    # YAML can write a NUL, R strings cannot hold one: in a value, a key, an
    # item of a character vector, a tag.
    nul_in_value = list(
      function() parse_yaml("a: \"x\\0y\""), "value", position(1, 4, 3),
      "Unsupported YAML: An R string cannot hold a NUL character"),
    nul_in_key = list(
      function() parse_yaml("a: 1\n\"k\\x00\": 2"), "value", position(2, 1, 5),
      "Unsupported YAML: An R string cannot hold a NUL character"),
    nul_in_item = list(
      function() parse_yaml("- a\n- 'b'\n- \"c\\u0000\""), "value", position(3, 3, 12),
      "Unsupported YAML: An R string cannot hold a NUL character"),
    nul_in_tag = list(
      function() parse_yaml("- x\n- !a%00b y"), "value", position(2, 3, 6),
      "Unsupported YAML: An R string cannot hold a NUL character"),
    missing_file = list(
      function() read_yaml(missing_file), "file", list(file = missing_file),
      paste0("Failed to read `", missing_file, "`: No such file or directory (os error 2)")),
    directory = list(
      function() read_yaml(tempdir()), "file", list(file = tempdir()),
      paste0("Failed to read `", tempdir(), "`: Is a directory (os error 21)")),
    compressed_file = list(
      function() {
        packed <- paste0(bad_file, ".gz")
        con <- gzfile(packed, "wb")
        writeBin(charToRaw("a: caf\xe9"), con)
        close(con)
        on.exit(unlink(packed))
        read_yaml(packed)
      }, "file", list(file = paste0(bad_file, ".gz")),
      paste0("Failed to read `", bad_file, ".gz`: ", not_utf8_reason("byte 6 line 1 column 7", 0xe9))),
    damaged_compressed_file = list(
      function() {
        packed <- paste0(bad_file, ".gz")
        con <- gzfile(packed, "wb")
        writeBin(charToRaw(strrep("a: 1\n", 100)), con)
        close(con)
        on.exit(unlink(packed))
        bytes <- readBin(packed, "raw", 1000)
        writeBin(bytes[-length(bytes)], packed)
        read_yaml(packed)
      }, "file", list(file = paste0(bad_file, ".gz")),
      paste0("Failed to read `", bad_file, ".gz`: compressed data ends before its end marker")),
    input_too_large = list(
      function() {
        con <- textConnection(c("a: 1", "b: 2"))
        on.exit(close(con))
        quorvel:::read_input(con, FALSE, TRUE, NULL, FALSE, "1.2", NULL, limit = 5)
      }, "file", list(file = "c(\"a: 1\", \"b: 2\")"),
      "Failed to read `c(\"a: 1\", \"b: 2\")`: input is larger than 2 GB, the most R can hold in one string"),
    nul_from_a_connection = list(
      function() {
        con <- rawConnection(as.raw(c(0x61, 0x3a, 0x00)))
        on.exit(close(con))
        read_yaml(con)
      }, "file", list(), NULL),
    connection_that_cannot_open = list(
      function() {
        con <- file(missing_file)
        on.exit(close(con))
        read_yaml(con)
      }, "file", list(file = missing_file),
      sprintf("Failed to read `%s`: cannot open file '%s': No such file or directory",
              missing_file, missing_file)),
    missing_url = list(
      function() read_yaml(paste0("file://", missing_file)), "file",
      list(file = paste0("file://", missing_file)), NULL),
    binary_file_kept_in_place = list(
      function() {
        writeBin(as.raw(c(0x61, 0x3a, 0x00)), bad_file)
        write_yaml(list(a = 1L), bad_file, preserve = TRUE)
      }, "file", list(file = bad_file),
      paste0("Failed to read `", bad_file, "`: stream contains a NUL byte at byte 2")),
    changed_while_edited = list(
      function() {
        writeLines("a: 1", bad_file)
        suppressMessages(trace("edit_yaml_text", exit = bquote(writeLines("a: 3", .(bad_file))),
                               where = asNamespace("quorvel"), print = FALSE))
        on.exit(suppressMessages(untrace("edit_yaml_text", where = asNamespace("quorvel"))))
        write_yaml(list(a = 2L), bad_file, preserve = TRUE)
      }, "file", list(file = bad_file),
      paste0("Failed to write `", bad_file,
             "`: the file changed while it was being edited; nothing was written")),
    unwritable = list(
      function() write_yaml(1L, file.path(missing_file, "x.yaml")), "file",
      list(file = file.path(missing_file, "x.yaml")),
      paste0("Failed to write `", file.path(missing_file, "x.yaml"),
             "`: No such file or directory (os error 2)")),
    unsupported_value = list(
      function() format_yaml(list(f = sum)), "format", no_position,
      "Unsupported R type Function for YAML conversion"),
    duplicate_names = list(
      function() write_yaml(list(a = 1, a = 2)), "format", no_position,
      "Duplicate mapping key `a`; list names must be unique"),
    bad_tag = list(
      function() format_yaml(structure("x", yaml_tag = "!!")), "format", no_position,
      "Invalid YAML tag `!!`"),
    flag_argument = list(
      function() parse_yaml("a", multi = NA), "argument", no_position,
      "Argument `multi` must be length 1 of non-missing value"),
    type_argument = list(
      function() read_yaml(1), "argument", no_position,
      "Argument `path` must be character, not double"),
    width_argument = list(
      function() format_yaml(1, width = 0), "argument", no_position,
      "`width` must be NULL, Inf, or a single number >= 1"),
    handlers_argument = list(
      function() parse_yaml("a", handlers = list(function(x) x)), "argument", no_position,
      "`handlers` must be a named list of functions"),
    multi_value = list(
      function() format_yaml(1, multi = TRUE), "argument", no_position,
      "`value` must be a list when `multi = TRUE`"),
    bytes_string = list(
      function() format_yaml(list(a = string_of_bytes(c(0x61, 0xe9), "bytes"))), "format",
      no_position, "R string marked \"bytes\" has no UTF-8 form"),
    bytes_original = list(
      function() format_yaml(1L, original = string_of_bytes(c(0x61, 0xe9), "bytes")), "argument",
      no_position, "`original` holds a string marked \"bytes\", which has no UTF-8 form"),
    na_text = list(
      function() parse_yaml(c("a", NA)), "argument", no_position,
      "`text` must not contain NA strings")
  )
  for (label in names(rows)) {
    row <- rows[[label]]
    condition <- tryCatch({
      row[[1]]()
      NULL
    }, error = identity)
    expect_false(is.null(condition), label = label)
    expect_identical(class(condition), classes_of(row[[2]]), label = label)
    # A message that names a system's own words is checked for its class alone.
    if (!is.null(row[[4]])) expect_identical(headline(condition), row[[4]], label = label)
    fields <- row[[3]]
    for (field in names(fields))
      expect_identical(condition[[field]], fields[[field]], label = paste(label, field))
    # The fields a class has and no others.
    expected_names <- switch(row[[2]],
      parse = , value = c("message", "call", "line", "column", "byte", "file"),
      file = c("message", "call", "file"),
      c("message", "call"))
    expect_identical(names(condition), expected_names, label = label)
  }
})

test_that("an error names the call of the function the user called", {
  reader <- function(x) parse_yaml(x)
  condition <- tryCatch(reader("["), error = identity)
  expect_identical(conditionCall(condition), quote(parse_yaml(x)))
  condition <- tryCatch(format_yaml(sum), error = identity)
  expect_identical(conditionCall(condition), quote(format_yaml(sum)))
  # Errors raised by the readers under read_yaml() name read_yaml().
  missing_path <- file.path(tempdir(), "quorvel-no-such-file.yaml")
  condition <- tryCatch(read_yaml(missing_path), error = identity)
  expect_identical(conditionCall(condition), quote(read_yaml(missing_path)))
  con <- file(missing_path)
  condition <- tryCatch(read_yaml(con), error = identity)
  close(con)
  expect_identical(conditionCall(condition), quote(read_yaml(con)))
  # A handler for one class leaves the others to the next handler.
  caught <- tryCatch(
    tryCatch(parse_yaml("a: !!int x"), quorvel_parse_error = function(e) "parse"),
    quorvel_value_error = function(e) "value")
  expect_identical(caught, "value")
})

test_that("parse and value errors show the text after the first line", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines(c("a: 1", "b: [x, y"), path)
  long <- paste0("k: ", strrep("x", 200), ": z")
  rows <- list(
    list(function() parse_yaml("a: [1, 2"), c(
      "YAML parse error: unclosed flow sequence at byte 8 line 1 column 9",
      "1: a: [1, 2",
      "           ^",
      "The `[` it belongs to opened at line 1 column 4:",
      "1: a: [1, 2",
      "      ^")),
    # The file, and the opening on an earlier line.
    list(function() read_yaml(path), c(
      "YAML parse error: unclosed flow sequence at byte 14 line 3 column 1",
      paste0("File: ", path),
      "3: ",
      "   ^",
      "The `[` it belongs to opened at line 2 column 4:",
      "2: b: [x, y",
      "      ^")),
    list(function() parse_yaml(c("a: 1", "b: {x: 1", "c: 2")), c(
      "YAML parse error: unclosed flow mapping at byte 14 line 3 column 1",
      "3: c: 2",
      "   ^",
      "The `{` it belongs to opened at line 2 column 4:",
      "2: b: {x: 1",
      "      ^")),
    list(function() parse_yaml("a: \"abc\nb: 1"), c(
      "YAML parse error: unclosed quoted scalar at byte 8 line 2 column 1",
      "2: b: 1",
      "   ^",
      "The `\"` it belongs to opened at line 1 column 4:",
      "1: a: \"abc",
      "      ^")),
    list(function() parse_yaml("a: 1\nb: *nope"), c(
      "YAML parse error: while parsing node, found unknown anchor at byte 8 line 2 column 4",
      "No anchor `&nope` is defined before the alias `*nope` in its document:",
      "2: b: *nope",
      "      ^")),
    # Tabs, control characters and bidirectional controls are shown escaped.
    list(function() parse_yaml("a:\n\tb: 1"), c(
      "YAML parse error: tab cannot be used as indentation at byte 3 line 2 column 1",
      "2: \\tb: 1",
      "   ^")),
    list(function() parse_yaml("k: \u202e\u0085 x: z"), c(
      "YAML parse error: mapping values are not allowed in this context at byte 3 line 1 column 4",
      "1: k: \\u202E\\u0085 x: z",
      "      ^")),
    # A long line is cut to a window around the column.
    list(function() parse_yaml(long), c(
      "YAML parse error: mapping values are not allowed in this context at byte 3 line 1 column 4",
      paste0("1: k: ", strrep("x", 69), "..."),
      "      ^")),
    list(function() parse_yaml(paste0("[", strrep("x", 200))), c(
      "YAML parse error: unclosed flow sequence at byte 201 line 1 column 202",
      paste0("1: ...", strrep("x", 72)),
      paste0(strrep(" ", 78), "^"),
      "The `[` it belongs to opened at line 1 column 1:",
      paste0("1: [", strrep("x", 71), "..."),
      "   ^")),
    # Value errors: the scalar's text and tag; an alias copy points at its anchor.
    list(function() parse_yaml("a: &x !!int abc\nb: *x"), c(
      "Unsupported YAML: Encountered an invalid YAML scalar value",
      "`abc` at line 1 column 13 is not a valid !!int value:",
      "1: a: &x !!int abc",
      "               ^")),
    list(function() parse_yaml("a: 1\nkey: !!float"), c(
      "Unsupported YAML: Encountered an invalid YAML scalar value",
      "The empty value at line 2 column 6 is not a valid !!float value:",
      "2: key: !!float",
      "        ^")),
    # A folded multi-line scalar is not the source text: found by its text.
    list(function() parse_yaml("- !!null nothing\n  at all"), c(
      "Unsupported YAML: Encountered an invalid YAML scalar value",
      "`nothing at all` at line 1 column 3 is not a valid !!null value:",
      "1: - !!null nothing",
      "     ^")),
    list(function() parse_yaml("- &a\n  - x\n  - *a"), c(
      "Unsupported YAML: Encountered an invalid YAML scalar value",
      "The alias `*a` at line 3 column 5 stands inside the node its anchor `&a` names:",
      "3:   - *a",
      "       ^")),
    # A NUL: the first node that holds one, decoded from an escape.
    list(function() parse_yaml("k: \"a\\\n  b\\0\""), c(
      "Unsupported YAML: An R string cannot hold a NUL character",
      "The node at line 1 column 4 holds a NUL:",
      "1: k: \"a\\",
      "      ^"))
  )
  for (row in rows) {
    message <- tryCatch({
      row[[1]]()
      NULL
    }, error = conditionMessage)
    expect_identical(strsplit(message, "\n", fixed = TRUE)[[1]], row[[2]])
  }
})

test_that("classed errors are made safely under gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  packed <- tempfile(fileext = ".gz")
  con <- gzfile(packed, "wb")
  writeLines("a: 1", con)
  close(con)
  writeBin(readBin(packed, "raw", 100)[1:10], packed)
  con <- rawConnection(charToRaw("a: [x]\n"))
  lines <- textConnection(c("a: [x]", "b: y"))
  long_lines <- textConnection(c("a: 1", "b: 2"))
  on.exit({
    close(con)
    close(lines)
    close(long_lines)
    unlink(packed)
  })
  gctorture(TRUE)
  on.exit(gctorture(FALSE), add = TRUE)
  damaged <- tryCatch(read_yaml(packed), error = identity)
  from_connection <- read_yaml(con)
  from_lines <- read_yaml(lines)
  # Refused by the buffer as the lines arrive.
  too_large <- tryCatch(quorvel:::read_input(long_lines, FALSE, TRUE, NULL, FALSE, "1.2",
                                             quote(read_yaml(long_lines)), limit = 5),
                        error = identity)
  parse <- tryCatch(parse_yaml("a: [1, 2"), error = identity)
  value <- tryCatch(parse_yaml("a: !!int x"), error = identity)
  file <- tryCatch(read_yaml(tempfile()), error = identity)
  argument <- tryCatch(parse_yaml("a", multi = 1), error = identity)
  format <- tryCatch(format_yaml(list(a = 1, f = sum)), error = identity)
  not_utf8 <- tryCatch(format_yaml(list(a = list(b = string_of_bytes(c(0x61, 0xe9), "UTF-8")))),
                       error = identity)
  # A NUL met in the middle of a list's strings, after others were made.
  nul <- tryCatch(parse_yaml("- a\n- b\n- \"c\\0\"\n- d"), error = identity)
  gctorture(FALSE)
  expect_s3_class(damaged, "quorvel_file_error")
  expect_identical(damaged$file, packed)
  expect_identical(from_connection, list(a = "x"))
  expect_identical(from_lines, list(a = "x", b = "y"))
  expect_s3_class(too_large, "quorvel_file_error")
  expect_identical(conditionCall(too_large), quote(read_yaml(long_lines)))
  expect_s3_class(parse, "quorvel_parse_error")
  expect_identical(parse$byte, 8)
  expect_s3_class(value, "quorvel_value_error")
  expect_identical(value$column, 10)
  expect_s3_class(file, "quorvel_file_error")
  expect_s3_class(argument, "quorvel_argument_error")
  expect_s3_class(format, "quorvel_format_error")
  expect_identical(conditionCall(format), quote(format_yaml(list(a = 1, f = sum))))
  expect_identical(conditionMessage(not_utf8),
                   "R UTF-8 string contains invalid UTF-8\n`value$a$b` is not valid UTF-8")
  expect_s3_class(nul, "quorvel_value_error")
  expect_identical(c(nul$line, nul$column), c(3, 3))
})

test_that("names and paths a message quotes are escaped and cut", {
  long <- strrep("k", 2e6)
  esc <- "a\033[31mred"
  bidi <- "x\u202Ey"
  missing_dir <- file.path(tempdir(), "no-such-dir")
  rows <- list(
    list(function() format_yaml(setNames(list(1, 2), c(esc, esc))),
         "Duplicate mapping key `a\\x1B[31mred`; list names must be unique"),
    list(function() format_yaml(setNames(list(1, 2), c(bidi, bidi))),
         "Duplicate mapping key `x\\u202Ey`; list names must be unique"),
    list(function() parse_yaml("a", handlers = setNames(list(1), paste0("!", esc))),
         "Handler `!a\\x1B[31mred` must be a function (closure or primitive)"),
    list(function() read_yaml(file.path(missing_dir, esc)),
         sprintf("Failed to read `%s/a\\x1B[31mred`: No such file or directory (os error 2)",
                 missing_dir))
  )
  for (row in rows) expect_identical(error_message(row[[1]]()), row[[2]])
  # A 2 MB key gives a message of about 200 characters, cut with "...".
  message <- error_message(format_yaml(setNames(list(1, 2), c(long, long))))
  expect_lt(nchar(message), 300)
  expect_match(message, "^Duplicate mapping key `k+\\.\\.\\.`; list names must be unique$")
  # The field keeps the path as given.
  error <- tryCatch(read_yaml(file.path(missing_dir, esc)), error = identity)
  expect_identical(error$file, file.path(missing_dir, esc))
})
