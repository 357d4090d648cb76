# Merge keys: with merge = TRUE a `<<` entry gives way to the entries of the
# mapping (or the mappings of the sequence) it names; the mapping's own keys
# win, and in a sequence the earlier mapping wins.

test_that("merge keys merge mappings, aliases and sequences of them, in place", {
  cases <- list(
    list("<<: {a: 1, b: 2}", list(a = 1L, b = 2L)),
    list("base: &b {x: 1, y: 2}\nd:\n  <<: *b\n  z: 3",
         list(base = list(x = 1L, y = 2L), d = list(x = 1L, y = 2L, z = 3L))),
    # The mapping's own keys win, wherever they stand; the merged entries
    # take the place of the `<<` entry, and a key stands where it first
    # appears, as R's `$<-` keeps the place of a key it changes.
    list("b: &b {x: 1, y: 2}\nd:\n  y: 9\n  <<: *b\n  w: 0",
         list(b = list(x = 1L, y = 2L), d = list(y = 9L, x = 1L, w = 0L))),
    list("b: &b {x: 1, y: 2}\nd:\n  <<: *b\n  x: 9",
         list(b = list(x = 1L, y = 2L), d = list(x = 9L, y = 2L))),
    # In a sequence the earlier mapping wins.
    list("a: &a {x: 1, y: 2}\nb: &b {y: 3, z: 4}\nc: {w: 0, <<: [*a, *b]}",
         list(a = list(x = 1L, y = 2L), b = list(y = 3L, z = 4L),
              c = list(w = 0L, x = 1L, y = 2L, z = 4L))),
    list("a: &a {x: 1}\nc: {<<: [*a, {x: 2, v: 5}]}",
         list(a = list(x = 1L), c = list(x = 1L, v = 5L))),
    # Nested: a merged mapping merges first, and an alias copies the result.
    list("a: &a {x: 1}\nb: &b {<<: *a, y: 2}\nc: {<<: *b, z: 3}",
         list(a = list(x = 1L), b = list(x = 1L, y = 2L), c = list(x = 1L, y = 2L, z = 3L))),
    # Merging is shallow: a merged value is replaced, not merged into.
    list("a: &a {env: {A: 1}}\nc: {<<: *a, env: {B: 2}}",
         list(a = list(env = list(A = 1L)), c = list(env = list(B = 2L)))),
    list("<<: {}\nx: 1", list(x = 1L)),
    list("<<: []\nx: 1", list(x = 1L)),
    list("!!merge <<: {a: 1}", list(a = 1L)),
    list("- <<: {a: 1}\n  b: 2\n- {<<: {c: 3}}", list(list(a = 1L, b = 2L), list(c = 3L))),
    # Keys that are not strings are merged like any other.
    list("a: &a {1: one}\nc: {<<: *a, 2: two}",
         list(a = structure(list("one"), names = "", yaml_keys = list(1L)),
              c = structure(list("one", "two"), names = c("", ""), yaml_keys = list(1L, 2L)))),
    # Quoted, "<<" is an ordinary key.
    list("'<<': {a: 1}", list("<<" = list(a = 1L))),
    list("\"<<\": {a: 1}\nb: 2", list("<<" = list(a = 1L), b = 2L))
  )
  for (case in cases) {
    expect_identical(parse_yaml(case[[1]], merge = TRUE), case[[2]], info = case[[1]])
  }
})

test_that("without merge, `<<` stays an ordinary key", {
  text <- "base: &b {x: 1}\nd:\n  <<: *b\n  z: 2"
  expected <- list(base = list(x = 1L), d = list("<<" = list(x = 1L), z = 2L))
  expect_identical(parse_yaml(text), expected)
  expect_identical(parse_yaml(text, merge = FALSE), expected)
  expect_identical(parse_yaml(text, version = "1.1", merge = FALSE), expected)
})

test_that("a `<<` whose value is not a mapping or a sequence of them is a value error", {
  cases <- list(
    list("<<: 5", "a scalar", 1L, 1L),
    list("a:\n  b: 1\n  <<:", "a scalar", 3L, 3L),
    list("x: &s [1]\ny:\n  <<: *s", "a sequence whose item 1 is a scalar", 3L, 3L),
    list("y: {k: v, <<: [{a: 1}, [2]]}", "a sequence whose item 2 is a sequence", 1L, 11L),
    list("y:\n  <<: !custom {a: 1}", "a tagged node", 2L, 3L),
    list("a: &a {<<: *a}", "an alias inside the node its own anchor names", 1L, 8L)
  )
  for (case in cases) {
    error <- tryCatch(parse_yaml(case[[1]], merge = TRUE), error = identity)
    expect_s3_class(error, "quorvel_value_error")
    lines <- strsplit(conditionMessage(error), "\n", fixed = TRUE)[[1]]
    expect_identical(lines[[1]], paste("Unsupported YAML: A merge key `<<` takes a mapping,",
                                       "an alias of one, or a sequence of them"), info = case[[1]])
    expect_identical(lines[[2]], sprintf("The value of the `<<` at line %d column %d is %s:",
                                         case[[3]], case[[4]], case[[2]]), info = case[[1]])
    expect_equal(c(error$line, error$column), c(case[[3]], case[[4]]), info = case[[1]])
  }
  # read_yaml names the file.
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines("a:\n  <<: 5", path)
  error <- tryCatch(read_yaml(path, merge = TRUE), error = identity)
  expect_s3_class(error, "quorvel_value_error")
  expect_identical(error$file, path)
})

test_that("a merged compose file reads as its services mean", {
  path <- test_path("fixtures", "compose.yaml")
  compose <- read_yaml(path, merge = TRUE)
  web <- compose$services$web
  expect_identical(names(web), c("restart", "logging", "environment", "healthcheck", "image",
                                 "ports"))
  expect_identical(web$restart, "unless-stopped")
  expect_identical(web$healthcheck$retries, 3L)
  expect_identical(compose$services$worker$restart, "always")
  expect_identical(names(compose$services$worker),
                   c("restart", "logging", "environment", "image", "command"))
  expect_identical(names(compose$services$db), c("image", "restart", "logging", "environment"))
  # Without merge the services hold their `<<` entries.
  expect_null(read_yaml(path)$services$web$restart)
  expect_identical(names(read_yaml(path)$services$db), c("image", "<<"))
})

test_that("merges stay within the alias budget", {
  # Each level names the one below twice through a sequence: the aliases
  # copy 2^n nodes, which the budget refuses, merged or not.
  levels <- c("l0: &l0 {a: 1, b: 2, c: 3, d: 4}",
              sprintf("l%d: &l%d {<<: [*l%d], x%d: [*l%d, *l%d]}", 1:30, 1:30, 0:29, 1:30,
                      0:29, 0:29))
  text <- paste(levels, collapse = "\n")
  for (merge in c(FALSE, TRUE)) {
    error <- tryCatch(parse_yaml(text, merge = merge), error = identity)
    expect_s3_class(error, "quorvel_parse_error")
    expect_match(conditionMessage(error), "excessive aliasing", fixed = TRUE)
  }
})
