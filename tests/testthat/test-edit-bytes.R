# format_yaml(original =) and write_yaml(preserve = TRUE): an edit keeps
# every byte outside the nodes it changes, and splices what it changes
# (entries and items added, removed and moved with their lines, anchors, the
# file's layout, line ends, documents); bad originals and arguments.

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
  expect_edit_table(cases)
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
  expect_edit_table(cases, splice_strategies)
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
  expect_edit_table(cases, splice_strategies)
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

test_that("a text with CR-only or CRLF line ends is edited line by line as one with LF", {
  # Lines end at LF, CRLF or a lone CR, as the scanner ends them: each edit
  # splices the same lines whatever the text's line ends, and the lines
  # spliced in take them on.
  original <- "# top\na: 1  # c\nb: 2\nc:\n  - x\n  - y\nd: |\n  z\ne: 5\n"
  edits <- list(
    "a comment kept after a value written on lines" = function(v) { v$a <- "x\ny"; v },
    "an item added after the last" = function(v) { v$c <- c(v$c, "w"); v },
    "the first item taken away" = function(v) { v$c <- v$c[-1]; v },
    "a block scalar changed" = function(v) { v$d <- "q"; v },
    "an entry moved" = function(v) { v[c(1, 3, 2, 4, 5)] },
    "an entry added at the end" = function(v) { v$new <- 1L; v }
  )
  for (label in names(edits)) {
    value <- edits[[label]](parse_yaml(original))
    plain <- edit_with_outcome(value, original)
    expect_true(plain$how %in% splice_strategies, label = label)
    for (ends in c("\r", "\r\n")) {
      outcome <- edit_with_outcome(value, gsub("\n", ends, original, fixed = TRUE))
      expect_identical(outcome$how, plain$how, label = paste(label, encodeString(ends)))
      expect_identical(outcome$text, gsub("\n", ends, plain$text, fixed = TRUE),
                       label = paste(label, encodeString(ends)))
    }
  }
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
    "the value of an explicit key in a compact item: under its \"?\"" = list(
      original = "# kept\n- ? : x\n",
      edit = function(v) { v[[1]][[1]] <- "y"; v },
      expected = "# kept\n- ? : x\n  : \"y\"\n", how = splice_strategies)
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
  expect_edit_table(cases, splice_strategies)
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
  expect_edit_table(cases)
})

test_that("an unchanged value gives the original byte for byte", {
  inputs <- c(vapply(c(edit_fixtures, "doc.Rmd"), read_fixture_text, ""), "", "# only a comment\n",
              "a: 1", "- x\n...\n--- y\n")
  for (path in suite_inputs()) {
    text <- read_suite_input(path)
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

test_that("a value YAML cannot hold fails as its plain formatting does, wherever it stands", {
  # A pairlist is a list to is.list() but not a value the writer takes: in
  # the place of a mapping or of an item of a sequence it must fail with the
  # writer's error, not stop inside the comparison of the old and new items.
  cases <- list(
    list(as.pairlist(list(a = 1L, b = 3L)), "a: 1\nb: 2\n"),
    list(as.pairlist(list(a = 1L)), "a: 1\nb: 2\n"),
    list(list(a = as.pairlist(list(x = 2L))), "a: {x: 1}\n"),
    list(list(a = as.pairlist(list(x = 2L))), "a:\n  x: 1\n"),
    list(list(list(a = 1L), as.pairlist(list(a = 2L))), "- a: 1\n- a: 1\n"),
    list(list(1L, as.pairlist(list(2L))), "- 1\n- [2]\n"),
    list(list(a = 1L, b = new.env()), "a: 1\nb: {c: 2}\n"),
    list(list(a = 1L, b = list(sum)), "a: 1\nb: [1]\n")
  )
  for (case in cases) {
    expected <- tryCatch(format_yaml(case[[1]]), error = function(e) e)
    failure <- tryCatch(format_yaml(case[[1]], original = case[[2]]), error = function(e) e)
    label <- paste(deparse(case[[1]]), collapse = " ")
    expect_s3_class(failure, "quorvel_format_error")
    expect_identical(conditionMessage(failure), conditionMessage(expected), label = label)
  }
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

