# Writing that never loses or corrupts a file: full disks, appends after a
# file without a final line break, pipes whose reader has gone, allocations
# that fail, long console output, and paths in a session whose encoding is not
# UTF-8. Cases that need root, a tmpfs, a FIFO or a Latin-1 locale skip
# cleanly where those are not available.

file_bytes <- function(path) readBin(path, "raw", file.size(path))

# Every entry of a folder, the hidden ones included (a temporary file left
# behind would be one).
folder_entries <- function(dir) sort(list.files(dir, all.files = TRUE, no.. = TRUE))

# A tmpfs of 1 MiB mounted on a new folder (unmount_tiny_disk undoes it);
# skips unless we are root on Linux and the mount works.
mount_tiny_disk <- function() {
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not(identical(unname(Sys.info()[["effective_user"]]), "root"), "mounting needs root")
  dir <- tempfile("quorvel-tiny-")
  dir.create(dir)
  status <- suppressWarnings(system2("mount", c("-t", "tmpfs", "-o", "size=1m", "tmpfs", dir),
                                     stdout = FALSE, stderr = FALSE))
  if (!identical(status, 0L)) {
    unlink(dir, recursive = TRUE)
    skip("a tmpfs cannot be mounted here")
  }
  dir
}

unmount_tiny_disk <- function(dir) {
  system2("umount", dir, stdout = FALSE, stderr = FALSE)
  unlink(dir, recursive = TRUE)
}

# The open descriptors of this process (Linux).
open_descriptors <- function() length(list.files("/proc/self/fd"))

# Whether SIGPIPE is ignored in this process, from the SigIgn mask (Linux).
sigpipe_ignored <- function() {
  line <- grep("^SigIgn:", readLines("/proc/self/status"), value = TRUE)
  mask <- sub("^SigIgn:\\s*", "", line)
  # SIGPIPE is signal 13: bit 12 of the mask, in the fourth hex digit from the end.
  digit <- strtoi(substr(mask, nchar(mask) - 3, nchar(mask) - 3), 16L)
  bitwAnd(digit, 1L) == 1L
}

# Runs R code in a child Rscript that loads this library path, with extra
# environment settings and an optional shell prefix; gives its output lines.
run_child <- function(code, env = character(), shell_prefix = "") {
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  writeLines(c("suppressMessages(library(quorvel))", code), script)
  rscript <- file.path(R.home("bin"), "Rscript")
  command <- sprintf("%s%s %s --vanilla %s 2>&1", shell_prefix,
                     paste(env, collapse = " "), shQuote(rscript), shQuote(script))
  suppressWarnings(system(command, intern = TRUE))
}

child_libraries <- function() {
  sprintf("R_LIBS=%s", shQuote(paste(.libPaths(), collapse = .Platform$path.sep)))
}

test_that("a full disk leaves the file exactly as it was, replaced or appended to", {
  dir <- mount_tiny_disk()
  on.exit(unmount_tiny_disk(dir))
  path <- file.path(dir, "config.yaml")
  original <- "a: 1\nb: [x, y]\n"
  too_big <- list(text = strrep("x", 2e6))
  cases <- list(
    replace = list(value = too_big, append = FALSE),
    append = list(value = too_big, append = TRUE),
    "several documents, replace" = list(value = list(too_big, 1L), multi = TRUE, append = FALSE),
    "several documents, append" = list(value = list(1L, too_big), multi = TRUE, append = TRUE)
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    writeBin(charToRaw(original), path)
    Sys.chmod(path, "0640")
    expect_identical(
      error_message(write_yaml(case$value, path, multi = isTRUE(case$multi), append = case$append)),
      sprintf("Failed to write `%s`: No space left on device (os error 28)", path),
      label = label)
    expect_identical(rawToChar(file_bytes(path)), original, label = label)
    expect_identical(format(file.mode(path)), "640", label = label)
    expect_identical(folder_entries(dir), "config.yaml", label = label)
  }
  # A file that does not exist yet is not left behind either.
  fresh <- file.path(dir, "fresh.yaml")
  expect_match(error_message(write_yaml(too_big, fresh)), "No space left on device")
  expect_identical(folder_entries(dir), "config.yaml")
  # And the disk still takes what fits.
  write_yaml(list(a = 2L), path)
  expect_identical(read_yaml(path), list(a = 2L))
})

test_that("replacing a file keeps its permissions, its links and no temporary file", {
  skip_on_os("windows")
  dir <- tempfile("quorvel-replace-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  path <- file.path(dir, "data.yaml")
  for (mode in c("0600", "0640", "0755", "0444")) {
    writeLines("old: 1", path)
    Sys.chmod(path, mode)
    if (mode == "0444" && !identical(unname(Sys.info()[["effective_user"]]), "root")) {
      # Not ours to write: refused, as opening it for writing would be.
      expect_match(error_message(write_yaml(list(new = 2L), path)), "Permission denied",
                   label = mode)
      expect_identical(readLines(path), "old: 1", label = mode)
    } else {
      write_yaml(list(new = 2L), path)
      expect_identical(read_yaml(path), list(new = 2L), label = mode)
    }
    expect_identical(format(file.mode(path)), substring(mode, 2), label = mode)
    expect_identical(folder_entries(dir), "data.yaml", label = mode)
    Sys.chmod(path, "0644")
  }
  # A symbolic link stays a link; the file it leads to gets the new text.
  link <- file.path(dir, "link.yaml")
  file.symlink(path, link)
  write_yaml(list(through = "link"), link)
  expect_identical(Sys.readlink(link), path)
  expect_identical(read_yaml(path), list(through = "link"))
  # A link to a file that does not exist yet makes that file.
  dangling <- file.path(dir, "dangling.yaml")
  file.symlink(file.path(dir, "made.yaml"), dangling)
  write_yaml(list(made = TRUE), dangling)
  expect_identical(read_yaml(file.path(dir, "made.yaml")), list(made = TRUE))
  expect_identical(folder_entries(dir), c("dangling.yaml", "data.yaml", "link.yaml", "made.yaml"))
})

test_that("an append after a file without a final line break starts on a new line", {
  dir <- tempfile("quorvel-append-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  path <- file.path(dir, "log.yaml")
  cases <- list(
    "no final line break" = list(before = "a: 1", after = "a: 1\n---\nb: 2\n"),
    "a final line feed" = list(before = "a: 1\n", after = "a: 1\n---\nb: 2\n"),
    "a final carriage return and line feed" = list(before = "a: 1\r\n",
                                                   after = "a: 1\r\n---\nb: 2\n"),
    "a final carriage return" = list(before = "a: 1\r", after = "a: 1\r---\nb: 2\n"),
    "a comment without a line break" = list(before = "a: 1\n# end",
                                            after = "a: 1\n# end\n---\nb: 2\n"),
    "an empty file" = list(before = "", after = "---\nb: 2\n"),
    "no file" = list(before = NULL, after = "---\nb: 2\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    unlink(path)
    if (!is.null(case$before)) writeBin(charToRaw(case$before), path)
    write_yaml(list(b = 2L), path, append = TRUE)
    expect_identical(rawToChar(file_bytes(path)), case$after, label = label)
    documents <- read_yaml(path, multi = TRUE)
    expected <- if (length(case$before) == 1 && nzchar(case$before)) {
      list(list(a = 1L), list(b = 2L))
    } else {
      list(list(b = 2L))
    }
    expect_identical(documents, expected, label = label)
  }
  # Nothing to append adds no line break either.
  writeBin(charToRaw("a: 1"), path)
  write_yaml(list(), path, multi = TRUE, append = TRUE)
  expect_identical(rawToChar(file_bytes(path)), "a: 1")
})

test_that("a pipe whose reader has gone gives a clean error and releases everything", {
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if(Sys.which("mkfifo") == "" || Sys.which("head") == "", "needs mkfifo and head")
  dir <- tempfile("quorvel-pipe-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  fifo <- file.path(dir, "pipe")
  skip_if(system2("mkfifo", fifo) != 0, "mkfifo failed")
  ignored_before <- sigpipe_ignored()
  descriptors <- open_descriptors()
  connections <- nrow(showConnections(all = TRUE))
  # Far more text than a pipe holds, so the writes meet the closed pipe.
  value <- as.character(seq_len(2e5))
  for (attempt in 1:3) {
    # The reader takes ten bytes and quits.
    system(sprintf("head -c 10 %s > /dev/null", shQuote(fifo)), wait = FALSE)
    append <- attempt == 3
    expect_identical(error_message(write_yaml(value, fifo, append = append)),
                     sprintf("Failed to write `%s`: Broken pipe (os error 32)", fifo),
                     label = attempt)
    expect_identical(open_descriptors(), descriptors, label = attempt)
    expect_identical(nrow(showConnections(all = TRUE)), connections, label = attempt)
    expect_identical(sigpipe_ignored(), ignored_before, label = attempt)
  }
  expect_identical(folder_entries(dir), "pipe")
  # A reader that takes everything gets the whole text.
  out <- file.path(dir, "out.yaml")
  system(sprintf("cat %s > %s", shQuote(fifo), shQuote(out)), wait = FALSE)
  write_yaml(list(a = 1:3), fifo)
  for (i in 1:100) if (file.exists(out) && file.size(out) > 0) break else Sys.sleep(0.05)
  Sys.sleep(0.1)
  expect_identical(read_yaml(out), list(a = 1:3))
  expect_identical(sigpipe_ignored(), ignored_before)
})

test_that("a native allocation that fails is an ordinary error and the session goes on", {
  skip_on_os(c("windows", "mac", "solaris"))
  # A sanitizer's shadow memory does not fit under the address space limit.
  skip_if(nzchar(Sys.getenv("QUORVEL_SANITIZED")), "built with sanitizers (make asan-test)")
  # Under an 800 MB address space the text of 3e8 numbers (3 GB) cannot be
  # allocated, nor the room first reserved for it; R's own objects here are
  # compact sequences.
  output <- run_child(c(
    "for (call in list(quote(write_yaml(seq_len(3e8), tempfile())),",
    "                  quote(format_yaml(seq_len(2e8))))) {",
    "  message <- tryCatch({ eval(call); 'no error' }, error = conditionMessage)",
    "  cat('error:', message, '\\n')",
    "}",
    "cat('after:', format_yaml(list(a = 1L)), '\\n')"
  ), env = child_libraries(), shell_prefix = "ulimit -v 800000 && ")
  expect_identical(output, c("error: cannot allocate memory: out of memory ",
                             "error: cannot allocate memory: out of memory ",
                             "after: a: 1 "))
})

test_that("console output of many pieces comes out whole, characters intact", {
  # About 6 MiB of text with two-, three- and four-byte characters, so that
  # piece boundaries fall inside characters.
  words <- c("caf\u00e9", "\u20ac10", "\U0001F600", "plain", "na\u00efve")
  value <- paste(rep_len(words, 6e5), collapse = " ")
  expected <- paste0("---\n", format_yaml(value), "\n")
  # Through sink() to a file: R's text connections take a long time over
  # a long output.
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  sink(path)
  write_yaml(value)
  sink()
  printed <- readBin(path, "raw", file.size(path))
  expect_identical(length(printed), length(charToRaw(expected)))
  expect_identical(printed, charToRaw(expected))
})

test_that("in a Latin-1 session, paths, messages and console output use Latin-1", {
  skip_on_os(c("windows", "mac", "solaris"))
  output <- run_child(c(
    "if (!isTRUE(l10n_info()[['Latin-1']])) { cat('no Latin-1 locale\\n'); quit() }",
    "dir <- tempfile(); dir.create(dir)",
    "path <- file.path(dir, 'caf\\u00e9.yaml')",
    "invisible(file.create(path))",
    "write_yaml(list(k = '\\u00e9t\\u00e9'), path)",
    "check <- function(name, ok) cat(name, isTRUE(ok), '\\n')",
    "check('one file, the one R made', length(list.files(dir)) == 1 && file.exists(path))",
    "check('read back', identical(read_yaml(path), list(k = '\\u00e9t\\u00e9')))",
    "write_yaml(list(n = 2L), path, append = TRUE)",
    "check('appended', identical(length(read_yaml(path, multi = TRUE)), 2L))",
    "created <- file.path(dir, 'n\\u00e9.yaml')",
    "write_yaml(1L, created)",
    "check('R sees a new file', file.exists(created) && length(list.files(dir)) == 2)",
    "missing <- file.path(dir, 'na\\u00efve.yaml')",
    "message <- tryCatch(read_yaml(missing), error = conditionMessage)",
    "check('message in Latin-1', identical(enc2utf8(message), enc2utf8(paste0('Failed to read `',",
    "  missing, '`: No such file or directory (os error 2)'))))",
    "euro <- file.path(dir, '\\u20ac.yaml')",
    "message <- tryCatch(write_yaml(1L, euro), error = conditionMessage)",
    "check('no native form', endsWith(message, \"the path cannot be represented in the session's encoding\"))",
    "check('nothing made for it', length(list.files(dir)) == 2)",
    "shown <- capture.output(write_yaml(list(k = 'caf\\u00e9')))",
    "check('console in Latin-1', identical(shown, c('---', enc2native('k: caf\\u00e9'))))"
  ), env = c("LC_ALL=en_US.ISO-8859-1", "LANGUAGE=en", child_libraries()))
  skip_if(identical(output, "no Latin-1 locale"), "no Latin-1 locale (install locales-all)")
  expect_identical(output, paste(c("one file, the one R made", "read back", "appended",
                                   "R sees a new file", "message in Latin-1", "no native form",
                                   "nothing made for it", "console in Latin-1"), "TRUE "))
})

test_that("console output and messages in a Latin-1 session hold up under gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  skip_on_os(c("windows", "mac", "solaris"))
  output <- run_child(c(
    "if (!isTRUE(l10n_info()[['Latin-1']])) { cat('no Latin-1 locale\\n'); quit() }",
    "value <- list(k = 'caf\\u00e9', v = c('\\u00e9t\\u00e9', '\\u20ac'))",
    "missing <- file.path(tempdir(), 'na\\u00efve.yaml')",
    "gctorture(TRUE)",
    "shown <- capture.output(write_yaml(value))",
    "message <- tryCatch(read_yaml(missing), error = conditionMessage)",
    "gctorture(FALSE)",
    "cat('console', identical(shown, enc2native(c('---', 'k: caf\\u00e9', 'v:',",
    "  '  - \\u00e9t\\u00e9', '  - <U+20AC>'))), '\\n')",
    "cat('message', identical(enc2utf8(message), enc2utf8(paste0('Failed to read `',",
    "  missing, '`: No such file or directory (os error 2)'))), '\\n')"
  ), env = c("LC_ALL=en_US.ISO-8859-1", "LANGUAGE=en", child_libraries()))
  skip_if(identical(output, "no Latin-1 locale"), "no Latin-1 locale (install locales-all)")
  expect_identical(output, c("console TRUE ", "message TRUE "))
})

test_that("a device path is written through, not replaced", {
  skip_on_os(c("windows", "mac", "solaris"))
  skip_if_not(file.exists("/dev/stdout"), "no /dev/stdout")
  # The child's standard output is a regular file opened for appending:
  # writing /dev/stdout must go into it, and what the child prints afterwards
  # must follow (a rename would leave that output in a file no longer there).
  out <- tempfile(fileext = ".txt")
  on.exit(unlink(out))
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script), add = TRUE)
  writeLines(c("suppressMessages(library(quorvel))",
               "write_yaml(list(a = 1L), '/dev/stdout')",
               "cat('after\\n')"), script)
  status <- system(sprintf("%s %s --vanilla %s >> %s 2>&1", child_libraries(),
                           shQuote(file.path(R.home("bin"), "Rscript")), shQuote(script),
                           shQuote(out)))
  expect_identical(status, 0L)
  expect_identical(readLines(out), c("---", "a: 1", "after"))
})

test_that("a writable file in a folder we may not write to is still replaced", {
  skip_on_os("windows")
  skip_if(identical(unname(Sys.info()[["effective_user"]]), "root"),
          "root may write to every folder")
  dir <- tempfile("quorvel-locked-")
  dir.create(dir)
  on.exit({ Sys.chmod(dir, "0755"); unlink(dir, recursive = TRUE) })
  path <- file.path(dir, "config.yaml")
  writeLines("old: 1", path)
  Sys.chmod(dir, "0555")
  write_yaml(list(new = 2L), path)
  expect_identical(read_yaml(path), list(new = 2L))
  expect_identical(folder_entries(dir), "config.yaml")
})

test_that("an edit in place is refused when the file changed since it was read", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines(c("a: 1  # one", "b: 2"), path)
  value <- read_yaml(path)
  value$a <- 5L
  # Another program writes the file while the edit is being made.
  suppressMessages(trace("edit_yaml_text", exit = bquote(writeLines(c("a: 1  # one", "b: 3"), .(path))),
                       where = asNamespace("quorvel"), print = FALSE))
  error <- tryCatch(write_yaml(value, path, preserve = TRUE), error = identity)
  suppressMessages(untrace("edit_yaml_text", where = asNamespace("quorvel")))
  expect_s3_class(error, "quorvel_file_error")
  expect_identical(conditionMessage(error), sprintf(
    "Failed to write `%s`: the file changed while it was being edited; nothing was written", path))
  expect_identical(readLines(path), c("a: 1  # one", "b: 3"))
  expect_identical(dir(dirname(path), pattern = basename(path), all.files = TRUE), basename(path))
  # Read again, the edit goes through and keeps the other program's change.
  value <- read_yaml(path)
  value$a <- 5L
  write_yaml(value, path, preserve = TRUE)
  expect_identical(readLines(path), c("a: 5  # one", "b: 3"))
})

test_that("an edit that changes nothing leaves the file alone, its time included", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines(c("# settings", "a: 1", "b: [x, y]"), path)
  old_time <- as.POSIXct("2020-01-02 03:04:05", tz = "UTC")
  Sys.setFileTime(path, old_time)
  write_yaml(read_yaml(path), path, preserve = TRUE)
  expect_identical(as.numeric(file.mtime(path)), as.numeric(old_time))
  # A change is written, and moves the time.
  write_yaml(list(a = 2L, b = c("x", "y")), path, preserve = TRUE)
  expect_identical(readLines(path), c("# settings", "a: 2", "b: [x, y]"))
  expect_true(file.mtime(path) > old_time)
})

test_that("a file that cannot be edited in place is a file error and stays as it was", {
  dir <- tempfile("quorvel-preserve-")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  packed <- file.path(dir, "packed.yaml.gz")
  con <- gzfile(packed, "wb")
  writeLines("a: 1", con)
  close(con)
  files <- list(
    list(name = "nul.yaml", bytes = as.raw(c(0x61, 0x3a, 0x20, 0x00, 0x0a)),
         reason = "stream contains a NUL byte at byte 3"),
    list(name = "latin1.yaml", bytes = c(charToRaw("a: caf"), as.raw(0xe9), as.raw(0x0a)),
         reason = "stream did not contain valid UTF-8 at byte 6 line 1 column 7 (byte 0xE9)"),
    list(name = "packed.yaml.gz", bytes = readBin(packed, "raw", 1000),
         reason = "a compressed file cannot be edited in place")
  )
  for (file in files) {
    path <- file.path(dir, file$name)
    writeBin(file$bytes, path)
    error <- tryCatch(write_yaml(list(a = 2L), path, preserve = TRUE), error = identity)
    expect_s3_class(error, "quorvel_file_error")
    expect_identical(conditionMessage(error), sprintf("Failed to read `%s`: %s", path, file$reason))
    expect_identical(readBin(path, "raw", 1000), file$bytes, label = file$name)
  }
})
