#' Show the node trees a YAML text loads into
#'
#' Prints, on the console, each document of the stream as a tree with its
#' scalars already typed by the YAML 1.2 core schema: a tool for seeing how a
#' text is read.
#'
#' The notation names the node kinds: `Value` holds a typed scalar (`Null`,
#' `Boolean`, `Integer` as a 64-bit number, `FloatingPoint`, `String`),
#' `Sequence` and `Mapping` the collections, `Tagged` a tag (its `handle` as
#' resolved and its `suffix`) around a node, and `BadValue` a scalar that does
#' not fit its core tag (`!!int abc`). It is meant for reading, and may change.
#'
#' @param text A character vector of YAML text, without `NA`, read as by
#'   [parse_yaml()] (elements joined with line feeds) with every document.
#'   A vector of length 0 prints nothing.
#' @return `NULL`, invisibly. A syntax error is an R error, as in
#'   [parse_yaml()].
#' @export
#' @examples
#' dbg_yaml("a: [1, true, ~]\nb: !x text")
dbg_yaml <- function(text) {
  invisible(.Call(C_dbg_yaml_native, text))
}
