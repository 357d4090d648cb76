# Differential run of two installed builds of quorvel: every result of
# parse_yaml (with its options), format_yaml of the values read, and seeded
# random edits through format_yaml(original =) must be the same in both.
#
#   Rscript tools/differential.R <old lib> <new lib> [corpus dir ...]
#
# Each build runs in a process of its own (library(quorvel, lib.loc =)), which
# saves its results with saveRDS; this process compares them and prints every
# difference with a reproducer. The inputs: every in.yaml of the YAML test
# suite (QUORVEL_SUITE, default /work/shared/yaml-test-suite), the *.yaml files
# of the corpus directories given (bench/gen_corpus.py, bench/gen_small_files.py
# write them), seeded mutations of the suite's inputs and seeded generated
# texts, and seeded R values for the writer alone. QUORVEL_DIFF_MUTANTS
# (default 6) mutants per suite input, QUORVEL_DIFF_EDITS (default 4) edits
# per value read, QUORVEL_DIFF_VALUES (default 3000) R values;
# QUORVEL_DIFF_SEED (default 1).
#
# The newer build is also held to the edit's promise: an edit that returns a
# text reads back as the edited value or as its plain formatting does.
#
#   Rscript tools/differential.R --run <lib> <out.rds> <inputs.rds>
# is the step each build's process runs.

args <- commandArgs(trailingOnly = TRUE)

# ---- inputs ---------------------------------------------------------------------

read_text <- function(path) {
  bytes <- readBin(path, "raw", file.size(path))
  text <- rawToChar(bytes[bytes != as.raw(0L)])
  Encoding(text) <- "UTF-8"
  text
}

# Pieces a mutation puts into a text: indicators, properties, and scalars
# that start like numbers, nulls and booleans in one schema or the other.
mutation_pieces <- c(
  "- ", ": ", "? ", "#", " # c", "\n", "\n  ", "\n\n", "\t", "&a ", "*a", "<<: ", "<<: *a",
  "!t ", "!!str ", "!!int ", "!!float ", "!!binary ", "!e!x ", "[", "]", "{", "}", ",", "'",
  "\"", "|", ">", "|-", "|+", ">2", "---\n", "...\n", "%YAML 1.2\n---\n", "~", "null", "Null",
  "true", "yes", "no", "on", "-0", "0", "-1", "+1", "007", "0o17", "0x1F", "0b101", "1_000",
  "2147483647", "2147483648", "-2147483648", "-2147483649", "9007199254740993",
  "123456789012345678901", "1e3", "1E-7", "1.5", ".5", "5.", "-.inf", ".nan", ".NaN",
  "0.1", "1.0e+308", "1e309", "4.9e-324", "3.141592653589793238", "1:30", "190:20:30",
  "2001-12-14", "2001-12-14t21:59:43.10-05:00", "\u00e9", "\u20ac", "\\u00e9", "\\n", "\\x41"
)

mutate_text <- function(text) {
  bytes <- utf8ToInt(text)
  if (length(bytes) == 0L) bytes <- utf8ToInt("a: 1\n")
  lines <- strsplit(text, "\n", fixed = TRUE)[[1L]]
  kind <- sample.int(8L, 1L, prob = c(rep(1, 6), 0.3, 0.3))
  out <- switch(kind,
    { # insert a piece
      at <- sample.int(length(bytes) + 1L, 1L) - 1L
      c(utf8ToInt(substr(text, 1L, at)), utf8ToInt(sample(mutation_pieces, 1L)),
        utf8ToInt(substr(text, at + 1L, nchar(text))))
    },
    { # delete a run of characters
      at <- sample.int(length(bytes), 1L)
      bytes[-seq(at, min(length(bytes), at + sample.int(4L, 1L) - 1L))]
    },
    { # repeat a line
      if (length(lines) == 0L) lines <- ""
      i <- sample.int(length(lines), 1L)
      utf8ToInt(paste(append(lines, lines[i], after = i), collapse = "\n"))
    },
    { # swap two lines
      if (length(lines) > 1L) {
        i <- sample.int(length(lines), 2L)
        lines[i] <- lines[rev(i)]
      }
      utf8ToInt(paste(lines, collapse = "\n"))
    },
    { # indent or dedent a line
      if (length(lines) == 0L) lines <- ""
      i <- sample.int(length(lines), 1L)
      lines[i] <- if (runif(1L) < 0.5) paste0("  ", lines[i]) else sub("^ ", "", lines[i])
      utf8ToInt(paste(lines, collapse = "\n"))
    },
    { # replace a word by a piece
      words <- gregexpr("[A-Za-z0-9.]+", text)[[1L]]
      if (words[1L] < 0L) return(mutate_text(paste0(text, "x")))
      i <- sample.int(length(words), 1L)
      start <- words[i]
      stop <- start + attr(words, "match.length")[i] - 1L
      utf8ToInt(paste0(substr(text, 1L, start - 1L), sample(mutation_pieces, 1L),
                       substr(text, stop + 1L, nchar(text))))
    },
    utf8ToInt(gsub("\n", sample(c("\r\n", "\r"), 1L, prob = c(4, 1)), text, fixed = TRUE)),
    c(0xFEFFL, bytes))
  intToUtf8(out)
}

# A scalar of a generated text: numbers, nulls and booleans of both schemas,
# repeated short strings (which the reading shares) and quoted forms.
generated_scalar <- function() {
  pool <- c(mutation_pieces[nchar(mutation_pieces) > 0L & !grepl("[][{}#&*!|>?,\n\t\"':%-]",
                                                              mutation_pieces)],
            "a", "b", "x", "key", "value", "'1'", "\"1\"", "\"\"", "''", "-", "-1.5e3",
            "0.000001", "123456.789", "99999999999", "1.7976931348623157e308", "1e-300",
            "12e", "0x", "+.inf", "-0.0", "0.0", "000", "1__0", "2e0", "1e22", "1e23",
            "0.30000000000000004", "100000000000000000000000", "NaN", "Inf", "TRUE", "FALSE")
  s <- sample(pool, 1L)
  if (runif(1L) < 0.1) s <- paste(sample(c("river", "stone", "9", "-"), sample.int(4L, 1L),
                                        TRUE), collapse = " ")
  s
}

generate_node <- function(depth, indent) {
  pad <- strrep(" ", indent)
  kind <- if (depth > 3L) 1L else sample.int(5L, 1L, prob = c(4, 2, 2, 1, 1))
  keys <- c("a", "b", "c", "id", "name", "value", "x", "<<", "1", "true", "~")
  switch(kind,
    paste0(" ", generated_scalar(), "\n"),
    { # block mapping, keys often repeating a sibling's
      n <- sample.int(4L, 1L)
      ks <- unique(sample(keys[seq_len(if (runif(1L) < 0.5) 3L else length(keys))], n, TRUE))
      paste0("\n", paste0(pad, ks, ":", vapply(ks, function(k) generate_node(depth + 1L,
                                                                           indent + 2L), ""),
                          collapse = ""))
    },
    { # block sequence
      n <- sample.int(4L, 1L)
      paste0("\n", paste0(pad, "-", vapply(seq_len(n), function(i) generate_node(depth + 1L,
                                                                             indent + 2L), ""),
                          collapse = ""))
    },
    { # flow sequence
      n <- sample.int(5L, 1L) - 1L
      paste0(" [", paste(vapply(seq_len(n), function(i) generated_scalar(), ""),
                         collapse = ", "), "]\n")
    },
    { # flow mapping
      n <- sample.int(3L, 1L)
      ks <- unique(sample(keys[1:4], n, TRUE))
      paste0(" {", paste0(ks, ": ", vapply(ks, function(k) generated_scalar(), ""),
                          collapse = ", "), "}\n")
    })
}

generate_text <- function() {
  docs <- sample.int(3L, 1L)
  body <- vapply(seq_len(docs), function(i) {
    n <- sample.int(6L, 1L)
    ks <- make.unique(sample(c("a", "b", "id", "name", "list", "k"), n, TRUE), "_")
    paste0(ks, ":", vapply(ks, function(k) generate_node(1L, 2L), ""), collapse = "")
  }, "")
  text <- paste(body, collapse = "---\n")
  if (runif(1L) < 0.3) text <- paste0("base: &a {x: 1, y: two}\n", text, "m:\n  <<: *a\n  y: 3\n")
  text
}

# Seeded R values for the writer alone: doubles at every scale and number of
# digits, integers, strings of every kind of byte and length, mapping names
# that nearly repeat each other, nested lists.
generated_double <- function(n) {
  if (n == 0L) return(double())
  digits <- sample(0:17, n, TRUE)
  scale <- 10^sample(-10:22, n, TRUE)
  x <- signif(runif(n, -1, 1) * scale, pmax(1L, digits))
  round6 <- runif(n) < 0.4
  for (i in which(round6)) x[i] <- round(runif(1L, -1e7, 1e7), sample(0:7, 1L))
  edge <- c(0.5, 0.05, 1e-7, 9.999995, 5e-7, 1234567.5, 2^53, 2^53 + 2, -0, NaN, Inf, -Inf,
            NA, .Machine$double.xmin, 5e-324, 1e21, 1e22, 1e15 + 0.3, 0.1 + 0.2, 1 / 3, 2 / 3,
            999999.9999995, 0.0000015, 4.35, 1.005, 2.675, 1e-6, 9.5e-7, 123456.123456,
            0.999999, 0.9999995, 1e300, 1.7976931348623157e308)
  pick <- runif(n) < 0.15
  x[pick] <- edge[sample.int(length(edge), sum(pick), TRUE)]
  x
}

generated_string <- function() {
  pieces <- c(letters[1:6], "A", "Z", "0", "1", "9", " ", "  ", ":", ": ", "#", " #", "-", "- ",
              "?", ",", "[", "]", "{", "}", "'", "\"", "\\", "|", ">", "!", "&", "*", "%",
              "@", "`", "\n", "\t", "\r", "\u00e9", "\u00a0", "\u2028", "\u0085", "\U0001F600",
              "\x7f", "\x01", "\ufeff", "\uffff", "null", "Null", "~", "true", "yes", "No",
              "on", "y", "n", "1e3", "0x1F", "0o7", ".inf", ".nan", "-.5", "1_0", "2001-12-14",
              "12:30", "---", "...", "=", "<<")
  k <- sample(c(0:4, 8, 20, 40, 70), 1L)
  s <- paste(sample(pieces, k, TRUE), collapse = "")
  if (runif(1L) < 0.1) s <- paste0(strrep("word ", sample(10:30, 1L)), s)
  s
}

generated_names <- function(n) {
  base <- sample(c("id", "name", "a", "ab", "abcdefgh", "abcdefghi", "x1", "x2", "k"), n, TRUE)
  near <- runif(n) < 0.3
  base[near] <- paste0(base[near], sample(c("", "x", "1", " "), sum(near), TRUE))
  base <- make.unique(base, "_")
  if (runif(1L) < 0.1) base[sample.int(n, 1L)] <- base[1L] # a duplicate name
  if (runif(1L) < 0.05) base[sample.int(n, 1L)] <- NA
  base
}

generated_value <- function(depth = 0L) {
  kind <- if (depth > 2L) sample.int(4L, 1L) else sample.int(6L, 1L)
  n <- sample(c(0:3, 5, 17), 1L)
  switch(kind,
    generated_double(n),
    { v <- sample(c(-2147483647L, -1L, 0L, 1L, 7L, 123456789L, 2147483647L, NA), n, TRUE); v },
    vapply(seq_len(n), function(i) generated_string(), ""),
    sample(c(TRUE, FALSE, NA), n, TRUE),
    { v <- lapply(seq_len(n), function(i) generated_value(depth + 1L))
      if (n > 0L && runif(1L) < 0.7) names(v) <- generated_names(n)
      v },
    { v <- lapply(seq_len(max(n, 1L)), function(i) generated_value(depth + 1L))
      names(v) <- generated_names(length(v))
      v })
}

# A number's text in any form the core and 1.1 schemas read, or nearly.
generated_number <- function() {
  digits <- function(k) paste(sample(0:9, k, TRUE), collapse = "")
  sign <- sample(c("", "-", "+"), 1L, prob = c(6, 3, 1))
  form <- sample.int(8L, 1L)
  switch(form,
    paste0(sign, digits(sample.int(20L, 1L))),
    paste0(sign, digits(sample(0:10, 1L)), ".", digits(sample(0:20, 1L))),
    paste0(sign, digits(sample.int(18L, 1L)), sample(c("e", "E"), 1L),
           sample(c("", "-", "+"), 1L), digits(sample.int(3L, 1L))),
    paste0(sign, digits(sample.int(3L, 1L)), ".", digits(sample.int(17L, 1L)), "e",
           sample(c("-", ""), 1L), sample(c(0:30, 290:330), 1L)),
    paste0(sign, sample(c("0x", "0o", "0b", "0"), 1L), digits(sample.int(12L, 1L))),
    paste0(sign, sample(c("214748364", "922337203685477580", "900719925474099"), 1L),
           sample(0:9, 1L)),
    paste0(sign, digits(sample.int(4L, 1L)), "_", digits(3L)),
    sample(c(".inf", ".Inf", "-.INF", ".nan", ".NaN", "0.", ".0", "1.e5", "1e", "-", "+.5",
             "1:20", "190:20:30.15", "0.0e0", "-0", "-0.0", "00", "1,000"), 1L))
}

collect_inputs <- function(corpus_dirs, seed, mutants) {
  suite <- Sys.getenv("QUORVEL_SUITE", "/work/shared/yaml-test-suite")
  paths <- sort(list.files(suite, pattern = "^in\\.yaml$", recursive = TRUE, full.names = TRUE))
  inputs <- list()
  for (p in paths) {
    inputs[[paste0("suite:", sub("/in\\.yaml$", "", substring(p, nchar(suite) + 2L)))]] <-
      read_text(p)
  }
  suite_inputs <- inputs
  for (dir in corpus_dirs) {
    for (p in sort(list.files(dir, pattern = "\\.yaml$", full.names = TRUE))) {
      inputs[[paste0("file:", p)]] <- read_text(p)
    }
  }
  set.seed(seed)
  for (id in names(suite_inputs)) {
    for (k in seq_len(mutants)) {
      text <- suite_inputs[[id]]
      for (step in seq_len(sample.int(3L, 1L))) text <- mutate_text(text)
      inputs[[sprintf("mutant:%s~%d", id, k)]] <- text
    }
  }
  for (k in seq_len(300L)) inputs[[sprintf("generated:%d", k)]] <- generate_text()
  for (k in seq_len(200L)) {
    numbers <- vapply(1:200, function(i) generated_number(), "")
    inputs[[sprintf("numbers:%d", k)]] <- if (k %% 2L == 0L) {
      paste0("- ", numbers, "\n", collapse = "")
    } else {
      paste0("[", paste(numbers, collapse = ", "), "]\n")
    }
  }
  for (k in seq_len(as.integer(Sys.getenv("QUORVEL_DIFF_VALUES", "3000")))) {
    inputs[[sprintf("value:%d", k)]] <- list(generated_value())
  }
  inputs
}

# ---- edits ------------------------------------------------------------------------

# A seeded random change of a value read: a scalar changed, an element
# removed, added or renamed, a collection turned into a scalar or back.
perturb <- function(v, depth = 0L) {
  n <- length(v)
  if (is.list(v) && n > 0L && depth < 6L && runif(1L) < 0.7) {
    i <- sample.int(n, 1L)
    v[[i]] <- perturb(v[[i]], depth + 1L)
    return(v)
  }
  choice <- sample.int(9L, 1L)
  if (is.null(v)) return(if (choice < 5L) "set" else list(a = 1L))
  switch(choice,
    if (is.atomic(v) && n > 0L) { # change one element
      i <- sample.int(n, 1L)
      v[i] <- switch(typeof(v), integer = v[i] + 1L, double = v[i] * 2 + 0.5,
                     character = paste0(v[i], "x"), logical = !v[i], v[i])
      v
    } else 7L,
    if (n > 0L) v[-sample.int(n, 1L)] else list(),
    { # add an element
      if (is.list(v) || !is.null(names(v))) {
        v[[paste0("new", sample.int(99L, 1L))]] <- sample(list(1L, "s", 2.5, TRUE, NULL,
                                                             c("p", "q"), "l\nm"), 1L)[[1L]]
        v
      } else if (is.atomic(v)) c(v, v[1L]) else v
    },
    if (!is.null(names(v)) && n > 0L) { # rename
      names(v)[sample.int(n, 1L)] <- paste0("renamed", sample.int(9L, 1L))
      v
    } else if (n > 1L) rev(v) else "r",
    if (n > 1L) v[sample.int(n)] else v, # reorder
    if (is.atomic(v) && n > 0L) { # NA of the vector's type
      v[sample.int(n, 1L)] <- NA
      v
    } else NA,
    "multi\nline\n",
    if (is.list(v)) list() else as.list(v),
    if (is.atomic(v) && n > 0L) { # a special double
      v <- as.double(v)
      v[sample.int(n, 1L)] <- sample(c(NaN, -0, Inf, 1e300, 0.1), 1L)
      v
    } else c(1.5, NaN))
}

# ---- one build's run --------------------------------------------------------------

capture <- function(expr) {
  warnings <- character()
  value <- tryCatch(withCallingHandlers(expr, warning = function(w) {
    warnings <<- c(warnings, conditionMessage(w))
    invokeRestart("muffleWarning")
  }), error = function(e) structure(list(class = class(e), message = conditionMessage(e)),
                                    class = "captured_error"))
  list(value = value, warnings = warnings)
}

option_sets <- list(
  default = list(),
  multi = list(multi = TRUE),
  raw = list(simplify = FALSE),
  rawmulti = list(simplify = FALSE, multi = TRUE),
  merge = list(merge = TRUE),
  yaml11 = list(version = "1.1"),
  handlers = list(multi = TRUE, handlers = list(
    "!t" = function(v) paste0("<", paste(unlist(v), collapse = ","), ">"),
    "tag:yaml.org,2002:binary" = function(v) nchar(v),
    "!foo" = function(v) if (is.character(v)) toupper(v) else length(v),
    "tag:yaml.org,2002:set" = function(v) names(v)))
)

run_build <- function(lib, out, inputs_path) {
  suppressPackageStartupMessages(library(quorvel, lib.loc = lib))
  inputs <- readRDS(inputs_path)
  edits <- as.integer(Sys.getenv("QUORVEL_DIFF_EDITS", "4"))
  results <- vector("list", length(inputs))
  names(results) <- names(inputs)
  violations <- list()
  for (id in names(inputs)) {
    text <- inputs[[id]]
    if (is.list(text)) {
      # An R value: written alone, folded, and as the one document of a
      # stream; what is written must read back as the value or as what the
      # writer documents for it (an NA name, an NA in a list).
      value <- text[[1L]]
      entry <- list(format = capture(format_yaml(value)),
                    "format:width" = capture(format_yaml(value, width = 20)),
                    "format:multi" = capture(format_yaml(list(value, 1L), multi = TRUE)))
      got <- entry$format$value
      if (is.character(got)) {
        back <- capture(parse_yaml(got))
        if (!identical(back$value, value)) {
          violations[[length(violations) + 1L]] <- list(id = id, set = "roundtrip",
                                                        edited = value, text = got)
        }
      }
      results[[id]] <- entry
      next
    }
    large <- nchar(text, "bytes") > 1e6
    sets <- option_sets
    if (!grepl("!", text, fixed = TRUE)) sets$handlers <- NULL
    if (!grepl("<<", text, fixed = TRUE)) sets$merge <- NULL
    if (large) sets <- sets[intersect(names(sets), c("default", "multi", "raw"))]
    entry <- list()
    for (set in names(sets)) {
      parsed <- capture(do.call(parse_yaml, c(list(text), sets[[set]])))
      entry[[paste0("parse:", set)]] <- parsed
      if (inherits(parsed$value, "captured_error") || set %in% c("handlers", "yaml11")) next
      multi <- isTRUE(sets[[set]]$multi)
      value <- parsed$value
      entry[[paste0("format:", set)]] <- capture(format_yaml(value, multi = multi))
      if (!set %in% c("default", "multi", "merge")) next
      merge <- set == "merge"
      seed <- sum(utf8ToInt(id) * seq_along(utf8ToInt(id))) %% 100000L
      set.seed(seed + match(set, names(option_sets)))
      for (k in seq_len(if (large) 1L else edits)) {
        edited <- perturb(value)
        got <- capture(format_yaml(edited, multi = multi, original = text, merge = merge))
        entry[[sprintf("edit:%s:%d", set, k)]] <- c(got, list(edited = edited))
        if (!inherits(got$value, "captured_error")) {
          back <- capture(parse_yaml(got$value, multi = multi, merge = merge))
          plain <- capture(parse_yaml(format_yaml(edited, multi = multi), multi = multi,
                                      merge = merge))
          if (!identical(back$value, edited) && !identical(back$value, plain$value)) {
            violations[[length(violations) + 1L]] <- list(id = id, set = set, edited = edited,
                                                          text = got$value)
          }
        }
      }
    }
    results[[id]] <- entry
  }
  saveRDS(list(results = results, violations = violations), out)
}

if (length(args) >= 1L && args[1L] == "--run") {
  run_build(args[2L], args[3L], args[4L])
  quit(save = "no")
}

# ---- comparison --------------------------------------------------------------------

same_result <- function(a, b) {
  if (inherits(a$value, "captured_error") || inherits(b$value, "captured_error")) {
    return(identical(unclass(a$value), unclass(b$value)) && identical(a$warnings, b$warnings))
  }
  identical(a$value, b$value) && identical(a$warnings, b$warnings) &&
    identical(a$edited, b$edited)
}

show <- function(x) paste(deparse(x, control = c("keepNA", "keepInteger", "niceNames",
                                                 "showAttributes")), collapse = "\n")

reproducer <- function(id, key, text, edited) {
  if (is.list(text) && startsWith(id, "value:")) {
    return(sprintf("v <- %s\n%s", show(text[[1L]]),
                   switch(key, format = "format_yaml(v)", "format:width" = "format_yaml(v, width = 20)",
                          "format:multi" = "format_yaml(list(v, 1L), multi = TRUE)")))
  }
  call <- strsplit(key, ":", fixed = TRUE)[[1L]]
  set <- option_sets[[call[2L]]]
  opts <- if (length(set)) paste0(", ", paste(names(set), vapply(set, function(o)
    if (is.list(o)) "<handlers>" else show(o), ""), sep = " = ", collapse = ", ")) else ""
  if (nchar(text) > 2000L) txt <- sprintf("x <- <input %s>", id) else
    txt <- sprintf("x <- %s", show(text))
  switch(call[1L],
    parse = sprintf("%s\nparse_yaml(x%s)", txt, opts),
    format = sprintf("%s\nformat_yaml(parse_yaml(x%s)%s)", txt, opts, opts),
    edit = sprintf("%s\nv <- %s\nformat_yaml(v, original = x%s)", txt,
                   if (is.null(edited)) "?" else show(edited), opts))
}

main <- function(args) {
  old_lib <- normalizePath(args[1L])
  new_lib <- normalizePath(args[2L])
  seed <- as.integer(Sys.getenv("QUORVEL_DIFF_SEED", "1"))
  mutants <- as.integer(Sys.getenv("QUORVEL_DIFF_MUTANTS", "6"))
  inputs <- collect_inputs(args[-(1:2)], seed, mutants)
  dir <- tempfile("quorvel-diff")
  dir.create(dir)
  inputs_path <- file.path(dir, "inputs.rds")
  saveRDS(inputs, inputs_path)
  script <- normalizePath(sub("^--file=", "", grep("^--file=", commandArgs(FALSE),
                                                   value = TRUE)[1L]))
  outs <- file.path(dir, c("old.rds", "new.rds"))
  for (i in 1:2) {
    status <- system2(file.path(R.home("bin"), "Rscript"),
                      c(shQuote(script), "--run", shQuote(c(old_lib, new_lib)[i]),
                        shQuote(outs[i]), shQuote(inputs_path)))
    if (status != 0L) stop("the run of ", c(old_lib, new_lib)[i], " failed")
  }
  old <- readRDS(outs[1L])
  new <- readRDS(outs[2L])
  checked <- 0L
  differences <- 0L
  for (id in names(inputs)) {
    keys <- union(names(old$results[[id]]), names(new$results[[id]]))
    for (key in keys) {
      checked <- checked + 1L
      a <- old$results[[id]][[key]]
      b <- new$results[[id]][[key]]
      if (!is.null(a) && !is.null(b) && same_result(a, b)) next
      differences <- differences + 1L
      cat(sprintf("\n== %s %s\n", id, key))
      cat("reproducer:\n", reproducer(id, key, inputs[[id]], (if (is.null(b)) a else b)$edited),
          "\n", sep = "")
      cat("old: ", if (is.null(a)) "<not run>" else show(a[c("value", "warnings")]), "\n",
          sep = "")
      cat("new: ", if (is.null(b)) "<not run>" else show(b[c("value", "warnings")]), "\n",
          sep = "")
    }
  }
  roundtrip <- function(v) v$set == "roundtrip"
  old_trips <- vapply(old$violations, roundtrip, NA)
  new_trips <- vapply(new$violations, roundtrip, NA)
  old_seen <- vapply(old$violations[old_trips], function(v) v$id, "")
  for (v in new$violations[new_trips]) {
    if (v$id %in% old_seen) next
    cat(sprintf("\n== a value written does not read back (new build only): %s\n", v$id))
    cat("v <- ", show(v$edited), "\nformat_yaml(v)\n", "returned: ", show(v$text), "\n", sep = "")
  }
  cat(sprintf("\nvalues whose plain formatting does not read back as them: old %d, new %d\n",
              sum(old_trips), sum(new_trips)))
  old$violations <- old$violations[!old_trips]
  new$violations <- new$violations[!new_trips]
  for (v in new$violations) {
    cat(sprintf("\n== edit does not read back (new build): %s %s\n", v$id, v$set))
    cat(reproducer(v$id, paste0("edit:", v$set), inputs[[v$id]], v$edited), "\n")
    cat("returned: ", show(v$text), "\n")
  }
  cat(sprintf(paste("\n%d inputs, %d results compared, %d differences; %d edits of the old",
                    "build and %d of the new one that do not read back\n"),
              length(inputs), checked, differences, length(old$violations),
              length(new$violations)))
  unlink(dir, recursive = TRUE)
}

if (length(args) >= 2L) main(args) else
  cat("usage: Rscript tools/differential.R <old lib> <new lib> [corpus dir ...]\n")
