library(testthat)
library(quorvel)

# QUORVEL_TESTS, a regular expression, runs only the test files it matches:
# `make check-gct` uses it to run a subset under gctorture.
only <- Sys.getenv("QUORVEL_TESTS")
test_check("quorvel", filter = if (nzchar(only)) only else NULL)
