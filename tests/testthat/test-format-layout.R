# R values to YAML: block layout, scalar forms and folding, through format_yaml().

test_that("collections are written in block style, two spaces per level", {
  cases <- list(
    list(list(a = list(1L, 2L), b = structure("k", yaml_tag = "!x")), "a:\n  - 1\n  - 2\nb: !x k"),
    list(list(a = 1L, b = list("x", list("y", "z"), list(k = "v", k2 = NULL)),
              c = setNames(list(), character(0)), d = list()),
         "a: 1\nb:\n  - x\n  - - \"y\"\n    - z\n  - k: v\n    k2: ~\nc: {}\nd: []"),
    list(list(a = list(b = list(c = 1L))), "a:\n  b:\n    c: 1"),
    list(list(list(a = 1L, b = 2L), c("x", "y")), "- a: 1\n  b: 2\n- - x\n  - \"y\""),
    list(structure(list("complex"), yaml_keys = list(c("p", "q"))), "? - p\n  - q\n: complex"),
    list(list(e = structure(list(x = 1), yaml_tag = "!foo")), "e: !foo\n  x: 1.0"),
    list(setNames(list(1L), strrep("k", 1024)), paste0(strrep("k", 1024), ": 1")),
    list(setNames(list(1L), strrep("k", 1025)), paste0("? ", strrep("k", 1025), "\n: 1"))
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]]), case[[2]])
  }
})

test_that("strings are plain unless the core schema, a YAML 1.1 reader or YAML syntax needs quotes", {
  cases <- list(
    list("", "\"\""),
    list("plain", "plain"),
    list("a:b", "a:b"),
    list("a#b", "a#b"),
    list("-x", "-x"),
    list("yes", "\"yes\""),
    list("nan", "nan"),
    list("x - y", "x - y"),
    list("2001-12-14", "\"2001-12-14\""),
    list("0x", "0x"),
    list("a\u0085b", "a\u0085b"),
    list("123", "\"123\""),
    list("-7", "\"-7\""),
    list("0x1F", "\"0x1F\""),
    list("1e3", "\"1e3\""),
    list("true", "\"true\""),
    list("NULL", "\"NULL\""),
    list("~", "\"~\""),
    list(".inf", "\".inf\""),
    list("a: b", "\"a: b\""),
    list("a:", "\"a:\""),
    list("a #b", "\"a #b\""),
    list("- x", "\"- x\""),
    list("#x", "\"#x\""),
    list("---", "\"---\""),
    list("&a", "\"&a\""),
    list("@a", "\"@a\""),
    list(" a", "\" a\""),
    list("a ", "\"a \""),
    list("\u00a0a", "\"\u00a0a\""),
    list("a\tb", "\"a\\tb\""),
    list("q\"b\\", "q\"b\\"),
    list("\"q\\", "\"\\\"q\\\\\""),
    list("\033", "\"\\u001b\""),
    list("\u0080", "\"\u0080\""),
    list("a\ufeffb", "\"a\ufeffb\""),
    list("a\ufffe", "\"a\ufffe\""),
    list("a\uffffb", "\"a\uffffb\""),
    list("x\n\uffff\n", "\"x\\n\uffff\\n\"")
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]]), case[[2]], info = case[[1]])
  }
})

test_that("long strings fold to the width and multi-line strings become literal blocks", {
  seven <- "one two three four five six seven"
  cases <- list(
    list(list(k = seven), 20, "k: >-\n  one two three four\n  five six seven"),
    list(list(k = seven, z = 1L), 20, "k: >-\n  one two three four\n  five six seven\nz: 1"),
    list(list(k = paste0(seven, "\n"), z = 1L), 20, "k: >\n  one two three four\n  five six seven\nz: 1"),
    list(list(k = "alpha beta gamma delta\n\nshort"), 12, "k: >-\n  alpha beta\n  gamma\n  delta\n\n\n  short"),
    list(list(k = "aaaa bbbb cccc dddd eeee"), 1, "k: >-\n  aaaa\n  bbbb\n  cccc\n  dddd\n  eeee"),
    list(list(key_name_long = "one two three four"), 20, "key_name_long: >-\n  one two three four"),
    list(list(k = "nospacesatallinthistextxx"), 10, "k: nospacesatallinthistextxx"),
    list(list(k = list(j = seven)), 20, "k:\n  j: >-\n    one two three\n    four five six\n    seven"),
    list(seven, 20, ">-\n  one two three four\n  five six seven"),
    list(list(k = seven), NULL, paste0("k: ", seven)),
    list(list(k = seven), Inf, paste0("k: ", seven)),
    list(list(k = " lead\nx"), NULL, "k: |2-\n   lead\n  x"),
    list(list(k = "a\n\nb\n", z = 1L), NULL, "k: |\n  a\n\n  b\nz: 1"),
    list(list(k = "a\nb\n\n"), NULL, "k: \"a\\nb\\n\\n\""),
    list(list(k = "\n a"), NULL, "k: |2-\n\n   a"),
    list(list(k = "a\r\nb"), NULL, "k: \"a\\r\\nb\""),
    list(setNames(list(1L), "a\nb"), NULL, "\"a\\nb\": 1"),
    # the final line feed of a block that ends the text is kept (see ?format_yaml)
    list("a\nb\n", NULL, "|\n  a\n  b\n"),
    list(list(k = "x\n"), NULL, "k: |\n  x\n")
  )
  for (case in cases) {
    expect_identical(format_yaml(case[[1]], width = case[[2]]), case[[3]])
  }
})

test_that("the benchmarks' length routine counts the bytes format_yaml() returns", {
  # (value, multi, width): a single document loses its "---" line, a stream
  # keeps every one; an empty stream is the empty text.
  cases <- list(
    list(list(a = 1L, b = "x"), FALSE, NULL),
    list(list(list(a = 1L), "two"), TRUE, NULL),
    list(list(), TRUE, NULL),
    list(list(s = paste(rep("word", 40), collapse = " "), t = "\u00e9t\u00e9\nhiver"), FALSE, 20L),
    list(structure(list(1L), yaml_tag = "!t"), FALSE, NULL)
  )
  for (case in cases) {
    text <- format_yaml(case[[1]], multi = case[[2]], width = case[[3]])
    expect_identical(.Call(quorvel:::C_formatted_length_native, case[[1]], case[[2]], case[[3]]),
                     as.double(nchar(text, type = "bytes")))
  }
  expect_error(.Call(quorvel:::C_formatted_length_native, list(f = mean), FALSE, NULL),
               class = "quorvel_format_error")
  expect_error(.Call(quorvel:::C_formatted_length_native, list(1), NA, NULL),
               class = "quorvel_argument_error")
})
