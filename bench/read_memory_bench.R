# Peak memory of read_yaml() on a large file: compressed with gzip against the
# same text uncompressed and against its bytes alone (readBin), and the
# damaged-input checks' cost in time. Each reading runs in a child Rscript of
# its own, which reports the growth of its peak resident set (VmHWM, Linux)
# over the set after loading the package, and its elapsed time.
#
#   Rscript bench/read_memory_bench.R [--mb 200] [--runs 3] [--lib PATH]...
#
# --mb: the size of the text (a list of records, as the hostile-input report
# used); --lib: a library holding quorvel to measure, several allowed (the
# first is the one R_LIBS gives when none is named), so that a build before
# and after a change are measured in one run, interleaved.

args <- commandArgs(trailingOnly = TRUE)
option <- function(name, default) {
  at <- which(args == name)
  if (length(at) == 0L) return(default)
  args[at + 1L]
}
megabytes <- as.numeric(option("--mb", "200"))
runs <- as.integer(option("--runs", "3"))
libraries <- args[which(args == "--lib") + 1L]
if (length(libraries) == 0L) libraries <- .libPaths()[1L]

dir <- tempfile("quorvel-read-memory-")
dir.create(dir)
on.exit(unlink(dir, recursive = TRUE))
# Two shapes of text: records of a few fields, whose R value is several times
# the text, and long literal block scalars, whose value is about the text
# itself, so that what reading adds shows.
record <- function(i) {
  sprintf("- id: %d\n  name: item %d\n  tags: [a, b, c]\n  score: %d.5\n", i, i, i %% 997)
}
block <- function(i) {
  paste0("k", i, ": |\n", strrep(sprintf("  line %07d of a long block of text, as logs hold\n", i), 2000))
}
write_shape <- function(path, piece) {
  per_piece <- nchar(piece(100000L))
  count <- ceiling(megabytes * 1e6 / per_piece)
  con <- file(path, "wb")
  for (start in seq(1L, count, by = 1000L)) {
    writeChar(paste(vapply(start:min(count, start + 999L), piece, ""), collapse = ""), con,
              eos = NULL)
  }
  close(con)
  packed <- paste0(path, ".gz")
  input <- file(path, "rb")
  output <- gzfile(packed, "wb", compression = 6)
  repeat {
    chunk <- readBin(input, "raw", 1e7)
    if (length(chunk) == 0L) break
    writeBin(chunk, output)
  }
  close(input)
  close(output)
}
shapes <- c(records = record, blocks = block)
for (shape in names(shapes)) write_shape(file.path(dir, paste0(shape, ".yaml")), shapes[[shape]])

# One measurement in a child process: the peak resident set growth in MB and
# the elapsed seconds of `expression`, a string of R code using `plain` and
# `packed`.
measure <- function(library, plain, expression) {
  code <- sprintf(paste(
    ".libPaths(c(%s, .libPaths()))",
    "suppressMessages(library(quorvel))",
    "plain <- %s; packed <- paste0(plain, '.gz')",
    "peak <- function() as.numeric(sub('[^0-9]*([0-9]+).*', '\\\\1',",
    "  grep('^VmHWM', readLines('/proc/self/status'), value = TRUE))) / 1024",
    "invisible(gc()); before <- peak()",
    "seconds <- system.time(value <- %s)[['elapsed']]",
    "cat(peak() - before, seconds, '\\n')", sep = "\n"),
    deparse(library), deparse(plain), expression)
  script <- file.path(dir, "measure.R")
  writeLines(code, script)
  out <- system2(file.path(R.home("bin"), "Rscript"), c("--vanilla", script), stdout = TRUE,
                 stderr = FALSE)
  as.numeric(strsplit(trimws(out[length(out)]), " +")[[1]])
}

cases <- c(
  "bytes (readBin)" = "readBin(plain, 'raw', file.size(plain))",
  "read_yaml(plain)" = "read_yaml(plain)",
  "read_yaml(gz)" = "read_yaml(packed)"
)
results <- list()
for (run in seq_len(runs)) {
  for (shape in names(shapes)) {
    plain <- file.path(dir, paste0(shape, ".yaml"))
    for (case in names(cases)) {
      for (library in libraries) {
        key <- paste(shape, case, library, sep = "\r")
        results[[key]] <- rbind(results[[key]], measure(library, plain, cases[[case]]))
      }
    }
  }
}

cat(sprintf("%d runs, medians; peak RSS growth over the set after loading the package\n\n", runs))
cat("| text | reading | library | peak (MB) | x text | seconds |\n|---|---|---|---|---|---|\n")
for (key in names(results)) {
  parts <- strsplit(key, "\r")[[1]]
  plain <- file.path(dir, paste0(parts[1], ".yaml"))
  text <- sprintf("%s, %.0f MB (gzip %.0f MB)", parts[1], file.size(plain) / 1e6,
                  file.size(paste0(plain, ".gz")) / 1e6)
  m <- apply(results[[key]], 2, median)
  cat(sprintf("| %s | %s | %s | %.0f | %.2f | %.2f |\n", text, parts[2], parts[3], m[1],
              m[1] / (file.size(plain) / 2^20), m[2]))
}
