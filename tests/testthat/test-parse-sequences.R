# Sequences: lists, and simplification into atomic vectors by item class.

test_that("sequences simplify by the classes of their items, never by their order", {
  cases <- list(
    list("[]", list()),
    list("[~]", list(NULL)),
    list("[~, ~]", list(NULL, NULL)),
    list("[1, 2, 3]", 1:3),
    list("[1, ~, 3]", c(1L, NA, 3L)),
    list("[~, 1]", c(NA, 1L)),
    list("[1, 2.5]", c(1, 2.5)),
    list("[2.5, 1]", c(2.5, 1)),
    list("[1, .nan]", c(1, NaN)),
    list("[1, ~, .nan]", c(1, NA, NaN)),
    list("[1, 3000000000]", c(1, 3e9)),
    list("[3000000000, 1]", c(3e9, 1)),
    list("[-2147483648, ~]", c(-2147483648, NA)),
    list("[true, ~, false]", c(TRUE, NA, FALSE)),
    list("[true, 1]", list(TRUE, 1L)),
    list("[true, 3000000000]", list(TRUE, 3e9)),
    list("[a, ~, b]", c("a", NA, "b")),
    list("[a, 1]", list("a", 1L)),
    list("[1, a]", list(1L, "a")),
    list("['1', 2]", list("1", 2L)),
    list("[!!str 1, !!str 2]", c("1", "2")),
    list("[!!int '1', 2]", list("1", 2L)),
    list("[1, [2, 3]]", list(1L, 2:3)),
    list("[[1, 2], [a, ~]]", list(1:2, c("a", NA))),
    list("[[], {}]", list(list(), structure(list(), names = character(0)))),
    list("[{a: 1}, 2]", list(list(a = 1L), 2L)),
    list("[1, [2, [3, [4]]], 5]", list(1L, list(2L, list(3L, 4L)), 5L)),
    list("- x\n-\n- y", c("x", NA, "y"))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]], simplify = TRUE), case[[2]], info = case[[1]])
  }
})

test_that("without simplification every sequence is a list", {
  cases <- list(
    list("[1, 2, 3]", list(1L, 2L, 3L)),
    list("[~]", list(NULL)),
    list("[a, [true, 1.5]]", list("a", list(TRUE, 1.5))),
    list("{a: [1, 2]}", list(a = list(1L, 2L))),
    list("[]", list())
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]], simplify = FALSE), case[[2]], info = case[[1]])
  }
})

test_that("a tagged item keeps the sequence a list and keeps its tag", {
  value <- parse_yaml("[!x a, b]")
  expect_identical(value, list(structure("a", yaml_tag = "!x"), "b"))
  tagged <- parse_yaml("!pair [1, 2]")
  expect_identical(tagged, structure(1:2, yaml_tag = "!pair"))
  expect_identical(parse_yaml("!pair [1, 2]", simplify = FALSE),
                   structure(list(1L, 2L), yaml_tag = "!pair"))
})

test_that("a failing item fails the whole sequence", {
  expect_identical(error_message(parse_yaml("[1, !!int abc]")),
                   "Unsupported YAML: Encountered an invalid YAML scalar value")
  expect_identical(error_message(parse_yaml("[[1, !!bool no], 2]", simplify = FALSE)),
                   "Unsupported YAML: Encountered an invalid YAML scalar value")
})

test_that("long sequences simplify into one vector of the right type", {
  n <- 5000
  ints <- parse_yaml(paste0("[", paste(seq_len(n), collapse = ", "), "]"))
  expect_identical(ints, seq_len(n))
  mixed <- parse_yaml(paste0("[", paste(c(seq_len(n - 1), "1.5"), collapse = ", "), "]"))
  expect_identical(mixed, c(as.double(seq_len(n - 1)), 1.5))
  words <- parse_yaml(paste0("- w", seq_len(n), collapse = "\n"))
  expect_identical(words, paste0("w", seq_len(n)))
})

test_that("a string that repeats across lists keeps its own value, tag and changes in each", {
  # The same text as an item of several lists, plain and tagged, as a key and
  # a value, and in a list a handler's result replaces.
  text <- paste("- [a, 1, !t a, b]", "- [!t a, a, 2, b]", "- {a: a, b: [a, !u a]}",
                "- !h [a, 3]", "- [a, 4]", sep = "\n")
  value <- parse_yaml(text, handlers = list("!h" = function(v) paste(v[[1]], v[[2]])))
  tagged <- function(tag) structure("a", yaml_tag = tag)
  expect_identical(value, list(
    list("a", 1L, tagged("!t"), "b"), list(tagged("!t"), "a", 2L, "b"),
    list(a = "a", b = list("a", tagged("!u"))), "a 3", list("a", 4L)))
  value[[1]][[1]][1] <- "changed"
  attr(value[[2]][[2]], "mark") <- TRUE
  expect_identical(value[[2]][[2]], structure("a", mark = TRUE))
  expect_identical(c(value[[3]]$a, value[[3]]$b[[1]], value[[5]][[1]]), c("a", "a", "a"))
  expect_null(attributes(value[[5]][[1]]))
})
