# One side of an interleaved A/B comparison of format_yaml() between two builds
# installed in two libraries, for the check of the class AsIs on vectors of
# length 1: prints one line "value=ms ..." of the median CPU time (user +
# system, 5 runs, each after a collection) on values whose scalars carry
# attributes (the only ones the check reads: a class, a tag) and on values
# whose scalars carry none. Run the two sides in turn, several times:
#
#   for run in 1 2 3 4 5; do for lib in /path/to/libA /path/to/libB; do
#     printf '%s ' "$lib"; QUORVEL_LIB=$lib Rscript --vanilla bench/as_is_ab.R
#   done; done
#
# This is a benchmark, not a test: it asserts nothing.
library(quorvel, lib.loc = Sys.getenv("QUORVEL_LIB"))
set.seed(1)
n <- 200000
values <- list(
  # every scalar with a class attribute (one class string each)
  dates = lapply(seq_len(n), function(i) structure(18000 + i, class = "Date")),
  # every scalar with a tag and no class
  tagged = lapply(seq_len(n), function(i) structure(as.character(i), yaml_tag = "!id")),
  # scalars without attributes, as most values hold them
  records = lapply(seq_len(n / 10), function(i) {
    list(name = paste0("svc", i), port = i, tags = c("a", "b"), env = list(A = "1", B = "x"))
  }),
  df = list(a = runif(n), b = sample(letters, n, TRUE), c = seq_len(n)))
ms <- vapply(names(values), function(name) {
  value <- values[[name]]
  times <- replicate(5, {
    gc(FALSE)
    start <- proc.time()
    format_yaml(value)
    sum((proc.time() - start)[1:2])
  })
  median(times) * 1000
}, 0)
cat(paste(names(ms), sprintf("%.1f", ms), sep = "=", collapse = " "), "\n")
