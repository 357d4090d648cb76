# How an edit writes the values it changes: the text of a changed scalar or
# entry, in the style and context of its place, by the same emitter as the
# plain formatting.

edit_of <- function(original, change) {
  value <- change(parse_yaml(original))
  outcome <- edit_with_outcome(value, original)
  list(text = outcome$text, how = outcome$how, value = value)
}

test_that("a changed value in a flow collection is written in flow style, NaN too", {
  cases <- list(
    "NaN in a flow sequence" = list(
      original = "# c\nx: [1.5, 2.5]  # keep\ny: [a]\n",
      change = function(v) { v$x[2] <- NaN; v },
      expected = "# c\nx: [1.5, .NaN]  # keep\ny: [a]\n"),
    "NaN and infinities added to a flow sequence" = list(
      original = "x: [1.5]  # keep\n",
      change = function(v) { v$x <- c(1.5, NaN, Inf, -Inf); v },
      expected = "x: [1.5, .NaN, .Inf, -.Inf]  # keep\n"),
    "NaN as a flow mapping's value" = list(
      original = "m: {a: 1.5, b: 2.5}  # keep\n",
      change = function(v) { v$m$b <- NaN; v },
      expected = "m: {a: 1.5, b: .NaN}  # keep\n"),
    "NA stays null in flow" = list(
      original = "x: [a, b]  # keep\n",
      change = function(v) { v$x[2] <- NA; v },
      expected = "x: [a, ~]  # keep\n"),
    "a string holding a flow indicator is quoted" = list(
      original = "x: [a, b]\n",
      change = function(v) { v$x[2] <- "c, d"; v },
      expected = "x: [a, \"c, d\"]\n"),
    "a tagged value is written with its tag" = list(
      original = "x: [a, b]\n",
      change = function(v) { v$x <- list("a", structure("c", yaml_tag = "!t")); v },
      expected = "x: [a, !t c]\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edit <- edit_of(case$original, case$change)
    expect_identical(edit$text, case$expected, label = label)
    expect_true(edit$how %in% splice_strategies, label = label)
    expect_identical(parse_yaml(edit$text), edit$value, label = label)
  }
})

test_that("an edit writes a string's escapes as the plain formatting does", {
  strings <- c("\u001b\u00a0\u007f", "tab\there", "bell\a", "key: \"q\" \\", "\u0085\u2028",
               "bom\ufeff", "\u0080c1")
  for (s in strings) {
    fresh <- format_yaml(list(a = s))
    quoted <- sub("^a: ", "", fresh)
    # In block context: a double-quoted scalar keeps its style.
    edited <- format_yaml(list(a = s, b = 1L), original = "a: \"x\"\nb: 1\n")
    expect_identical(edited, paste0("a: ", quoted, "\nb: 1\n"), label = s)
    # In a flow sequence, where the emitter chooses too.
    edited <- format_yaml(list(l = c("k", s)), original = "l: [k, x]\n")
    expect_identical(edited, paste0("l: [k, ", quoted, "]\n"), label = s)
    expect_identical(parse_yaml(edited)$l[2], s, label = s)
  }
})

test_that("a block scalar whose lines change keeps its header line and comment", {
  cases <- list(
    "literal, same header" = list(
      original = "a: | # note\n  text\nb: 1\n", new = "new\n",
      expected = "a: | # note\n  new\nb: 1\n"),
    "folded, strip chomping" = list(
      original = "a: >- # note\n  text\nb: 1\n", new = "new",
      expected = "a: >- # note\n  new\nb: 1\n"),
    "an indentation indicator" = list(
      original = "a: |2 # note\n   text\nb: 1\n", new = " new\n",
      expected = "a: |2 # note\n   new\nb: 1\n"),
    "the chomping changes, the comment stays" = list(
      original = "a: |   # note\n  text\nb: 1\n", new = "new",
      expected = "a: |-   # note\n  new\nb: 1\n"),
    "an item of a sequence" = list(
      original = "l:\n  - |  # note\n    text\n  - 2\n", new = "x\ny\n", path = c("l", "1"),
      expected = "l:\n  - |  # note\n    x\n    y\n  - 2\n"),
    "a comment holding + after a tab is no keep chomping" = list(
      original = "a: |\t# x|+\n  text\n\n# c\nb: 1\n", new = "new\n",
      expected = "a: |\t# x|+\n  new\n\n# c\nb: 1\n"),
    "keep chomping given up: its blank lines were content" = list(
      original = "a: |+ # k\n  text\n\nb: 1\n", new = "new\n",
      expected = "a: | # k\n  new\nb: 1\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    change <- function(v) {
      if (is.null(case$path)) v$a <- case$new else v$l[[1]] <- case$new
      v
    }
    edit <- edit_of(case$original, change)
    expect_identical(edit$text, case$expected, label = label)
    expect_true(edit$how %in% splice_strategies, label = label)
    expect_identical(parse_yaml(edit$text), edit$value, label = label)
  }
})

test_that("a comment moved to the end of a rewritten line keeps its spacing", {
  cases <- list(
    "a quoted value becomes a block scalar" = list(
      original = "a: 'x'  # pin\nb: 1\n", change = function(v) { v$a <- "x\ny"; v },
      expected = "a: |-  # pin\n  x\n  y\nb: 1\n"),
    "an item becomes a block scalar" = list(
      original = "- 'x'   # pin\n- 'y'\n", change = function(v) { v[1] <- "x\ny"; v },
      expected = "- |-   # pin\n  x\n  y\n- 'y'\n"),
    "a value becomes a block collection" = list(
      original = "a: 'x'\t# pin\nb: 1\n", change = function(v) { v$a <- c("p", "q"); v },
      expected = "a:\t# pin\n  - p\n  - q\nb: 1\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edit <- edit_of(case$original, case$change)
    expect_identical(edit$text, case$expected, label = label)
    expect_identical(parse_yaml(edit$text), edit$value, label = label)
  }
})

test_that("items left after a double is taken away are written as doubles, in place", {
  cases <- list(
    "flow: the float taken away" = list(
      original = "x: [1, 2.5, 3]  # keep\n", change = function(v) { v$x <- v$x[-2]; v },
      expected = "x: [1.0, 3.0]  # keep\n"),
    "flow: one item left" = list(
      original = "x: [1, 2.5]\n", change = function(v) { v$x <- v$x[-2]; v },
      expected = "x: [1.0]\n"),
    "flow: a null stays as it is" = list(
      original = "x: [1, ~, 2.5]\n", change = function(v) { v$x <- v$x[-3]; v },
      expected = "x: [1.0, ~]\n"),
    "flow: a float left keeps the others" = list(
      original = "x: [1, 2.5, 3.5]\n", change = function(v) { v$x <- v$x[-2]; v },
      expected = "x: [1, 3.5]\n"),
    "block: the float taken away" = list(
      original = "x:\n  - 1   # one\n  - 2.5\n  - 0x10\n", change = function(v) { v$x <- v$x[-2]; v },
      expected = "x:\n  - 1.0   # one\n  - 16.0\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edit <- edit_of(case$original, case$change)
    expect_identical(edit$text, case$expected, label = label)
    expect_true(edit$how %in% splice_strategies, label = label)
    expect_identical(parse_yaml(edit$text), edit$value, label = label)
  }
})

test_that("a rewritten collection or document keeps its one-item sequences", {
  cases <- list(
    "a flow mapping rewritten in block style: its flow one-item sequence" = list(
      original = "db: {image: mysql, volumes: [db_data]}\n",
      change = function(v) { v$db$extra <- structure(list("v"), yaml_keys = list(1:2)); v },
      expected = "db:\n  image: mysql\n  volumes:\n    - db_data\n  extra:\n    ? - 1\n      - 2\n    : v\n",
      how = splice_strategies),
    "an item rewritten in block style: nested sequences" = list(
      original = "jobs:\n  - {name: a, args: [run], env: {A: [x]}}\n",
      change = function(v) { v$jobs[[1]]$k <- structure(list(1L), yaml_keys = list(1:2)); v },
      expected = paste0("jobs:\n  - name: a\n    args:\n      - run\n    env:\n      A:\n",
                        "        - x\n    k:\n      ? - 1\n        - 2\n      : 1\n"),
      how = splice_strategies),
    "an entry moved to the item's line keeps its flow text" = list(
      original = "jobs:\n  - name: a\n    args:\n      - run\n    env: {A: [x]}\n",
      change = function(v) { v$jobs[[1]] <- v$jobs[[1]][c(3, 1, 2)]; v },
      expected = "jobs:\n  - env: {A: [x]}\n    name: a\n    args:\n      - run\n",
      how = splice_strategies),
    # Where no splice is made, the root is rewritten whole.
    "the document rewritten" = list(
      original = "# kept\n- ? : x\n- [a]\n",
      change = function(v) { v[[1]][[1]] <- "y"; v },
      expected = "# kept\n- ? ~: x\n  : \"y\"\n- - a\n", how = "roots", refuse_splices = TRUE)
  )
  refuse_splices <- function() {
    suppressMessages(trace("edit_node", quote(quorvel:::edit_unfit("splices refused")),
                           print = FALSE, where = asNamespace("quorvel")))
  }
  refused <- FALSE
  on.exit(if (refused) suppressMessages(untrace("edit_node", where = asNamespace("quorvel"))),
          add = TRUE)
  for (label in names(cases)) {
    case <- cases[[label]]
    if (isTRUE(case$refuse_splices)) {
      refuse_splices()
      refused <- TRUE
    }
    edit <- edit_of(case$original, case$change)
    expect_identical(edit$text, case$expected, label = label)
    expect_true(edit$how %in% case$how, label = label)
    # A key that is a sequence reads back as the plain formatting's does.
    expect_identical(parse_yaml(edit$text), parse_yaml(format_yaml(edit$value)), label = label)
  }
})
