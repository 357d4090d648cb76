#' Show the node trees a YAML text loads into
#'
#' Prints, on the console, each document of the stream as a tree with its
#' scalars already typed by the YAML 1.2 core schema: a tool for seeing how a
#' text is read.
#'
#' @param text A character vector of YAML text, read as by [parse_yaml()].
#' @return `NULL`, invisibly.
#' @export
#' @examples
#' dbg_yaml("a: [1, true, ~]\nb: !x text")
dbg_yaml <- function(text) {
  invisible(.Call(C_dbg_yaml_native, text))
}
