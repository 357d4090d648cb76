# One side of an interleaved A/B comparison of format_yaml(original =) between
# two builds installed in two libraries: prints one line "case=us ..." of the
# median CPU time per call (user + system, 5 rounds of enough calls to take
# about 50 ms, each round after a collection) of the edit of one value in the
# configurations of edit_config.R at 10 KB and at `megabytes` MB (default 1),
# each case edited in its middle section. Run the two sides in turn, several
# times, and compare the medians of the lines of each side:
#
#   for run in 1 2 3 4 5; do for lib in /path/to/libA /path/to/libB; do
#     printf '%s ' "$lib"; QUORVEL_LIB=$lib Rscript --vanilla bench/edit_ab.R
#   done; done
#
# This is a benchmark, not a test: it asserts nothing.
library(quorvel, lib.loc = Sys.getenv("QUORVEL_LIB"))
source(file.path("bench", "edit_config.R"))
args <- commandArgs(trailingOnly = TRUE)
megabytes <- if (length(args) > 0) as.numeric(args[1]) else 1
us <- NULL
for (size in c(0.01, megabytes)) {
  for (layout in c("services", "records")) {
    text <- make_config(size, layout)
    edited <- edit_config_value(parse_yaml(text), layout, "middle")
    calls <- 1L
    repeat {
      spent <- system.time(for (i in seq_len(calls)) format_yaml(edited, original = text))
      if (spent[["user.self"]] + spent[["sys.self"]] >= 0.05 || calls >= 4096L) break
      calls <- calls * 4L
    }
    times <- replicate(5, {
      gc(FALSE)
      spent <- system.time(for (i in seq_len(calls)) format_yaml(edited, original = text))
      (spent[["user.self"]] + spent[["sys.self"]]) / calls
    })
    us[sprintf("%s_%s", if (size < 1) "10KB" else paste0(size, "MB"), layout)] <- median(times) * 1e6
  }
}
cat(paste0(names(us), "=", round(us), collapse = " "), "\n")
