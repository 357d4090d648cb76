#' Parse YAML text or a YAML file into R values
#'
#' Reads a YAML 1.2 stream. Scalars are resolved by the YAML 1.2 core schema
#' into `NULL`, logical, integer, double or character values; sequences become
#' unnamed lists, mappings named lists. A tagged node keeps its tag in the
#' attribute `yaml_tag`; a mapping with a key other than a string keeps its
#' keys in the attribute `yaml_keys`.
#'
#' @param text A character vector of YAML text. Several elements are read as
#'   one text with a line feed between consecutive elements.
#' @param path The path of a UTF-8 YAML file; a leading `~` is expanded.
#' @param multi `TRUE` to read every document of the stream into a list with
#'   one element per document; `FALSE` to read only the first document.
#' @param simplify `TRUE` to turn sequences of scalars of one type into atomic
#'   vectors; `FALSE` to keep every sequence a list.
#' @param handlers `NULL`, or a named list of functions keyed by tag, each
#'   turning the R value of a node with that tag into a value of your own.
#' @return With `multi = FALSE`, the value of the first document, or `NULL` when
#'   there is none. With `multi = TRUE`, a list of the documents' values.
#' @export
#' @examples
#' parse_yaml("a: [1, 2]\nb: text")
#' parse_yaml(c("- 1", "- 2.5", "- x"), simplify = FALSE)
#' parse_yaml("--- 1\n--- 2", multi = TRUE)
#' parse_yaml("when: !date 2026-01-02",
#'            handlers = list("!date" = function(x) as.Date(x)))
parse_yaml <- function(text, multi = FALSE, simplify = TRUE, handlers = NULL) {
  .Call(C_parse_yaml_native, text, multi, simplify, handlers)
}

#' @rdname parse_yaml
#' @export
#' @examples
#' path <- system.file("extdata", "config.yaml", package = "quorvel")
#' str(read_yaml(path))
read_yaml <- function(path, multi = FALSE, simplify = TRUE, handlers = NULL) {
  .Call(C_read_yaml_native, path, multi, simplify, handlers)
}
