# What we write must read back the same in YAML 1.1 readers: the yaml package
# (libyaml with 1.1 resolution, used by rmarkdown, knitr, pkgdown and config)
# turns plain yes, NO, 12:30, 1_000, 0b101 or << into TRUE, FALSE, numbers and
# merges. Every string such a reader would change is written double-quoted,
# as a value and as a key; everything else keeps its plain form.

# Strings that a YAML 1.1 reader does not read as strings (YAML 1.2 reads
# most of them as strings; ".nan" and "+.inf" it reads as numbers too).
yaml11_changed <- c(
  # booleans
  "y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO",
  "on", "On", "ON", "off", "Off", "OFF",
  # integers: binary, octal with a leading 0, separators, sexagesimal
  "0b101", "-0b1_0", "017", "-017", "0_17", "1_000", "+1_0", "1,000", "0x1_F", "1:30",
  "-1:30", "190:20:30", "12:30",
  # floats: sexagesimal, separators, a bare point, the infinities and NaN
  "1:30.5", "1_000.5", "1.5e+3", ".", "+.", "._5", ".nan", ".NAN", "+.inf",
  # timestamps
  "2001-12-14", "2001-12-14t21:59:43.10-05:00", "2001-12-14 21:59:43.10 -5",
  "2001-12-14T21:59:43Z",
  # merge and value keys
  "<<", "="
)

# Look-alikes that no YAML 1.1 form matches: they stay plain.
yaml11_plain <- c("yES", "nO", "ye", "yess", "o", "of", "Norway", "nope", "0b", "0b2", "0x",
                  "_1", "12:60", "1:300", "1.2.3", "..", "+.nan", ".Nan", "2001-1-4",
                  "2001-12-14 21:59", "<", "<<<", "==", "x - y", "1-2")

test_that("strings a YAML 1.1 reader would change are quoted, as values and as keys", {
  for (text in yaml11_changed) {
    quoted <- paste0("\"", text, "\"")
    expect_identical(format_yaml(text), quoted, info = text)
    expect_identical(format_yaml(setNames(list(1L), text)), paste0(quoted, ": 1"), info = text)
    expect_identical(format_yaml(list(k = c(text, "b"))), paste0("k:\n  - ", quoted, "\n  - b"),
                     info = text)
  }
  for (text in yaml11_plain) {
    expect_identical(format_yaml(text), text, info = text)
    expect_identical(format_yaml(setNames(list(1L), text)), paste0(text, ": 1"), info = text)
  }
})

# Short strings of the characters these forms are made of: digits, signs,
# ':', '_', '.', '-', ',' and the letters of the words.
random_yaml11_strings <- function(count) {
  alphabet <- c(strsplit("0123456789+-:_.,", "")[[1]], "0", "1", "5", ".", ":",
                strsplit("yesnoftrulYESNOFTRULbxZ", "")[[1]])
  vapply(seq_len(count), function(i) {
    paste(sample(alphabet, sample.int(7, 1), replace = TRUE), collapse = "")
  }, "")
}

test_that("the yaml package reads back every string we write, and so do we", {
  skip_if_not_installed("yaml")
  set.seed(20261217)
  texts <- unique(c(yaml11_changed, yaml11_plain, random_yaml11_strings(3000)))
  read_by_yaml <- function(text) suppressWarnings(yaml::yaml.load(text))
  # The written texts that read back as something else, by reader and role.
  misread <- list(yaml_value = character(), yaml_key = character(),
                  ours_value = character(), ours_key = character())
  for (text in texts) {
    value <- format_yaml(text)
    keyed <- format_yaml(setNames(list(text), text))
    if (!identical(read_by_yaml(value), text)) misread$yaml_value <- c(misread$yaml_value, value)
    if (!identical(parse_yaml(value), text)) misread$ours_value <- c(misread$ours_value, value)
    if (!identical(read_by_yaml(keyed), setNames(list(text), text)))
      misread$yaml_key <- c(misread$yaml_key, keyed)
    if (!identical(parse_yaml(keyed), setNames(list(text), text)))
      misread$ours_key <- c(misread$ours_key, keyed)
  }
  for (role in names(misread)) expect_identical(misread[[role]], character(), label = role)
  # A whole front matter, as rmarkdown would read it.
  front <- list(title = "Report", country = "NO", answer = "yes", time = "12:30",
                size = "1_000", flags = "0b101", date = "2001-12-14", merge = "<<")
  expect_identical(read_by_yaml(format_yaml(front)), front)
  expect_identical(parse_yaml(format_yaml(front)), front)
})
