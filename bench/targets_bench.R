# The reading and writing targets as ratios measured in one run, each with its
# spread over the rounds:
#   read:  parse_yaml() over unserialize() of the same R value (every file), and
#          over jsonlite::fromJSON() of the JSON equivalent (numbers);
#   write: yaml::as.yaml() over format_yaml() (how many times faster quorvel
#          is), and format_yaml() over serialize(x, NULL).
#   the writer's own work: format_yaml() without making its result string
#          (the internal routine formatted_length_native, which formats into
#          the native buffer and returns only its length) over serialize(x,
#          NULL); on long text the target is at most 0.4.
# Every round runs each expression of a file once, in a new random order and
# each after a collection, and gives one ratio per pair from the CPU times of
# that round; the table shows the median ratio and the least and greatest of
# the rounds. Files: the benchmark corpus (bench/gen_corpus.py) and the four
# real-looking files of 30 to 120 KB of bench/real_files.R.
#
# Usage (from the package source, with quorvel installed):
#   python3 bench/gen_corpus.py --out /tmp/corpus --scale 0.1
#   Rscript bench/targets_bench.R /tmp/corpus [ROUNDS] [FILES]
# ROUNDS defaults to 7; FILES, names separated by commas (text_blocks,ansible),
# picks some of the files.
# Set QUORVEL_LIB to load quorvel from another library (the before and after
# of a change: run the script once with each).
# This is a benchmark, not a test: it asserts nothing and prints a table.

suppressPackageStartupMessages({
  lib <- Sys.getenv("QUORVEL_LIB")
  if (nzchar(lib)) library(quorvel, lib.loc = lib) else library(quorvel)
})

args <- commandArgs(trailingOnly = TRUE)
corpus_dir <- if (length(args) >= 1) args[[1]] else file.path("bench", "corpus")
rounds <- if (length(args) >= 2) as.integer(args[[2]]) else 7L
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- if (length(script) == 1) dirname(normalizePath(script)) else "bench"
work_dir <- file.path(tempdir(), "quorvel-targets-bench")
dir.create(work_dir, showWarnings = FALSE)
source(file.path(bench_dir, "real_files.R"))

corpus <- file.path(corpus_dir, c("records.yaml", "config_multi.yaml", "text_blocks.yaml",
                                  "flow_json.yaml", "numbers.yaml"))
if (!all(file.exists(corpus))) stop("The corpus is missing: run python3 bench/gen_corpus.py")
files <- c(stats::setNames(corpus, sub("\\.yaml$", "", basename(corpus))), real_files)
if (length(args) >= 3) files <- files[strsplit(args[[3]], ",", fixed = TRUE)[[1]]]

# CPU seconds of one call, repeated until the sample takes 100 ms (R reads
# CPU times to the millisecond: a shorter sample shows steps of several
# percent on the small files).
cpu_seconds <- function(f, repeats) {
  gc(verbose = FALSE)
  started <- proc.time()
  for (k in seq_len(repeats)) f()
  used <- proc.time() - started
  (used[["user.self"]] + used[["sys.self"]]) / repeats
}

repeats_for <- function(f) {
  count <- 1
  repeat {
    started <- proc.time()[["elapsed"]]
    for (k in seq_len(count)) f()
    if (proc.time()[["elapsed"]] - started >= 0.1 || count >= 16384) return(count)
    count <- count * 2
  }
}

# A matrix of CPU seconds, one row per round, one column per expression.
interleaved <- function(expressions) {
  repeats <- vapply(expressions, repeats_for, 0)
  times <- matrix(NA_real_, rounds, length(expressions), dimnames = list(NULL, names(expressions)))
  for (round in seq_len(rounds))
    for (j in sample(seq_along(expressions)))
      times[round, j] <- cpu_seconds(expressions[[j]], repeats[[j]])
  times
}

spread <- function(ratios) {
  sprintf("%.2f [%.2f-%.2f]", stats::median(ratios), min(ratios), max(ratios))
}

rows <- list()
for (name in names(files)) {
  path <- files[[name]]
  text <- rawToChar(readBin(path, "raw", file.info(path)$size))
  Encoding(text) <- "UTF-8"
  multi <- grepl("multi", name)
  value <- parse_yaml(text, multi = multi)
  serialized <- serialize(value, NULL)
  output_bytes <- charToRaw(format_yaml(value, multi = multi))
  expressions <- list(
    parse = function() parse_yaml(text, multi = multi),
    unserialize = function() unserialize(serialized),
    format = function() format_yaml(value, multi = multi),
    own_work = function() .Call(quorvel:::C_formatted_length_native, value, multi, NULL),
    serialize = function() serialize(value, NULL),
    as.yaml = function() yaml::as.yaml(value))
  if (name == "numbers") {
    json <- jsonlite::toJSON(parse_yaml(text, multi = multi, simplify = FALSE),
                             auto_unbox = TRUE, null = "null", na = "null", digits = NA)
    expressions$fromJSON <- function() jsonlite::fromJSON(json, simplifyVector = FALSE)
  }
  t <- interleaved(expressions)
  rows[[name]] <- data.frame(
    file = name,
    KB = round(length(output_bytes) / 1024),
    parse_over_unserialize = spread(t[, "parse"] / t[, "unserialize"]),
    parse_over_fromJSON = if (name == "numbers") spread(t[, "parse"] / t[, "fromJSON"]) else "",
    as.yaml_over_format = spread(t[, "as.yaml"] / t[, "format"]),
    format_over_serialize = spread(t[, "format"] / t[, "serialize"]),
    own_work_over_serialize = spread(t[, "own_work"] / t[, "serialize"]),
    parse_ms = round(stats::median(t[, "parse"]) * 1e3, 2),
    format_ms = round(stats::median(t[, "format"]) * 1e3, 2),
    own_work_ms = round(stats::median(t[, "own_work"]) * 1e3, 2))
  cat(".")
}
cat("\n")
cat(sprintf("quorvel %s from %s; %d interleaved rounds; median [least-greatest] of the rounds' ratios\n\n",
            format(packageVersion("quorvel")), find.package("quorvel"), rounds))
print(do.call(rbind, rows), row.names = FALSE)
