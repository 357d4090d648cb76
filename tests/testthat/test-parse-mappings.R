# Mappings: names from string keys, yaml_keys for the rest, duplicate keys.

named_empty <- structure(list(), names = character(0))

test_that("mappings become named lists, with yaml_keys only for non-string keys", {
  cases <- list(
    list("{a: 1, b: x}", list(a = 1L, b = "x")),
    list("{}", named_empty),
    list("{a: ~}", list(a = NULL)),
    list("{a: [], b: {}}", list(a = list(), b = named_empty)),
    list("{1: a, true: b, c: d}",
         structure(list("a", "b", "d"), names = c("", "", "c"),
                   yaml_keys = list(1L, TRUE, "c"))),
    list("{~: a}", structure(list("a"), names = "", yaml_keys = list(NULL))),
    list("{'': a}", structure(list("a"), names = "")),
    list("{'1': a}", list("1" = "a")),
    list("{1.5: a}", structure(list("a"), names = "", yaml_keys = list(1.5))),
    list("{3000000000: a}", structure(list("a"), names = "", yaml_keys = list(3e9))),
    list("{.nan: a}", structure(list("a"), names = "", yaml_keys = list(NaN))),
    list("{!x k: v}",
         structure(list("v"), names = "", yaml_keys = list(structure("k", yaml_tag = "!x")))),
    list("{!!str 1: v}", list("1" = "v")),
    list("{!!int 1: v}", structure(list("v"), names = "", yaml_keys = list(1L))),
    list("? {a: 1}\n: v", structure(list("v"), names = "", yaml_keys = list(list(a = 1L)))),
    list("<<: {a: 1}", list("<<" = list(a = 1L))),
    list("base: &b {x: 1}\nderived:\n  <<: *b\n  y: 2",
         list(base = list(x = 1L), derived = list("<<" = list(x = 1L), y = 2L))),
    list("caf\u00e9: 1", list("caf\u00e9" = 1L))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]]), case[[2]], info = case[[1]])
  }
})

test_that("sequence keys follow simplify", {
  text <- "? [1, 2]\n: v"
  expect_identical(parse_yaml(text, simplify = TRUE),
                   structure(list("v"), names = "", yaml_keys = list(1:2)))
  expect_identical(parse_yaml(text, simplify = FALSE),
                   structure(list("v"), names = "", yaml_keys = list(list(1L, 2L))))
})

test_that("duplicate keys: the last value wins at the last position; keys compare as written", {
  cases <- list(
    list("a: 1\nb: 2\na: 3", list(b = 2L, a = 3L)),
    list("{a: 1, 'a': 2}", list(a = 1L, a = 2L)),
    list("{1: x, 01: y}", structure(list("x", "y"), names = c("", ""),
                                    yaml_keys = list(1L, 1L))),
    list("{1: x, 1: y}", structure(list("y"), names = "", yaml_keys = list(1L))),
    list("? [1]\n: a\n? [1]\n: b", structure(list("b"), names = "", yaml_keys = list(1L)))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]]), case[[2]], info = case[[1]])
  }
})

test_that("an empty mapping has an empty names attribute, an empty sequence none", {
  expect_identical(names(parse_yaml("{}")), character(0))
  expect_null(names(parse_yaml("[]")))
})

test_that("mixed mappings keep values and keys in entry order", {
  text <- "z: [1, 2]\n1: {n: ~}\nx: !t 5\n[k]: end"
  expected <- structure(
    list(1:2, list(n = NULL), structure("5", yaml_tag = "!t"), "end"),
    names = c("z", "", "x", ""),
    yaml_keys = list("z", 1L, "x", "k")
  )
  expect_identical(parse_yaml(text), expected)
})

test_that("a failing key or value fails the mapping", {
  for (text in c("{!!int x: 1}", "{a: !!bool maybe}", "? [!!null nil]\n: 1")) {
    expect_identical(error_message(parse_yaml(text)),
                     "Unsupported YAML: Encountered an invalid YAML scalar value", info = text)
  }
})

test_that("names and strings that repeat, or nearly repeat, keep their own text", {
  # Short texts that share a length, a prefix or their last bytes, and texts
  # past the length that repeated strings are looked up by; each appears as a
  # key and as a value, several times.
  texts <- c("a", "b", "ab", "ba", "abc", "abd", "abcd", "abce", "abcdefg", "abcdefh",
             "abcdefgh", "abcdefgi", "xbcdefgh", "abcdefghi", "abcdefghj",
             "caf\u00e9", "cafe", "\u00e9t\u00e9", strrep("k", 47), strrep("k", 48),
             strrep("k", 49), paste0(strrep("k", 48), "l"), paste0(strrep("k", 60), "m"))
  quoted <- paste0("\"", texts, "\"")
  record <- paste0("{", paste0(quoted, ": ", rev(quoted), collapse = ", "), "}")
  text <- paste0("- ", rep(record, 3), collapse = "\n")
  value <- parse_yaml(text)
  expected_record <- stats::setNames(as.list(rev(texts)), texts)
  expect_identical(value, rep(list(expected_record), 3))
  encodings <- Encoding(c(names(value[[3]]), unlist(value[[3]])))
  expect_identical(encodings == "UTF-8", grepl("[^ -~]", c(texts, rev(texts))))
})

test_that("more distinct short strings than a document usually holds all come through", {
  words <- sprintf("w%05d", seq_len(20000))
  text <- paste0("- {", words, ": [", words, ", x]}", collapse = "\n")
  value <- parse_yaml(text)
  expect_identical(vapply(value, names, ""), words)
  expect_identical(vapply(value, function(v) v[[1]][[1]], ""), words)
  expect_identical(unique(vapply(value, function(v) v[[1]][[2]], "")), "x")
})

test_that("mappings in a row that nearly repeat each other's keys keep their own names", {
  # Records one after another at the same depth, and a mapping inside each: the
  # same keys, then keys that differ in their first or last byte, in length, in
  # order or in number, at lengths around 4, 8 and 48 bytes.
  keys <- list(c("id", "name"), c("id", "name"), c("id", "namf"), c("id", "names"),
               c("name", "id"), "id", c("id", "name", "x"), character(0), c("id", "name"))
  for (length in c(1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 47, 48, 49, 60)) {
    base <- strrep("a", length)
    keys <- c(keys, list(c(base, "z"), c(base, "z"),
                         c(paste0(substr(base, 1, length - 1), "b"), "z"), c(base, "z"),
                         c(paste0("b", substring(base, 2)), "z"), c(base, "z")))
  }
  mapping <- function(k) {
    if (length(k) == 0) return("{}")
    paste0("{", paste0("\"", k, "\": ", seq_along(k), collapse = ", "), "}")
  }
  text <- paste0("- ", vapply(keys, function(k) {
    paste0("{outer: 0, inner: ", mapping(k), "}")
  }, ""), collapse = "\n")
  value <- parse_yaml(text)
  expected <- lapply(keys, function(k) {
    list(outer = 0L, inner = stats::setNames(as.list(seq_along(k)), k))
  })
  expect_identical(value, expected)
  # A names vector the records have in common is copied when one changes.
  names(value[[1]]$inner)[1] <- "changed"
  names(value[[2]])[1] <- "other"
  expect_identical(names(value[[2]]$inner), c("id", "name"))
  expect_identical(names(value[[2]]), c("other", "inner"))
  expect_identical(names(value[[1]]), c("outer", "inner"))
  expect_identical(names(value[[3]]), c("outer", "inner"))
})
