# Under `R CMD check --use-gct` R collects garbage at every allocation from
# the start, and loading testthat that way alone takes over an hour: the
# torture pauses while the libraries load and resumes for the tests, at every
# QUORVEL_GCT_STEP-th allocation (default 1, every allocation).
tortured <- gctorture(FALSE)
library(testthat)
library(quorvel)
if (tortured) gctorture2(as.integer(Sys.getenv("QUORVEL_GCT_STEP", "1")))

# QUORVEL_TESTS, a regular expression, runs only the test files it matches:
# `make check-gct` uses it to run a subset under gctorture.
only <- Sys.getenv("QUORVEL_TESTS")
test_check("quorvel", filter = if (nzchar(only)) only else NULL)
