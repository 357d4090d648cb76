# Hostile input: alias bombs, aliases of open anchors, deep nesting of text and
# of R values. Every row ends in a value or one exact error, never a crash.

test_that("alias bombs stop at the alias budget with the position of the alias", {
  # Nine levels of ten aliases each describe 10^9 nodes in a few hundred bytes.
  levels <- letters[1:9]
  bomb <- paste0(
    "a: &a [x, x, x, x, x, x, x, x, x, x]\n",
    paste0(levels[-1], ": &", levels[-1], " [",
           vapply(levels[-9], function(l) paste(rep(paste0("*", l), 10), collapse = ", "), ""),
           "]", collapse = "\n"))
  flow_bomb <- paste0("[&a [x, x, x, x], &b [*a, *a, *a, *a], &c [*b, *b, *b, *b], ",
                      "&d [*c, *c, *c, *c], &e [*d, *d, *d, *d], &f [*e, *e, *e, *e], ",
                      "&g [*f, *f, *f, *f], &h [*g, *g, *g, *g], &i [*h, *h, *h, *h], ",
                      "&j [*i, *i, *i, *i], &k [*j, *j, *j, *j], &l [*k, *k, *k, *k]]")
  expect_messages(list(
    block = list(call = function() parse_yaml(bomb),
                 message = "YAML parse error: document contains excessive aliasing at byte 260 line 6 column 36"),
    flow = list(call = function() parse_yaml(flow_bomb),
                message = "YAML parse error: document contains excessive aliasing at byte 194 line 1 column 195"),
    later_document = list(call = function() parse_yaml(paste0("--- 1\n---\n", bomb), multi = TRUE),
                          message = "YAML parse error: document contains excessive aliasing at byte 270 line 8 column 36")
  ))
  # Below the budget the copies are made in full.
  small <- parse_yaml("a: &a [x, y]\nb: &b [*a, *a, *a]\nc: [*b, *b]")
  expect_identical(small$c, rep(list(rep(list(c("x", "y")), 3)), 2))
})

test_that("an alias inside the collection that carries its anchor is refused", {
  rows <- list(
    list("&a [1, *a]", "Unsupported YAML: Encountered an invalid YAML scalar value"),
    list("&a {x: *a}", "Unsupported YAML: Encountered an invalid YAML scalar value"),
    list("&a {*a : 1}", "Unsupported YAML: Encountered an invalid YAML scalar value"),
    list("- &a\n  - *a", "Unsupported YAML: Encountered an invalid YAML scalar value"),
    list("&a [[[*a]]]", "Unsupported YAML: Encountered an invalid YAML scalar value"),
    # a name defined again refers to the newer, still open, anchor
    list("- &a 1\n- &a [*a, 2]", "Unsupported YAML: Encountered an invalid YAML scalar value"),
    list("*a", "YAML parse error: while parsing node, found unknown anchor at byte 0 line 1 column 1"),
    list("--- &a 1\n--- *a", "YAML parse error: while parsing node, found unknown anchor at byte 13 line 2 column 5")
  )
  for (row in rows) {
    expect_identical(error_message(parse_yaml(row[[1]], multi = TRUE)), row[[2]], label = row[[1]])
  }
  # Before the newer definition the name still means the older, closed anchor.
  expect_identical(parse_yaml("- &a 1\n- [*a, &a 2, *a]\n- *a", simplify = FALSE),
                   list(1L, list(1L, 2L, 2L), 2L))
})

# Texts nested `depth` levels deep in each shape the grammar allows.
nested_text <- function(shape, depth) {
  switch(shape,
    block_mappings = paste0(strrep(" ", seq_len(depth) - 1), "k:", collapse = "\n"),
    block_sequences = paste0(strrep("- ", depth), "x"),
    indentless_sequences = paste0(c("k:", paste0(strrep("  ", seq_len(depth - 1) - 1), "- k:")),
                                  collapse = "\n"),
    flow_sequences = paste0(strrep("[", depth), strrep("]", depth)),
    flow_mappings = paste0(strrep("{a: ", depth), "1", strrep("}", depth)),
    flow_pairs = paste0(strrep("[a: ", depth), "1", strrep("]", depth)),
    mixed = paste0(strrep(" ", seq_len(depth) - 1), "- [", collapse = "\n")
  )
}

test_that("deep nesting of every shape ends in the recursion limit at the opening that breaks it", {
  rows <- list(
    list("block_mappings", 1001, "recursion limit exceeded at byte 503500 line 1001 column 1001"),
    list("block_sequences", 1001, "recursion limit exceeded at byte 2000 line 1 column 2001"),
    # each "- k:" line opens a sequence and a mapping
    list("indentless_sequences", 1001, "recursion limit exceeded at byte 252000 line 501 column 1001"),
    list("flow_sequences", 256, "recursion limit exceeded at byte 255 line 1 column 256"),
    list("flow_mappings", 256, "recursion limit exceeded at byte 1020 line 1 column 1021"),
    list("flow_pairs", 256, "recursion limit exceeded at byte 1020 line 1 column 1021"),
    list("block_sequences", 1e5, "recursion limit exceeded at byte 2000 line 1 column 2001"),
    list("flow_sequences", 1e5, "recursion limit exceeded at byte 255 line 1 column 256")
  )
  for (row in rows) {
    text <- nested_text(row[[1]], row[[2]])
    expect_identical(error_message(parse_yaml(text)), paste0("YAML parse error: ", row[[3]]),
                     label = paste(row[[1]], row[[2]]))
    expect_identical(error_message(dbg_yaml(text)), paste0("YAML parse error: ", row[[3]]),
                     label = paste("dump of", row[[1]], row[[2]]))
  }
})

test_that("nesting just inside the limits loads in full", {
  depth_of <- function(x) if (is.list(x) && length(x) > 0) 1 + depth_of(x[[1]]) else 0
  rows <- list(
    list("block_mappings", 1000, 1000),
    list("block_sequences", 1000, 999),  # the innermost sequence simplifies to "x"
    list("flow_sequences", 255, 254),
    list("flow_mappings", 255, 255),
    list("flow_pairs", 255, 510)  # a sequence and a mapping per bracket
  )
  for (row in rows) {
    value <- parse_yaml(nested_text(row[[1]], row[[2]]))
    expect_identical(depth_of(value), row[[3]], label = paste(row[[1]], row[[2]]))
  }
})

test_that("deeply nested R values are refused by format_yaml with one clear error", {
  nest <- function(depth, wrap) {
    x <- 1L
    for (i in seq_len(depth)) x <- wrap(x)
    x
  }
  message <- "R value nests deeper than 1000 levels; YAML conversion stops there"
  rows <- list(
    lists = list(wrap = function(x) list(x), depth = 2000),
    named_lists = list(wrap = function(x) list(k = x), depth = 2000),
    tagged = list(wrap = function(x) structure(list(x), yaml_tag = "!t"), depth = 1500),
    keyed = list(wrap = function(x) structure(list(1L), yaml_keys = list(x)), depth = 1500),
    very_deep = list(wrap = function(x) list(x), depth = 1e5)
  )
  for (label in names(rows)) {
    row <- rows[[label]]
    value <- nest(row$depth, row$wrap)
    expect_identical(error_message(format_yaml(value)), message, label = label)
    expect_identical(error_message(write_yaml(value, tempfile())), message, label = label)
  }
  # 1000 levels are still written, and read back.
  ok <- nest(999, function(x) list(k = x))
  expect_identical(parse_yaml(format_yaml(ok)), ok)
})
