# Streams and documents: multi, empty streams, several text elements, files,
# front matter, parse errors and their positions.

test_that("zero, one and several documents", {
  cases <- list(
    list("", FALSE, NULL), list("", TRUE, list()),
    list("# only a comment\n", FALSE, NULL), list("# only a comment\n", TRUE, list()),
    list("--- 1\n--- 2\n", TRUE, list(1L, 2L)),
    list("--- 1\n--- 2\n", FALSE, 1L),
    list("a: 1\n---\nb: 2", TRUE, list(list(a = 1L), list(b = 2L))),
    list("--- [1, 2]\n--- [a]\n", TRUE, list(1:2, "a")),
    list("---\n---\n", TRUE, list(NULL, NULL)),
    list("- a\n...\n--- !x b\n", TRUE, list("a", structure("b", yaml_tag = "!x"))),
    list("a: 1\n---\n[", FALSE, list(a = 1L))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]], multi = case[[2]]), case[[3]], info = case[[1]])
  }
  expect_null(parse_yaml(character(0), multi = TRUE))
  expect_null(parse_yaml(character(0), multi = FALSE))
})

test_that("several text elements read as one text joined by line feeds", {
  expect_identical(parse_yaml(c("a: 1", "b: [x,", "  y]")), list(a = 1L, b = c("x", "y")))
  expect_identical(parse_yaml(c("- 1", "---", "- 2"), multi = TRUE), list(1L, 2L))
  expect_error(parse_yaml(c("a: 1", NA)), "`text` must not contain NA strings", fixed = TRUE)
})

test_that("parse errors carry their position in the joined text", {
  # The unknown alias is reported where it starts.
  cases <- list(
    list("*a", "at byte 0 line 1 column 1$"),
    list(c("a: 1", "b: *x"), "at byte 8 line 2 column 4$"),
    list(c("a: 1", "", "c: *x"), "at byte 9 line 3 column 4$"),
    list(c("a: 1", "\u00e9: *z"), "at byte 9 line 2 column 4$"),
    list("a: 1\n---\n[", "line 3")
  )
  for (case in cases) {
    expect_match(error_message(parse_yaml(case[[1]], multi = TRUE)),
                 paste0("^YAML parse error: .*", case[[2]]), info = paste(case[[1]], collapse = "|"))
  }
  expect_identical(error_message(parse_yaml(c("a: 1", "b: *x"))),
                   "YAML parse error: while parsing node, found unknown anchor at byte 8 line 2 column 4")
})

test_that("read_yaml reads a file as parse_yaml reads its text", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  text <- "a: [1, 2]\nb: !t x\n---\nc: ~\n"
  writeBin(charToRaw(enc2utf8(text)), path)
  for (multi in c(FALSE, TRUE)) {
    for (simplify in c(FALSE, TRUE)) {
      expect_identical(read_yaml(path, multi = multi, simplify = simplify),
                       parse_yaml(text, multi = multi, simplify = simplify))
    }
  }
  writeBin(raw(0), path)
  expect_null(read_yaml(path))
  expect_identical(read_yaml(path, multi = TRUE), list())
})

test_that("parse_yaml(readLines(<R Markdown file>)) gives the front matter", {
  lines <- readLines(test_path("fixtures", "doc.Rmd"), encoding = "UTF-8")
  expect_identical(parse_yaml(lines), list(
    title = "Quarterly report",
    author = "Jane Doe",
    date = "2024-03-31",
    output = list(html_document = list(toc = TRUE, toc_depth = 2L)),
    params = list(n = 10L, region = c("north", "south"))
  ))
  # The Markdown body is not YAML; only the first document is read.
  expect_error(parse_yaml(lines, multi = TRUE), "^YAML parse error")
})

test_that("deep nesting at the loader's limit converts without trouble", {
  depth <- 1000
  nested <- parse_yaml(paste0(strrep("- ", depth - 1), "[x]"), simplify = FALSE)
  lengths_seen <- integer(0)
  while (is.list(nested)) {
    lengths_seen <- c(lengths_seen, length(nested))
    nested <- nested[[1]]
  }
  expect_identical(lengths_seen, rep(1L, depth))
  expect_identical(nested, "x")

  # Tagged mappings add a level of dispatch per level of nesting.
  lines <- c(paste0(strrep("  ", seq_len(depth - 1) - 1), "k: !t"),
             paste0(strrep("  ", depth - 1), "k: v"))
  walk <- function(value) {
    levels <- 0
    while (is.list(value)) {
      value <- value$k
      levels <- levels + 1
    }
    list(levels, value)
  }
  tagged <- parse_yaml(lines)
  expect_identical(walk(tagged), list(depth, "v"))
  expect_identical(attr(tagged$k$k, "yaml_tag"), "!t")
  handled <- parse_yaml(lines, handlers = list("!t" = function(x) list(k = x$k)))
  expect_identical(walk(handled), list(depth, "v"))
  expect_null(attr(handled$k, "yaml_tag"))
})
