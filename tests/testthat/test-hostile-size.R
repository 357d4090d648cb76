# Hostile input: very long lines and scalars, many keys, documents and
# anchors. Each row checks the value and that time grows about linearly: the
# processor time at size 4n must stay below 12 times the time at size n plus a
# little, which quadratic work (16 times) cannot meet, with room for noise.
# Processor time (user and system) rather than elapsed time, so that other
# processes on a busy machine do not count.
#
# Tens of megabytes of input and repeated timings take long: not on CRAN
# (`make test` sets NOT_CRAN and runs them).
skip_on_cran()

# The smallest of three timings of `run(input)`, in seconds of processor time.
best_time <- function(run, input) {
  min(vapply(1:3, function(i) {
    time <- system.time(run(input), gcFirst = TRUE)
    time[["user.self"]] + time[["sys.self"]]
  }, 0))
}

expect_linear_time <- function(make, run, n, label) {
  small <- make(n)
  large <- make(4 * n)
  time_small <- best_time(run, small)
  time_large <- best_time(run, large)
  expect_lt(time_large, 12 * time_small + 0.1,
            label = sprintf("%s: %.3fs at 4n against %.3fs at n", label, time_large, time_small))
}

test_that("long lines and large scalars load whole, in time linear in their size", {
  mb <- 2^20
  words <- mb %/% 5
  long_line <- paste0("- ", paste(rep("word", words), collapse = " "))
  expect_identical(nchar(parse_yaml(long_line)), as.integer(words * 5 - 1))
  rows <- list(
    plain = function(n) paste0("k: ", strrep("x", n)),
    single_quoted = function(n) paste0("k: '", strrep("x''", n / 3), "'"),
    double_quoted = function(n) paste0("k: \"", strrep("\\u00e9", n / 6), "\""),
    literal = function(n) paste0("k: |\n", strrep("  0123456789abcde\n", n / 18)),
    folded = function(n) paste0("k: >\n", strrep("  0123456789 abcd\n", n / 18)),
    flow_line = function(n) paste0("[", strrep("1, ", n / 3), "1]")
  )
  sizes <- c(plain = 10 * mb, single_quoted = 3 * mb, double_quoted = 6 * mb, literal = 18 * 2^16,
             folded = 18 * 2^16, flow_line = 3 * 2^16)
  lengths <- c(plain = 10 * mb, single_quoted = 2 * mb, double_quoted = 2 * mb, literal = 16 * 2^16,
               folded = 16 * 2^16, flow_line = 2^16 + 1)
  for (label in names(rows)) {
    value <- parse_yaml(rows[[label]](sizes[[label]]))
    got <- if (label == "flow_line") length(value) else nchar(value$k, type = "bytes")
    expect_identical(as.numeric(got), as.numeric(lengths[[label]]), label = label)
    expect_linear_time(rows[[label]], parse_yaml, sizes[[label]] / 4, label)
  }
  # A 10 MB string is written and read back whole, also folded to a width.
  big <- strrep("abc ", 10 * mb / 4)
  expect_identical(parse_yaml(format_yaml(big)), big)
  expect_identical(parse_yaml(format_yaml(big, width = 80)), big)
  expect_linear_time(function(n) strrep("abc ", n), function(x) format_yaml(x, width = 80),
                     mb / 2, "folded format")
})

test_that("100k keys, 100k documents and 100k anchors load in linear time", {
  keys <- function(n) paste0("k", seq_len(n), ": ", seq_len(n), collapse = "\n")
  documents <- function(n) paste0("--- ", seq_len(n), collapse = "\n")
  anchors <- function(n) paste0("- &a", seq_len(n), " ", seq_len(n), "\n- *a", seq_len(n), collapse = "\n")
  flow_keys <- function(n) paste0("{", paste0("k", seq_len(n), ": 1", collapse = ", "), "}")
  n <- 100000L
  value <- parse_yaml(keys(n))
  expect_identical(length(value), as.integer(n))
  expect_identical(value[c(1, n)], list(k1 = 1L, k100000 = n))
  docs <- parse_yaml(documents(n), multi = TRUE)
  expect_identical(length(docs), as.integer(n))
  expect_identical(docs[[n]], as.integer(n))
  aliased <- parse_yaml(anchors(n))
  expect_identical(aliased, rep(seq_len(n), each = 2))
  expect_identical(length(parse_yaml(flow_keys(n))), as.integer(n))
  expect_linear_time(keys, parse_yaml, n / 4, "keys")
  expect_linear_time(documents, function(x) parse_yaml(x, multi = TRUE), n / 4, "documents")
  expect_linear_time(anchors, parse_yaml, n / 4, "anchors")
  expect_linear_time(flow_keys, parse_yaml, n / 4, "flow keys")
  # Repeated keys replace earlier entries without slowing down.
  repeated <- function(n) paste0("k", seq_len(n) %% 100, ": ", seq_len(n), collapse = "\n")
  expect_identical(length(parse_yaml(repeated(n))), 100L)
  expect_linear_time(repeated, parse_yaml, n / 4, "repeated keys")
})

test_that("100k keys, items and documents are written in linear time", {
  n <- 1e5
  mapping <- function(n) setNames(as.list(seq_len(n)), paste0("k", seq_len(n)))
  documents <- function(n) as.list(seq_len(n))
  keyed <- function(n) {
    structure(as.list(seq_len(n)), names = rep("", n), yaml_keys = as.list(seq_len(n)))
  }
  expect_identical(parse_yaml(format_yaml(mapping(n))), mapping(n))
  expect_identical(parse_yaml(format_yaml(documents(n), multi = TRUE), multi = TRUE), documents(n))
  expect_identical(parse_yaml(format_yaml(keyed(n))), keyed(n))
  expect_linear_time(mapping, format_yaml, n / 4, "mapping")
  expect_linear_time(documents, function(x) format_yaml(x, multi = TRUE), n / 4, "documents")
  expect_linear_time(keyed, format_yaml, n / 4, "yaml_keys")
})
