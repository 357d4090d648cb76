# Round trip: parse_yaml(format_yaml(x)) is identical to x for every x in the
# domain stated in ?format_yaml, with simplify TRUE and FALSE, with and without
# a width. Values come from a seeded generator; hostile strings are also
# checked one by one.

hostile_strings <- c(
  "", " ", "  ", "yes", "no", "on", "null", "Null", "NULL", "~", "true", "False", "1e3", "0x1F",
  "0o17", "007", "-0", "+5", ".5", "1.", ".inf", "-.Inf", ".NaN", "nan", "inf", "- x", "-", "?",
  ":", "? x", "a: b", "a:", "a:b", "#x", "a #b", "a#b", "---", "...", "--- x", "...x", "[a]",
  "{a: 1}", "!a", "&a", "*a", "|", ">", "'q'", "\"q\"", "%x", "@x", "`x", ",", "a, b",
  "\t", "a\tb", "\tlead", "trail\t", "\u0085", "a\u0085b", "\u0085\nx", "\u2028", "a\u2028b",
  "\u2029", "x\n\u2029", "\ufeff", "a\ufeffb", "\ufeffa", "a\n\ufeff", "\n", "\n\n", "\n\n\n",
  "x\n", "a\nb", "a\nb\n", "a\n\n", "a\n\nb", "a\n\n\nb\n", "line  \nwith trailing  \n",
  "trailing spaces  \n  ", " lead\nx", "\n lead", "\tx\ny", "a\r\nb", "\r", "a\rb",
  "\u00a0", "\u00a0a", "\u3000x", "\u00e9\u6f22\U0001F600", "\001\002\177", "\u0080\u009f",
  "a\\b", "\\", "\"", "'", "#", "x #", "x:", "x: ", " : ", "- ", "? ",
  strrep("long words here ", 30), paste(rep("w", 300), collapse = " "),
  paste(rep("two  spaces", 30), collapse = "  "), strrep("x", 1030),
  paste0(strrep("word ", 40), "\n\n", strrep("more ", 40)), "\U000D7FFF\nx", "\U000D8000\nx"
)

random_string <- function() {
  if (runif(1) < 0.25) return(sample(hostile_strings, 1))
  pieces <- c("a", "b", "word", "A", "0", "1", " ", "  ", "\t", "\n", "\n\n", ":", ": ", "#", " #",
              "-", "- ", "?", "'", "\"", "\\", ",", "[", "]", "{", "}", "!", "&", "*", "|", ">",
              "%", "@", "`", "~", ".", "\u0085", "\u2028", "\ufeff", "\u00a0", "\u00e9",
              "\U0001F600", "\r", "\001", "\177", "yes", "null", "true", "1e3", "0x1F", ".inf",
              "---", "...")
  paste(sample(pieces, sample(0:10, 1), replace = TRUE), collapse = "")
}

random_integer <- function() {
  sample(c(0L, 1L, -1L, .Machine$integer.max, -.Machine$integer.max, sample.int(1e6, 1)), 1)
}

random_double <- function() {
  pool <- c(0, 1, -1, 0.1, 1 / 3, 1e-300, 1e300, 5e-324, .Machine$double.xmax, NaN, Inf, -Inf,
            2^53 + 2, runif(1) * 10^sample(-20:20, 1), rnorm(1))
  pool[[sample(length(pool), 1)]]
}

random_scalar <- function() {
  switch(sample(5, 1), NULL, sample(c(TRUE, FALSE), 1), random_integer(), random_double(),
         random_string())
}

# A vector of length 2 to 4 with at least one element that is not NA.
random_vector <- function() {
  n <- sample(2:4, 1)
  type <- sample(c("logical", "integer", "double", "character"), 1)
  make <- switch(type,
    logical = function() sample(c(TRUE, FALSE), 1),
    integer = random_integer,
    double = random_double,
    character = random_string)
  values <- lapply(seq_len(n), function(i) make())
  vector <- do.call(c, values)
  na_positions <- sample(n, sample(0:(n - 1), 1))
  vector[na_positions] <- NA
  vector
}

tag_pool <- c("!foo", "!point", "!x-y_z.1", "tag:yaml.org,2002:binary",
              "tag:example.com,2000:app/x", "urn:example:thing", "!", "!a b", "!a!b",
              "!{x}, [y]", "!100%", "!caf\u00e9", "tag:yaml.org,2002:a b!", "urn:x y#z",
              "x:a!y", "!<open")

random_names <- function(n) {
  names <- character(0)
  while (length(names) < n) {
    candidate <- random_string()
    if (!candidate %in% names) names <- c(names, candidate)
  }
  names
}

# Keys all different from each other: at least one is not a string (else
# parse_yaml() has no reason to set yaml_keys), and maybe one is a string.
random_keys <- function(n) {
  pool <- list(1L, 2L, -3L, TRUE, FALSE, NULL, 1.5, 2, -0.25, Inf)
  keys <- pool[sample(length(pool), n)]
  if (n >= 2 && runif(1) < 0.5) keys[[sample(n, 1)]] <- random_string()
  keys
}

random_value <- function(depth, simplify) {
  if (depth >= 4 || runif(1) < 0.35) {
    if (simplify && runif(1) < 0.4) return(random_vector())
    return(random_scalar())
  }
  n <- sample(0:4, 1)
  kind <- sample(c("named", "unnamed", "keys", "tagged"), 1, prob = c(4, 3, 1, 2))
  children <- lapply(seq_len(n), function(i) random_value(depth + 1, simplify))
  switch(kind,
    named = {
      value <- children
      names(value) <- random_names(n)
      value
    },
    unnamed = {
      # With simplify, a list of scalars would come back as a vector: give it
      # an element that is a collection.
      if (simplify && n > 0) children[[n + 1]] <- list(a = random_scalar())
      children
    },
    keys = {
      n <- max(n, 1)
      children <- lapply(seq_len(n), function(i) random_value(depth + 1, simplify))
      keys <- random_keys(n)
      names(children) <- vapply(keys, function(k) if (is.character(k)) k else "", "")
      structure(children, yaml_keys = keys)
    },
    tagged = {
      inner <- switch(sample(3, 1),
        `names<-`(children, random_names(n)),
        if (simplify) random_vector() else children,
        random_string())
      if (simplify && is.list(inner) && is.null(names(inner)) && length(inner) > 0)
        inner[[length(inner) + 1]] <- list(b = 1L)
      structure(inner, yaml_tag = sample(tag_pool, 1))
    })
}

describe_failure <- function(value, text, back) {
  paste0("value: ", paste(deparse(value), collapse = " "), "\ntext:\n", text,
         "\nread back: ", paste(deparse(back), collapse = " "))
}

check_round_trips <- function(values, simplify, widths) {
  failures <- character(0)
  for (i in seq_along(values)) {
    value <- values[[i]]
    width <- widths[[(i - 1) %% length(widths) + 1]]
    text <- format_yaml(value, width = width)
    back <- tryCatch(parse_yaml(text, simplify = simplify), error = conditionMessage)
    if (!identical(back, value)) failures <- c(failures, describe_failure(value, text, back))
  }
  failures
}

widths <- list(NULL, 1, 3, 10, 20, 40, 80, Inf)

test_that("hostile strings read back as themselves, alone, as keys, in vectors and at every width", {
  values <- c(
    as.list(hostile_strings),
    lapply(hostile_strings, function(s) list(k = s, z = 1L)),
    lapply(hostile_strings, function(s) setNames(list(1L), s)),
    lapply(hostile_strings, function(s) c(s, NA, "x")),
    list(list(deep = list(deeper = hostile_strings)))
  )
  for (width in widths) {
    expect_identical(check_round_trips(values, TRUE, list(width)), character(0))
  }
})

test_that("random values in the round-trip domain read back identically (simplify = TRUE)", {
  set.seed(20240611)
  values <- lapply(seq_len(2000), function(i) random_value(0, TRUE))
  expect_identical(check_round_trips(values, TRUE, widths), character(0))
})

test_that("random values in the round-trip domain read back identically (simplify = FALSE)", {
  set.seed(20240612)
  values <- lapply(seq_len(2000), function(i) random_value(0, FALSE))
  expect_identical(check_round_trips(values, FALSE, widths), character(0))
})

test_that("several documents and files round-trip too", {
  set.seed(20240613)
  documents <- lapply(seq_len(50), function(i) random_value(1, TRUE))
  expect_identical(parse_yaml(format_yaml(documents, multi = TRUE), multi = TRUE), documents)
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  for (document in documents) write_yaml(document, path, append = TRUE, width = 30)
  expect_identical(read_yaml(path, multi = TRUE), documents)
  # no documents: no text, so appending them adds nothing
  expect_identical(parse_yaml(format_yaml(list(), multi = TRUE), multi = TRUE), list())
  write_yaml(list(), path, multi = TRUE, append = TRUE)
  expect_identical(read_yaml(path, multi = TRUE), documents)
})

test_that("the deepest value that can be written can be read back", {
  value <- 1L
  for (i in seq_len(1000)) value <- list(value)
  expect_true(identical(parse_yaml(format_yaml(value), simplify = FALSE), value))
  # 999 mappings around a vector: 1000 collections. (expect_true: comparing
  # values this deep on failure would exhaust the stack of the comparison.)
  named <- c("x", "y")
  for (i in seq_len(999)) named <- list(k = named)
  expect_true(identical(parse_yaml(format_yaml(named)), named))
})

test_that("values outside the domain change in the ways the help describes", {
  cases <- list(
    list(NA, NULL), list(c(NA, NA), list(NULL, NULL)), list(character(0), list()),
    list(c(a = 1L, b = 2L), c(1L, 2L)), list(list(1L, 2L), c(1L, 2L)),
    list(list(1L, 2.5), c(1, 2.5)), list(structure(1L, yaml_tag = "!n"), structure("1", yaml_tag = "!n")),
    list(structure("x", yaml_tag = "!!str"), "x"), list(setNames(list(1L), NA), structure(list(1L), names = "", yaml_keys = list(NULL)))
  )
  for (case in cases) {
    expect_identical(parse_yaml(format_yaml(case[[1]])), case[[2]])
  }
})

# A list with `yaml_keys` is written from the node tree it is turned into;
# every other value straight from R. Wrapping a value in such a list puts it
# through the tree, so both writings of the same value can be compared.
through_tree <- function(value) structure(list(value), yaml_keys = list("k"))

test_that("values are written as their node trees would be, at every width", {
  set.seed(20261216)
  values <- c(lapply(seq_len(1500), function(i) random_value(0, i %% 2 == 0)),
              as.list(hostile_strings), lapply(hostile_strings, function(s) c(s, NA, "x")),
              lapply(tag_pool, function(tag) structure(list(a = 1L, b = list("x", 2.5)), yaml_tag = tag)))
  failures <- character(0)
  for (i in seq_along(values)) {
    value <- values[[i]]
    width <- widths[[(i - 1) %% length(widths) + 1]]
    for (wrapped in list(list(value), list(value, list(value)))) {
      direct <- format_yaml(list(k = wrapped), width = width)
      tree <- format_yaml(through_tree(wrapped), width = width)
      if (!identical(direct, tree))
        failures <- c(failures, paste0(describe_failure(value, direct, NULL), "\ntree:\n", tree))
    }
  }
  expect_identical(failures, character(0))
})
