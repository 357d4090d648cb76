# How time grows with the size of hostile inputs: very long scalars, many
# keys, documents, anchors and tag directives read, and many keys, items and
# documents written. Each input is timed at size n and 4n (the best of three
# runs, CPU time: user + system); linear work gives a ratio near 4, work that
# compares each item with every earlier one about 16. The inputs are the
# size tests' own (tests/testthat/helper-hostile-inputs.R).
#
# Usage (from the package source, with quorvel installed):
#   Rscript bench/scaling_bench.R
# Set QUORVEL_LIB to load quorvel from a library other than the default.
# This is a benchmark, not a test: it asserts nothing and prints a table.

suppressPackageStartupMessages({
  lib <- Sys.getenv("QUORVEL_LIB")
  if (nzchar(lib)) library(quorvel, lib.loc = lib) else library(quorvel)
})
source(file.path("tests", "testthat", "helper-hostile-inputs.R"))

best_time <- function(run, input) {
  min(vapply(1:3, function(i) {
    time <- system.time(run(input), gcFirst = TRUE)
    time[["user.self"]] + time[["sys.self"]]
  }, 0))
}

report <- function(label, make, run, n) {
  small <- best_time(run, make(n))
  large <- best_time(run, make(4 * n))
  cat(sprintf("%-28s %10.0f %9.3f s %9.3f s %7.1f\n", label, n, small, large,
              large / max(small, 1e-3)))
}

cat(sprintf("%-28s %10s %11s %11s %7s\n", "input", "n", "at n", "at 4n", "ratio"))
mb <- 2^20
scalar_sizes <- c(plain = 10 * mb, single_quoted = 3 * mb, double_quoted = 6 * mb,
                  literal = 18 * 2^16, folded = 18 * 2^16, flow_line = 3 * 2^16)
for (label in names(hostile_scalar_inputs)) {
  report(paste("read", label), hostile_scalar_inputs[[label]], parse_yaml,
         scalar_sizes[[label]] / 4)
}
n <- 100000 / 4
for (label in names(hostile_collection_inputs)) {
  run <- if (label == "documents") function(x) parse_yaml(x, multi = TRUE) else parse_yaml
  report(paste("read", label), hostile_collection_inputs[[label]], run, n)
}
report("write mapping", hostile_values$mapping, format_yaml, n)
report("write documents", hostile_values$documents,
       function(x) format_yaml(x, multi = TRUE), n)
report("write yaml_keys", hostile_values$keyed, format_yaml, n)
report("write folded string", hostile_values$long_string,
       function(x) format_yaml(x, width = 80), 2 * mb)
