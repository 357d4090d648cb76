# Loads keep memory for the next load; R releases it when idle, after each
# top-level call.

kept_memory_text <- paste0("key_", seq_len(2000), ": [value, ", seq_len(2000), "]", collapse = "\n")

test_that("a load keeps memory for the next one, and the release hands all of it back", {
  quorvel:::release_kept_memory()
  parse_yaml(kept_memory_text)
  expect_gt(quorvel:::release_kept_memory(), 0)
  expect_identical(quorvel:::release_kept_memory(), 0)
})

test_that("the package registers a task callback that releases the kept memory", {
  name <- quorvel:::kept_memory_callback_name
  expect_true(name %in% getTaskCallbackNames())
  parse_yaml(kept_memory_text)
  expect_true(quorvel:::release_kept_memory_when_idle(quote(x), NULL, TRUE, FALSE))
  expect_identical(quorvel:::release_kept_memory(), 0)
})

test_that("R releases the kept memory once a top-level call has ended", {
  skip_on_cran()
  rscript <- file.path(R.home("bin"), "Rscript")
  script <- tempfile(fileext = ".R")
  on.exit(unlink(script))
  # The first top-level call loads and reports what is kept within it; the
  # second one runs after the callback and finds nothing kept.
  writeLines(c(
    "library(quorvel)",
    sprintf("text <- %s", deparse1(kept_memory_text)),
    "{ parse_yaml(text); cat(quorvel:::release_kept_memory() > 0, '\\n') }",
    "invisible(parse_yaml(text))",
    "cat(quorvel:::release_kept_memory(), '\\n')"
  ), script)
  libs <- paste(.libPaths(), collapse = .Platform$path.sep)
  out <- system2(rscript, script, stdout = TRUE, stderr = TRUE, env = paste0("R_LIBS=", shQuote(libs)))
  expect_identical(trimws(out), c("TRUE", "0"))
})

test_that("the release holds under gctorture", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  parse_yaml("a: [1, 2]")
  gctorture(TRUE)
  first <- quorvel:::release_kept_memory()
  second <- quorvel:::release_kept_memory()
  gctorture(FALSE)
  expect_gt(first, 0)
  expect_identical(second, 0)
})
