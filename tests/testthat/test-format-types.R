# R values to YAML: the type rules, yaml_keys, yaml_tag, documents and messages.

label_of <- function(value) paste(deparse(value), collapse = " ")

test_that("atomic vectors become scalars at length 1 and sequences otherwise", {
  cases <- list(
    list(NULL, "~"),
    list(NA, "~"), list(NA_integer_, "~"), list(NA_real_, "~"), list(NA_character_, "~"),
    list(TRUE, "true"), list(FALSE, "false"), list(c(TRUE, FALSE), "- true\n- false"),
    list(1L, "1"), list(-2147483647L, "-2147483647"), list(c(1L, NA), "- 1\n- ~"),
    list(1, "1.0"), list(-0, "-0.0"), list(0.1 + 0.2, "0.30000000000000004"),
    list(1e20, "100000000000000000000.0"), list(2.5e-7, "0.00000025"),
    list(NaN, ".NaN"), list(Inf, ".Inf"), list(-Inf, "-.Inf"), list(c(NaN, NA), "- .NaN\n- ~"),
    list("text", "text"), list(c("a", NA, "b"), "- a\n- ~\n- b"),
    list(logical(0), "[]"), list(integer(0), "[]"), list(double(0), "[]"), list(character(0), "[]"),
    # attributes other than yaml_tag play no part
    list(c(a = 1, b = 2), "- 1.0\n- 2.0"), list(factor(c("x", "y")), "- 1\n- 2"),
    list(matrix(1:4, 2), "- 1\n- 2\n- 3\n- 4"), list(structure(3L, class = "myclass"), "3"),
    list(as.Date("2020-01-01"), "18262.0"),
    # compact sequences are read without being expanded
    list(1:3, "- 1\n- 2\n- 3"), list(seq(1, 2, by = 0.5), "- 1.0\n- 1.5\n- 2.0")
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]]), case[[2]], info = label_of(case[[1]]))
  }
})

test_that("a vector or list wrapped in I() is a sequence whatever its length", {
  cases <- list(
    list(list(branches = I("main")), "branches:\n  - main"),
    list(I("main"), "- main"),
    list(I(TRUE), "- true"), list(I(7L), "- 7"), list(I(2.5), "- 2.5"), list(I(NA), "- ~"),
    list(I(NA_character_), "- ~"), list(I(factor("x")), "- 1"),
    list(I(character(0)), "[]"), list(I(integer(0)), "[]"), list(list(a = I(logical(0))), "a: []"),
    list(I(c("a", "b")), "- a\n- b"),
    list(I(list("x")), "- x"), list(I(list()), "[]"), list(list(a = I(list(I(1L)))), "a:\n  - - 1"),
    # Names still make a mapping, and the class is not written as a tag.
    list(I(list(k = "v")), "k: v"),
    list(list(args = structure(I("--verbose"), yaml_tag = "!flags")), "args: !flags\n  - --verbose"),
    list(structure(list("v"), yaml_keys = list(I("k"))), "? - k\n: v")
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]]), case[[2]], info = label_of(case[[1]]))
  }
  # It reads back as a one-item list without simplifying, and as the string with.
  text <- format_yaml(list(volumes = I("./data:/data")))
  expect_identical(parse_yaml(text, simplify = FALSE), list(volumes = list("./data:/data")))
  expect_identical(parse_yaml(text), list(volumes = "./data:/data"))
  expect_identical(format_yaml(list(list(a = I("x")), list(b = 1L)), multi = TRUE),
                   "---\na:\n  - x\n---\nb: 1\n")
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  write_yaml(list(args = I("run")), path)
  expect_identical(readLines(path), c("---", "args:", "  - run"))
})

test_that("lists become sequences, or mappings by their names or yaml_keys", {
  cases <- list(
    list(list(1, "a"), "- 1.0\n- a"),
    list(list(a = 1, b = "x"), "a: 1.0\nb: x"),
    list(list(), "[]"),
    list(setNames(list(), character(0)), "{}"),
    list(list(a = NULL), "a: ~"),
    list(setNames(list(1, 2), c("x", NA)), "x: 1.0\n~: 2.0"),
    list(setNames(list(1), ""), "\"\": 1.0"),
    list(list(a = list(), b = setNames(list(), character(0))), "a: []\nb: {}"),
    list(data.frame(a = 1:2, b = c("x", "y")), "a:\n  - 1\n  - 2\nb:\n  - x\n  - \"y\""),
    list(structure(list("a", "b"), yaml_keys = list(1L, TRUE)), "1: a\ntrue: b"),
    list(structure(list("a", "b"), yaml_keys = list(1L, 1L)), "1: b"),
    list(structure(list(1, 2, 3), yaml_keys = list("a", "b", "a")), "b: 2.0\na: 3.0"),
    list(structure(list(x = "a"), yaml_keys = list(NULL)), "~: a"),
    list(structure(list("v"), yaml_keys = list(c(1L, 2L))), "? - 1\n  - 2\n: v"),
    list(structure(list("v"), yaml_keys = list(list(k = 1L))), "? k: 1\n: v"),
    list(structure(list("v"), yaml_keys = list(structure("k", yaml_tag = "!t"))), "!t k: v"),
    list(structure(list("v"), yaml_keys = list(1.5)), "1.5: v")
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]]), case[[2]], info = label_of(case[[1]]))
  }
})

test_that("yaml_tag is trimmed and turned into a tag of every form", {
  tagged <- function(tag, value = "x") structure(value, yaml_tag = tag)
  cases <- list(
    list(tagged("!!int"), "!!int x"),
    list(tagged("tag:yaml.org,2002:int"), "!!int x"),
    list(tagged("tag:yaml.org,2002:binary", "aGk="), "!!binary aGk="),
    list(tagged(" !foo \t"), "!foo x"),
    list(tagged("\u3000!foo\u00a0"), "!foo x"),
    list(tagged("urn:foo"), "!<urn:foo> x"),
    list(tagged("tag:example.com,2000:app/x"), "!<tag:example.com,2000:app/x> x"),
    list(tagged("!"), "! x"),
    list(tagged(""), "x"),
    list(tagged("  "), "x"),
    list(tagged("!n", 1L), "!n 1"),
    list(tagged("!v", c(1L, 2L)), "!v\n- 1\n- 2"),
    list(tagged("!m", list(a = 1L)), "!m\na: 1"),
    list(tagged("!e", list()), "!e []"),
    list(list(k = tagged("!m", list(a = 1L))), "k: !m\n  a: 1"),
    list(tagged("!s", "a\nb"), "!s |-\n  a\n  b")
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]]), case[[2]], info = label_of(case[[1]]))
  }
})

test_that("values that cannot be written fail with the conversion messages", {
  unsupported_function <- "Unsupported R type Function for YAML conversion"
  unsupported_other <- "Unsupported R type Other for YAML conversion"
  invalid_tag <- "Invalid `yaml_tag` attribute: expected a single, non-missing string. Must not be NA"
  expect_messages(list(
    closure = list(call = function() format_yaml(mean), message = unsupported_function),
    builtin = list(call = function() format_yaml(sum), message = unsupported_function),
    special = list(call = function() format_yaml(quote), message = unsupported_function),
    "function in a list" = list(call = function() format_yaml(list(a = 1, f = identity)),
                                message = unsupported_function),
    call = list(call = function() format_yaml(quote(a + b)), message = unsupported_other),
    symbol = list(call = function() format_yaml(as.name("x")), message = unsupported_other),
    complex = list(call = function() format_yaml(1i), message = unsupported_other),
    raw = list(call = function() format_yaml(as.raw(1)), message = unsupported_other),
    environment = list(call = function() format_yaml(new.env()), message = unsupported_other),
    expression = list(call = function() format_yaml(expression(1)), message = unsupported_other),
    pairlist = list(call = function() format_yaml(pairlist(a = 1)), message = unsupported_other),
    "duplicate names" = list(call = function() format_yaml(list(a = 1, a = 2)),
                             message = "Duplicate mapping key `a`; list names must be unique"),
    "duplicate empty names" = list(call = function() format_yaml(setNames(list(1, 2), c("", ""))),
                                   message = "Duplicate mapping key `(empty string)`; list names must be unique"),
    "duplicate NA names" = list(call = function() format_yaml(setNames(list(1, 2), c(NA, NA))),
                                message = "Duplicate mapping key `null`; list names must be unique"),
    "duplicate deep inside" = list(call = function() format_yaml(list(x = list(list(b = 1, b = 2)))),
                                   message = "Duplicate mapping key `b`; list names must be unique"),
    "yaml_keys not a list" = list(call = function() format_yaml(structure(list(1), yaml_keys = "a")),
                                  message = "`yaml_keys` attribute must be a list"),
    "yaml_keys too short" = list(call = function() format_yaml(structure(list(1, 2), yaml_keys = list(1L))),
                                 message = "`yaml_keys` attribute must have the same length as the list"),
    "tag !!" = list(call = function() format_yaml(structure("x", yaml_tag = " !! ")),
                    message = "Invalid YAML tag `!!`"),
    "bare core prefix" = list(call = function() format_yaml(structure(1L, yaml_tag = "tag:yaml.org,2002:")),
                              message = "Invalid YAML tag `tag:yaml.org,2002:`"),
    # A tag without "!" is written verbatim: it must be a URI, which no reader resolves.
    "tag neither local nor a URI" = list(call = function() format_yaml(list(a = structure(1L, yaml_tag = "x!y"))),
                                         message = "Invalid YAML tag `x!y`"),
    "tag with a bad scheme" = list(call = function() format_yaml(structure("x", yaml_tag = "$:?")),
                                   message = "Invalid YAML tag `$:?`"),
    "tag without a scheme" = list(call = function() format_yaml(structure("x", yaml_tag = "foo")),
                                  message = "Invalid YAML tag `foo`"),
    "two tags" = list(call = function() format_yaml(structure("x", yaml_tag = c("!a", "!b"))),
                      message = invalid_tag),
    "NA tag" = list(call = function() format_yaml(structure("x", yaml_tag = NA_character_)),
                    message = invalid_tag),
    "numeric tag" = list(call = function() format_yaml(structure("x", yaml_tag = 1)),
                         message = invalid_tag),
    "invalid UTF-8" = list(call = function() format_yaml(string_of_bytes(0xFF, "UTF-8")),
                           message = "R UTF-8 string contains invalid UTF-8"),
    "invalid UTF-8 name" = list(call = function() format_yaml(setNames(list(1), string_of_bytes(0xFF, "UTF-8"))),
                                message = "R UTF-8 string contains invalid UTF-8"),
    # after ASCII text, in each place where ASCII strings are written straight
    # from R's bytes: a list value, a vector element, a multi-line value
    "invalid UTF-8 value" = list(call = function() format_yaml(list(a = string_of_bytes(c(0x61, 0xFF), "UTF-8"))),
                                 message = "R UTF-8 string contains invalid UTF-8"),
    "invalid UTF-8 element" = list(call = function() format_yaml(c("ok", string_of_bytes(c(0x61, 0x62, 0xC3), "UTF-8"))),
                                   message = "R UTF-8 string contains invalid UTF-8"),
    "invalid UTF-8 line" = list(call = function() format_yaml(list(a = string_of_bytes(c(0x61, 0x0A, 0x62, 0xFF), "UTF-8"))),
                                message = "R UTF-8 string contains invalid UTF-8"),
    # the first failure of the walk: keys before values, elements in order,
    # the node before its tag
    "key before value" = list(call = function() format_yaml(structure(list(new.env()), yaml_keys = list(mean))),
                              message = unsupported_function),
    "earlier element first" = list(call = function() format_yaml(list(sum, new.env())),
                                   message = unsupported_function),
    "node before its tag" = list(call = function() format_yaml(structure(list(a = 1, a = 2), yaml_tag = NA)),
                                 message = "Duplicate mapping key `a`; list names must be unique"),
    "value before duplicate key" = list(call = function() format_yaml(list(a = 1, a = sum)),
                                        message = unsupported_function)
  ))
})

test_that("strings are read in their declared encoding", {
  expect_identical(format_yaml(string_of_bytes(0xE9, "latin1")), "\u00e9")
  expect_identical(format_yaml(setNames(list(1L), string_of_bytes(c(0x63, 0xE9), "latin1"))), "c\u00e9: 1")
  # the same where ASCII strings are written straight from R's bytes
  expect_identical(format_yaml(list(a = string_of_bytes(c(0x63, 0xE9), "latin1"))), "a: c\u00e9")
  expect_identical(format_yaml(c("x", string_of_bytes(c(0x63, 0xE9), "latin1"))), "- x\n- c\u00e9")
  expect_identical(format_yaml(list(a = string_of_bytes(c(0x61, 0x0A, 0x63, 0xE9), "latin1"))),
                   "a: |-\n  a\n  c\u00e9")
  expect_identical(Encoding(format_yaml("\u00e9")), "UTF-8")
})

test_that("multi writes each element of an unnamed list as a document", {
  cases <- list(
    list(list(1L, "a"), FALSE, "- 1\n- a"),
    list(list(1L, "a"), TRUE, "---\n1\n---\na\n"),
    list(list(), TRUE, ""),
    list(list(), FALSE, "[]"),
    list(list(list(a = 1L), list()), TRUE, "---\na: 1\n---\n[]\n"),
    list(structure(list(1L), yaml_tag = "!outer"), TRUE, "---\n1\n"),
    list(structure(list(1L), yaml_keys = "ignored"), TRUE, "---\n1\n"),
    list(list(structure(1L, yaml_tag = "!inner")), TRUE, "---\n!inner 1\n"),
    list(1L, FALSE, "1")
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]], multi = case[[2]]), case[[3]], info = label_of(case[[1]]))
  }
  not_list <- "`value` must be a list when `multi = TRUE`"
  expect_messages(list(
    "NULL" = list(call = function() format_yaml(NULL, multi = TRUE), message = not_list),
    number = list(call = function() format_yaml(1, multi = TRUE), message = not_list),
    character = list(call = function() format_yaml(c("a", "b"), multi = TRUE), message = not_list),
    "data frame" = list(call = function() format_yaml(data.frame(a = 1), multi = TRUE),
                        message = "`value` must be an unnamed list when `multi = TRUE` (names must be NULL)"),
    "empty names" = list(call = function() format_yaml(setNames(list(1), ""), multi = TRUE),
                         message = "`value` must be an unnamed list when `multi = TRUE` (names must be NULL)"),
    "bad second document" = list(call = function() format_yaml(list(1, new.env()), multi = TRUE),
                                 message = "Unsupported R type Other for YAML conversion"),
    "function, one document" = list(call = function() format_yaml(mean),
                                    message = "Unsupported R type Function for YAML conversion")
  ))
})

test_that("a value that cannot be written is named by where it sits and what it is", {
  setClass("QuorvelPoint", representation(x = "numeric"), where = environment())
  function_line <- "Unsupported R type Function for YAML conversion"
  other_line <- "Unsupported R type Other for YAML conversion"
  odd_names <- function(name) setNames(list(1, quote(x)), c("a", name))
  # value, multi, first line, second line
  cases <- list(
    list(list(model = list(call = quote(lm(y ~ x)))), FALSE, other_line,
         "`value$model$call` is a language object (class call)"),
    list(mean, FALSE, function_line, "`value` is a function (class function)"),
    list(list(1, list(f = sum)), FALSE, function_line, "`value[[2]]$f` is a function (class function)"),
    list(list(a = new.env()), FALSE, other_line, "`value$a` is an environment (class environment)"),
    list(list(a = structure(new.env(), class = c("Model", "R6"))), FALSE, other_line,
         "`value$a` is an environment (class Model, R6)"),
    list(list(z = c(1i, 2i)), FALSE, other_line, "`value$z` is a complex vector (class complex)"),
    list(list(m = matrix(1i, 2, 2)), FALSE, other_line,
         "`value$m` is a complex vector (class matrix, array)"),
    list(list(bytes = as.raw(1:3)), FALSE, other_line, "`value$bytes` is a raw vector (class raw)"),
    list(list(p = new("QuorvelPoint", x = 1)), FALSE, other_line,
         "`value$p` is an S4 object (class QuorvelPoint)"),
    list(list(f = y ~ x), FALSE, other_line, "`value$f` is a language object (class formula)"),
    list(list(test = quote(if (a) b)), FALSE, other_line, "`value$test` is a language object (class if)"),
    list(list(s = as.name("x")), FALSE, other_line, "`value$s` is a symbol (class name)"),
    list(list(e = expression(1)), FALSE, other_line, "`value$e` is an expression vector (class expression)"),
    list(list(p = pairlist(a = 1)), FALSE, other_line, "`value$p` is a pairlist (class pairlist)"),
    # Names that `$` cannot take as they are, and names not shown.
    list(odd_names("my key"), FALSE, other_line, "`value[[\"my key\"]]` is a symbol (class name)"),
    list(odd_names("if"), FALSE, other_line, "`value[[\"if\"]]` is a symbol (class name)"),
    list(odd_names("2nd"), FALSE, other_line, "`value[[\"2nd\"]]` is a symbol (class name)"),
    list(odd_names(".x_1"), FALSE, other_line, "`value$.x_1` is a symbol (class name)"),
    list(odd_names(""), FALSE, other_line, "`value[[2]]` is a symbol (class name)"),
    list(odd_names(NA), FALSE, other_line, "`value[[2]]` is a symbol (class name)"),
    list(odd_names("say \"hi\""), FALSE, other_line, "`value[[2]]` is a symbol (class name)"),
    list(odd_names("caf\u00e9"), FALSE, other_line, "`value[[2]]` is a symbol (class name)"),
    list(odd_names("a\nb"), FALSE, other_line, "`value[[2]]` is a symbol (class name)"),
    # A list with keys of its own: each key is met before its value.
    list(structure(list(1, sum), yaml_keys = list("a", "b")), FALSE, function_line,
         "`value[[2]]` is a function (class function)"),
    list(structure(list(1, 2), yaml_keys = list("a", sum)), FALSE, function_line,
         "`attr(value, \"yaml_keys\")[[2]]` is a function (class function)"),
    list(list(a = structure(list(new.env()), yaml_keys = list(mean))), FALSE, function_line,
         "`attr(value$a, \"yaml_keys\")[[1]]` is a function (class function)"),
    # The first in the order written, behind a tagged list; documents by index.
    list(list(a = 1, b = structure(list(sum, new.env()), yaml_tag = "!t")), FALSE, function_line,
         "`value$b[[1]]` is a function (class function)"),
    list(list(list(ok = 1), list(a = new.env())), TRUE, other_line,
         "`value[[2]]$a` is an environment (class environment)")
  )
  for (case in cases) {
    message <- tryCatch(format_yaml(case[[1]], multi = case[[2]]), quorvel_format_error = conditionMessage)
    expect_identical(message, paste0(case[[3]], "\n", case[[4]]), info = case[[4]])
  }
  # The same through write_yaml, with or without `preserve`, and an edit.
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines("a: 1", path)
  expected <- paste0(function_line, "\n`value$a$b` is a function (class function)")
  value <- list(a = list(b = sum))
  expect_identical(tryCatch(write_yaml(value, path), error = conditionMessage), expected)
  expect_identical(tryCatch(write_yaml(value, path, preserve = TRUE), error = conditionMessage),
                   expected)
  expect_identical(tryCatch(format_yaml(value, original = "a: 1"), error = conditionMessage),
                   expected)
  expect_identical(readLines(path), "a: 1")
})

test_that("nesting is limited to 1000 collections, with a message rather than a crash", {
  nest <- function(levels, leaf) {
    value <- leaf
    for (i in seq_len(levels)) value <- list(value)
    value
  }
  too_deep <- "R value nests deeper than 1000 levels; YAML conversion stops there"
  ok <- format_yaml(nest(1000, 1L))
  expect_identical(substr(ok, nchar(ok) - 4, nchar(ok)), "- - 1")
  expect_identical(error_message(format_yaml(nest(1001, 1L))), too_deep)
  # a vector of length 2 is a collection of its own
  expect_identical(error_message(format_yaml(nest(1000, c(1L, 2L)))), too_deep)
  expect_identical(error_message(format_yaml(nest(100000, 1L))), too_deep)
  deep_keys <- structure(list(1L), yaml_keys = list(nest(1000, 1L)))
  expect_identical(error_message(format_yaml(deep_keys)), too_deep)
  # the failure leaves nothing behind: the next call works
  expect_identical(format_yaml(list(a = 1L)), "a: 1")
})

test_that("names are checked for repeats in small and large mappings alike", {
  many <- paste0("name_", 1:300)
  cases <- list(
    list(names = c(many[1:20], "name_3"), repeated = "name_3"),
    list(names = c(many, "name_300"), repeated = "name_300"),
    list(names = c(many[1:40], NA, "x", NA), repeated = "null"),
    list(names = c(many[1:30], "", "y", ""), repeated = "(empty string)")
  )
  for (case in cases) {
    value <- setNames(as.list(seq_along(case$names)), case$names)
    expect_error(format_yaml(value),
                 paste0("Duplicate mapping key `", case$repeated, "`; list names must be unique"),
                 fixed = TRUE, info = case$repeated)
  }
  # Names that only look alike are different keys: NA and "null", "~" and "".
  distinct <- setNames(as.list(1:304), c(many, NA, "null", "~", ""))
  text <- format_yaml(distinct)
  expect_identical(parse_yaml(text)[["null"]], 302L)
  expect_identical(length(strsplit(text, "\n")[[1]]), 304L)
})

test_that("tags that R must translate and tags on collections are written in place", {
  latin1_tag <- string_of_bytes(c(0x21, 0x63, 0xE9), "latin1")  # "!cé"
  cases <- list(
    list(structure("x", yaml_tag = latin1_tag), "!c%C3%A9 x"),
    list(list(k = structure(list(a = 1L), yaml_tag = latin1_tag)), "k: !c%C3%A9\n  a: 1"),
    list(list(structure(c(1L, 2L), yaml_tag = "!v"), 3L), "- !v\n  - 1\n  - 2\n- 3"),
    list(list(k = structure(list(), yaml_tag = "!e")), "k: !e []"),
    list(list(k = structure(list(structure(list("v"), yaml_keys = list(1L))), yaml_tag = "!s")),
         "k: !s\n  - 1: v"),
    list(setNames(list(1L), strrep("k", 1025)), paste0("? ", strrep("k", 1025), "\n: 1"))
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]]), case[[2]], info = label_of(case[[1]]))
  }
  expect_error(format_yaml(structure(list(sum), yaml_tag = string_of_bytes(c(0x21, 0xE9), "latin1"))),
               "Unsupported R type Function for YAML conversion", fixed = TRUE)
  expect_error(format_yaml(list(a = structure(list(b = new.env()), yaml_tag = "!!"))),
               "Unsupported R type Other for YAML conversion", fixed = TRUE)
})
