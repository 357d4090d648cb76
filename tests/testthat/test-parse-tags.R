# Tags: the yaml_tag attribute, and the caller's tag handlers.

test_that("tags without a handler become yaml_tag, except the core types R already shows", {
  cases <- list(
    list("!point 12", structure("12", yaml_tag = "!point")),
    list("!x ~", structure("~", yaml_tag = "!x")),
    list("!!binary aGk=", structure("aGk=", yaml_tag = "tag:yaml.org,2002:binary")),
    list("!!timestamp 2001-12-14", structure("2001-12-14", yaml_tag = "tag:yaml.org,2002:timestamp")),
    list("!<tag:example.com,2000:app/x> v", structure("v", yaml_tag = "tag:example.com,2000:app/x")),
    list("%TAG !e! tag:example.com,2000:\n---\n!e!foo bar",
         structure("bar", yaml_tag = "tag:example.com,2000:foo")),
    list("!!set {a: ~}", structure(list(a = NULL), yaml_tag = "tag:yaml.org,2002:set")),
    list("!!omap [{a: 1}]", structure(list(list(a = 1L)), yaml_tag = "tag:yaml.org,2002:omap")),
    list("!!map {a: 1}", list(a = 1L)),
    list("!!seq [1]", 1L),
    list("!!str [1]", 1L),
    list("!pt {x: 1, y: 2}", structure(list(x = 1L, y = 2L), yaml_tag = "!pt")),
    list("!v [a, b]", structure(c("a", "b"), yaml_tag = "!v")),
    list("!v []", structure(list(), yaml_tag = "!v"))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]]), case[[2]], info = case[[1]])
  }
})

test_that("handlers replace tagged nodes with their result, which carries no yaml_tag", {
  ident <- function(x) x
  cases <- list(
    list("!upper abc", list("!upper" = toupper), "ABC"),
    list("!num 12", list("!num" = as.numeric), 12),
    list("{a: !x 1}", list("!x" = function(v) NULL), list(a = NULL)),
    list("!x", list("!x" = function(v) v), ""),
    list("!x ~", list("!x" = ident), "~"),
    list("!pt [1, 2]", list("!pt" = function(v) sum(v)), 3L),
    list("!pt {x: 1, y: 2}", list("!pt" = function(v) v$x * 10L + v$y), 12L),
    list("!!binary aGk=", list("tag:yaml.org,2002:binary" = toupper), "AGK="),
    list("!!int 5", list("tag:yaml.org,2002:int" = function(v) "called"), 5L),
    list("!!int 5", list("!!int" = function(v) "called"), 5L),
    list("!!str [1]", list("tag:yaml.org,2002:str" = function(v) "called"), "called"),
    list("!!seq [1]", list("tag:yaml.org,2002:seq" = function(v) "called"), 1L),
    list("!a:b x", list("!a:b" = toupper), "X"),
    list("%TAG !e! tag:example.com,2000:\n---\n!e!foo bar",
         list("tag:example.com,2000:foo" = toupper), "BAR"),
    # a handle that ends inside the name's last part, and a verbatim tag
    list("%TAG !e! tag:example.com,2000:app/\n---\n!e!foo bar",
         list("tag:example.com,2000:app/foo" = toupper), "BAR"),
    list("!<tag:example.com,2000:x> v", list("tag:example.com,2000:x" = toupper), "V"),
    list("[!u a, !u b]", list("!u" = toupper), list("A", "B")),
    list("!outer [!inner a]", list("!outer" = function(v) list(v), "!inner" = toupper),
         list(list("A")))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]], handlers = case[[2]]), case[[3]], info = case[[1]])
  }
})

test_that("a handler named by a tag's full text is called, however the tag was written", {
  called <- function(v) paste0("called:", v)
  cases <- list(
    # form, text, handler name
    list("primary shorthand", "!pt x", "!pt"),
    list("primary shorthand with ':' in the suffix", "!a:b x", "!a:b"),
    list("secondary shorthand", "!!binary x", "tag:yaml.org,2002:binary"),
    list("secondary shorthand with ':' in the suffix", "!!a:b x", "tag:yaml.org,2002:a:b"),
    list("secondary shorthand with '/' and ':'", "!!python/name:pkg.fn x",
         "tag:yaml.org,2002:python/name:pkg.fn"),
    list("named handle under %TAG", "%TAG !e! tag:example.com,2000:\n---\n!e!foo x",
         "tag:example.com,2000:foo"),
    list("named handle ending in '/'", "%TAG !e! tag:example.com,2000:app/\n---\n!e!foo x",
         "tag:example.com,2000:app/foo"),
    list("named handle with ':' in the suffix", "%TAG !e! tag:e.com,2000:\n---\n!e!a:b x",
         "tag:e.com,2000:a:b"),
    list("primary handle redefined by %TAG", "%TAG ! tag:e.com,2000:\n---\n!foo x",
         "tag:e.com,2000:foo"),
    list("verbatim global tag", "!<tag:example.com,2000:foo> x", "tag:example.com,2000:foo"),
    list("verbatim local tag", "!<!pt> x", "!pt"),
    list("verbatim tag with '!' inside", "!<tag:e.com,2000:a!b> x", "tag:e.com,2000:a!b"),
    list("verbatim tag with '!' and ':' inside", "!<!a!b:c> x", "!a!b:c"),
    list("verbatim tag on a key", "{!<tag:e.com,2000:k> x: 1}", "tag:e.com,2000:k")
  )
  for (case in cases) {
    handlers <- structure(list(called), names = case[[3]])
    value <- parse_yaml(case[[2]], handlers = handlers)
    expected <- if (startsWith(case[[2]], "{")) list("called:x" = 1L) else "called:x"
    expect_identical(value, expected, info = case[[1]])
    # the name is what yaml_tag shows without the handler
    shown <- parse_yaml(case[[2]])
    if (is.list(shown)) shown <- attr(shown, "yaml_keys")[[1]]
    expect_identical(attr(shown, "yaml_tag"), case[[3]], info = case[[1]])
  }
})

test_that("a handler named by anything but the full text is not called", {
  never <- function(v) stop("called")
  cases <- list(
    list("!!binary x", "!!binary"),
    list("!pt x", "!p"),
    list("!<tag:e.com,2000:a!b> x", "!b"),
    list("%TAG !e! tag:e.com,2000:\n---\n!e!foo x", "!e!foo"),
    list("!a:b x", "!a:")
  )
  for (case in cases) {
    handlers <- structure(list(never), names = case[[2]])
    expect_identical(attr(parse_yaml(case[[1]], handlers = handlers), "yaml_tag"),
                     attr(parse_yaml(case[[1]]), "yaml_tag"), info = case[[2]])
  }
})

test_that("handlers see sequences as simplify says", {
  seen <- NULL
  h <- list("!pt" = function(v) { seen <<- v; 0 })
  parse_yaml("!pt [1, 2]", simplify = TRUE, handlers = h)
  expect_identical(seen, 1:2)
  parse_yaml("!pt [1, 2]", simplify = FALSE, handlers = h)
  expect_identical(seen, list(1L, 2L))
})

test_that("handlers on keys name the entry when they return a plain string", {
  cases <- list(
    list("{!k a: 1}", list("!k" = function(v) "b"), list(b = 1L)),
    list("{!k a: 1}", list("!k" = toupper), list(A = 1L)),
    list("{!k a: 1, c: 2}", list("!k" = function(v) c(x = "k")),
         structure(list(1L, 2L), names = c("", "c"), yaml_keys = list(c(x = "k"), "c"))),
    list("{!k a: 1}", list("!k" = function(v) NULL),
         structure(list(1L), names = "", yaml_keys = list(NULL))),
    list("{!k a: 1}", list("!k" = function(v) NA_character_),
         structure(list(1L), names = "", yaml_keys = list(NA_character_))),
    list("{!k a: 1}", list("!k" = function(v) c("p", "q")),
         structure(list(1L), names = "", yaml_keys = list(c("p", "q")))),
    list("{!k a: 1}", list("!k" = function(v) structure("s", class = "cls")),
         structure(list(1L), names = "", yaml_keys = list(structure("s", class = "cls")))),
    list("{!k a: 1, 2: b}", list("!k" = toupper),
         structure(list(1L, "b"), names = c("A", ""), yaml_keys = list("A", 2L))),
    list("{!k [x]: 1}", list("!k" = function(v) paste(v, collapse = "")), list(x = 1L))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]], handlers = case[[2]]), case[[3]], info = case[[1]])
  }
})

test_that("handlers run in document order: key handlers, then values, then collection keys", {
  calls <- character(0)
  log_call <- function(name) function(v) { calls <<- c(calls, paste0(name, ":", v[[1]])); v }
  h <- list("!k" = log_call("k"), "!v" = log_call("v"), "!i" = log_call("i"))
  text <- "{!k a: !v 1, [!i b]: !v 2, !k c: [!v 3, !i 4], ? !t [!i d] : !v 5}"
  parse_yaml(text, handlers = h)
  expect_identical(calls, c("k:a", "v:1", "v:2", "k:c", "v:3", "i:4", "v:5", "i:b", "i:d"))
})

test_that("eight handlers behave as seven", {
  make <- function(n) {
    h <- lapply(seq_len(n), function(i) { force(i); function(v) paste0(v, i) })
    names(h) <- paste0("!h", seq_len(n))
    h
  }
  text <- paste0("[", paste0("!h", 1:7, " x", collapse = ", "), ", !other y]")
  expected <- list("x1", "x2", "x3", "x4", "x5", "x6", "x7", structure("y", yaml_tag = "!other"))
  expect_identical(parse_yaml(text, handlers = make(7)), expected)
  expect_identical(parse_yaml(text, handlers = make(8)), expected)
  expect_identical(parse_yaml(text, handlers = make(200)), expected)
  expect_identical(parse_yaml("!h150 z", handlers = make(200)), "z150")
})

test_that("a NULL or empty handlers list means no handlers", {
  for (h in list(NULL, list(), list(x = NULL)[0])) {
    expect_identical(parse_yaml("!x 1", handlers = h), structure("1", yaml_tag = "!x"))
  }
})

test_that("bad handlers are refused before any YAML is read, in element order", {
  f <- function(v) v
  cases <- list(
    list(list(f), "`handlers` must be a named list of functions"),
    list("f", "`handlers` must be a named list of functions"),
    list(f, "`handlers` must be a named list of functions"),
    list(structure(list(f, f), names = c("!a", NA)), "`handlers` must be a named list of functions"),
    list(structure(list(f), names = ""), "`handlers` must be a named list of functions"),
    list(list(point = f), "`handlers` names must be valid YAML tag strings"),
    list(list("!" = f), "`handlers` names must be valid YAML tag strings"),
    list(list("x:" = f), "`handlers` names must be valid YAML tag strings"),
    list(list("point!" = f), "`handlers` names must be valid YAML tag strings"),
    list(list("!a" = 1), "Handler `!a` must be a function (closure or primitive)"),
    list(list("!a" = f, "!a" = f), "Duplicate handler `!a`; handler names must be unique"),
    list(list("!a" = 1, point = f), "Handler `!a` must be a function (closure or primitive)"),
    list(list(point = 1), "`handlers` names must be valid YAML tag strings")
  )
  for (case in cases) {
    for (text in list("a: 1", character(0), "[")) {
      expect_error(parse_yaml(text, handlers = case[[1]]), case[[2]], fixed = TRUE)
    }
  }
  # builtins and specials are functions too
  expect_identical(parse_yaml("!a x", handlers = list("!a" = length, "!b" = `if`)), 1L)
})

test_that("a handler's error reaches R unchanged and the call leaves nothing behind", {
  boom <- function(v) stop("boom")
  classed <- function(v) stop(structure(class = c("quorvel_test_error", "error", "condition"),
                                        list(message = "custom", call = NULL)))
  cases <- list(
    list("!boom x", list("!boom" = boom)),
    list("a: [1, {b: !boom x}]", list("!boom" = boom)),
    list("? [1, !boom x]\n: v", list("!boom" = boom)),
    list("{!boom k: v}", list("!boom" = boom)),
    list("- !ok 1\n- !boom x", list("!boom" = boom, "!ok" = function(v) v))
  )
  for (case in cases) {
    for (attempt in 1:2) {
      error <- tryCatch(parse_yaml(case[[1]], handlers = case[[2]]), error = identity)
      expect_identical(conditionMessage(error), "boom", info = case[[1]])
      expect_s3_class(error, "simpleError")
    }
  }
  for (attempt in 1:2) {
    expect_error(parse_yaml("a: !c x", handlers = list("!c" = classed)),
                 class = "quorvel_test_error")
  }
  warned <- function(v) warning("careful")
  expect_warning(value <- parse_yaml("!w x", handlers = list("!w" = warned)), "careful")
  expect_identical(value, "careful")
  local({
    old <- options(warn = 2)
    on.exit(options(old))
    expect_error(parse_yaml("!w x", handlers = list("!w" = warned)), "careful")
  })
})

test_that("values held by a failed call are released", {
  finalized <- 0L
  keep <- function(v) {
    e <- new.env()
    reg.finalizer(e, function(e) finalized <<- finalized + 1L)
    e
  }
  boom <- function(v) stop("boom")
  texts <- c("- !keep a\n- !boom b", "{!keep k: !boom v}", "{a: !keep 1, b: [!boom 2]}")
  for (text in texts) {
    expect_error(parse_yaml(text, handlers = list("!keep" = keep, "!boom" = boom)), "boom")
  }
  # and so are those of a call that succeeded, once its result is dropped
  invisible(parse_yaml("[!keep x, {k: !keep y}]", handlers = list("!keep" = keep)))
  invisible(gc())
  invisible(gc())
  expect_identical(finalized, length(texts) + 2L)
})
