# Semantics against real data: every valid case of the YAML test suite that
# comes with the JSON it stands for must convert to that JSON's value, read by
# the YAML 1.2 core schema. The suite is kept in the repository in
# tests/yaml-test-suite, outside the package tarball; the check is skipped
# where it cannot be found (set QUORVEL_YAML_TEST_SUITE to its folder when the
# tests run away from the source tree).

suite_dir <- function() {
  candidates <- c(Sys.getenv("QUORVEL_YAML_TEST_SUITE"),
                  file.path(test_path(), "..", "yaml-test-suite"),
                  file.path(test_path(), "..", "..", "..", "shared", "yaml-test-suite"))
  for (dir in candidates[nzchar(candidates)]) {
    if (dir.exists(dir)) return(normalizePath(dir))
  }
  ""
}

# The top-level values of a text holding several JSON texts one after another.
split_json_values <- function(text) {
  chars <- strsplit(text, "")[[1]]
  values <- character(0)
  depth <- 0
  start <- 0
  in_string <- FALSE
  escaped <- FALSE
  emit <- function(from, to) values <<- c(values, paste(chars[from:to], collapse = ""))
  for (i in seq_along(chars)) {
    ch <- chars[[i]]
    if (in_string) {
      if (escaped) {
        escaped <- FALSE
      } else if (ch == "\\") {
        escaped <- TRUE
      } else if (ch == "\"") {
        in_string <- FALSE
        if (depth == 0) {
          emit(start, i)
          start <- 0
        }
      }
    } else if (ch %in% c(" ", "\n", "\r", "\t")) {
      if (start > 0 && depth == 0) {
        emit(start, i - 1)
        start <- 0
      }
    } else {
      if (start == 0) start <- i
      if (ch == "\"") {
        in_string <- TRUE
      } else if (ch %in% c("[", "{")) {
        depth <- depth + 1
      } else if (ch %in% c("]", "}")) {
        depth <- depth - 1
        if (depth == 0) {
          emit(start, i)
          start <- 0
        }
      }
    }
  }
  if (start > 0) emit(start, length(chars))
  values
}

# JSON object keys are text: a non-string YAML key compares by its JSON text.
key_text <- function(key) {
  if (is.character(key) && length(key) == 1) return(key)
  if (is.null(key)) return("null")
  if (is.logical(key) && length(key) == 1) return(tolower(as.character(key)))
  if (is.numeric(key) && length(key) == 1) return(format(key, digits = 17))
  "<collection>"
}

# Both sides in one form: numbers as doubles (JSON does not tell 1 from 1.0),
# tags dropped (JSON has none), non-string keys as their text.
normalize <- function(value) {
  if (is.null(value)) return(NULL)
  if (is.list(value)) {
    keys <- attr(value, "yaml_keys", exact = TRUE)
    value_names <- if (is.null(keys)) names(value) else vapply(keys, key_text, "")
    result <- lapply(value, normalize)
    attributes(result) <- NULL
    if (!is.null(value_names)) names(result) <- value_names
    return(result)
  }
  if (is.numeric(value)) value <- as.double(value)
  attributes(value) <- NULL
  value
}

read_utf8 <- function(path) {
  bytes <- readBin(path, "raw", file.info(path)$size)
  text <- rawToChar(bytes)
  Encoding(text) <- "UTF-8"
  text
}

# Cases whose YAML and JSON legitimately hold different values.
known_differences <- c(
  # The JSON lists the keys as "d", "a"; the text has them as a, d, and a
  # mapping keeps the order of its text.
  "RR7F"
)

test_that("valid test-suite cases convert to the value of their JSON", {
  dir <- suite_dir()
  skip_if(!nzchar(dir), "the YAML test suite is not available")
  inputs <- list.files(dir, pattern = "^in\\.yaml$", recursive = TRUE, full.names = TRUE)
  checked <- 0
  for (input in inputs) {
    case_dir <- dirname(input)
    case <- substring(case_dir, nchar(dir) + 2)
    if (file.exists(file.path(case_dir, "error"))) next
    json_path <- file.path(case_dir, "in.json")
    if (!file.exists(json_path)) next
    expected <- lapply(split_json_values(read_utf8(json_path)), function(json) {
      jsonlite::fromJSON(json, simplifyVector = FALSE)
    })
    actual <- tryCatch(parse_yaml(read_utf8(input), multi = TRUE, simplify = FALSE),
                       error = function(e) paste("error:", conditionMessage(e)))
    same <- identical(normalize(actual), normalize(expected))
    if (case %in% known_differences) {
      expect_false(same, info = paste(case, "is listed as a known difference but agrees"))
    } else {
      expect_true(same, info = paste(case, "differs from its JSON"))
    }
    checked <- checked + 1
  }
  expect_gt(checked, 100)
})
