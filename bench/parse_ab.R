# A/B timing of parse_yaml() between two installed builds of quorvel, for
# changes that must not slow the reading path. Usage:
#
#   Rscript bench/parse_ab.R LIBRARY [REPEATS] [FILE...]
#
# LIBRARY is the R library holding the build to time; run it once per build,
# alternating, and compare the medians (CPU and elapsed vary a lot on a
# shared machine). FILEs default to bench/corpus/flow_json.yaml and
# records.yaml (python3 bench/gen_corpus.py makes them).
args <- commandArgs(TRUE)
if (length(args) < 1) stop("usage: Rscript bench/parse_ab.R LIBRARY [REPEATS] [FILE...]")
library(quorvel, lib.loc = args[[1]])
repeats <- if (length(args) >= 2) as.integer(args[[2]]) else 15L
files <- if (length(args) >= 3) args[-(1:2)] else
  file.path("bench", "corpus", c("flow_json.yaml", "records.yaml"))
for (path in files) {
  text <- readChar(path, file.size(path), useBytes = TRUE)
  invisible(parse_yaml(text, multi = TRUE))
  times <- replicate(repeats, system.time(parse_yaml(text, multi = TRUE))[["elapsed"]])
  cat(sprintf("%-20s median %.4f s over %d runs\n", basename(path), median(times), repeats))
}
