# Hostile input: very long lines and scalars, many keys, documents, anchors
# and tag directives are read and written whole and right. How their time
# grows with their size is measured by bench/scaling_bench.R.
#
# Tens of megabytes of input take long: not on CRAN (`make test` sets
# NOT_CRAN and runs them).
skip_on_cran()

test_that("long lines and large scalars load whole", {
  mb <- 2^20
  words <- mb %/% 5
  long_line <- paste0("- ", paste(rep("word", words), collapse = " "))
  expect_identical(nchar(parse_yaml(long_line)), as.integer(words * 5 - 1))
  sizes <- c(plain = 10 * mb, single_quoted = 3 * mb, double_quoted = 6 * mb, literal = 18 * 2^16,
             folded = 18 * 2^16, flow_line = 3 * 2^16)
  lengths <- c(plain = 10 * mb, single_quoted = 2 * mb, double_quoted = 2 * mb, literal = 16 * 2^16,
               folded = 16 * 2^16, flow_line = 2^16 + 1)
  for (label in names(hostile_scalar_inputs)) {
    value <- parse_yaml(hostile_scalar_inputs[[label]](sizes[[label]]))
    got <- if (label == "flow_line") length(value) else nchar(value$k, type = "bytes")
    expect_identical(as.numeric(got), as.numeric(lengths[[label]]), label = label)
  }
  # A 10 MB string is written and read back whole, also folded to a width.
  big <- hostile_values$long_string(10 * mb)
  expect_identical(parse_yaml(format_yaml(big)), big)
  expect_identical(parse_yaml(format_yaml(big, width = 80)), big)
})

test_that("100k keys, documents, anchors and tag directives load whole", {
  n <- 100000L
  inputs <- hostile_collection_inputs
  value <- parse_yaml(inputs$keys(n))
  expect_identical(length(value), n)
  expect_identical(value[c(1, n)], list(k1 = 1L, k100000 = n))
  docs <- parse_yaml(inputs$documents(n), multi = TRUE)
  expect_identical(length(docs), n)
  expect_identical(docs[[n]], n)
  expect_identical(parse_yaml(inputs$anchors(n)), rep(seq_len(n), each = 2))
  expect_identical(length(parse_yaml(inputs$flow_keys(n))), n)
  repeated <- parse_yaml(inputs$repeated_keys(n))
  expect_identical(length(repeated), 100L)
  expect_identical(repeated[c("k1", "k0")], list(k1 = n - 99L, k0 = n))
  tagged <- parse_yaml(inputs$tag_directives(n))
  expect_identical(length(tagged), n)
  expect_identical(attr(tagged[[n]], "yaml_tag"), sprintf("tag:e.com,2000:%d/x", n))
})

test_that("100k keys, items and documents are written whole", {
  n <- 1e5
  values <- hostile_values
  expect_identical(parse_yaml(format_yaml(values$mapping(n))), values$mapping(n))
  expect_identical(parse_yaml(format_yaml(values$documents(n), multi = TRUE), multi = TRUE),
                   values$documents(n))
  expect_identical(parse_yaml(format_yaml(values$keyed(n))), values$keyed(n))
})
