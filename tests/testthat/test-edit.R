# format_yaml(original =) and write_yaml(preserve = TRUE): lossless read,
# change, write back.

test_that("edits keep every byte outside the changed nodes", {
  original <- paste0(
    "# Site config\n",
    "url: https://example.org   # the site\n",
    "template:\n",
    "  bootstrap: 4   # version\n",
    "  theme: \"flatly\"\n",
    "# the nav\n",
    "navbar:\n",
    "  - home\n",
    "  # second\n",
    "  - reference\n",
    "  - articles\n",
    "tags: [a, b, c]\n",
    "desc: |\n",
    "  Some text\n",
    "  here.\n",
    "last: 'single'\n",
    "fold: >\n  folded\n  text\n"
  )
  x <- parse_yaml(original)
  replace_line <- function(old, new) sub(old, new, original, fixed = TRUE)
  cases <- list(
    "a plain scalar keeps its comment" = list(
      edit = function(v) { v$template$bootstrap <- 5L; v },
      expected = replace_line("bootstrap: 4   #", "bootstrap: 5   #")),
    "a double-quoted scalar stays double-quoted" = list(
      edit = function(v) { v$template$theme <- "co\"smo"; v },
      expected = replace_line("\"flatly\"", "\"co\\\"smo\"")),
    "a single-quoted scalar stays single-quoted" = list(
      edit = function(v) { v$last <- "it's"; v },
      expected = replace_line("'single'", "'it''s'")),
    "a literal block stays literal" = list(
      edit = function(v) { v$desc <- "Other\ntext\n"; v },
      expected = replace_line("  Some text\n  here.\n", "  Other\n  text\n")),
    "a folded block stays folded" = list(
      edit = function(v) { v$fold <- "One line\nand another\n"; v },
      expected = replace_line("fold: >\n  folded\n  text\n", "fold: >\n  One line\n\n  and another\n")),
    "a removed item goes with its comment" = list(
      edit = function(v) { v$navbar <- v$navbar[-2]; v },
      expected = replace_line("  # second\n  - reference\n", "")),
    "a new item goes before the item that follows it" = list(
      edit = function(v) { v$navbar <- c("start", v$navbar); v },
      expected = replace_line("  - home\n", "  - start\n  - home\n")),
    "a removed key goes with its comment" = list(
      edit = function(v) { v$navbar <- NULL; v },
      expected = replace_line("# the nav\nnavbar:\n  - home\n  # second\n  - reference\n  - articles\n", "")),
    "a new key goes after the last entry at its column" = list(
      edit = function(v) { v$template$extra <- list(a = 1L); v },
      expected = replace_line("  theme: \"flatly\"\n", "  theme: \"flatly\"\n  extra:\n    a: 1\n")),
    "a flow sequence stays flow" = list(
      edit = function(v) { v$tags <- c("a", "c", "d"); v },
      expected = replace_line("[a, b, c]", "[a, c, d]")),
    "a scalar turned collection keeps the line's comment" = list(
      edit = function(v) { v$url <- c("x", "w"); v },
      expected = replace_line("url: https://example.org   # the site\n",
                              "url:   # the site\n  - x\n  - w\n"))
  )
  for (label in names(cases)) {
    edited <- cases[[label]]$edit(x)
    result <- format_yaml(edited, original = original)
    expect_identical(result, cases[[label]]$expected, label = label)
    expect_identical(parse_yaml(result), parse_yaml(format_yaml(edited)), label = label)
  }
})

test_that("sequences are aligned by their items, not by position", {
  original <- paste0(paste0("- item", 1:10, "  # note ", 1:10, "\n"), collapse = "")
  x <- parse_yaml(original)
  cases <- list(
    list(value = x[-2], gone = 2L),
    list(value = x[-c(1, 10)], gone = c(1L, 10L)),
    list(value = x[-(4:6)], gone = 4:6)
  )
  lines <- strsplit(original, "\n")[[1]]
  for (case in cases) {
    result <- format_yaml(case$value, original = original)
    expect_identical(result, paste0(paste0(lines[-case$gone], "\n"), collapse = ""))
  }
  # A long sequence loses just the one item, wherever it is.
  long <- paste0("- ", 1:2000, "\n", collapse = "")
  for (gone in c(1L, 1234L, 2000L)) {
    kept <- format_yaml(parse_yaml(long)[-gone], original = long)
    expect_identical(kept, paste0("- ", (1:2000)[-gone], "\n", collapse = ""))
  }
  # An item changed in the middle of an insertion keeps the others' comments.
  moved <- c(x[1:3], "new", x[4:10])
  moved[8] <- "changed"
  result <- strsplit(format_yaml(moved, original = original), "\n")[[1]]
  expect_identical(result[c(1:3, 5:7, 9:11)], lines[c(1:3, 4:6, 8:10)])
  expect_identical(result[c(4, 8)], c("- new", "- changed  # note 7"))
})

test_that("an entry or item removed between two blank lines leaves one", {
  cases <- list(
    "an entry" = list("a: 1\n\nb: 2\n\nc: 3\n", function(v) { v$b <- NULL; v },
                      "a: 1\n\nc: 3\n"),
    "an entry with its comment" = list("a: 1\n\n# about b\nb: 2\n  \nc: 3\n",
                                       function(v) { v$b <- NULL; v }, "a: 1\n\nc: 3\n"),
    "two entries in a row" = list("a: 1\n\nb: 2\n\nc: 3\n\nd: 4\n",
                                  function(v) { v$b <- NULL; v$c <- NULL; v }, "a: 1\n\nd: 4\n"),
    "an item" = list("l:\n  - 1\n\n  - 2\n\n  - 3\n", function(v) { v$l <- v$l[-2]; v },
                     "l:\n  - 1\n\n  - 3\n"),
    "CRLF line ends" = list("a: 1\r\n\r\nb: 2\r\n\r\nc: 3\r\n", function(v) { v$b <- NULL; v },
                            "a: 1\r\n\r\nc: 3\r\n"),
    "a blank line on one side only stays" = list("a: 1\n\nb: 2\nc: 3\n",
                                                 function(v) { v$b <- NULL; v }, "a: 1\n\nc: 3\n"),
    "the last entry of a nested mapping" = list("a:\n  x: 1\n\n  y: 2\n\nb: 3\n",
                                                function(v) { v$a$y <- NULL; v },
                                                "a:\n  x: 1\n\nb: 3\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edited <- case[[2]](parse_yaml(case[[1]]))
    result <- format_yaml(edited, original = case[[1]])
    expect_identical(result, case[[3]], label = label)
    expect_identical(parse_yaml(result), edited, label = label)
  }
})

test_that("a compact item mapping is spliced, not rewritten", {
  item <- "- name: 'a'  # n\n  image: \"x\"  # i\n- name: b\n"
  cases <- list(
    "the entry on the item's line removed" = list(
      item, function(v) { v[[1]]$name <- NULL; v }, "- image: \"x\"  # i\n- name: b\n"),
    "the comment above the next entry stays" = list(
      "- name: 'a'  # n\n  # about image\n  image: \"x\"  # i\n",
      function(v) { v[[1]]$name <- NULL; v }, "- # about image\n  image: \"x\"  # i\n"),
    "two entries removed, the first of them on the item's line" = list(
      "- name: 'a'  # n\n  image: \"x\"  # i\n  tag: 1\n",
      function(v) { v[[1]]$name <- NULL; v[[1]]$image <- NULL; v }, "- tag: 1\n"),
    "an entry inserted before it" = list(
      item, function(v) { v[[1]] <- c(list(id = 1L), v[[1]]); v },
      "- id: 1\n  name: 'a'  # n\n  image: \"x\"  # i\n- name: b\n"),
    "it removed and an entry inserted in its place" = list(
      item, function(v) { v[[1]]$name <- NULL; v[[1]] <- c(list(id = 1L), v[[1]]); v },
      "- id: 1\n  image: \"x\"  # i\n- name: b\n"),
    "a key added to an item whose only entry is on its line" = list(
      item, function(v) { v[[2]]$image <- "y"; v },
      "- name: 'a'  # n\n  image: \"x\"  # i\n- name: b\n  image: \"y\"\n"),
    "a nested value on the item's line, in an indented sequence" = list(
      "  - name: a\n    sub:\n      k: 1\n    image: x  # i\n",
      function(v) { v[[1]]$name <- NULL; v }, "  - sub:\n      k: 1\n    image: x  # i\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edited <- case[[2]](parse_yaml(case[[1]]))
    outcome <- edit_with_outcome(edited, case[[1]])
    result <- outcome$text
    expect_identical(result, case[[3]], label = label)
    expect_true(outcome$how %in% splice_strategies, label = label)
    expect_identical(parse_yaml(result), edited, label = label)
  }
})

test_that("reordered and renamed keys and moved items keep their text and comments", {
  cases <- list(
    "root keys reordered" = list(
      "# about a\na: 'x'  # A\nb: 2\n# about c\nc: [1, 2]\n", function(v) v[c("c", "a", "b")],
      "# about c\nc: [1, 2]\n# about a\na: 'x'  # A\nb: 2\n"),
    "nested keys swapped" = list(
      "m:\n  a: 1  # A\n  b: \"2\"  # B\nz: 0\n", function(v) { v$m <- v$m[2:1]; v },
      "m:\n  b: \"2\"  # B\n  a: 1  # A\nz: 0\n"),
    "keys swapped and one changed: the other moves, the changed one is edited" = list(
      "a: 1  # A\nb: 2  # B\n", function(v) { v <- v[2:1]; v$a <- 5L; v },
      "b: 2  # B\na: 5  # A\n"),
    "a moved entry whose value changed is written anew" = list(
      "a: 1  # A\nb: 2  # B\nc: 3\n", function(v) { v <- v[c(3, 1, 2)]; v$c <- 4L; v },
      "c: 4\na: 1  # A\nb: 2  # B\n"),
    "flow mapping keys reordered" = list(
      "m: {a: 'x', b: 2, c: 3}\n", function(v) { v$m <- v$m[c("c", "a", "b")]; v },
      "m: {c: 3, a: 'x', b: 2}\n"),
    "block items reversed" = list(
      "- 'b'  # b\n- 'a'  # a\n", function(v) rev(v), "- 'a'  # a\n- 'b'  # b\n"),
    "an item moved with the comment above it" = list(
      "l:\n  # first\n  - one\n  - two\n  - three\n", function(v) { v$l <- v$l[c(2, 3, 1)]; v },
      "l:\n  - two\n  - three\n  # first\n  - one\n"),
    "flow items reversed" = list(
      "k: ['x',   'y']  # pin\n", function(v) { v$k <- rev(v$k); v }, "k: ['y', 'x']  # pin\n"),
    "an entry holding an alias moved before its anchor is written out" = list(
      "m: &m {k: 1}\nn: *m\nz: 0\n", function(v) v[c("n", "m", "z")],
      "\"n\":\n  k: 1\nm: &m {k: 1}\nz: 0\n"),
    "a key renamed" = list(
      "# about a\na: 'x'  # A\nb: 2\n", function(v) { names(v)[1] <- "z"; v },
      "# about a\nz: 'x'  # A\nb: 2\n"),
    "a key renamed to one that needs quotes" = list(
      "a: 1\n# about b\nb: 2  # B\nc: 3\n", function(v) { names(v)[2] <- "key: x"; v },
      "a: 1\n# about b\n\"key: x\": 2  # B\nc: 3\n"),
    "the key on a compact item's line renamed" = list(
      "- name: a\n  b: 2  # B\n", function(v) { names(v[[1]])[1] <- "id"; v },
      "- id: a\n  b: 2  # B\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edited <- case[[2]](parse_yaml(case[[1]]))
    outcome <- edit_with_outcome(edited, case[[1]])
    result <- outcome$text
    expect_identical(result, case[[3]], label = label)
    expect_true(outcome$how %in% splice_strategies, label = label)
    expect_identical(parse_yaml(result), edited, label = label)
  }
})

test_that("flow collections gain and lose entries in place", {
  original <- "m: {os: macos,   r: 'release'}  # mac\ns: [ a,  b , c ]\n"
  x <- parse_yaml(original)
  cases <- list(
    list(edit = function(v) { v$m$extra <- 1L; v },
         expected = "m: {os: macos,   r: 'release', extra: 1}  # mac\ns: [ a,  b , c ]\n"),
    list(edit = function(v) { v$m$os <- NULL; v },
         expected = "m: {r: 'release'}  # mac\ns: [ a,  b , c ]\n"),
    list(edit = function(v) { v$m <- c(list(first = "x"), v$m); v },
         expected = "m: {first: x, os: macos,   r: 'release'}  # mac\ns: [ a,  b , c ]\n"),
    list(edit = function(v) { v$s <- c("a", "c"); v },
         expected = "m: {os: macos,   r: 'release'}  # mac\ns: [ a , c ]\n"),
    list(edit = function(v) { v$s <- c("b", "c", "d: e"); v },
         expected = "m: {os: macos,   r: 'release'}  # mac\ns: [ b , c, \"d: e\" ]\n"),
    list(edit = function(v) { v$s <- c("z", "a", "c"); v$m$r <- "devel"; v },
         expected = "m: {os: macos,   r: 'devel'}  # mac\ns: [ z, a , c ]\n")
  )
  for (case in cases) {
    edited <- case$edit(x)
    result <- format_yaml(edited, original = original)
    expect_identical(result, case$expected)
    expect_identical(parse_yaml(result), edited)
  }
})

test_that("a one-item sequence stays a sequence while it reads the same", {
  cases <- list(
    list(original = "a: [x]\nb: 1\n", edit = function(v) { v$b <- 2L; v },
         expected = "a: [x]\nb: 2\n"),
    list(original = "a:\n  - x\nb: 1\n", edit = function(v) { v$a <- c("x", "w"); v },
         expected = "a:\n  - x\n  - w\nb: 1\n"),
    list(original = "a: [1, 2]\n", edit = function(v) { v$a <- 1L; v },
         expected = "a: [1]\n")
  )
  for (case in cases) {
    result <- format_yaml(case$edit(parse_yaml(case$original)), original = case$original)
    expect_identical(result, case$expected)
  }
})

test_that("only the first document is touched without multi", {
  original <- read_fixture_text("doc.Rmd")
  x <- parse_yaml(original)
  x$params$n <- 20L
  x$title <- "Yearly report"
  result <- format_yaml(x, original = original)
  expect_identical(result, sub("n: 10", "n: 20",
                               sub("Quarterly report", "Yearly report", original, fixed = TRUE),
                               fixed = TRUE))
  # With multi, every document is edited in its place.
  stream <- "a: 1 # one\n---\n# second\nb: [2]\n...\n"
  docs <- parse_yaml(stream, multi = TRUE)
  docs[[2]]$b <- c(2L, 3L)
  expect_identical(format_yaml(docs, multi = TRUE, original = stream),
                   "a: 1 # one\n---\n# second\nb: [2, 3]\n...\n")
})

test_that("documents are added and removed at the end of a stream", {
  stream <- "# head\na: 1\n---\nb: 2 # two\n---\nc: 3\n"
  docs <- parse_yaml(stream, multi = TRUE)
  cases <- list(
    list(value = c(docs, list(list(d = 4L))), expected = paste0(stream, "---\nd: 4\n")),
    list(value = docs[1:2], expected = "# head\na: 1\n---\nb: 2 # two\n"),
    list(value = {
      changed <- docs[1:2]
      changed[[1]]$a <- 10L
      changed
    }, expected = "# head\na: 10\n---\nb: 2 # two\n")
  )
  for (case in cases) {
    expect_identical(format_yaml(case$value, multi = TRUE, original = stream), case$expected)
  }
})

test_that("a text with CRLF line ends keeps them", {
  original <- "# c\r\na: 1\r\nlist:\r\n  - x\r\n"
  x <- parse_yaml(original)
  x$a <- 2L
  x$list <- c(x$list, "w")
  x$new <- list(k = "v")
  expect_identical(format_yaml(x, original = original),
                   "# c\r\na: 2\r\nlist:\r\n  - x\r\n  - w\r\nnew:\r\n  k: v\r\n")
})

test_that("changes no splice can express rewrite the smallest enclosing node", {
  cases <- list(
    "keys reordered: the mapping is rewritten in its place" = list(
      original = "# top\nouter: 1\nm:   # the map\n  b: 2\n  a: 1\n",
      edit = function(v) { v$m <- v$m[c("a", "b")]; v },
      expected = "# top\nouter: 1\nm:   # the map\n  a: 1\n  b: 2\n", how = splice_strategies),
    "a key given twice: its mapping is rewritten" = list(
      original = "# top\nm:\n  a: 1\n  a: 2\n  b: 3\nz: 0\n",
      edit = function(v) { v$m$b <- 4L; v },
      expected = "# top\nm:\n  a: 2\n  b: 4\nz: 0\n", how = splice_strategies),
    "the first entry of an item's mapping shares the item's line" = list(
      original = "- a: 1\n  b: 2\n- c\n",
      edit = function(v) { v[[1]]$a <- NULL; v },
      expected = "- b: 2\n- c\n", how = splice_strategies),
    "an entry removed, then a value flow style cannot hold: the flow mapping is rewritten" =
      list(
        original = "keep: 1   # k\nm: {x: 1, y: 2}\nother: 2  # o\n",
        edit = function(v) {
          v$m$x <- NULL
          v$m$y <- structure(list("v"), yaml_keys = list(c(1L, 2L)))
          v
        },
        expected = "keep: 1   # k\nm:\n  \"y\":\n    ? - 1\n      - 2\n    : v\nother: 2  # o\n",
        how = splice_strategies),
    "an entry removed, then a tagged value: flow style holds it" = list(
      original = "keep: 1   # k\nm: {x: 1, y: 2}\nother: 2  # o\n",
      edit = function(v) { v$m$x <- NULL; v$m$y <- structure("v", yaml_tag = "!t"); v },
      expected = "keep: 1   # k\nm: {y: !t v}\nother: 2  # o\n", how = splice_strategies),
    "an empty key inside a compact item: the document is rewritten" = list(
      original = "# kept\n- ? : x\n",
      edit = function(v) { v[[1]][[1]] <- "y"; v },
      expected = NULL, how = "roots")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edited <- case$edit(parse_yaml(case$original))
    outcome <- edit_with_outcome(edited, case$original)
    result <- outcome$text
    if (!is.null(case$expected)) expect_identical(result, case$expected, label = label)
    expect_true(outcome$how %in% case$how, label = label)
    back <- parse_yaml(result)
    expect_true(identical(back, edited) || identical(back, parse_yaml(format_yaml(edited))),
                label = label)
  }
})

test_that("comments around indicators stay comments and go only with their entry", {
  cases <- list(
    "a comment ending in '?' above a removed key stays" = list(
      original = "a: 1 # is it?\nb: 2\nc: 3\n",
      edit = function(v) { v$b <- NULL; v },
      expected = "a: 1 # is it?\nc: 3\n"),
    "an explicit key with a comment after its '?' is removed whole" = list(
      original = "x: 1\n? # c\n  - k\n: v\ny: 2\n",
      edit = function(v) {
        keys <- attr(v, "yaml_keys")
        v <- v[-2]
        attr(v, "yaml_keys") <- keys[-2]
        v
      },
      expected = "x: 1\ny: 2\n"),
    "an item with a comment after its '-' is removed whole" = list(
      original = "- 1\n- # c\n  2\n- 3\n",
      edit = function(v) v[-2],
      expected = "- 1\n- 3\n"),
    "a value after a comment on its key's line keeps the comment" = list(
      original = "c: #lala\n  d\ne: 1\n",
      edit = function(v) { v$c <- list(1L, "a"); v },
      expected = "c: #lala\n  - 1\n  - a\ne: 1\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edited <- case$edit(parse_yaml(case$original))
    outcome <- edit_with_outcome(edited, case$original)
    expect_identical(outcome$text, case$expected, label = label)
    expect_true(outcome$how %in% splice_strategies, label = label)
  }
})

test_that("anchored values that change are written out where the aliases need them", {
  original <- "base: &b\n  x: 1\nuse: *b\nother: *b\n"
  x <- parse_yaml(original)
  cases <- list(
    function(v) { v$base$x <- 2L; v },
    function(v) { v$use$x <- 3L; v },
    function(v) { v$base <- NULL; v },
    function(v) { v$base$y <- 5L; v }
  )
  for (edit in cases) {
    edited <- edit(x)
    outcome <- edit_with_outcome(edited, original)
    expect_identical(parse_yaml(outcome$text), edited)
    expect_true(outcome$how %in% splice_strategies)
  }
})

test_that("an anchor and its aliases stay where every copy changes alike", {
  text <- "base: &v 1.4  # b\nx: *v\ny: [*v, 2]\n"
  cases <- list(
    "every copy of a scalar" = list(text, function(v) { v$base <- v$x <- 1.5; v$y[1] <- 1.5; v },
                                    "base: &v 1.5  # b\nx: *v\ny: [*v, 2]\n"),
    "the copies but one: that one is written out" = list(
      text, function(v) { v$base <- v$x <- 1.5; v }, "base: &v 1.5  # b\nx: *v\ny: [1.4, 2]\n"),
    "the anchor only: every alias is written out" = list(
      text, function(v) { v$base <- 1.5; v }, "base: &v 1.5  # b\nx: 1.4\ny: [1.4, 2]\n"),
    "an anchored mapping" = list("d: &d\n  a: 1\n  b: 2\ne: *d\n",
                                 function(v) { v$d$a <- v$e$a <- 5L; v },
                                 "d: &d\n  a: 5\n  b: 2\ne: *d\n"),
    "an anchored flow sequence" = list("l: &l [1, 2]\nm: *l\n",
                                       function(v) { v$l <- v$m <- c(1L, 3L); v },
                                       "l: &l [1, 3]\nm: *l\n"),
    "an anchored item" = list("- &a x\n- *a\n", function(v) { v[1:2] <- "it's"; v },
                              "- &a it's\n- *a\n"),
    "a value of several lines: the copies are written out" = list(
      "a: &t x\nb: *t\n", function(v) { v$a <- v$b <- "p\nq"; v },
      "a: |-\n  p\n  q\nb: |-\n  p\n  q\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edited <- case[[2]](parse_yaml(case[[1]]))
    outcome <- edit_with_outcome(edited, case[[1]])
    result <- outcome$text
    expect_identical(result, case[[3]], label = label)
    expect_true(outcome$how %in% splice_strategies, label = label)
    expect_identical(parse_yaml(result), edited, label = label)
  }
})

test_that("new content follows the file's indentation and sequence layout", {
  four <- "a:\n    b: 1\n    l:\n        - x\n"
  indentless <- "a:\n  b: 1\n  l:\n  - x\n"
  cases <- list(
    "a new entry in a four-space file" = list(
      four, function(v) { v$a$m <- list(k = list(j = 1L), s = c("p", "q")); v },
      "a:\n    b: 1\n    l:\n        - x\n    m:\n        k:\n            j: 1\n        s:\n            - p\n            - q\n"),
    "items in a four-space file keep their mappings two columns after the dash" = list(
      four, function(v) { v$u <- list(list(w = 1L, z = list(k = 2L))); v },
      "a:\n    b: 1\n    l:\n        - x\nu:\n    - w: 1\n      z:\n          k: 2\n"),
    "a scalar turned collection in a four-space file" = list(
      four, function(v) { v$a$b <- list(c = c("x", "z")); v },
      "a:\n    b:\n        c:\n            - x\n            - z\n    l:\n        - x\n"),
    "sequences under keys not indented" = list(
      indentless, function(v) { v$n <- list(p = c("s", "t"), q = list(list(a = 1L, b = c("u", "v")))); v },
      "a:\n  b: 1\n  l:\n  - x\n\"n\":\n  p:\n  - s\n  - t\n  q:\n  - a: 1\n    b:\n    - u\n    - v\n"),
    "CRLF line ends with four spaces" = list(
      gsub("\n", "\r\n", four), function(v) { v$a$m <- list(k = 1L); v },
      gsub("\n", "\r\n", "a:\n    b: 1\n    l:\n        - x\n    m:\n        k: 1\n")),
    "a block scalar keeps the plain layout" = list(
      four, function(v) { v$a$m <- list(p = "x\ny\n", q = 1L); v },
      "a:\n    b: 1\n    l:\n        - x\n    m:\n      p: |\n        x\n        y\n      q: 1\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    edited <- case[[2]](parse_yaml(case[[1]]))
    result <- format_yaml(edited, original = case[[1]])
    expect_identical(result, case[[3]], label = label)
    expect_identical(parse_yaml(result), edited, label = label)
  }
})

test_that("an unchanged value gives the original byte for byte", {
  inputs <- c(vapply(c(edit_fixtures, "doc.Rmd"), read_fixture_text, ""), "", "# only a comment\n",
              "a: 1", "- x\n...\n--- y\n")
  for (path in suite_inputs()) {
    text <- rawToChar(readBin(file.path(path, "in.yaml"), "raw", 1e6))
    Encoding(text) <- "UTF-8"
    inputs <- c(inputs, text)
  }
  for (text in unname(inputs)) {
    for (multi in c(FALSE, TRUE)) {
      # The body after front matter is no YAML stream.
      value <- tryCatch(parse_yaml(text, multi = multi), error = function(e) NULL)
      if (multi && is.null(value)) next
      expect_identical(format_yaml(value, multi = multi, original = text), text)
    }
  }
})

test_that("random edits of real-looking files touch only the edited lines", {
  set.seed(20261217)
  for (name in edit_fixtures) {
    original <- read_fixture_text(name)
    x <- parse_yaml(original)
    for (round in 1:40) {
      edit <- random_edit(x)
      outcome <- edit_with_outcome(edit$value, original)
      result <- outcome$text
      back <- parse_yaml(result)
      expect_true(identical(back, parse_yaml(format_yaml(edit$value))) ||
                    identical(back, edit$value), label = paste(name, round))
      expect_true(outcome$how %in% c(splice_strategies, "unchanged"), label = paste(name, round))
      allowed <- node_lines_at(original, edit$holder)
      changed <- changed_lines(original, result)
      # Aliases of an anchored node in the edit are written out where they stand.
      anchored <- !is.null(allowed) &&
        any(grepl("&", strsplit(original, "\n")[[1]][allowed[1]:allowed[2]], fixed = TRUE))
      if (!is.null(allowed) && !anchored && changed[1] <= changed[2]) {
        expect_true(changed[1] >= allowed[1] && changed[2] <= allowed[2] + 1L,
                    label = paste(name, round, edit$operation, "lines",
                                  paste(changed, collapse = "-"), "within",
                                  paste(allowed, collapse = "-")))
      }
    }
  }
})

test_that("random edits of the test suite's inputs read back as the edited value", {
  skip_if(length(suite_inputs()) == 0L, "the YAML test suite is not next to the package")
  set.seed(42)
  for (path in suite_inputs()) {
    text <- rawToChar(readBin(file.path(path, "in.yaml"), "raw", 1e6))
    Encoding(text) <- "UTF-8"
    x <- parse_yaml(text)
    for (round in 1:3) {
      edit <- random_edit(x)
      plain <- tryCatch(format_yaml(edit$value), error = function(e) NULL)
      if (is.null(plain)) next
      result <- format_yaml(edit$value, original = text)
      back <- parse_yaml(result)
      expect_true(identical(back, parse_yaml(plain)) || identical(back, edit$value),
                  label = paste(basename(path), round, edit$operation))
      # The check's read-back, which reuses the original's values, reads the
      # result as parse_yaml does.
      expect_identical(read_edited_back(text, result), back,
                       label = paste(basename(path), round, "read back"))
    }
  }
})

test_that("an edited text is read back as parse_yaml reads it", {
  # The read-back converts only what differs from the original and takes the
  # rest from the original's value: it must still give parse_yaml's value.
  read_back <- read_edited_back
  cases <- list(
    c("a: [1]\nb: [2]\n", "b: [2]\na: [1]\n"),
    c("a: [1]\na: [2]\nb: [3]\n", "a: [1]\nb: [3]\n"),
    c("a: [1]\nb: [3]\n", "a: [1]\na: [2]\nb: [3]\n"),
    c("- [1]\n- [2]\n", "- [0]\n- [1]\n- [2]\n"),
    c("- [1]\n- [2]\n- [3]\n", "- [1]\n- [3]\n"),
    c("- [1]\n- [2]\n", "- 1\n- [2]\n"),
    c("- 1\n- [2]\n", "- [1]\n- [2]\n"),
    c("a: {b: [1, 2]}\nc: {d: e}\n", "a: {b: [1, '2']}\nc: {d: e}\n"),
    c("a: !x [1]\nb: [2]\n", "a: !y [1]\nb: [2]\n"),
    c("a: [1]\nb: [2]\n", "a: !x [1]\nb: [2]\n"),
    c("a: {x: 1}\nb: [2]\n", "a: [x, 1]\nb: [2]\n"),
    c("? [k]\n: [1]\nz: [2]\n", "? [k]\n: [1]\nz: [3]\n"),
    c("? [k]\n: [1]\nz: [2]\n", "? [j]\n: [1]\nz: [2]\n"),
    c("a: &x [1]\nb: *x\n", "a: &x [2]\nb: *x\n"),
    c("a: [1, 2]\nb: {c: [3]}\n", "a: [1, 2]\nb: {c: [3], d: [4]}\n"),
    c("a: [.nan, 0.0]\nb: [1]\n", "a: [.nan, -0.0]\nb: [1]\n"),
    c("a: [1]\n", "[1, 2]\n"),
    c("a: [1]\n", "")
  )
  for (case in cases) {
    expect_identical(read_back(case[1], case[2]), parse_yaml(case[2]), label = case[2])
  }
  multi <- c("--- [1]\n--- {a: [2]}\n", "--- [1]\n--- [3]\n--- {a: [2]}\n")
  expect_identical(read_back(multi[1], multi[2], TRUE), parse_yaml(multi[2], multi = TRUE))
  # Random edits of the real-looking files, read back both ways.
  set.seed(20261218)
  for (name in edit_fixtures) {
    original <- read_fixture_text(name)
    x <- parse_yaml(original)
    for (round in 1:15) {
      result <- format_yaml(random_edit(x)$value, original = original)
      expect_identical(read_back(original, result), parse_yaml(result),
                       label = paste(name, round))
    }
  }
})

test_that("a change is read back by its window only where that is safe", {
  # The window is a run of whole children of a block collection (the
  # innermost that holds the change), from a child that begins before the
  # first changed byte to the first child left in place after it, or to the
  # end of the collection's lines; it is read alone and spliced between the
  # original's children.
  base <- "a: 1\nb: [x, y]\nc: 3\n"
  records <- "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2]\n  - id: 3\n"
  # Read by the window: original, edited.
  windowed <- list(
    c(base, "a: 1\nb: [x, z]\nc: 3\n"),
    c(base, "a: 1\nb: [x, y]\nb2: {n: 1}\nc: 3\n"),
    c(base, "a: 1\nc: 3\n"),
    c(base, "a: 5\nb: [x, y]\nc: 3\n"),
    # Lines added to the end of a changed entry belong to it: blank lines
    # kept by "|+", an indentless sequence, a flow sequence over lines.
    c("a: 1\nb: x\n\n\nc: 3\n", "a: 1\nb: |+\n  x\n\n\nc: 3\n"),
    c(base, "a: 1\nb:\n- x\n- z\nc: 3\n"),
    c(base, "a: 1\nb: [x,\n z]\nc: 3\n"),
    c("---\na: 1\nb: 2\nc: 3\n...\n", "---\na: 1\nb: 5\nc: 3\n...\n"),
    c("a: 1\nb: 2\nc: 3\n---\nbody\n", "a: 1\nb: 5\nc: 3\n---\nbody\n"),
    # Children of a nested collection, where the root has no entry after the
    # change: items changed, removed and added, an entry of a nested mapping.
    c(records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 2\n    v: [2, 5]\n  - id: 3\n"),
    c(records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - id: 3\n"),
    c(records, "a: 1\nlist:\n  - id: 1\n    v: [1]\n  - new\n  - id: 2\n    v: [2]\n  - id: 3\n"),
    c("a: 1\nlist:\n- x\n- y\n- z\n", "a: 1\nlist:\n- x\n- [y]\n- z\n"),
    c("a: 1\nm:\n  x: 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  x: 1\n  y: 5\n  z: 3\n"),
    c("- 1\n- 2\n- 3\n", "- 1\n- 5\n- 3\n"),
    # The last child: the window runs to the end of the text, or to the
    # parent's next child.
    c(base, "a: 1\nb: [x, y]\nc: 4\n"),
    c(base, "a: 1\nb: [x, y]\nc: 3\nd: |+\n  x\n\n"),
    c(records, sub("id: 3", "id: 4", records)),
    c("a: 1\nlist:\n  - x\n  - y\nb: 2\n", "a: 1\nlist:\n  - x\n  - [y]\nb: 2\n"),
    # A nested window that does not read alone as its collection (here it
    # would hold a new root entry), or whose keys meet a key outside it
    # (plain or quoted), gives way to the window around it.
    c("a: 1\nb:\n  x: 1\n  y: 2\n", "a: 1\nb:\n  x: 1\n  y: 5\nc: 3\n"),
    c("a: 1\nm:\n  x: 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  x: 1\n  y: 2\n  x: 5\n  z: 3\n"),
    c("a: 1\nm:\n  'x': 1\n  y: 2\n  z: 3\n", "a: 1\nm:\n  'x': 1\n  y: 2\n  'x' : 5\n  z: 3\n"),
    # Whole lines changed from a child's first byte, taken away, or added
    # before a child or after the last: the window begins at the change.
    c(base, "z: 1\nb: [x, y]\nc: 3\n"),
    c(paste0(base, "d: 4\n"), "a: 1\nb: [x, y]\nd: 4\n"),
    c(base, "a: 1\nn: [0]\nb: [x, y]\nc: 3\n"),
    c(base, paste0(base, "d: 4\n")),
    # A child added among the blank lines after a child: before them where
    # they end no "|+" block scalar, which would keep them.
    c("a: 1\nb: |\n  x\n\n# end\n", "a: 1\nb: |\n  x\nc: 3\n\n# end\n"),
    c("a: 1\nb: |+\n  x\n\n", "a: 1\nb: |+\n  x\nc: 3\n\n"),
    c("a: 1\nb: >2+ # folded\n   x\n\nd: 4\n", "a: 1\nb: >2+ # folded\n   x\nc: 3\n\nd: 4\n"),
    # An item added after the last one, before the parent's next key.
    c("a:\n  - x\n  - [y]\nb: 1\n", "a:\n  - x\n  - [y]\n  - z\nb: 1\n"),
    # All of a collection's children taken away: its key's line reads as
    # null, in the window around it.
    c("a:\n  - x\n  - y\n", "a:\n"),
    # Text added before a key without a line feed joins the key's line: the
    # window runs on to the next key.
    c(paste0(base, "d: 4\n"), "a: 1\nb: [x, y]\nn: [1,\n  2]  #c: 3\nd: 4\n")
  )
  # Read whole, and why: original, edited.
  whole <- list(
    "a key again after the window" = c(base, "a: 1\nb: [x, y]\na: 2\nc: 3\n"),
    "a key again before the window" = c(base, "a: 1\nb: [x, y]\nc: 3\na: 4\n"),
    "a document after the changed last entry" =
      c("a: 1\nb: 2\n---\nbody\n", "a: 1\nb: 5\n---\nbody\n"),
    "a document end marker after the changed last entry" =
      c("a: 1\nb: 2\n...\n", "a: 1\nb: 5\n...\n"),
    "an alias in the text" = c("a: &k 1\nb: 2\nc: *k\n", "a: &k 1\nb: 5\nc: *k\n"),
    "an anchor in the window" = c(base, "a: 1\nb: &k 2\nc: 3\n"),
    "a directive" = c("%YAML 1.2\n---\na: 1\nb: 2\nc: 3\n", "%YAML 1.2\n---\na: 1\nb: 5\nc: 3\n"),
    "a document end marker in the window" = c(base, "a: 1\nb: 2\n...\nc: 3\n"),
    "a change after a document that follows" =
      c("a: 1\nb: 2\n---\nbody: 1\n", "a: 1\nb: 2\n---\nbody: 1\nz: 1\n"),
    "text after a document end marker" = c("a: 1\nb: 2\n...\n", "a: 1\nb: 2\n...\nz: 1\n"),

    "a document start marker in the window" = c(base, "a: 1\nb: 2\n---\nc: 3\n"),
    "a flow root" = c("{a: 1, b: 2, c: 3}\n", "{a: 1, b: 5, c: 3}\n"),
    "an explicit key" = c("? a\n: 1\nb: 2\nc: 3\n", "? a\n: 1\nb: 5\nc: 3\n"),
    "a tagged root" = c("!m\na: 1\nb: 2\nc: 3\n", "!m\na: 1\nb: 5\nc: 3\n")
  )
  for (case in windowed) {
    back <- read_edited_back_how(case[1], case[2])
    expect_identical(back$value, parse_yaml(case[2]), label = case[2])
    expect_true(back$windowed, label = case[2])
  }
  for (why in names(whole)) {
    back <- read_edited_back_how(whole[[why]][1], whole[[why]][2])
    expect_identical(back$value, parse_yaml(whole[[why]][2]), label = why)
    expect_false(back$windowed, label = why)
  }
  # A window whose first line has another shape than a child's (a blank line
  # first, a key off the column) is not taken for one.
  nested <- "m:\n  x: 1\n  y: 2\n  z: 3\n"
  for (edited in c("m:\n  x: 1\n\n y: 2\n  z: 3\n", "m:\n  x: 1\n   y: 2\n  z: 3\n",
                   "m:\n  x: 1\n\ty: 2\n  z: 3\n", "m:\n  x: 1\n- y\n  z: 3\n")) {
    expected <- tryCatch(parse_yaml(edited), error = conditionMessage)
    expect_identical(tryCatch(read_edited_back(nested, edited), error = conditionMessage), expected,
                     label = encodeString(edited))
  }
  # A window that is not YAML alone is read whole, and the whole text's error
  # is met; so is text added to a last line without a line feed.
  for (case in list(c(base, "a: 1\nb: [x, y\nc: 3\n"), c("a: 1\nb: 2", "a: 1\nb: 2c: 3\n"))) {
    expect_error(read_edited_back(case[1], case[2]), error_message(parse_yaml(case[2])),
                 fixed = TRUE)
  }
  # Random bytes spliced into random places of files full of constructs that
  # end only at the next child's line: wherever the window is used, it reads
  # as the whole text does.
  set.seed(20261218)
  windowed <- 0L
  for (round in 1:500) {
    original <- window_test_document()
    size <- nchar(original, "bytes")
    for (change in 1:4) {
      at <- sample(size, 1L)
      piece <- paste0(sample(window_test_pieces, sample(3L, 1L), replace = TRUE), collapse = "")
      edited <- paste0(substr(original, 1L, at - 1L), piece,
                       substr(original, at + sample(0:3, 1L), size))
      back <- tryCatch(read_edited_back_how(original, edited), error = function(e) NULL)
      if (is.null(back) || !back$windowed) next
      windowed <- windowed + 1L
      expect_identical(back$value, parse_yaml(edited), label = encodeString(edited))
    }
  }
  expect_gt(windowed, 250L)
})

test_that("the check's read-back takes only values the diff found identical", {
  # The diff's native comparisons keep the pairs they found identical(); the
  # read-back takes the new value's part for such an original part. A pair
  # not compared (after the first difference, when only that is sought) or
  # found different must not be taken.
  text <- "a: {x: 1}\nb: {y: 2}\nc: {z: 3}\nd: [4]\n"
  read <- quorvel:::read_original(text, FALSE)
  other <- list(a = list(x = 1L), b = list(y = 5L), c = list(z = 9L), d = list(4L))
  other$d <- 4L
  changed <- function(first) {
    .Call(quorvel:::C_changed_items_native, read$value, other, 1:4, 1:4, first, read$pointer)
  }
  expect_identical(changed(TRUE), 2L)
  edited <- "a: {x: 1}\nb: {y: 6}\nc: {z: 3}\nd: [4]\n"
  back <- function() .Call(quorvel:::C_read_edited_native, edited, read$pointer, read$value, TRUE)
  expect_identical(back()[[1L]], parse_yaml(edited))
  expect_identical(changed(FALSE), c(2L, 3L))
  expect_identical(back()[[1L]], parse_yaml(edited))
  expect_identical(back()[[1L]]$a, other$a)
})

test_that("the native original is released when its edit ends", {
  read <- quorvel:::read_original("a: 1\nb: [2]\nc: 3\n", FALSE)
  expect_identical(quorvel:::node_field(list(map = read$pointer), 1L, "kind"), 2L)
  .Call(quorvel:::C_release_original_native, read$pointer)
  for (call in list(
    function() quorvel:::node_field(list(map = read$pointer), 1L, "kind"),
    function() .Call(quorvel:::C_read_edited_native, "a: 2\n", read$pointer, read$value, TRUE),
    function() .Call(quorvel:::C_release_original_native, read$pointer)
  )) {
    expect_error(call(), "not a read original (released when its edit ended, or from an earlier session)",
                 fixed = TRUE)
  }
  # An edit releases its own original on the way out, also when it fails.
  expect_identical(format_yaml(list(a = 2L), original = "a: 1\n"), "a: 2\n")
  expect_error(format_yaml(list(a = environment()), original = "a: 1\n"), class = "quorvel_error")
})

test_that("bad originals and arguments fail with one clear error and write nothing", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines("a: 1 # kept", path)
  before <- readBin(path, "raw", 100)
  expect_messages(list(
    "not YAML" = list(call = function() format_yaml(list(a = 2L), original = "a: [1"),
                      message = error_message(parse_yaml("a: [1"))),
    "not character" = list(call = function() format_yaml(1L, original = 1),
                           message = "Argument `original` must be NULL or character, not double"),
    "NA" = list(call = function() format_yaml(1L, original = NA_character_),
                message = "`original` must not contain NA strings"),
    "preserve not logical" = list(call = function() write_yaml(1L, path, preserve = "yes"),
                                  message = "Argument `preserve` must be logical, not character"),
    "preserve NA" = list(call = function() write_yaml(1L, path, preserve = NA),
                         message = "Argument `preserve` must be length 1 of non-missing value"),
    "preserve without path" = list(call = function() write_yaml(1L, preserve = TRUE),
                                   message = "Argument `preserve` needs a `path`: it edits that file"),
    "preserve with append" = list(
      call = function() write_yaml(1L, path, append = TRUE, preserve = TRUE),
      message = "Argument `preserve` cannot be TRUE with `append = TRUE`"),
    "a value that cannot be written" = list(
      call = function() write_yaml(list(a = sum), path, preserve = TRUE),
      message = "Unsupported R type Function for YAML conversion")
  ))
  expect_identical(readBin(path, "raw", 100), before)
  # Each error is classed and names the call the user made.
  classes <- list(
    list(call = quote(format_yaml(1L, original = 1)), class = "quorvel_argument_error"),
    list(call = quote(format_yaml(1L, multi = NA, original = "a")),
         class = "quorvel_argument_error"),
    list(call = quote(format_yaml(list(a = 2L), original = "a: [1")),
         class = "quorvel_parse_error"),
    list(call = quote(format_yaml(list(a = sum), original = "a: 1")),
         class = "quorvel_format_error"),
    list(call = quote(write_yaml(1L, preserve = TRUE)), class = "quorvel_argument_error"),
    list(call = quote(write_yaml(list(a = sum), path, preserve = TRUE)),
         class = "quorvel_format_error")
  )
  for (case in classes) {
    condition <- tryCatch(eval(case$call), error = function(e) e)
    expect_s3_class(condition, c(case$class, "quorvel_error"))
    expect_identical(conditionCall(condition), case$call)
  }
  # A file that is not YAML fails with read_yaml's error, file shown.
  writeLines("a: [1", path)
  failure <- tryCatch(write_yaml(list(a = 2L), path, preserve = TRUE), error = function(e) e)
  expected <- tryCatch(read_yaml(path), error = function(e) e)
  expect_identical(conditionMessage(failure), conditionMessage(expected))
  expect_identical(failure$file, expected$file)
  expect_identical(readLines(path), "a: [1")
})

test_that("write_yaml(preserve = TRUE) edits the file in place", {
  path <- tempfile(fileext = ".yml")
  on.exit(unlink(path))
  writeLines(c("# settings", "size: 1  # small", "name: x"), path)
  x <- read_yaml(path)
  x$size <- 2L
  expect_identical(write_yaml(x, path, preserve = TRUE), x)
  expect_identical(readLines(path), c("# settings", "size: 2  # small", "name: x"))
  # A missing file is written as without `preserve`.
  unlink(path)
  write_yaml(x, path, preserve = TRUE)
  expect_identical(readLines(path), c("---", "size: 2", "name: x"))
  # A file that holds no document gets the value after its comments.
  writeLines("# empty for now", path)
  write_yaml(list(b = 1L), path, preserve = TRUE)
  expect_identical(readLines(path), c("# empty for now", "b: 1"))
})

test_that("the source map and an edit survive gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  text <- "a: &x [1, {b: c}]\nd: *x\n"
  gctorture(TRUE)
  map <- quorvel:::source_map(text)
  edited <- format_yaml(list(a = list(1L, list(b = "e")), d = list(1L, list(b = "c"))),
                        original = text)
  # Unchanged entries compared natively, and their values reused on reading back.
  second <- "a: [1, x]\nb: {c: [d]}\ne: 2   # two\n"
  second_edited <- format_yaml(list(a = list(1L, "x"), b = list(c = "d"), e = 3L),
                               original = second)
  # The middle entry read back by its window.
  third_edited <- format_yaml(list(a = list(1L, "x"), b = list(c = "f"), e = 2L),
                              original = second)
  gctorture(FALSE)
  expect_identical(edited, "a: &x [1, {b: e}]\nd: [1, {b: c}]\n")
  expect_identical(second_edited, "a: [1, x]\nb: {c: [d]}\ne: 3   # two\n")
  expect_identical(third_edited, "a: [1, x]\nb: {c: [f]}\ne: 2   # two\n")
  expect_identical(unname(map$nodes[, "kind"]), c(2L, 0L, 1L, 0L, 2L, 0L, 0L, 0L, 3L))
})
