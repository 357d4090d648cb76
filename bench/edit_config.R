# The generated configurations the edit benchmarks edit (edit_bench.R,
# edit_ab.R), and the edit of one value in them.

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

# `value` (what `text` of `layout` reads as) with one value changed: in the
# middle section, in the last one, or a root entry added at the end.
edit_config_value <- function(value, layout, where) {
  sections <- if (layout == "services") length(value) else length(value$records)
  at <- if (where == "middle") max(1L, sections %/% 2) else sections
  if (where == "added") {
    value$added <- "an entry added at the end"
  } else if (layout == "services") {
    value[[at]]$replicas <- 42L
  } else {
    value$records[[at]]$replicas <- 42L
  }
  value
}
