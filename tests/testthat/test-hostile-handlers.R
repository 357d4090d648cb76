# Hostile tag handlers: handlers that fail, warn under options(warn = 2),
# signal, jump out, return odd values or call back into the package. Each
# condition reaches R unchanged and the next call works.

test_that("conditions raised by handlers reach R unchanged, wherever the tagged node is", {
  custom <- structure(class = c("quorvelTestError", "error", "condition"),
                      list(message = "custom", call = NULL))
  rows <- list(
    list("a: !x 1", function(v) stop("boom"), "boom", "simpleError"),
    list("{!x a: 1}", function(v) stop("key boom"), "key boom", "simpleError"),
    list("[[{k: [!x deep]}]]", function(v) stop("deep"), "deep", "simpleError"),
    list("? [!x in complex key]\n: 1", function(v) stop("complex"), "complex", "simpleError"),
    list("a: !x 1", function(v) stop(custom), "custom", "quorvelTestError"),
    list("a: !x 1", function(v) .Call("quorvel_no_such_routine"),
         "C symbol name \"quorvel_no_such_routine\" not in load table", "simpleError"),
    list("a: !x 1", function(v) parse_yaml("["),
         "YAML parse error: while parsing a node, did not find expected node content at byte 1 line 1 column 2",
         "quorvel_parse_error"),
    list("a: !x 1", function(v) format_yaml(list(), width = -1),
         "`width` must be NULL, Inf, or a single number >= 1", "quorvel_argument_error")
  )
  for (row in rows) {
    condition <- tryCatch(parse_yaml(row[[1]], handlers = list("!x" = row[[2]])), error = identity)
    expect_identical(headline(condition), row[[3]], label = row[[1]])
    expect_identical(class(condition)[[1]], row[[4]], label = row[[1]])
  }
  expect_identical(parse_yaml("a: !x 1"), list(a = structure("1", yaml_tag = "!x")))
})

test_that("a warning in a handler is an error under warn = 2 and a warning otherwise", {
  warns <- list("!x" = function(v) {
    warning("careful")
    paste0(v, "!")
  })
  withr_warn <- function(level, code) {
    old <- options(warn = level)
    on.exit(options(old))
    code
  }
  expect_identical(error_message(withr_warn(2, parse_yaml("[a, !x b]", handlers = warns))),
                   "(converted from warning) careful")
  expect_warning(value <- withr_warn(0, parse_yaml("[a, !x b]", handlers = warns)), "^careful$")
  expect_identical(value, list("a", "b!"))  # a handler's result is never simplified
})

test_that("handlers that stop part-way leave no partial result, and later calls are whole", {
  calls <- 0
  second_fails <- list("!x" = function(v) {
    calls <<- calls + 1
    if (calls == 2) stop("second")
    v
  })
  expect_identical(error_message(parse_yaml("[!x 1, !x 2, !x 3]", handlers = second_fails)), "second")
  expect_identical(calls, 2)
  escaped <- callCC(function(exit) {
    parse_yaml("[!x 1, !x 2]", handlers = list("!x" = function(v) exit("escaped")))
  })
  expect_identical(escaped, "escaped")
  muffled <- withCallingHandlers(
    parse_yaml("a: !x 1", handlers = list("!x" = function(v) {
      message("note")
      v
    })),
    message = function(m) invokeRestart("muffleMessage"))
  expect_identical(muffled, list(a = "1"))
  expect_identical(parse_yaml("[!x 1, !x 2, !x 3]", handlers = list("!x" = as.integer)),
                   list(1L, 2L, 3L))
})

test_that("handlers may return any R value, and may call the package again", {
  env <- new.env()
  rows <- list(
    list("a: !x 1", function(v) NULL, list(a = NULL)),
    list("a: !x 1", function(v) env, list(a = env)),
    list("a: !x 1", function(v) quote(x + y), list(a = quote(x + y))),
    list("a: !x 1", function(v) sum, list(a = sum)),
    list("- !x 1\n- 2", function(v) 1:3, list(1:3, 2L)),
    list("- !x 1\n- 2", function(v) 7L, list(7L, 2L)),
    list("{!x a: 1}", function(v) 1:3, structure(list(1L), names = "", yaml_keys = list(1:3))),
    list("{!x a: 1}", function(v) NA_character_,
         structure(list(1L), names = "", yaml_keys = list(NA_character_))),
    list("{!x a: 1}", function(v) NULL, structure(list(1L), names = "", yaml_keys = list(NULL))),
    list("{!x a: 1}", function(v) "b", list(b = 1L)),
    list("a: !x 1", function(v) parse_yaml(paste0("inner: ", v)), list(a = list(inner = 1L))),
    list("a: !x 1", function(v) format_yaml(list(v = v)), list(a = "v: \"1\"")),
    list("a: !x [1, 2]", function(v) parse_yaml(format_yaml(v)), list(a = 1:2)),
    list("a: !x 1", function(v) {
      for (i in 1:20) v <- parse_yaml(format_yaml(list(v)), handlers = list("!y" = identity))
      v
    }, list(a = "1"))
  )
  for (row in rows) {
    expect_identical(parse_yaml(row[[1]], handlers = list("!x" = row[[2]])), row[[3]],
                     label = row[[1]])
  }
  # A handler that reads a file and writes another.
  path <- tempfile()
  out <- tempfile()
  writeLines("k: !x v", path)
  value <- read_yaml(path, handlers = list("!x" = function(v) {
    write_yaml(list(seen = v), out)
    toupper(v)
  }))
  expect_identical(value, list(k = "V"))
  expect_identical(read_yaml(out), list(seen = "v"))
  unlink(c(path, out))
})
