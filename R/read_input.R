# The inputs read_yaml() takes besides a plain file: connections and files
# compressed with gzip, bzip2 or xz. Plain paths go straight to the native
# reader (its own file errors, no R-level copy); these inputs are read whole
# here, into one UTF-8 string that the native parser reads as text. Failures
# to read are errors "Failed to read `{what}`: {reason}", as for files.

# The magic bytes that open a gzip, bzip2 or xz stream, as R's gzfile() knows
# them.
compression_magic <- list(
  gzip = as.raw(c(0x1f, 0x8b)),
  bzip2 = charToRaw("BZh"),
  xz = as.raw(c(0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00))
)

# The compression whose magic bytes `bytes` starts with, or NULL.
compression_of <- function(bytes) {
  for (type in names(compression_magic)) {
    magic <- compression_magic[[type]]
    if (length(bytes) >= length(magic) && identical(bytes[seq_along(magic)], magic)) return(type)
  }
  NULL
}

# Whether `path` names a regular file that starts with compression magic.
# Only files that report a size are looked at, so no byte of a pipe or a
# terminal is consumed; anything unusual is left to the native reader, whose
# errors name the problem.
is_compressed_file <- function(path) {
  if (!is.character(path) || length(path) != 1L || is.na(path)) return(FALSE)
  info <- suppressWarnings(file.info(path, extra_cols = FALSE))
  if (is.na(info$size) || isTRUE(info$isdir) || info$size < 2) return(FALSE)
  magic <- tryCatch(suppressWarnings(readBin(path, "raw", 6L)), error = function(e) raw(0))
  !is.null(compression_of(magic))
}

# The file error of a compressed file or a connection, classed and with the
# field `file` as the native reader's file errors are (?quorvel_error).
read_failure <- function(what, reason, call) {
  stop(structure(class = c("quorvel_file_error", "quorvel_error", "error", "condition"),
                 list(message = sprintf("Failed to read `%s`: %s", what, reason), call = call,
                      file = what)))
}

# Every byte left on a binary connection.
read_all_bytes <- function(con) {
  chunks <- list()
  repeat {
    chunk <- readBin(con, "raw", 1048576L)
    if (length(chunk) == 0L) break
    chunks[[length(chunks) + 1L]] <- chunk
  }
  unlist(chunks, use.names = FALSE) %||% raw(0)
}

# The bytes as one UTF-8 string: NUL bytes and invalid UTF-8 are errors, as
# a string cannot hold the one and the parser reads only the other.
bytes_to_text <- function(bytes, what, call) {
  nul <- match(as.raw(0), bytes)
  if (!is.na(nul)) read_failure(what, sprintf("stream contains a NUL byte at byte %d", nul - 1L), call)
  text <- rawToChar(bytes)
  Encoding(text) <- "UTF-8"
  if (!validUTF8(text)) read_failure(what, "stream did not contain valid UTF-8", call)
  text
}

# Runs `expr`, turning its warnings into errors and every error into the
# read failure for `what`.
reading <- function(what, call, expr) {
  tryCatch(withCallingHandlers(expr, warning = function(w) stop(conditionMessage(w), call. = FALSE)),
           error = function(e) read_failure(what, conditionMessage(e), call))
}

# The decompressed bytes of a compressed file: gzfile() reads gzip, bzip2 and
# xz, and every member of a concatenated gzip file.
decompressed_file_bytes <- function(path) {
  con <- gzfile(path, "rb")
  on.exit(close(con))
  read_all_bytes(con)
}

# The text of a compressed file.
read_compressed_file <- function(path, call) {
  what <- path.expand(path)
  bytes <- reading(what, call, decompressed_file_bytes(path))
  bytes_to_text(bytes, what, call)
}

# The lines of a connection read as text, and whether the last one ended
# with a line break: readLines() says so only in its warning, which is
# recognised by its text in the session's language. Its other warnings (an
# embedded NUL, input that cannot be re-encoded) are left to the caller.
connection_lines <- function(con) {
  incomplete_message <- sprintf(gettext("incomplete final line found on '%s'", domain = "R"),
                                summary(con)$description)
  ended <- TRUE
  lines <- withCallingHandlers(readLines(con, warn = TRUE), warning = function(w) {
    if (identical(conditionMessage(w), incomplete_message)) {
      ended <<- FALSE
      invokeRestart("muffleWarning")
    }
  })
  list(lines = lines, ended = ended)
}

# What a connection holds from where it stands: list(lines =) when it is
# read as text, list(bytes =) when it is open in binary mode.
connection_contents <- function(con) {
  if (!isOpen(con) || identical(summary(con)$text, "text")) return(connection_lines(con))
  bytes <- read_all_bytes(con)
  if (!is.null(compression_of(bytes))) {
    # Decompressed as a file is, so that no member of the stream is lost.
    file <- tempfile("quorvel-", fileext = ".compressed")
    on.exit(unlink(file))
    writeBin(bytes, file)
    bytes <- decompressed_file_bytes(file)
  }
  list(bytes = bytes)
}

# The text of a connection, read whole as readLines() reads it. One that is
# not open is opened for the call in text mode and closed again (not
# destroyed), which also decompresses a gzip, bzip2 or xz file; an open one
# is read from where it stands and left open. Text gives lines in R's native
# encoding (the connection's `encoding` says what it re-encodes from), joined
# by line feeds, with a final one when the input ends with a line break (a
# text connection always does). A connection open in binary mode gives bytes,
# read as UTF-8 and decompressed when they start with compression magic. A
# NUL byte or text that cannot be re-encoded is an error, not a warning.
# What errors call the input of read_yaml(): a connection's description, or
# the path of a file.
source_name <- function(path) {
  if (!inherits(path, "connection")) return(path)
  tryCatch(summary(path)$description, error = function(e) "connection")
}

read_connection <- function(con, call) {
  what <- source_name(con)
  contents <- reading(what, call, connection_contents(con))
  if (!is.null(contents$bytes)) return(bytes_to_text(contents$bytes, what, call))
  if (length(contents$lines) == 0L || !contents$ended) return(contents$lines)
  c(contents$lines, "")
}

`%||%` <- function(x, y) if (is.null(x)) y else x
