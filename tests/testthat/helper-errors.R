# The message of the error `expr` raises; a failure when it raises none.
error_message <- function(expr) {
  message <- tryCatch({
    force(expr)
    NULL
  }, error = conditionMessage)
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

# Whether the heavy gctorture runs are wanted (QUORVEL_GCTORTURE=1).
gctorture_wanted <- function() identical(Sys.getenv("QUORVEL_GCTORTURE"), "1")
