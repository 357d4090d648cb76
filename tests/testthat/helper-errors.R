# The first line of a condition's message when it is a parse or value error,
# whose later lines show the text (checked by test-errors.R), or a format
# error, whose second line may say where the value sits (test-format-types.R);
# the whole message of any other condition.
headline <- function(condition) {
  message <- conditionMessage(condition)
  if (inherits(condition, c("quorvel_parse_error", "quorvel_value_error", "quorvel_format_error")))
    message <- sub("\n.*", "", message)
  message
}

# The message of the error `expr` raises (its first line for a parse or value
# error: see headline()); a failure when it raises none.
error_message <- function(expr) {
  message <- tryCatch({
    force(expr)
    NULL
  }, error = headline)
  if (is.null(message)) stop("expected an error, but the call succeeded")
  message
}

# Checks every case of a table: each row holds a call (a function of no
# argument) and the exact message it must fail with.
expect_messages <- function(cases) {
  for (label in names(cases)) {
    case <- cases[[label]]
    expect_identical(error_message(case$call()), case$message, label = label)
  }
}

# A string with the given bytes and declared encoding.
string_of_bytes <- function(bytes, encoding) {
  text <- rawToChar(as.raw(bytes))
  Encoding(text) <- encoding
  text
}

# The line a file error about invalid UTF-8 ends with.
encoding_hint <- paste("A file in another encoding is read with its encoding named:",
                       "read_yaml(file(path, encoding = \"latin1\"))")

# The reason a file that is not UTF-8 gives, its first bad byte `byte` at
# the place `at` ("byte 3 line 1 column 4").
not_utf8_reason <- function(at, byte) {
  sprintf("stream did not contain valid UTF-8 at %s (byte 0x%02X)\n%s", at, byte, encoding_hint)
}

# Whether the heavy gctorture runs are wanted (QUORVEL_GCTORTURE=1).
gctorture_wanted <- function() identical(Sys.getenv("QUORVEL_GCTORTURE"), "1")
