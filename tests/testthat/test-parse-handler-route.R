# The explicit-stack builder calls tag handlers itself; the recursive
# conversion (QUORVEL_RECURSIVE_HANDLER_ROUTE=1) is what it replaces. Both must
# make the same values and call the handlers in the same order.

test_that("the builder's handler calls match the recursive conversion's", {
  for (document in handler_route_documents) {
    for (set in names(handler_route_sets)) {
      for (simplify in c(TRUE, FALSE)) {
        withr::local_envvar(QUORVEL_RECURSIVE_HANDLER_ROUTE = "1")
        old <- run_handler_route(document, set, simplify)
        withr::local_envvar(QUORVEL_RECURSIVE_HANDLER_ROUTE = NA)
        new <- run_handler_route(document, set, simplify)
        expect_identical(new, old, info = paste(set, simplify, document))
      }
    }
  }
})

test_that("values a handler replaced leave no string behind for later values", {
  skip_if_not(gctorture_wanted(), "set QUORVEL_GCTORTURE=1 to run")
  # The first mapping's names are made, then dropped by its handler: the
  # second mapping's names, the same texts, must be strings that are alive.
  text <- "[!drop {alpha: 1, beta: [x]}, {alpha: 2, beta: [y]}, !keep {alpha: 3}]"
  handlers <- list("!drop" = function(v) NULL, "!keep" = function(v) v)
  gctorture(TRUE)
  value <- parse_yaml(text, handlers = handlers)
  gctorture(FALSE)
  expect_identical(value, list(NULL, list(alpha = 2L, beta = "y"), list(alpha = 3L)))
})
