# Interrupts in the middle of long calls: a processor-time limit
# (setTimeLimit) ends a large parse, read, format or write. The call fails
# with R's own error, the next call works, and repeated interrupted calls keep
# nothing alive: R's heap does not grow with them, as it would if the partial
# results stayed protected.
#
# The large inputs below take long to make and to convert: not on CRAN
# (`make test` sets NOT_CRAN and runs them).
skip_on_cran()

# R's heap in use after a full collection, in MB.
heap_used <- function() sum(gc(full = TRUE)[, 2])

# Runs `call` under a processor-time limit of `seconds` and gives its error
# message, or "finished" when it was not interrupted. The limit is a small
# fraction of what each call below needs even on a fast, idle machine (the
# native code asks R about interrupts every 65,536 events or elements), so the
# interrupt always falls inside the call.
interrupted <- function(call, seconds = 0.01) {
  on.exit(setTimeLimit())
  setTimeLimit(cpu = seconds, transient = TRUE)
  tryCatch({
    call()
    "finished"
  }, error = conditionMessage)
}

# Each row: the interrupted call, the call that must work afterwards and its value.
# Large enough that even an idle, fast machine spends many times the limit on
# each call, so the interrupt cannot miss.
items <- 8e5
big_text <- paste0("- [", seq_len(items), ", x]", collapse = "\n")
# Formatting is faster than parsing: ten times the items, sharing one element.
big_value <- rep(list(list(1L, "x")), 10 * items)
big_file <- tempfile(fileext = ".yaml")
writeLines(big_text, big_file)
out_file <- tempfile(fileext = ".yaml")
# A handler on every item that sets the limit on its first call, so the
# interrupt falls inside the conversion, with part of the result built.
limit_in_conversion <- function() {
  armed <- FALSE
  list("!x" = function(v) {
    if (!armed) {
      armed <<- TRUE
      setTimeLimit(cpu = 0.01, transient = TRUE)
    }
    v
  })
}
tagged_text <- paste0("- !x ", seq_len(items), collapse = "\n")

rows <- list(
  parse = list(call = function() parse_yaml(big_text, simplify = FALSE),
               after = function() parse_yaml("- [1, x]\n- [2, y]", simplify = FALSE),
               value = list(list(1L, "x"), list(2L, "y"))),
  parse_in_conversion = list(
    call = function() parse_yaml(tagged_text, handlers = limit_in_conversion()),
    after = function() parse_yaml("[!x 1]", handlers = list("!x" = as.integer)),
    value = list(1L)),
  read = list(call = function() read_yaml(big_file),
              after = function() read_yaml(big_file)[[items]],
              value = list(as.integer(items), "x")),
  dump = list(call = function() {
                 sink(nullfile())
                 on.exit(sink())
                 dbg_yaml(big_text)
               },
               after = function() capture.output(dbg_yaml("[1, x]")),
               value = c("[", "    Sequence(", "        [", "            Value(",
                         "                Integer(", "                    1,", "                ),",
                         "            ),", "            Value(", "                String(",
                         "                    \"x\",", "                ),", "            ),",
                         "        ],", "    ),", "]")),
  format = list(call = function() format_yaml(big_value),
                after = function() format_yaml(list(a = 1L)),
                value = "a: 1"),
  write = list(call = function() write_yaml(big_value, out_file),
               after = function() readLines(out_file),
               value = "untouched")
)

test_that("interrupted calls fail with R's error, and the next call works", {
  for (label in names(rows)) {
    row <- rows[[label]]
    writeLines("untouched", out_file)
    expect_identical(interrupted(row$call), "reached CPU time limit", label = label)
    expect_identical(row$after(), row$value, label = paste("after", label))
  }
})

test_that("repeated interrupted calls keep nothing alive", {
  for (label in names(rows)) {
    row <- rows[[label]]
    interrupted(row$call)
    before <- heap_used()
    for (i in 1:3) interrupted(row$call)
    grown <- heap_used() - before
    expect_lt(grown, 1, label = sprintf("%s: R's heap grew by %.1f MB", label, grown))
  }
  # The uninterrupted call, for scale: its result alone is far larger.
  result_mb <- as.numeric(object.size(parse_yaml(big_text, simplify = FALSE))) / 2^20
  expect_gt(result_mb, 10)
})

unlink(c(big_file, out_file))
