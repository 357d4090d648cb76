#' quorvel: YAML 1.2 text to R values and back
#'
#' `parse_yaml()` and `read_yaml()` turn YAML 1.2 text into R values;
#' `format_yaml()` and `write_yaml()` turn R values into YAML text;
#' `dbg_yaml()` shows the node trees a YAML text loads into.
#'
#' The R functions hand their arguments to the native routines unchanged: the
#' routines check every argument themselves, in a fixed order, and report the
#' first problem as one R error.
#'
#' @keywords internal
#' @useDynLib quorvel, .registration = TRUE, .fixes = "C_"
"_PACKAGE"
