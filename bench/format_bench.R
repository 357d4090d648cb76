# Speed of writing R values as YAML: format_yaml() (to one R string) and
# write_yaml() (to a file) next to
#   - yaml::as.yaml() and yaml::write_yaml(), the yaml package's writers,
#   - serialize(x, NULL), R's binary serialisation: the floor for walking the
#     same value and producing bytes.
# Values: the R values of the benchmark corpus files (bench/gen_corpus.py,
# read with read_yaml; config_multi is written as several documents by
# quorvel and as one list by the yaml package), and three values made here: a
# data frame as a list of 5 columns of 200000 rows, a character vector of
# 800000 short strings, and a named list of 20000 small configuration records
# ("services"). --scale scales the corpus and these sizes alike.
# Linearity: every value is also made at a quarter of its size and
# time(4n) / time(n) of format_yaml() is reported.
#
# Usage (from the package source, with quorvel installed):
#   Rscript bench/format_bench.R                 # the full corpus (scale 1)
#   Rscript bench/format_bench.R --scale 0.25    # a quarter of it, for a quick look
#   Rscript bench/format_bench.R --rounds 15     # more rounds (default 7)
# Set QUORVEL_LIB to load quorvel from a library other than the default.
# This is a benchmark, not a test: it asserts nothing and prints a table.

suppressPackageStartupMessages({
  lib <- Sys.getenv("QUORVEL_LIB")
  if (nzchar(lib)) library(quorvel, lib.loc = lib) else library(quorvel)
  library(bench)
})

args <- commandArgs(trailingOnly = TRUE)
scale <- if ("--scale" %in% args) as.numeric(args[[match("--scale", args) + 1]]) else 1
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- if (length(script) == 1) dirname(normalizePath(script)) else "bench"
work_dir <- file.path(tempdir(), "quorvel-format-bench")
dir.create(work_dir, showWarnings = FALSE)

# ---- values -------------------------------------------------------------------

corpus_values <- function(factor) {
  out_dir <- file.path(work_dir, sprintf("corpus-%g", factor))
  status <- system2("python3", c(shQuote(file.path(bench_dir, "gen_corpus.py")),
                                 "--out", shQuote(out_dir), "--scale", factor), stdout = FALSE)
  if (status != 0) stop("bench/gen_corpus.py failed")
  files <- sort(list.files(out_dir, pattern = "\\.yaml$", full.names = TRUE))
  values <- lapply(files, function(path) read_yaml(path, multi = grepl("multi", path)))
  names(values) <- sub("\\.yaml$", "", basename(files))
  values
}

made_values <- function(factor) {
  set.seed(7)
  rows <- round(200000 * factor)
  words <- c("alpha", "beta", "gamma", "delta", "orders", "billing", "search", "users",
             "gateway", "worker", "cache", "ledger", "audit", "reports", "metrics", "auth")
  data_frame <- list(
    id = seq_len(rows), value = round(rnorm(rows), 4), flag = sample(c(TRUE, FALSE, NA), rows, TRUE),
    label = sample(words, rows, TRUE), note = paste(sample(words, rows, TRUE), sample(words, rows, TRUE)))
  character_vector <- paste(sample(words, 4 * rows, TRUE), sample.int(1000, 4 * rows, TRUE))
  records <- lapply(seq_len(round(20000 * factor)), function(i) list(
    name = paste0(sample(words, 1), "-", i), replicas = sample.int(8, 1), enabled = i %% 3 != 0,
    ports = list(list(port = 8000L + i %% 100, protocol = "TCP")),
    env = list(LEVEL = sample(c("debug", "info"), 1), TIMEOUT = "30s"),
    description = paste(sample(words, 12, TRUE), collapse = " ")))
  names(records) <- paste0("service_", seq_along(records))
  list(data_frame = data_frame, character_vector = character_vector, services = records)
}

cat(sprintf("Making values (corpus scale %g and %g)...\n", scale, scale / 4))
big <- c(corpus_values(scale), made_values(scale))
small <- c(corpus_values(scale / 4), made_values(scale / 4))
multi_of <- function(name) name == "config_multi"

# ---- timing -------------------------------------------------------------------

# The expressions of one value are run in interleaved rounds (each round runs
# every expression once, in a new random order), so that a change in the
# machine's load during the run falls on all of them alike. Each run is timed
# with bench::bench_time(), which gives both the process (CPU) time and the
# real time; the tables report medians over the rounds. On a machine shared
# with other work, the CPU times are the steadier of the two.
interleaved <- function(expressions, rounds) {
  times <- lapply(expressions, function(e) matrix(NA_real_, rounds, 2))
  for (f in expressions) f()  # warm up
  for (round in seq_len(rounds)) {
    for (name in sample(names(expressions))) {
      elapsed <- bench::bench_time(expressions[[name]]())
      times[[name]][round, ] <- c(elapsed[["process"]], elapsed[["real"]])
    }
  }
  data.frame(expression = names(expressions),
             cpu_ms = vapply(times, function(m) median(m[, 1]), 0) * 1000,
             real_ms = vapply(times, function(m) median(m[, 2]), 0) * 1000)
}

rounds <- if ("--rounds" %in% args) as.integer(args[[match("--rounds", args) + 1]]) else 7
rows <- list()
for (name in names(big)) {
  x <- big[[name]]
  x_small <- small[[name]]
  multi <- multi_of(name)
  ours <- file.path(work_dir, "ours.yaml")
  theirs <- file.path(work_dir, "theirs.yaml")
  timing <- interleaved(list(
    format_yaml = function() format_yaml(x, multi = multi),
    write_yaml = function() write_yaml(x, ours, multi = multi),
    as.yaml = function() yaml::as.yaml(x),
    yaml_write_yaml = function() yaml::write_yaml(x, theirs),
    serialize = function() serialize(x, NULL),
    format_yaml_quarter = function() format_yaml(x_small, multi = multi)), rounds)
  at <- function(expression, column) timing[[column]][timing$expression == expression]
  rows[[name]] <- data.frame(
    value = name,
    yaml_MB = nchar(format_yaml(x, multi = multi), type = "bytes") / 1e6,
    format_ms = at("format_yaml", "cpu_ms"),
    write_ms = at("write_yaml", "cpu_ms"),
    as.yaml_ms = at("as.yaml", "cpu_ms"),
    yaml_write_ms = at("yaml_write_yaml", "cpu_ms"),
    serialize_ms = at("serialize", "cpu_ms"),
    as.yaml_over_format = at("as.yaml", "cpu_ms") / at("format_yaml", "cpu_ms"),
    yaml_write_over_write = at("yaml_write_yaml", "cpu_ms") / at("write_yaml", "cpu_ms"),
    format_over_serialize = at("format_yaml", "cpu_ms") / at("serialize", "cpu_ms"),
    linear_4n_over_n = at("format_yaml", "cpu_ms") / at("format_yaml_quarter", "cpu_ms"),
    real_as.yaml_over_format = at("as.yaml", "real_ms") / at("format_yaml", "real_ms"),
    real_format_over_serialize = at("format_yaml", "real_ms") / at("serialize", "real_ms"))
  cat(".")
}
cat("\n")
table <- do.call(rbind, rows)
numeric_columns <- vapply(table, is.numeric, logical(1))
table[numeric_columns] <- lapply(table[numeric_columns], signif, digits = 3)
rownames(table) <- NULL
cat(sprintf("\nMedian CPU times in ms over %d interleaved rounds (corpus scale %g).\n", rounds, scale))
cat("as.yaml_over_format, yaml_write_over_write: how many times faster quorvel is (target >= 5);\n")
cat("format_over_serialize: format_yaml's time in serialize's (target <= 3); linear_4n_over_n:\n")
cat("time at 4n over time at n (4 is linear); real_*: the same ratios from real time.\n\n")
print(table, row.names = FALSE)
