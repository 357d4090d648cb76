# How the time of a lossless edit grows with the size of what it edits: each
# shape is edited at size n and at 4n (CPU time, user + system, the best of
# three runs). Linear work gives a time ratio near 4; work that compares each
# entry or item with every other one about 16. Next to each edit, the time of
# parse_yaml() of the edited text, and the edit's time as a multiple of it.
#
# Shapes:
#   int keys           n entries with integer keys (`yaml_keys`), one value changed
#   one int key        n string keys and one integer key, one value changed
#   flow items added   n items added to a two-item flow list
#   keys added         n keys added to a two-entry mapping
#   vector into flow   1:n put into a two-item flow list
#   lists re-sorted    n/25 block lists of 500 strings, each put in reverse order
#   list re-sorted     one block list of n/10 strings put in reverse order
#
# Usage (from the package source, with quorvel installed):
#   Rscript bench/edit_scaling_bench.R          # n = 4000 (1e6 for the vector)
#   Rscript bench/edit_scaling_bench.R 0.25     # every n times 0.25
# Set QUORVEL_LIB to load quorvel from a library other than the default.
# This is a benchmark, not a test: it asserts nothing and prints a table.

suppressPackageStartupMessages({
  lib <- Sys.getenv("QUORVEL_LIB")
  if (nzchar(lib)) library(quorvel, lib.loc = lib) else library(quorvel)
})

args <- commandArgs(trailingOnly = TRUE)
scale <- if (length(args) > 0) as.numeric(args[1]) else 1

# The best of three CPU times of run(), each over enough calls to take at
# least 50 ms, per call.
best_time <- function(run) {
  calls <- 1L
  repeat {
    time <- system.time(for (i in seq_len(calls)) run(), gcFirst = TRUE)
    if (time[["user.self"]] + time[["sys.self"]] >= 0.05 || calls >= 1024L) break
    calls <- calls * 4L
  }
  min(vapply(1:3, function(i) {
    time <- system.time(for (i in seq_len(calls)) run(), gcFirst = TRUE)
    time[["user.self"]] + time[["sys.self"]]
  }, 0)) / calls
}

# Each shape: a function of n giving list(text, value), the original and the
# value to write into it.
shapes <- list(
  "int keys" = list(n = 4000, make = function(n) {
    text <- paste0(paste0(seq_len(n), ": v", seq_len(n), collapse = "\n"), "\n")
    value <- parse_yaml(text)
    value[[n %/% 2]] <- "changed"
    list(text = text, value = value)
  }),
  "one int key" = list(n = 4000, make = function(n) {
    text <- paste0("7: seven\n", paste0("k", seq_len(n), ": v", seq_len(n), "\n", collapse = ""))
    value <- parse_yaml(text)
    value[[n %/% 2]] <- "changed"
    list(text = text, value = value)
  }),
  "flow items added" = list(n = 40000, make = function(n) {
    text <- "# items\nx: [a, b]  # kept\ny: 1\n"
    value <- parse_yaml(text)
    value$x <- c(value$x, paste0("item", seq_len(n)))
    list(text = text, value = value)
  }),
  "keys added" = list(n = 40000, make = function(n) {
    text <- "# keys\na: 1\nb: 2\n"
    value <- parse_yaml(text)
    value[paste0("key", seq_len(n))] <- as.list(seq_len(n))
    list(text = text, value = value)
  }),
  "vector into flow" = list(n = 1e6, make = function(n) {
    text <- "# numbers\nx: [1, 2]  # kept\ny: 1\n"
    value <- parse_yaml(text)
    value$x <- seq_len(n)
    list(text = text, value = value)
  }),
  "lists re-sorted" = list(n = 1000, make = function(n) {
    lists <- max(1L, as.integer(n / 25))
    one <- function(l) {
      paste0("list", l, ":\n", paste0("  - item", l, "_", seq_len(500), "\n", collapse = ""))
    }
    text <- paste0(vapply(seq_len(lists), one, ""), collapse = "")
    value <- parse_yaml(text)
    value <- lapply(value, rev)
    list(text = text, value = value)
  }),
  "list re-sorted" = list(n = 4000, make = function(n) {
    items <- as.integer(n / 10)
    text <- paste0("list:\n", paste0("  - item", seq_len(items), "\n", collapse = ""))
    value <- parse_yaml(text)
    value$list <- rev(value$list)
    list(text = text, value = value)
  })
)

wanted <- if (length(args) > 1) args[-1] else names(shapes)
cat(sprintf("%-18s %9s %10s %10s %6s %10s %8s\n", "shape", "n", "edit at n", "edit at 4n",
            "ratio", "parse 4n", "edit/parse"))
for (label in wanted) {
  shape <- shapes[[label]]
  n <- max(1, round(shape$n * scale))
  at <- function(size) {
    input <- shape$make(size)
    edit <- best_time(function() format_yaml(input$value, original = input$text))
    result <- format_yaml(input$value, original = input$text)
    stopifnot(identical(parse_yaml(result), input$value))
    list(edit = edit, parse = best_time(function() parse_yaml(result)))
  }
  small <- at(n)
  large <- at(4 * n)
  cat(sprintf("%-18s %9.0f %8.4f s %8.4f s %6.1f %8.4f s %8.1f\n", label, n, small$edit,
              large$edit, large$edit / max(small$edit, 1e-3), large$parse,
              large$edit / max(large$parse, 1e-3)))
}
