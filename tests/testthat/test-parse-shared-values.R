# Values read share vectors between lists (a names vector repeated by the
# records of a sequence, the vector of a short string met before): R copies
# a shared vector before any change to it, so a change made through any of
# R's replacement paths at one place of a value never shows at another, and
# a value is identical() to its serialized copy, which shares nothing.

test_that("a change at one place of a value read never reaches another", {
  texts <- c(
    "a: x\nb: x\nc: [x, 1]\nd: [x, 2]\ne: {k: x, m: 1}\nf: {k: x, m: 1}\ng: {k: y, m: 2}\n",
    "- {id: 1, name: x, tags: [a, b]}\n- {id: 2, name: x, tags: [a, 1]}\n- {id: 3, name: y}\n",
    "- id: 1\n  v: ab\n  w: [ab, 1]\n- id: 2\n  v: ab\n  w: [ab, 2]\n",
    "r: &a {p: v, q: [v, 1]}\ns: *a\nt:\n  <<: *a\n  q: [v, 2]\n",
    "l: [x, 1]\nm: [!t x, 1]\nn: {k: x}\no: !t {k: x}\np: [x, !t x]\n"
  )
  options <- list(list(), list(merge = TRUE, multi = TRUE), list(simplify = FALSE),
                  list(handlers = list("!t" = function(v) v)))
  changes <- list(
    element = function(v) {
      if (is.atomic(v) && length(v) > 0L) v[1] <- if (is.character(v)) "z" else 99L
      v
    },
    name = function(v) {
      if (length(names(v)) > 0L) names(v)[1] <- "q"
      v
    },
    attribute = function(v) if (is.null(v)) v else structure(v, k = "set"),
    removal = function(v) {
      if (is.list(v) && length(v) > 1L) v[[2]] <- NULL
      v
    },
    encoding = function(v) {
      if (is.character(v) && length(v) > 0L) Encoding(v) <- "latin1"
      v
    },
    substring = function(v) {
      if (is.character(v) && length(v) > 0L && nchar(v[1]) > 0L) substr(v[1], 1, 1) <- "Z"
      v
    }
  )
  # `x` changed by `change` at `path`, through a replacement on a variable,
  # on a binding of an environment, or on a copy in a function's frame.
  change_at <- function(x, path, change, way) {
    switch(way,
      variable = {
        x[[path]] <- change(x[[path]])
        x
      },
      environment = {
        e <- new.env()
        e$x <- x
        rm(x)
        e$x[[path]] <- change(e$x[[path]])
        e$x
      },
      frame = (function(y) {
        y[[path]] <- change(y[[path]])
        y
      })(x))
  }
  paths <- function(x, prefix = integer()) {
    found <- list(prefix)
    if (is.list(x)) {
      for (i in seq_along(x)) found <- c(found, paths(x[[i]], c(prefix, i)))
    }
    found
  }
  for (text in texts) {
    for (option in options) {
      x <- do.call(parse_yaml, c(list(text), option))
      copy <- unserialize(serialize(x, NULL))
      expect_identical(x, copy)
      file <- tempfile(fileext = ".rds")
      saveRDS(x, file)
      expect_identical(readRDS(file), x)
      unlink(file)
      # Every place, change and way whose result is not the copy's.
      wrong <- character()
      for (path in paths(x)[-1L]) {
        for (name in names(changes)) {
          for (way in c("variable", "environment", "frame")) {
            changed <- change_at(x, path, changes[[name]], way)
            expected <- change_at(copy, path, changes[[name]], "variable")
            if (!identical(changed, expected) || !identical(x, copy)) {
              wrong <- c(wrong, paste(deparse(path), name, way))
            }
          }
        }
      }
      expect_identical(wrong, character(), label = text)
    }
  }
})
