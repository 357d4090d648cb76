# Tag handlers as the builder calls them: the documents of
# helper-handler-route.R, each with three kinds of handler on every tag and
# with and without simplify, must make the recorded values and call the
# handlers in the recorded order (fixtures/handler-route-expected.dput,
# recorded from the recursive conversion that the builder replaced).

test_that("handled documents make the recorded values and handler calls", {
  expected <- dget(test_path("fixtures", "handler-route-expected.dput"))
  at <- 0L
  for (document in handler_route_documents) {
    for (set in names(handler_route_sets)) {
      for (simplify in c(TRUE, FALSE)) {
        at <- at + 1L
        expect_identical(run_handler_route(document, set, simplify), expected[[at]],
                         info = paste(set, simplify, document))
      }
    }
  }
  expect_identical(at, length(expected))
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

test_that("R jumps through handlers, nested calls included, keep their values", {
  inner_fails <- function(v) parse_yaml("!boom x", handlers = list("!boom" = function(w) stop("inner")))
  cases <- list(
    # a handler's error caught outside: tryCatch gives its handler's value
    list(function() tryCatch(parse_yaml("[!h x]", handlers = list("!h" = function(v) stop("e"))),
                             error = function(e) "caught"), "caught"),
    # an error of a nested call caught inside the handler; the outer call goes on
    list(function() parse_yaml("[!h x, !h y]", handlers = list("!h" = function(v) {
      tryCatch(inner_fails(v), error = function(e) paste(v, conditionMessage(e)))
    })), list("x inner", "y inner")),
    # a restart invoked from a handler carries its value out of the call
    list(function() withRestarts(
      parse_yaml("{a: !h x}", handlers = list("!h" = function(v) invokeRestart("out", v))),
      out = function(value) paste("restart", value)), "restart x"),
    # after all of these, an ordinary call
    list(function() parse_yaml("{a: !h x}", handlers = list("!h" = toupper)), list(a = "X"))
  )
  for (case in cases) expect_identical(case[[1]](), case[[2]])
})
