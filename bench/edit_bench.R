# Speed of a lossless edit: format_yaml(value, original = text) with one value
# changed, next to parse_yaml(text) of the same text, on a generated
# configuration file of about 10 MB (block mappings and sequences, comments,
# flow sequences, quoted and block scalars; seeded, so every run edits the
# same bytes), in two layouts: the sections as root entries, or as the items
# of one list under a single root key; one value is changed in the middle
# section or in the last one, or a root entry is added at the end. The edit's
# steps are timed on their own too, to show where its time goes: reading the
# original together with its source map, comparing values, the diff and
# splices, and reading the result back for the check.
# Times are CPU times (see time_of).
#
# Usage (from the package source, with quorvel installed):
#   Rscript bench/edit_bench.R            # about 10 MB
#   Rscript bench/edit_bench.R 2          # MB of text
# Set QUORVEL_LIB to load quorvel from a library other than the default.
# This is a benchmark, not a test: it asserts nothing and prints a table.

suppressPackageStartupMessages({
  lib <- Sys.getenv("QUORVEL_LIB")
  if (nzchar(lib)) library(quorvel, lib.loc = lib) else library(quorvel)
})

args <- commandArgs(trailingOnly = TRUE)
megabytes <- if (length(args) > 0) as.numeric(args[1]) else 10

# A configuration of `megabytes` MB: sections of settings, each a root entry
# ("services"), or each an item of one list under a single root key
# ("records", as in a data file).
make_config <- function(megabytes, layout = "services") {
  set.seed(1)
  words <- c("alpha", "beta", "gamma", "delta", "river", "stone", "cloud", "field")
  section <- function(i) {
    lines <- c(
      paste0("name: ", paste(sample(words, 2), collapse = "-")),
      paste0("enabled: ", sample(c("true", "false"), 1), "   # switch"),
      paste0("replicas: ", sample(1:9, 1)),
      paste0("ratio: ", round(runif(1), 3)),
      paste0("owner: \"", sample(words, 1), "@example.org\""),
      paste0("tags: [", paste(sample(words, 3), collapse = ", "), "]"),
      "ports:",
      "  # the public port first",
      paste0("  - ", 8000 + i %% 1000),
      paste0("  - ", 9000 + i %% 1000),
      "notes: |",
      paste0("  ", paste(sample(words, 6, TRUE), collapse = " ")),
      paste0("  ", paste(sample(words, 6, TRUE), collapse = " "))
    )
    if (layout == "services") {
      paste0("# Section ", i, ": settings of service ", i, "\n", "service_", i, ":\n",
             paste0("  ", lines, "\n", collapse = ""), "\n")
    } else {
      paste0("  # Record ", i, "\n", "  - ", lines[1], "\n",
             paste0("    ", lines[-1], "\n", collapse = ""), "\n")
    }
  }
  one <- nchar(section(1), "bytes")
  count <- ceiling(megabytes * 1e6 / one)
  header <- if (layout == "records") "records:\n" else ""
  paste0(header, paste0(vapply(seq_len(count), section, ""), collapse = ""))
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

# The median CPU time (user + system) of this R process over `runs` runs, each
# from a collected heap: on a machine shared with other work, wall times
# mostly measure the waiting.
time_of <- function(expr, runs = 5) {
  expr <- substitute(expr)
  env <- parent.frame()
  times <- vapply(seq_len(runs), function(i) {
    gc()
    spent <- system.time(eval(expr, env))
    spent[["user.self"]] + spent[["sys.self"]]
  }, 0)
  median(times)
}

# Each layout is edited in its middle section, in its last section, and by a
# root entry added at the end.
cases <- list(c("services", "middle"), c("services", "last"), c("services", "added"),
              c("records", "middle"), c("records", "last"), c("records", "added"))
texts <- list()
for (case in cases) {
  layout <- case[1]
  if (is.null(texts[[layout]])) texts[[layout]] <- make_config(megabytes, layout)
  text <- texts[[layout]]
  value <- parse_yaml(text)
  edited <- value
  sections <- if (layout == "services") length(value) else length(value$records)
  at <- if (case[2] == "middle") sections %/% 2 else sections
  if (case[2] == "added") {
    edited$added <- "an entry added at the end"
  } else if (layout == "services") {
    edited[[at]]$replicas <- 42L
  } else {
    edited$records[[at]]$replicas <- 42L
  }
  result <- format_yaml(edited, original = text)
  changed <- length(changed_lines(text, result))

  parse_time <- time_of(parse_yaml(text))
  edit_time <- time_of(format_yaml(edited, original = text))
  map_time <- time_of(quorvel:::read_original(text, FALSE))
  read <- quorvel:::read_original(text, FALSE)
  read_back_time <- time_of(.Call(quorvel:::C_read_edited_native, result, read$pointer, read$value,
                                  TRUE))
  # The edit compares the original's value with the new one (up to the first
  # difference) before the diff. Its last comparison, of the value read back
  # with the new one, finds the new value's own parts where the diff found
  # them unchanged, and is counted in the rest.
  first_compare_time <- time_of(identical(read$value, edited))

  cat(sprintf("%s, %s: %.1f MB, %d sections; lines changed by the edit: %d\n",
              layout, case[2], nchar(text, "bytes") / 1e6, sections, changed))
  cat(sprintf("%-38s %8.3f s\n", "parse_yaml(text)", parse_time))
  cat(sprintf("%-38s %8.3f s  (%.2f x parse_yaml)\n", "format_yaml(edited, original = text)",
              edit_time, edit_time / parse_time))
  cat("where the edit's time goes:\n")
  cat(sprintf("  %-36s %8.3f s\n", "reading the original and its map", map_time))
  cat(sprintf("  %-36s %8.3f s\n", "comparing old and new (identical)", first_compare_time))
  cat(sprintf("  %-36s %8.3f s\n", "reading the result back", read_back_time))
  cat(sprintf("  %-36s %8.3f s\n", "the rest (diff, splices, string)",
              edit_time - map_time - read_back_time - first_compare_time))
}
