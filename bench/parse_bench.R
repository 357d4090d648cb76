# Speed of reading YAML into R: parse_yaml() on text in memory and read_yaml()
# on the file, next to
#   - unserialize() of the same R value: the floor for making those R objects,
#   - jsonlite::fromJSON(simplifyVector = FALSE) on the JSON equivalent,
#   - yaml::yaml.load(), only on files where it finishes in reasonable time (it
#     is quadratic on large inputs).
# Inputs: the benchmark corpus (bench/corpus, written by bench/gen_corpus.py)
# and four real-looking configuration files of 30 to 120 KB generated below
# (a kubectl list, a CI workflow, an OpenAPI description, an Ansible playbook).
# Linearity: every corpus file is also generated at a quarter of its size and
# time(4n) / time(n) is reported, of the least CPU time over several samples
# and of the same outside R's garbage collector (gc.time()). R's collector
# visits the older generations more often while the heap grows, so on 4 times
# the objects both parse_yaml() and unserialize() spend more than 4 times as
# long collecting; the second figure shows how the conversion itself scales.
#
# Usage (from the package source, with quorvel installed):
#   python3 bench/gen_corpus.py
#   Rscript bench/parse_bench.R            # everything
#   Rscript bench/parse_bench.R --quick    # real files only
#   Rscript bench/parse_bench.R --cpu      # process CPU time instead of wall time
# With --cpu every median is of the CPU time (user + system) of this R process,
# each sample repeating the expression for at least 50 ms, the expressions in a
# new random order each round and every sample starting from a collected heap:
# on a machine shared with other work, wall times mostly measure the waiting.
# Set QUORVEL_LIB to load quorvel from a library other than the default.
# This is a benchmark, not a test: it asserts nothing and prints a table.

suppressPackageStartupMessages({
  lib <- Sys.getenv("QUORVEL_LIB")
  if (nzchar(lib)) library(quorvel, lib.loc = lib) else library(quorvel)
  library(bench)
})

args <- commandArgs(trailingOnly = TRUE)
quick <- "--quick" %in% args
cpu_time <- "--cpu" %in% args
script <- sub("^--file=", "", grep("^--file=", commandArgs(FALSE), value = TRUE))
bench_dir <- if (length(script) == 1) dirname(normalizePath(script)) else "bench"
corpus_dir <- file.path(bench_dir, "corpus")
work_dir <- file.path(tempdir(), "quorvel-parse-bench")
dir.create(work_dir, showWarnings = FALSE)

# yaml.load is timed only on files up to this size: beyond it, its quadratic
# cost makes a run take minutes.
yaml_load_limit_bytes <- 2e6

# ---- real-looking files -------------------------------------------------------

source(file.path(bench_dir, "real_files.R"))

# ---- measuring -----------------------------------------------------------------

read_text <- function(path) {
  text <- rawToChar(readBin(path, "raw", file.info(path)$size))
  Encoding(text) <- "UTF-8"
  text
}

multi_documents <- function(path) grepl("multi", basename(path))

median_seconds <- function(result, expression) {
  as.numeric(result$median[as.character(result$expression) == expression])
}

# Median seconds of each expression, evaluated in `env`: wall time from
# bench::mark, or with --cpu the CPU time of interleaved samples.
median_times <- function(expressions, iterations, env) {
  if (!cpu_time) {
    result <- bench::mark(exprs = expressions, iterations = iterations, check = FALSE,
                          filter_gc = FALSE, env = env)
    return(vapply(names(expressions), function(e) median_seconds(result, e), 0))
  }
  # Repeats per sample: doubled until a sample takes 50 ms (the clocks tick in
  # milliseconds).
  repeats <- vapply(expressions, function(expression) {
    count <- 1
    repeat {
      started <- proc.time()[["elapsed"]]
      for (k in seq_len(count)) eval(expression, env)
      if (proc.time()[["elapsed"]] - started >= 0.05 || count >= 2^16) return(count)
      count <- count * 2
    }
  }, 0)
  samples <- matrix(NA_real_, iterations, length(expressions))
  # Each round runs the expressions in a new random order, and each sample
  # starts from a collected heap, so that no expression pays for collecting
  # the garbage another one left.
  for (i in seq_len(iterations)) {
    for (j in sample(seq_along(expressions))) {
      gc(verbose = FALSE)
      started <- proc.time()
      for (k in seq_len(repeats[[j]])) eval(expressions[[j]], env)
      used <- proc.time() - started
      samples[i, j] <- (used[["user.self"]] + used[["sys.self"]]) / repeats[[j]]
    }
  }
  stats::setNames(apply(samples, 2, stats::median), names(expressions))
}

measure_file <- function(path, iterations) {
  text <- read_text(path)
  multi <- multi_documents(path)
  value <- parse_yaml(text, multi = multi)
  serialized <- serialize(value, NULL)
  json <- jsonlite::toJSON(parse_yaml(text, multi = multi, simplify = FALSE),
                           auto_unbox = TRUE, null = "null", na = "null", digits = NA)
  with_yaml <- !multi && nchar(text, type = "bytes") <= yaml_load_limit_bytes
  expressions <- list(
    parse_yaml = quote(parse_yaml(text, multi = multi)),
    read_yaml = quote(read_yaml(path, multi = multi)),
    unserialize = quote(unserialize(serialized)),
    fromJSON = quote(jsonlite::fromJSON(json, simplifyVector = FALSE))
  )
  if (with_yaml) expressions$yaml.load <- quote(yaml::yaml.load(text))
  seconds <- median_times(expressions, iterations, environment())
  data.frame(
    file = basename(path),
    KB = round(nchar(text, type = "bytes") / 1024),
    parse_ms = seconds[["parse_yaml"]] * 1e3,
    read_ms = seconds[["read_yaml"]] * 1e3,
    unserialize_ms = seconds[["unserialize"]] * 1e3,
    fromJSON_ms = seconds[["fromJSON"]] * 1e3,
    yaml.load_ms = if (with_yaml) seconds[["yaml.load"]] * 1e3 else NA_real_,
    parse_vs_unserialize = seconds[["parse_yaml"]] / seconds[["unserialize"]],
    parse_vs_fromJSON = seconds[["parse_yaml"]] / seconds[["fromJSON"]],
    yaml.load_vs_parse = if (with_yaml) seconds[["yaml.load"]] / seconds[["parse_yaml"]] else NA_real_,
    row.names = NULL
  )
}

# Least CPU seconds of parse_yaml() on the file and of unserialize() of its
# value over the samples, each with and without the time R's garbage collector
# took during the sample: c(parse, unserialize, parse outside gc, unserialize
# outside gc). The least time is the one least disturbed by other work on the
# machine, which matters when two sizes are compared.
parse_and_unserialize_seconds <- function(path, iterations) {
  text <- read_text(path)
  multi <- multi_documents(path)
  serialized <- serialize(parse_yaml(text, multi = multi), NULL)
  run <- list(parse = function() parse_yaml(text, multi = multi),
              unserialize = function() unserialize(serialized))
  # Warm up, and repeat each expression within a sample until the sample
  # takes about 100 ms (the clocks tick in milliseconds).
  warm_up <- proc.time()[["elapsed"]]
  for (f in run) f()
  once <- max(proc.time()[["elapsed"]] - warm_up, 1e-3) / length(run)
  repeats <- min(64, max(1, ceiling(0.1 / once)))
  total <- outside_gc <- matrix(NA_real_, iterations, length(run))
  for (i in seq_len(iterations)) {
    for (j in sample(seq_along(run))) {
      gc(verbose = FALSE)
      gc_before <- gc.time()
      started <- proc.time()
      for (k in seq_len(repeats)) run[[j]]()
      used <- proc.time() - started
      collecting <- gc.time() - gc_before
      total[i, j] <- (used[["user.self"]] + used[["sys.self"]]) / repeats
      outside_gc[i, j] <- total[i, j] - (collecting[[1]] + collecting[[2]]) / repeats
    }
  }
  c(apply(total, 2, min), apply(outside_gc, 2, min))
}

print_table <- function(table) {
  numeric <- vapply(table, is.numeric, TRUE)
  table[numeric] <- lapply(table[numeric], function(x) signif(x, 3))
  print(table, row.names = FALSE)
}

cat("quorvel", format(packageVersion("quorvel")), "| yaml", format(packageVersion("yaml")),
    "| jsonlite", format(packageVersion("jsonlite")), "|", R.version.string, "\n\n")

cat(if (cpu_time) "Times are process CPU time (user + system).\n\n" else "",
    "Real-looking files (medians of 30 runs)\n", sep = "")
print_table(do.call(rbind, lapply(real_files, measure_file, iterations = 30)))

if (!quick) {
  corpus_files <- file.path(corpus_dir, c("records.yaml", "config_multi.yaml", "text_blocks.yaml",
                                          "flow_json.yaml", "numbers.yaml"))
  if (!all(file.exists(corpus_files))) {
    stop("The corpus is missing: run python3 bench/gen_corpus.py first")
  }
  cat("\nBenchmark corpus (medians of 5 runs)\n")
  print_table(do.call(rbind, lapply(corpus_files, measure_file, iterations = 5)))

  quarter_dir <- file.path(work_dir, "quarter")
  status <- system2("python3", c(shQuote(file.path(bench_dir, "gen_corpus.py")),
                                 "--out", shQuote(quarter_dir), "--scale", "0.25"),
                    stdout = FALSE)
  if (status != 0) stop("gen_corpus.py failed")
  # unserialize() of the same values shows how R's own allocation and garbage
  # collection scale with the number of objects.
  cat("\nLinearity: least CPU time of each corpus file over that of its quarter-size version,\n",
      "in all and outside R's garbage collector\n", sep = "")
  gc.time(TRUE)
  linearity <- do.call(rbind, lapply(corpus_files, function(path) {
    full <- parse_and_unserialize_seconds(path, 5)
    quarter <- parse_and_unserialize_seconds(file.path(quarter_dir, basename(path)), 9)
    data.frame(file = basename(path), parse_quarter_ms = quarter[1] * 1e3,
               parse_full_ms = full[1] * 1e3, parse_ratio = full[1] / quarter[1],
               unserialize_ratio = full[2] / quarter[2],
               parse_ratio_outside_gc = full[3] / quarter[3],
               unserialize_ratio_outside_gc = full[4] / quarter[4])
  }))
  print_table(linearity)
}
