# Time of reading a text connection, by the size of the chunks of lines that
# read_yaml() asks readLines() for, against the byte reads of a binary
# connection of the same bytes. The input is a pipe of `--mb` MB of
# "a: 1" lines (as from an endless `yes 'a: 1'`, cut off); each way reads the
# whole pipe up to the point where it would parse, runs interleaved.
#   Rscript bench/connection_text_bench.R --mb 100 --runs 3
args <- commandArgs(trailingOnly = TRUE)
option <- function(name, default) {
  at <- match(name, args)
  if (is.na(at)) default else as.numeric(args[at + 1L])
}
mb <- option("--mb", 100)
runs <- option("--runs", 3)
suppressPackageStartupMessages(library(quorvel))
ns <- asNamespace("quorvel")
command <- sprintf("yes 'a: 1' | head -c %.0f", mb * 1e6)

with_chunk_lines <- function(lines) {
  function() {
    old <- get("connection_chunk_lines", ns)
    unlockBinding("connection_chunk_lines", ns)
    assign("connection_chunk_lines", as.integer(lines), ns)
    on.exit(assign("connection_chunk_lines", old, ns))
    ns$read_connection(pipe(command), "pipe", NULL, ns$max_input_bytes)
  }
}
ways <- list(
  "text, 65536 lines a chunk (read_yaml)" = with_chunk_lines(65536),
  "text, 8192 lines a chunk" = with_chunk_lines(8192),
  "text, 1048576 lines a chunk" = with_chunk_lines(1048576),
  "text, readLines alone, 65536 lines" = function() {
    con <- pipe(command, "rt")
    on.exit(close(con))
    while (length(readLines(con, n = 65536L)) > 0L) NULL
  },
  "binary, 1 MB a chunk (an open \"rb\" pipe)" = function() {
    con <- pipe(command, "rb")
    on.exit(close(con))
    ns$read_connection(con, "pipe", NULL, ns$max_input_bytes)
  }
)
times <- matrix(NA_real_, runs, length(ways), dimnames = list(NULL, names(ways)))
for (run in seq_len(runs)) {
  for (way in names(ways)) {
    gc()
    times[run, way] <- system.time(ways[[way]]())[["elapsed"]]
  }
}
median_s <- apply(times, 2, median)
cat(sprintf("%s MB through a pipe, median of %d interleaved runs (s; MB/s):\n", mb, runs))
for (way in names(ways)) cat(sprintf("  %-45s %7.2f s %7.1f MB/s\n", way, median_s[[way]], mb / median_s[[way]]))
