# What merge keys and YAML 1.1 reading cost beside the default reading: the
# median CPU time (user + system, after a collection) of parse_yaml() on each
# file, by default, with merge = TRUE and with version = "1.1", measured in
# one process and printed with their ratios to the default. Usage:
#
#   python3 bench/gen_corpus.py
#   QUORVEL_LIB=<library> Rscript --vanilla bench/read_options_bench.R [REPEATS] [FILE...]
#
# FILEs default to the corpus files of bench/corpus and a compose-like file of
# 20000 services, each merging two anchored mappings. This is a benchmark, not
# a test: it asserts nothing.
library(quorvel, lib.loc = Sys.getenv("QUORVEL_LIB", unset = .libPaths()[[1]]))
args <- commandArgs(trailingOnly = TRUE)
repeats <- if (length(args) >= 1) as.integer(args[[1]]) else 5L
files <- if (length(args) >= 2) args[-1] else list.files(file.path("bench", "corpus"),
                                                          pattern = "\\.yaml$", full.names = TRUE)
services <- sprintf(paste0("  svc%d:\n    <<: [*defaults, *health]\n    image: app:%d\n",
                           "    ports: [\"%d:80\"]\n"), 1:20000, 1:20000, 1:20000)
compose <- paste0("x-defaults: &defaults\n  restart: unless-stopped\n  logging: {driver: json}\n",
                  "x-health: &health\n  healthcheck: {interval: 30s, retries: 3}\n",
                  "services:\n", paste(services, collapse = ""))
texts <- c(lapply(files, function(f) readChar(f, file.size(f), useBytes = TRUE)), list(compose))
names(texts) <- c(basename(files), "compose_merges")
cpu <- function(expr) {
  gc()
  time <- system.time(expr)
  time[["user.self"]] + time[["sys.self"]]
}
for (name in names(texts)) {
  text <- texts[[name]]
  multi <- grepl("multi", name)
  runs <- list(
    default = function() parse_yaml(text, multi = multi),
    merge = function() parse_yaml(text, multi = multi, merge = TRUE),
    yaml_1_1 = function() parse_yaml(text, multi = multi, version = "1.1"))
  times <- matrix(NA_real_, repeats, length(runs), dimnames = list(NULL, names(runs)))
  # Interleaved: one run of each option per round.
  for (round in seq_len(repeats)) {
    for (option in names(runs)) times[round, option] <- cpu(runs[[option]]())
  }
  medians <- apply(times, 2, median) * 1000
  cat(sprintf("%-20s default %7.1f ms  merge %7.1f ms (%.2f)  1.1 %7.1f ms (%.2f)\n", name,
              medians[["default"]], medians[["merge"]], medians[["merge"]] / medians[["default"]],
              medians[["yaml_1_1"]], medians[["yaml_1_1"]] / medians[["default"]]))
}
