# One side of an interleaved A/B comparison of parse_yaml() between two builds
# installed in two libraries (see format_ab.R for the loop): prints one line
# "file=ms ..." of the median CPU time (5 runs, each after a collection) of
# parse_yaml() on each corpus file's text, and of the same with an identity
# handler on a tag that the corpus does not hold (the handler table's cost).
#
#   QUORVEL_LIB=/path/to/lib Rscript --vanilla bench/parse_ab.R /tmp/corpus
#
# This is a benchmark, not a test: it asserts nothing.
library(quorvel, lib.loc = Sys.getenv("QUORVEL_LIB"))
corpus <- commandArgs(trailingOnly = TRUE)[[1]]
files <- list.files(corpus, pattern = "\\.yaml$", full.names = TRUE)
texts <- lapply(files, function(f) paste(readLines(f, encoding = "UTF-8"), collapse = "\n"))
names(texts) <- basename(files)
time_ms <- function(f) {
  times <- replicate(5, {
    gc(FALSE)
    start <- proc.time()
    f()
    sum((proc.time() - start)[1:2])
  })
  median(times) * 1000
}
ms <- c(
  vapply(texts, function(text) time_ms(function() parse_yaml(text, multi = TRUE)), 0),
  handled_records = time_ms(function() {
    parse_yaml(texts[["records.yaml"]], handlers = list("!none" = identity))
  }))
cat(paste(names(ms), sprintf("%.1f", ms), sep = "=", collapse = " "), "\n")
