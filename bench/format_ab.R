# One side of an interleaved A/B comparison of format_yaml() between two builds
# installed in two libraries: prints one line "value=ms ..." of the median CPU
# time (user + system, 5 runs, each after a collection) of format_yaml() on
# each value of the corpus made by gen_corpus.py and on three values made
# here (a data frame as a list of 5 columns of 200000 rows, 800000 short
# strings, a list of 20000 small service records). Run the two sides in turn,
# several times, and compare the medians of the lines of each side:
#
#   python3 bench/gen_corpus.py --out /tmp/corpus --scale 0.25
#   for run in 1 2 3 4 5; do for lib in /path/to/libA /path/to/libB; do
#     printf '%s ' "$lib"; QUORVEL_LIB=$lib Rscript --vanilla bench/format_ab.R /tmp/corpus
#   done; done
#
# This is a benchmark, not a test: it asserts nothing.
library(quorvel, lib.loc = Sys.getenv("QUORVEL_LIB"))
corpus <- commandArgs(trailingOnly = TRUE)[[1]]
files <- list.files(corpus, pattern = "\\.yaml$", full.names = TRUE)
values <- lapply(files, function(f) read_yaml(f, multi = grepl("multi", f)))
set.seed(1)
n <- 200000
made <- list(
  df = list(a = runif(n), b = sample(letters, n, TRUE), c = 1:n, d = runif(n) > 0.5,
            e = as.character(1:n)),
  chr = as.character(runif(800000)),
  services = lapply(1:20000, function(i) {
    list(name = paste0("svc", i), port = i, tags = c("a", "b"), env = list(A = "1", B = "x"))
  }))
values <- c(values, made)
names(values) <- c(basename(files), names(made))
ms <- vapply(names(values), function(name) {
  value <- values[[name]]
  multi <- grepl("multi", name)
  times <- replicate(5, {
    gc(FALSE)
    start <- proc.time()
    format_yaml(value, multi = multi)
    sum((proc.time() - start)[1:2])
  })
  median(times) * 1000
}, 0)
cat(paste(names(ms), sprintf("%.1f", ms), sep = "=", collapse = " "), "\n")
