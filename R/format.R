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
