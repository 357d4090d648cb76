# What read_yaml() reads: a file (plain or compressed, read natively, see
# src/r_interface/file_io.hpp), a URL, or a connection. A connection is read
# here in chunks, and its bytes are made one UTF-8 string natively, with the
# checks a file gets: decompressed when they are compressed, no NUL byte,
# valid UTF-8. Failures are file errors "Failed to read `{what}`: {reason}".

# The most bytes one input may hold, decompressed: an R string holds at most
# 2^31 - 1 bytes (src/r_interface/input_limit.hpp). Every reader takes it as
# an argument, so that the tests show the same checks on a small input.
max_input_bytes <- 2147483647

# Bytes read from a connection at a time, and lines when it is read as text.
connection_chunk_bytes <- 1048576L
connection_chunk_lines <- 65536L

# Whether `path` is a URL that R's url() reads, as R's own readers take one.
is_url <- function(path) {
  is.character(path) && length(path) == 1L && !is.na(path) &&
    grepl("^(https?|ftp|file)://", path)
}

# read_yaml() of any input, with the byte limit `limit`; errors name `call`.
read_input <- function(path, multi, simplify, handlers, merge, version, call,
                       limit = max_input_bytes) {
  url_given <- is_url(path)
  if (!url_given && !inherits(path, "connection")) {
    return(.Call(C_read_yaml_native, path, multi, simplify, handlers, merge, version, limit))
  }
  # The other arguments are checked (on an empty text) before anything is
  # opened or read.
  .Call(C_parse_yaml_native, character(0), multi, simplify, handlers, merge, version, NULL)
  if (url_given) {
    name <- path
    path <- reading(name, call, url(path))
    on.exit(close(path))
    reading(name, call, open(path, "rt"))
  } else {
    name <- source_name(path)
  }
  text <- read_connection(path, name, call, limit)
  # Its parse and value errors name the connection, as for a plain file.
  .Call(C_parse_yaml_native, text, multi, simplify, handlers, merge, version, name)
}

# What errors call the input of read_yaml(): a connection's description.
source_name <- function(con) {
  tryCatch(summary(con)$description, error = function(e) "connection")
}

# The file error of a connection, classed and with the field `file`
# (?quorvel_error).
read_failure <- function(what, reason, call) {
  quorvel_abort("file", sprintf("Failed to read `%s`: %s", shown_text(what), reason), call,
                file = what)
}

# Runs `expr`, turning R's warnings into errors and every error that is not
# ours into the read failure of `what`.
reading <- function(what, call, expr) {
  tryCatch(withCallingHandlers(expr, warning = function(w) stop(conditionMessage(w), call. = FALSE)),
           error = function(e) {
             if (inherits(e, "quorvel_error")) stop(e)
             read_failure(what, conditionMessage(e), call)
           })
}

# The message of readLines()'s warning `template` (in the session's
# language) as a pattern, its %d a number caught in the first group.
warning_pattern <- function(template) {
  escaped <- gsub("([][{}()+*^$|\\\\?.])", "\\\\\\1", gettext(template, domain = "R"))
  paste0("^", sub("%d", "([0-9]+)", gsub("%s", ".*", escaped, fixed = TRUE), fixed = TRUE), "$")
}

# Reads a connection opened in text mode into `buffer`, in chunks of lines,
# each appended natively as the UTF-8 bytes of its lines, each line ended by
# a line feed; the buffer refuses a chunk that passes its limit. Whether the
# text ends with a line break is returned. readLines() tells of a last line
# without a line break, and of a NUL byte, only in its warnings, recognised
# here by their text in the session's language. Any other warning fails the
# read with its message, the first one in a chunk winning over a NUL byte.
# Every warning is noted and muffled, and the failure raised once readLines()
# has returned: an error raised from inside it would leave its line buffer
# unfreed.
connection_lines <- function(con, buffer, what, call) {
  incomplete <- warning_pattern("incomplete final line found on '%s'")
  nul <- warning_pattern("line %d appears to contain an embedded nul")
  ended <- TRUE
  nul_line <- NULL
  failure <- NULL
  lines_before <- 0
  repeat {
    lines <- withCallingHandlers(readLines(con, n = connection_chunk_lines, warn = TRUE),
                                 warning = function(w) {
      message <- conditionMessage(w)
      if (grepl(incomplete, message)) {
        ended <<- FALSE
        invokeRestart("muffleWarning")
      }
      if (grepl(nul, message)) {
        if (is.null(nul_line)) nul_line <<- lines_before + as.numeric(sub(nul, "\\1", message))
        invokeRestart("muffleWarning")
      }
      if (is.null(failure)) failure <<- message
      invokeRestart("muffleWarning")
    })
    if (!is.null(failure)) read_failure(what, failure, call)
    if (!is.null(nul_line))
      read_failure(what, sprintf("stream contains a NUL byte on line %.0f", nul_line), call)
    if (length(lines) == 0L) break
    .Call(C_append_connection_chunk_native, buffer, utf8_lines(lines), what)
    lines_before <- lines_before + length(lines)
  }
  ended
}

# The lines `lines` in UTF-8, which the native checks read: as they are when
# R takes them for UTF-8 (so that a byte that is not UTF-8 is reported in its
# place, where enc2utf8() would write it as "<e9>"), else translated.
utf8_lines <- function(lines) {
  if (isTRUE(l10n_info()[["UTF-8"]])) return(lines)
  enc2utf8(lines)
}

# Reads the bytes left on a binary connection into `buffer`, in chunks. A
# warning of readBin() fails the read with its message, raised, as in
# connection_lines(), once readBin() has returned.
connection_bytes <- function(con, buffer, what, call) {
  repeat {
    failure <- NULL
    chunk <- withCallingHandlers(readBin(con, "raw", connection_chunk_bytes), warning = function(w) {
      if (is.null(failure)) failure <<- conditionMessage(w)
      invokeRestart("muffleWarning")
    })
    if (!is.null(failure)) read_failure(what, failure, call)
    if (length(chunk) == 0L) break
    .Call(C_append_connection_chunk_native, buffer, chunk, what)
  }
  TRUE
}

# The text of a connection, read whole as readLines() reads it. One that is
# not open is opened for the call in text mode, which also decompresses a
# gzip, bzip2 or xz file, and closed afterwards, as read.table() closes what
# it opened: close() destroys it, so nothing is left behind. One that cannot
# be opened is left to the caller. An open one is read from where it stands
# and left open. The bytes gather in one native buffer, which refuses them
# once they pass `limit`. Text gives lines in R's native encoding (the
# connection's `encoding` says what it re-encodes from), joined by line
# feeds, with a final one when the input ends with a line break (a text
# connection always does). A connection open in binary mode gives bytes,
# read as UTF-8 and decompressed when they start with compression magic.
read_connection <- function(con, what, call, limit) {
  buffer <- .Call(C_connection_buffer_native, limit)
  on.exit(.Call(C_release_connection_buffer_native, buffer))
  if (!reading(what, call, isOpen(con))) {
    reading(what, call, open(con, "rt"))
    on.exit(close(con), add = TRUE)
  }
  ended <- with_call(call, reading(what, call, {
    if (identical(summary(con)$text, "text")) {
      connection_lines(con, buffer, what, call)
    } else {
      connection_bytes(con, buffer, what, call)
    }
  }))
  with_call(call, .Call(C_connection_text_native, buffer, what, ended))
}
