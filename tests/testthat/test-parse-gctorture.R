# The conversion under gctorture: R collects garbage at every allocation, so an
# object that is not protected while the conversion makes the next one is
# caught at once. Slow, so it runs only when QUORVEL_GCTORTURE=1.

test_that("every conversion path keeps its objects alive under gctorture", {
  skip_if_not(identical(Sys.getenv("QUORVEL_GCTORTURE"), "1"), "set QUORVEL_GCTORTURE=1 to run")
  handlers <- list("!up" = toupper, "!k" = function(v) paste0(v, "!"),
                   "!null" = function(v) NULL)
  text <- paste(
    "ints: [1, ~, 3]", "dbls: [1, 2.5, 3000000000]", "lgls: [true, ~]",
    "chrs: [a, ~, caf\u00e9]", "mixed: [1, a, [2], {b: ~}]", "empty: {}",
    "tagged: !t [x, y]", "handled: !up abc", "{1: x, ~: y}: nested keys",
    "!k key: !null v", "? [p, q]\n: seq key", "bin: !!binary aGk=",
    sep = "\n")
  expected <- list(
    ints = c(1L, NA, 3L), dbls = c(1, 2.5, 3e9), lgls = c(TRUE, NA),
    chrs = c("a", NA, "caf\u00e9"), mixed = list(1L, "a", 2L, list(b = NULL)),
    empty = structure(list(), names = character(0)),
    tagged = structure(c("x", "y"), yaml_tag = "!t"), handled = "ABC",
    "nested keys", "key!" = NULL, "seq key",
    bin = structure("aGk=", yaml_tag = "tag:yaml.org,2002:binary"))
  names(expected)[c(9, 11)] <- ""
  attr(expected, "yaml_keys") <- c(
    as.list(names(expected)[1:8]),
    list(structure(list("x", "y"), names = c("", ""), yaml_keys = list(1L, NULL))),
    list("key!", c("p", "q"), "bin"))
  boom <- list("!boom" = function(v) stop("boom"))

  gctorture(TRUE)
  value <- parse_yaml(text, handlers = handlers)
  multi <- parse_yaml(c("--- [1, 2]", "--- {a: b}"), multi = TRUE)
  failed <- tryCatch(parse_yaml("- [1, 2]\n- !boom x", handlers = boom), error = conditionMessage)
  gctorture(FALSE)

  expect_identical(value, expected)
  expect_identical(multi, list(1:2, list(a = "b")))
  expect_identical(failed, "boom")
})

test_that("long lists of small collections survive collections between their elements", {
  skip_if_not(identical(Sys.getenv("QUORVEL_GCTORTURE"), "1"), "set QUORVEL_GCTORTURE=1 to run")
  # A collection every few allocations lets a freed object be reused by the
  # next element, which shows as one element's value in another's place.
  n <- 300
  cases <- list(
    list(paste0("- {a: ", seq_len(n), "}", collapse = "\n"), TRUE),
    list(paste0("- [", seq_len(n), "]", collapse = "\n"), FALSE),
    list(paste0("k", seq_len(n), ": [x, ", seq_len(n), "]", collapse = "\n"), TRUE),
    list(paste0("--- {v: ", seq_len(n), "}", collapse = "\n"), TRUE),
    list(paste0("- {a: [x, ", seq_len(n), "], b: {c: [", seq_len(n), "]}, d: ~}",
                collapse = "\n"), TRUE),
    list(paste0("- [[", seq_len(n), "], {e: f}, g]", collapse = "\n"), FALSE)
  )
  for (case in cases) {
    multi <- startsWith(case[[1]], "---")
    expected <- parse_yaml(case[[1]], multi = multi, simplify = case[[2]])
    for (step in c(3, 7)) {
      gctorture2(step)
      value <- parse_yaml(case[[1]], multi = multi, simplify = case[[2]])
      gctorture2(0)
      expect_identical(value, expected, info = paste(substr(case[[1]], 1, 20), step))
    }
  }
})

test_that("values built in one protected call keep every object alive under gctorture", {
  skip_if_not(identical(Sys.getenv("QUORVEL_GCTORTURE"), "1"), "set QUORVEL_GCTORTURE=1 to run")
  # Each case reaches a different step of the one-call builder: a tagged scalar
  # at the top, tagged collections inside the keys list of a mapping, vectors
  # beside lists, a handler's result among built siblings, mappings whose
  # keys repeat those of a mapping a handler's result replaced, and failures
  # (R's own and the conversion's) after lists are already open.
  up <- list("!up" = toupper)
  cases <- list(
    list(text = "!x a", handlers = NULL, expected = structure("a", yaml_tag = "!x")),
    list(text = "{? !t [1, 2] : a, ? !m {k: [x, y]} : b}", handlers = NULL,
         expected = structure(list(a = "a", b = "b"), names = c("", ""), yaml_keys = list(
           structure(1:2, yaml_tag = "!t"),
           structure(list(k = c("x", "y")), yaml_tag = "!m")))),
    list(text = "- [1.5, 2]\n- [a, b]\n- {c: [true, ~]}\n- !up z\n- [!up y, w]", handlers = up,
         expected = list(c(1.5, 2), c("a", "b"), list(c = c(TRUE, NA)), "Z", list("Y", "w"))),
    list(text = "- !h {a: 1, b: [2, 3]}\n- {a: 4, b: [5, 6]}\n- {a: 7, b: [8, 9]}",
         handlers = list("!h" = function(v) "x"),
         expected = list("x", list(a = 4L, b = 5:6), list(a = 7L, b = 8:9))),
    list(text = "- !h [p, 1]\n- [p, 2]\n- [q, p, 3]", handlers = list("!h" = function(v) "x"),
         expected = list("x", list("p", 2L), list("q", "p", 3L))),
    list(text = "- {a: [1, 2], b: {c: \"x\\0y\"}}", handlers = NULL,
         class = "quorvel_value_error", error = "An R string cannot hold a NUL character"),
    list(text = "- {a: [1, 2], b: {c: !!int x}}", handlers = NULL,
         class = "quorvel_value_error",
         error = "Unsupported YAML: Encountered an invalid YAML scalar value")
  )
  for (case in cases) {
    for (step in c(1, 4)) {
      gctorture2(step)
      value <- tryCatch(parse_yaml(case$text, handlers = case$handlers), error = identity)
      gctorture2(0)
      info <- paste(case$text, step)
      if (is.null(case$error)) {
        expect_identical(value, case$expected, info = info)
      } else {
        expect_identical(class(value), c(case$class, "quorvel_error", "error", "condition"),
                         info = info)
        expect_match(conditionMessage(value), case$error, fixed = TRUE, info = info)
      }
    }
  }
})

test_that("merged mappings, YAML 1.1 values and the merge error survive gctorture", {
  skip_if_not(identical(Sys.getenv("QUORVEL_GCTORTURE"), "1"), "set QUORVEL_GCTORTURE=1 to run")
  text <- "a: &a {x: 1, k: [on, 0755]}\nb: {<<: [*a, {z: 2}], x: 3}\nc: !!float 1:30"
  gctorture(TRUE)
  value <- parse_yaml(text, version = "1.1")
  failed <- tryCatch(parse_yaml("a: {<<: 5}", merge = TRUE), error = identity)
  gctorture(FALSE)
  expect_identical(value, list(a = list(x = 1L, k = list(TRUE, 493L)),
                               b = list(x = 3L, k = list(TRUE, 493L), z = 2L), c = 90))
  expect_s3_class(failed, "quorvel_value_error")
})
