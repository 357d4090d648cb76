#' Format R values as YAML text, or write them to a file
#'
#' Writes `NULL`, logical, integer, double and character vectors and lists (with
#' the attributes `yaml_tag` and `yaml_keys` that [parse_yaml()] sets) as
#' block-style YAML with two spaces per level.
#'
#' @param value The R value to write.
#' @param multi `FALSE` to write `value` as one document; `TRUE` to write each
#'   element of the unnamed list `value` as a document of its own.
#' @param width `NULL` or `Inf` for no limit, or the line width (a single
#'   number of at least 1) to which long strings are folded.
#' @return `format_yaml()`: the YAML text as a single string. A single
#'   document comes without the leading `---` line and without a final line
#'   break.
#' @section Round trip:
#' `parse_yaml(format_yaml(x))` is `identical()` to `x`, whatever the `width`,
#' for every `x` built only from:
#' * `NULL`, and logical, integer, double and character vectors of length 1
#'   that are not `NA` (doubles include `NaN`, `Inf` and `-Inf`; strings may
#'   hold any character R allows: control characters, line breaks, leading and
#'   trailing spaces, U+FEFF, words and numbers that YAML would read as other
#'   types);
#' * vectors of those four types of length 2 or more, not all `NA`;
#' * named lists whose names are distinct and not `NA`, including the empty
#'   named list;
#' * unnamed lists that `simplify` leaves lists: empty, or holding a list, a
#'   vector of length 2 or more, a value with `yaml_tag`, or scalars of types
#'   that do not combine (logical or character with another type);
#' * lists with a `yaml_keys` attribute as [parse_yaml()] makes them: a list of
#'   distinct keys from this domain, at least one of them not a string, and
#'   names holding each string key and `""` for the others;
#' * a `yaml_tag`, on any of these except `NULL` and length-1 vectors that are
#'   not strings, that is `"!"` followed by text that does not begin with `"!"`
#'   or `"<"`, or `"tag:yaml.org,2002:"` followed by a name other than `str`,
#'   `int`, `float`, `bool`, `null`, `seq` and `map`, or any other text that
#'   does not begin with `"!"`, in each case without white space at either end
#'   (characters that may not stand in a tag are written as %-escapes);
#'
#' nested at most 1000 collections deep (lists, and vectors of length other
#' than 1), the most that [parse_yaml()] reads. With `simplify = FALSE` the
#' domain is the same without vectors of length 2 or more, and with every
#' unnamed list. Everything else changes on the way: other attributes (names
#' of vectors, classes, dimensions) are dropped, a factor becomes its codes,
#' `NA` of length 1 comes back as `NULL`, an all-`NA` vector as a list of
#' `NULL`, an empty vector as `list()`, an `NA` name as `""` with `yaml_keys`,
#' a tagged number or logical as a tagged string, and a tag written `"!!x"` as
#' `"tag:yaml.org,2002:x"`.
#'
#' A single document that ends with a literal or folded block whose string
#' ends with one line feed keeps a final line break, so that the line feed is
#' read back.
#' @export
#' @examples
#' cat(format_yaml(list(name = "quorvel", versions = c(1L, 2L))), "\n")
#' cat(format_yaml(list(1, "two"), multi = TRUE))
format_yaml <- function(value, multi = FALSE, width = NULL) {
  .Call(C_format_yaml_native, value, multi, width)
}

#' @rdname format_yaml
#' @param path `NULL` to print on the console, or the path of the file to write;
#'   a leading `~` is expanded.
#' @param append `TRUE` to append to the file, `FALSE` to replace it.
#' @return `write_yaml()`: `value`, invisibly. Every document written starts
#'   with a `---` line and ends with a line break.
#' @export
#' @examples
#' write_yaml(list(a = 1L, b = c("x", "y")))
#' path <- tempfile(fileext = ".yaml")
#' write_yaml(list(run = 1L), path)
#' write_yaml(list(run = 2L), path, append = TRUE)
#' read_yaml(path, multi = TRUE)
write_yaml <- function(value, path = NULL, multi = FALSE, width = NULL, append = FALSE) {
  invisible(.Call(C_write_yaml_native, value, path, multi, width, append))
}
