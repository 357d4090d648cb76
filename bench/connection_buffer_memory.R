# The resident memory of the process right after a read of an endless pipe
# is refused at a limit of `--mb` MB, before any gc(): what the refused read
# still holds.
#   Rscript bench/connection_buffer_memory.R --mb 500
args <- commandArgs(trailingOnly = TRUE)
at <- match("--mb", args)
mb <- if (is.na(at)) 500 else as.numeric(args[at + 1L])
suppressPackageStartupMessages(library(quorvel))
rss <- function() sub("VmRSS:\\s*", "", grep("^VmRSS", readLines("/proc/self/status"), value = TRUE))
con <- pipe("yes 'a: 1'")
message <- tryCatch(quorvel:::read_input(con, FALSE, TRUE, NULL, FALSE, "1.2", NULL, limit = mb * 1e6),
                    error = conditionMessage)
cat(sprintf("refused at %s MB (%s); resident right after, no gc(): %s\n", mb, message, rss()))
