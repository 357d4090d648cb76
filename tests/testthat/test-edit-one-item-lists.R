# Editing with values in I(): a vector in I() is a sequence, so it is equal to
# a one-item sequence of the original and is written as a sequence where the
# original had a scalar.

test_that("a vector in I() keeps a one-item sequence and makes a scalar a sequence", {
  push <- function(text) paste0("on:\n  push:\n    branches: ", text, "\nname: ci\n")
  wrap <- function(v) {
    v$on$push$branches <- I(v$on$push$branches)
    v
  }
  set_to <- function(value) function(v) {
    v$on$push$branches <- value
    v
  }
  cases <- list(
    "flow item kept" = list(push("[main]  # only main"), wrap, push("[main]  # only main")),
    "block item kept" = list(push("\n      - main"), wrap, push("\n      - main")),
    "scalar made a sequence" = list(push("main  # only main"), wrap,
                                    push(" # only main\n      - main")),
    "quoted scalar" = list(push("'main'"), wrap,
                           "on:\n  push:\n    branches:\n      - main\nname: ci\n"),
    "flow item changed" = list(push("[main]"), set_to(I("dev")), push("[dev]")),
    "block item changed" = list(push("\n      - main"), set_to(I("dev")), push("\n      - dev")),
    "emptied" = list(push("[main]"), set_to(I(character(0))), push("[]")),
    "in a flow mapping" = list("on: {branches: main}\n", function(v) {
      v$on$branches <- I("main")
      v
    }, "on: {branches: [main]}\n"),
    "a new entry" = list("name: ci\n", function(v) {
      v$args <- I("--check")
      v
    }, "name: ci\nargs:\n  - --check\n")
  )
  for (label in names(cases)) {
    case <- cases[[label]]
    result <- format_yaml(case[[2]](parse_yaml(case[[1]])), original = case[[1]])
    expect_identical(result, case[[3]], label = label)
  }
  # The same in a file edited in place.
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  writeLines(c("# CI", "volumes: ./data:/data  # host:container", "image: r-base"), path)
  config <- read_yaml(path)
  config$volumes <- I(config$volumes)
  write_yaml(config, path, preserve = TRUE)
  expect_identical(readLines(path), c("# CI", "volumes:  # host:container", "  - ./data:/data",
                                      "image: r-base"))
  expect_identical(read_yaml(path, simplify = FALSE)$volumes, list("./data:/data"))
})
