## ----setup, include = FALSE---------------------------------------------------
knitr::opts_chunk$set(collapse = TRUE, comment = "#>")
library(quorvel)
has_yaml <- requireNamespace("yaml", quietly = TRUE)

## -----------------------------------------------------------------------------
str(parse_yaml("
null_values: [~, null]
logicals: [true, False, TRUE]
integers: [12, -7, 0o17, 0x1F, 007]
doubles: [1.5, 1e3, .inf, -.Inf, .nan]
big: 3000000000
strings: [yes, no, on, off, 1:30, 2026-01-02, '12']
"))

## -----------------------------------------------------------------------------
str(parse_yaml("
ints: [1, ~, 3]
mixed_numbers: [1, 2.5]
mixed_types: [1, a, true]
nulls: [~, ~]
empty: []
nested: [[1, 2], [a, b]]
"))
str(parse_yaml("[1, 2, 3]", simplify = FALSE))

## -----------------------------------------------------------------------------
str(parse_yaml("b: 1\na: 2\nb: 3"))
codes <- parse_yaml("200: OK\n404: Not Found\n? [x, y]\n: pair")
str(codes)

## -----------------------------------------------------------------------------
post <- "---\ntitle: Hello\ndraft: false\n---\n# A *Markdown* body: not YAML"
parse_yaml(post)
str(parse_yaml("--- 1\n--- [a, b]\n---\nk: v", multi = TRUE))

## -----------------------------------------------------------------------------
str(parse_yaml("defaults: &d {retries: 3}\nprod: *d"))

## -----------------------------------------------------------------------------
dbg_yaml("port: '8080'")

## -----------------------------------------------------------------------------
value <- list(
  name = "demo", version = "1.10", replicas = 3L, ratio = 0.25,
  enabled = TRUE, tags = c("web", "api"), owner = NULL, empty = character(0),
  motd = "Hello\nWorld\n"
)
cat(format_yaml(value))

## -----------------------------------------------------------------------------
cat(format_yaml(list(one = 1, third = 1 / 3, sum = 0.1 + 0.2, big = 1e20)))

## -----------------------------------------------------------------------------
path <- tempfile(fileext = ".yaml")
write_yaml(list(run = 1L, ok = TRUE), path)
write_yaml(list(run = 2L, ok = FALSE), path, append = TRUE)
cat(readLines(path), sep = "\n")
str(read_yaml(path, multi = TRUE))
unlink(path)

## -----------------------------------------------------------------------------
packed <- tempfile(fileext = ".yaml.gz")
con <- gzfile(packed, "w")
writeLines(c("name: demo", "country: NO"), con)
close(con)
str(read_yaml(packed))
con <- textConnection(c("a: 1", "b: [x, y]"))
str(read_yaml(con))
close(con)
unlink(packed)

## -----------------------------------------------------------------------------
x <- list(id = 7L, score = c(1.5, NA, 3), label = "true", when = "2026-01-02",
          nested = list(list(a = 1L), list()), text = "line 1\nline 2")
identical(parse_yaml(format_yaml(x)), x)

## -----------------------------------------------------------------------------
changes <- list(
  "NA of length 1"       = NA,
  "all-NA vector"        = c(NA, NA),
  "empty vector"         = integer(0),
  "named vector"         = c(a = 1L, b = 2L),
  "factor"               = factor(c("lo", "hi")),
  "Date"                 = as.Date("2026-01-02"),
  "matrix"               = matrix(1:4, 2),
  "tagged number"        = structure(5L, yaml_tag = "!n")
)
shown <- function(v) paste0("`", paste(deparse(v), collapse = " "), "`")
knitr::kable(data.frame(
  value = names(changes),
  written = vapply(changes, function(v) paste0("`", encodeString(format_yaml(v), quote = '"'), "`"), ""),
  read_back = vapply(changes, function(v) shown(parse_yaml(format_yaml(v))), ""),
  row.names = NULL
))

## -----------------------------------------------------------------------------
df <- data.frame(day = as.Date(c("2026-01-01", "2026-01-02")),
                 kind = factor(c("a", "b")))
text <- format_yaml(lapply(df, as.character))
cat(text)
back <- parse_yaml(text)
back$day <- as.Date(back$day)
back$kind <- factor(back$kind)
str(back)

## -----------------------------------------------------------------------------
v <- parse_yaml("origin: !point {x: 0, y: 0}\nblob: !!binary aGk=\nn: !!str 12")
str(v)
cat(format_yaml(v))

## -----------------------------------------------------------------------------
handlers <- list(
  "!point" = function(p) complex(real = p$x, imaginary = p$y),
  "!date" = as.Date,
  "tag:yaml.org,2002:timestamp" = function(s) as.POSIXct(s, tz = "UTC")
)
str(parse_yaml("a: !point {x: 1, y: 2}\nb: !date 2026-01-02\nc: !!timestamp 2026-01-02 10:30:00",
               handlers = handlers))

## -----------------------------------------------------------------------------
tagged_date <- function(d) structure(as.character(d), yaml_tag = "!date")
text <- format_yaml(list(b = tagged_date(as.Date("2026-01-02"))))
cat(text)
str(parse_yaml(text, handlers = handlers))

## -----------------------------------------------------------------------------
long <- paste(rep("The quick brown fox jumps over the lazy dog.", 3), collapse = " ")
cat(format_yaml(list(note = long), width = 40))
identical(parse_yaml(format_yaml(list(note = long), width = 40))$note, long)

## ---- error = TRUE------------------------------------------------------------
parse_yaml("a: [1, 2\nb: 3")
parse_yaml("n: !!int twelve")

## ---- error = TRUE------------------------------------------------------------
parse_yaml(paste0(strrep("[", 300), strrep("]", 300)))
deep <- list()
for (i in 1:1001) deep <- list(deep)
format_yaml(deep)

## ---- error = TRUE------------------------------------------------------------
bomb <- c("a: &a [x, x, x, x, x, x, x, x, x, x]",
          sprintf("%s: &%s [%s]", letters[2:9], letters[2:9],
                  vapply(letters[1:8], function(l) paste(rep(paste0("*", l), 10), collapse = ", "), "")))
parse_yaml(bomb)

## ----comparison, eval = has_yaml, echo = FALSE--------------------------------
cases <- list(
  list("yes / no / on",            quote(parse_yaml("[yes, no, on]")),        quote(yaml::yaml.load("[yes, no, on]"))),
  list("y / n",                    quote(parse_yaml("[y, n]")),               quote(yaml::yaml.load("[y, n]"))),
  list("leading-zero octal",       quote(parse_yaml("0755")),                 quote(yaml::yaml.load("0755"))),
  list("0o octal",                 quote(parse_yaml("0o755")),                quote(yaml::yaml.load("0o755"))),
  list("sexagesimal",              quote(parse_yaml("1:30")),                 quote(yaml::yaml.load("1:30"))),
  list("large integer",            quote(parse_yaml("12345678901")),          quote(yaml::yaml.load("12345678901"))),
  list("multi-document stream",    quote(parse_yaml("--- 1\n--- 2", multi = TRUE)), quote(yaml::yaml.load("--- 1\n--- 2"))),
  list("duplicate keys",           quote(parse_yaml("a: 1\na: 2")),           quote(yaml::yaml.load("a: 1\na: 2"))),
  list("non-string keys",          quote(parse_yaml("1: a")),                 quote(yaml::yaml.load("1: a"))),
  list("float precision, written", quote(format_yaml(0.1 + 0.2)),           quote(yaml::as.yaml(0.1 + 0.2))),
  list("float read back",          quote(parse_yaml(format_yaml(1 / 3)) == 1 / 3), quote(yaml::yaml.load(yaml::as.yaml(1 / 3)) == 1 / 3)),
  list("logicals written",         quote(format_yaml(c(TRUE, FALSE))),       quote(yaml::as.yaml(c(TRUE, FALSE)))),
  list("NA written",               quote(format_yaml(c(1L, NA))),            quote(yaml::as.yaml(c(1L, NA)))),
  list("string 'yes' written",     quote(format_yaml("yes")),                quote(yaml::as.yaml("yes"))),
  list("'NO', '1_000' written, read by yaml", quote(yaml::yaml.load(format_yaml(c("NO", "1_000")))), quote(yaml::yaml.load(yaml::as.yaml(c("NO", "1_000"))))),
  list("TRUE written by the other package, read back", quote(parse_yaml(yaml::as.yaml(TRUE))), quote(yaml::yaml.load(format_yaml(TRUE))))
)
run <- function(call) {
  warnings <- character(0)
  result <- withCallingHandlers(
    tryCatch(paste(deparse(eval(call)), collapse = " "),
             error = function(e) paste("Error:", conditionMessage(e))),
    warning = function(w) {
      warnings <<- c(warnings, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  if (length(warnings)) result <- paste0(result, " (warning: ", warnings[1], ")")
  result
}
code <- function(x) paste0("<code>", gsub("<", "&lt;", gsub("&", "&amp;", x, fixed = TRUE), fixed = TRUE), "</code>")
table <- data.frame(
  behaviour = vapply(cases, `[[`, "", 1),
  quorvel = vapply(cases, function(case) paste(code(deparse(case[[2]])), "<br>", code(run(case[[2]]))), ""),
  yaml = vapply(cases, function(case) paste(code(deparse(case[[3]])), "<br>", code(run(case[[3]]))), "")
)
knitr::kable(table, format = "html", escape = FALSE,
             col.names = c("Behaviour", "quorvel: code and result", "yaml: code and result"))

