# Scalars: YAML 1.2 core schema resolution and the R types scalars become.

test_that("plain, quoted and core-tagged scalars resolve to the R value of their type", {
  cases <- list(
    # null forms; only these four spellings and blank text are null
    list("~", NULL), list("null", NULL), list("Null", NULL), list("NULL", NULL),
    list("nULL", "nULL"), list("'null'", "null"), list('"~"', "~"),
    # booleans: three spellings each, nothing else
    list("true", TRUE), list("True", TRUE), list("TRUE", TRUE),
    list("false", FALSE), list("False", FALSE), list("FALSE", FALSE),
    list("tRUE", "tRUE"), list("yes", "yes"), list("on", "on"), list("'true'", "true"),
    # integers at the edges of R's integer range (-2^31 is R's NA pattern)
    list("2147483647", 2147483647L), list("-2147483647", -2147483647L),
    list("2147483648", 2147483648), list("-2147483648", -2147483648),
    list("-2147483649", -2147483649),
    list("9223372036854775807", 2^63),  # the nearest double
    list("99999999999999999999", 1e20),
    list("+12", 12L), list("-0", 0L), list("007", 7L),
    # octal and hexadecimal
    list("0x1F", 31L), list("0xff", 255L), list("0o17", 15L), list("0x7FFFFFFF", 2147483647L),
    list("0x80000000", 2147483648), list("0X1F", "0X1F"), list("0x", "0x"), list("0o8", "0o8"),
    list("0x1FFFFFFFFFFFFFFFF", "0x1FFFFFFFFFFFFFFFF"),
    # floating point, infinities and NaN
    list("1e3", 1000), list("1.", 1), list(".5", 0.5), list("12.0", 12), list("-1.5e-3", -0.0015),
    list("+.5", 0.5), list("1E+2", 100),
    list(".inf", Inf), list(".Inf", Inf), list(".INF", Inf), list("+.inf", Inf),
    list("-.inf", -Inf), list("-.INF", -Inf),
    list(".nan", NaN), list(".NaN", NaN), list(".NAN", NaN),
    list("nan", "nan"), list("inf", "inf"), list(".Nan", ".Nan"), list("1e", "1e"),
    # quoting and block styles always give strings
    list("'123'", "123"), list('"1.5"', "1.5"), list("|\n  12\n", "12\n"), list(">-\n  7\n", "7"),
    # core tags: resolved and dropped
    list("!!str 123", "123"), list("!!int 42", 42L), list("!!int -2147483648", -2147483648),
    list("!!float 12", 12), list("!!float .inf", Inf), list("!!bool true", TRUE),
    list("!!null ~", NULL), list("!!null null", NULL), list("!!null ''", ""),
    list("!!int '12'", "12"), list("!!bool 'yes'", "yes"), list("!!seq abc", "abc"),
    list("!!map abc", "abc")
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]]), case[[2]], info = case[[1]])
  }
})

test_that("blank plain values and empty core-tagged values", {
  cases <- list(
    list("a:", list(a = NULL)),
    list("a: \u00a0", list(a = NULL)),          # a no-break space alone is blank
    list("a: \u3000", list(a = NULL)),          # so is an ideographic space
    list("a: x\u00a0", list(a = "x\u00a0")),    # but it is kept inside text
    list("key: !!str", list(key = "")),
    list("key: !!null", list(key = NULL)),
    list("key: !x", structure(list(key = structure("", yaml_tag = "!x"))))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]]), case[[2]], info = case[[1]])
  }
})

test_that("scalars that do not fit their core tag are refused with one message", {
  texts <- c("!!int abc", "!!bool yes", "!!null x", "!!float one", "!!bool True",
             "!!int 0x1F", "!!null Null", "key: !!int", "key: !!bool", "key: !!float",
             "- 1\n- !!int 1.5")
  for (text in texts) {
    expect_identical(error_message(parse_yaml(text)),
                     "Unsupported YAML: Encountered an invalid YAML scalar value", info = text)
  }
})

test_that("strings reach R as UTF-8", {
  value <- parse_yaml("- caf\u00e9\n- \"\\u263A\"\n- plain")
  expect_identical(value, c("caf\u00e9", "\u263a", "plain"))
  expect_identical(Encoding(value), c("UTF-8", "UTF-8", "unknown"))
  expect_identical(Encoding(parse_yaml("caf\u00e9")), "UTF-8")
})

test_that("a string R cannot hold fails with a value error that names where it stands", {
  error <- tryCatch(parse_yaml('"a\\0b"'), error = identity)
  expect_s3_class(error, "quorvel_value_error")
  expect_match(conditionMessage(error), "An R string cannot hold a NUL character", fixed = TRUE)
  expect_identical(c(error$line, error$column), c(1, 1))
})

test_that("plain numbers read as the core tags read them, to the last bit", {
  # Plain integers and decimals against the same texts under !!int and !!float,
  # which take the full conversion: edge cases by hand (digit counts around 18
  # and 19, mantissas around 2^53, fraction digits around 22, powers of ten
  # around 22 either way, exponents of many digits, signed zeros, near-misses
  # that are no numbers), then a seeded batch of random ones.
  by_hand <- c(
    "0", "-0", "+0", "7", "007", "123456789012345678", "-123456789012345678",
    "999999999999999999", "1234567890123456789", "9223372036854775807", "-9223372036854775808",
    "0.0", "-0.0", "+0.0", "1.", "-1.", ".5", "-.5", "+.5", "0.1", "0.2", "0.3", "1.7976931348623157",
    "9007199254740992.0", "9007199254740993.0", "900719925474099.3", "9007199254740991.5",
    "0.1000000000000000000000", "0.10000000000000000000000", "1.0000000000000000000000001",
    "123456.7890123456789", "4.35", "2.675", "1e3", "1.5e-3", ".", "+", "-.", "1.2.3",
    "12:30", "1_000", "1-2", "1e", "--1", "+-1",
    "1e22", "1e23", "1e-22", "1e-23", "-1E+22", "9007199254740992e22", "9007199254740993e-22",
    "9007199254740992e-23", "123.456e20", "123.456e21", "1.5e+22", "4.424e+05", "-3.934E+05",
    "0e999", "-0e-5", "0.0e0", "1e0000000000000000000005", "1e00005", "1e0022", "1e99999",
    "1e-99999", "5e-324", "2.5e-308", "1.7976931348623157e308", "1e+", "1e-", "1e+-2", "e5",
    ".e5", "1.e5", ".5e-1", "1e5.0")
  set.seed(20260101)
  random_integers <- vapply(seq_len(300), function(i) {
    digits <- paste(sample(0:9, sample(1:20, 1), replace = TRUE), collapse = "")
    paste0(sample(c("", "-", "+"), 1), digits)
  }, "")
  random_decimals <- vapply(seq_len(600), function(i) {
    whole <- paste(sample(0:9, sample(0:10, 1), replace = TRUE), collapse = "")
    fraction <- paste(sample(0:9, sample(0:24, 1), replace = TRUE), collapse = "")
    if (!nzchar(whole) && !nzchar(fraction)) fraction <- "5"
    paste0(sample(c("", "-", "+"), 1), whole, ".", fraction)
  }, "")
  random_exponents <- vapply(seq_len(600), function(i) {
    whole <- paste(sample(0:9, sample(1:10, 1), replace = TRUE), collapse = "")
    fraction <- paste(sample(0:9, sample(0:10, 1), replace = TRUE), collapse = "")
    exponent <- sample(0:40, 1)
    paste0(sample(c("", "-"), 1), whole, if (nzchar(fraction) || runif(1) < 0.5) ".",
           fraction, sample(c("e", "E"), 1), sample(c("", "+", "-"), 1), exponent)
  }, "")
  texts <- c(by_hand, random_integers, random_decimals, random_exponents)
  plain <- parse_yaml(paste0("- '", texts, "': ", texts, collapse = "\n"), simplify = FALSE)
  core <- lapply(texts, function(text) {
    integer <- tryCatch(parse_yaml(paste("!!int", text)), error = function(e) NULL)
    if (!is.null(integer)) return(integer)
    tryCatch(parse_yaml(paste("!!float", text)), error = function(e) text)
  })
  for (i in seq_along(texts)) {
    expect_true(identical(plain[[i]][[1]], core[[i]], num.eq = FALSE), info = texts[i])
  }
})
