# How long, and with how much memory, the write paths take over texts at and
# past R's 2^31-1 byte string limit. Each case runs in a child R process of
# its own under /usr/bin/time, which reports the child's peak resident set.
#
#   Rscript bench/output_limits_bench.R            all cases
#   Rscript bench/output_limits_bench.R past-limit one case by name
#
# Cases:
#   past-limit  format_yaml(1:1e9): about 11 GB of text, which cannot be one R
#               string; the call must fail with the limit's message soon after
#               the text passes 2^31-1 bytes.
#   at-limit    format_yaml of a text just within the limit (2^31-100 bytes):
#               it must come back whole.
#   console     write_yaml of 3 GB of text to the console, sunk to a file: it
#               must arrive whole, in pieces.
#   replace     write_yaml of 1e8 integers (about 1.1 GB) over an existing
#               file: the cost of the flushed temporary file and rename.
#
# Needs about 8 GB of free memory and 4 GB of free disk in tempdir().
cases <- list(
  "past-limit" = c(
    "r <- tryCatch(format_yaml(1:1e9), error = conditionMessage)",
    "cat('result:', r, '\\n')"),
  "at-limit" = c(
    "x <- strrep('x', 2^31 - 100)",
    "r <- format_yaml(x)",
    "cat('result: bytes', nchar(r, 'bytes'), '\\n')"),
  "console" = c(
    "x <- lapply(1:3, function(i) strrep(letters[i], 1e9))",
    "path <- tempfile(); sink(path); write_yaml(x); sink()",
    "expected <- 4 + 3 * (2 + 1e9 + 1)  # '---\\n', then '- ', the string and a line feed each",
    "head <- readBin(path, 'raw', 8)",
    "cat('result: bytes', format(file.size(path), scientific = FALSE), 'as expected',",
    "    file.size(path) == expected && identical(rawToChar(head), '---\\n- aa'), '\\n')",
    "unlink(path)"),
  "replace" = c(
    "path <- tempfile(); writeLines('old: 1', path)",
    "t <- system.time(write_yaml(seq_len(1e8), path))[['elapsed']]",
    "cat('result: bytes', file.size(path), 'write seconds', t, '\\n')",
    "unlink(path)")
)
wanted <- commandArgs(trailingOnly = TRUE)
if (length(wanted) == 0) wanted <- names(cases)
rscript <- file.path(R.home("bin"), "Rscript")
for (name in wanted) {
  script <- tempfile(fileext = ".R")
  writeLines(c("suppressMessages(library(quorvel))", cases[[name]]), script)
  report <- tempfile()
  started <- Sys.time()
  output <- system2("/usr/bin/time", c("-v", "-o", report, rscript, "--vanilla", script),
                    stdout = TRUE, stderr = TRUE)
  elapsed <- as.numeric(difftime(Sys.time(), started, units = "secs"))
  lines <- readLines(report)
  field <- function(label) as.numeric(sub(".*: ", "", grep(label, lines, value = TRUE, fixed = TRUE)))
  # CPU time as well as elapsed time: on a shared machine the elapsed time
  # mostly measures the other processes.
  cat(sprintf("%-10s %7.1f s elapsed, %6.1f s user, %5.1f s system, peak RSS %5.2f GB  %s\n",
              name, elapsed, field("User time (seconds)"), field("System time (seconds)"),
              field("Maximum resident set size") / 1024^2,
              paste(grep("^result:", output, value = TRUE), collapse = " ")))
  unlink(c(script, report))
}
