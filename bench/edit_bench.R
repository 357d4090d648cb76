# Speed of a lossless edit: format_yaml(value, original = text) with one value
# changed, next to parse_yaml(text) of the same text, on a generated
# configuration file of about 10 MB (block mappings and sequences, comments,
# flow sequences, quoted and block scalars; seeded, so every run edits the
# same bytes), in two layouts: the sections as root entries, or as the items
# of one list under a single root key; one value is changed in the middle
# section or in the last one, or a root entry is added at the end. The edit's
# steps are timed on their own too, to show where its time goes: reading the
# original together with its source map (compared natively with the value to
# write, so that only what differs is made), comparing values, the diff and
# splices, and reading the result back for the check (compared natively with
# the value again).
# Times are CPU times per call (see times_of).
#
# Every case runs at the size asked for and again at 10 KB, where the edit's
# fixed costs show.
#
# Usage (from the package source, with quorvel installed):
#   Rscript bench/edit_bench.R            # about 10 MB, then 10 KB
#   Rscript bench/edit_bench.R 2          # MB of text, then 10 KB
# Set QUORVEL_LIB to load quorvel from a library other than the default.
# This is a benchmark, not a test: it asserts nothing and prints a table.

suppressPackageStartupMessages({
  lib <- Sys.getenv("QUORVEL_LIB")
  if (nzchar(lib)) library(quorvel, lib.loc = lib) else library(quorvel)
})

args <- commandArgs(trailingOnly = TRUE)
megabytes <- if (length(args) > 0) as.numeric(args[1]) else 10

source(file.path("bench", "edit_config.R"))

format_size <- function(bytes) {
  if (bytes >= 1e6) sprintf("%.1f MB", bytes / 1e6) else sprintf("%.0f KB", bytes / 1e3)
}

# The lines of `after` that are not lines of `before` at the same distance
# from its start or from its end.
changed_lines <- function(before, after) {
  a <- strsplit(before, "\n", fixed = TRUE)[[1]]
  b <- strsplit(after, "\n", fixed = TRUE)[[1]]
  head <- 0L
  while (head < min(length(a), length(b)) && a[head + 1L] == b[head + 1L]) head <- head + 1L
  tail <- 0L
  while (tail < min(length(a), length(b)) - head && a[length(a) - tail] == b[length(b) - tail]) {
    tail <- tail + 1L
  }
  b[seq_len(length(b) - head - tail) + head]
}

# The median CPU time (user + system) of this R process per call of each of
# `exprs` (a named list of calls), over `runs` rounds that take each in turn
# (so that a slower spell of the shared machine falls on all alike), each
# round from a collected heap and of enough calls to take about 50 ms: on a
# machine shared with other work, wall times mostly measure the waiting.
times_of <- function(exprs, env = parent.frame(), runs = 5) {
  calls <- vapply(exprs, function(expr) {
    n <- 1L
    repeat {
      spent <- system.time(for (i in seq_len(n)) eval(expr, env))
      if (spent[["user.self"]] + spent[["sys.self"]] >= 0.05 || n >= 4096L) return(n)
      n <- n * 4L
    }
  }, 0L)
  rounds <- vapply(seq_len(runs), function(round) {
    vapply(seq_along(exprs), function(k) {
      gc()
      spent <- system.time(for (i in seq_len(calls[k])) eval(exprs[[k]], env))
      (spent[["user.self"]] + spent[["sys.self"]]) / calls[k]
    }, 0)
  }, numeric(length(exprs)))
  stats::setNames(apply(matrix(rounds, length(exprs)), 1L, median), names(exprs))
}

# Each layout is edited in its middle section, in its last section, and by a
# root entry added at the end; at the size asked for and at 10 KB.
cases <- list(c("services", "middle"), c("services", "last"), c("services", "added"),
              c("records", "middle"), c("records", "last"), c("records", "added"))
summary <- NULL
for (size in c(megabytes, 0.01)) {
  texts <- list()
  for (case in cases) {
    layout <- case[1]
    if (is.null(texts[[layout]])) texts[[layout]] <- make_config(size, layout)
    text <- texts[[layout]]
    value <- parse_yaml(text)
    sections <- if (layout == "services") length(value) else length(value$records)
    edited <- edit_config_value(value, layout, case[2])
    result <- format_yaml(edited, original = text)
    changed <- length(changed_lines(text, result))
    read <- quorvel:::read_original(text, FALSE, like = edited)
    times <- times_of(list(
      parse = quote(parse_yaml(text)),
      edit = quote(format_yaml(edited, original = text)),
      map = quote(.Call(quorvel:::C_release_original_native,
                        quorvel:::read_original(text, FALSE, like = edited)$pointer)),
      read_back = quote(.Call(quorvel:::C_read_edited_against_native, result, read$pointer,
                              read$value, TRUE, list(edited))),
      # The edit compares the original's value with the new one (up to the
      # first difference) before the diff. Its last comparison, of the value
      # read back with the new one, finds the new value's own parts where the
      # diff found them unchanged, and is counted in the rest.
      compare = quote(identical(read$value, edited))
    ))
    .Call(quorvel:::C_release_original_native, read$pointer)
    label <- sprintf("%s, %s, %s", format_size(nchar(text, "bytes")), layout, case[2])
    cat(sprintf("%s: %d sections; lines changed by the edit: %d\n", label, sections, changed))
    cat(sprintf("%-38s %10.6f s\n", "parse_yaml(text)", times[["parse"]]))
    cat(sprintf("%-38s %10.6f s  (%.2f x parse_yaml)\n", "format_yaml(edited, original = text)",
                times[["edit"]], times[["edit"]] / times[["parse"]]))
    cat("where the edit's time goes:\n")
    cat(sprintf("  %-36s %10.6f s\n", "reading the original and its map", times[["map"]]))
    cat(sprintf("  %-36s %10.6f s\n", "comparing old and new (identical)", times[["compare"]]))
    cat(sprintf("  %-36s %10.6f s\n", "reading the result back", times[["read_back"]]))
    cat(sprintf("  %-36s %10.6f s\n", "the rest (diff, splices, string)",
                times[["edit"]] - times[["map"]] - times[["read_back"]] - times[["compare"]]))
    summary <- rbind(summary, data.frame(case = label, parse = times[["parse"]],
                                         edit = times[["edit"]],
                                         ratio = times[["edit"]] / times[["parse"]]))
  }
}
cat("\nThe edit against parse_yaml (CPU seconds per call):\n")
print(format(summary, digits = 3), row.names = FALSE)
