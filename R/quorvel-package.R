#' quorvel: YAML 1.2 text to R values and back
#'
#' quorvel reads YAML 1.2 into plain R values and writes R values as YAML,
#' with its own parser and emitter; it needs nothing at run time but R.
#'
#' @section The functions:
#' * [parse_yaml()] reads YAML text, [read_yaml()] a YAML file;
#' * [format_yaml()] writes R values as one string of YAML text,
#'   [write_yaml()] writes them to a file or the console;
#' * [dbg_yaml()] shows the typed node trees a text loads into.
#'
#' @section A tour:
#' Reading: scalars are typed by the YAML 1.2 core schema (`true`, `12`,
#' `1.5`, `~`; but `yes`, `on` and `1:30` stay strings, and `0755` is 755).
#' Mappings become named lists, sequences unnamed lists or, with
#' `simplify = TRUE` (the default), atomic vectors when their items share a
#' type. `multi = TRUE` reads every document of a stream. Tags are kept in
#' the attribute `yaml_tag`, keys that are not strings in `yaml_keys`, and
#' `handlers` turn tagged nodes into values of your own.
#'
#' Writing: block style, two spaces per level; strings are quoted only when
#' they would read back as something else; doubles show a point (`1.0`) so
#' that they read back as doubles; `width` folds long strings. Values built
#' from the types [parse_yaml()] returns read back `identical()` (see the
#' Round trip section of [format_yaml()]); factors, dates and other classes
#' are written as their underlying numbers.
#'
#' Safety: every failure is one classed R error ([quorvel_error]) whose first
#' line is a fixed message (parse errors give the byte, line and column, and
#' show the text); nesting is limited to 1000 collections
#' (255 for flow collections) and the copies made by aliases to a budget, so
#' hostile input cannot exhaust the stack or the memory.
#'
#' See `vignette("yaml-1-2-in-r", package = "quorvel")` for the data model,
#' round trips, tags and handlers, and how quorvel differs from the `yaml`
#' package.
#'
#' The R functions hand their arguments to the native routines unchanged: the
#' routines check every argument themselves, in a fixed order, and report the
#' first problem as one R error.
#'
#' @examples
#' config <- parse_yaml("name: demo\nworkers: 4\nports: [80, 443]\ndebug: no")
#' str(config)
#' config$workers <- config$workers * 2L
#' cat(format_yaml(config), "\n")
#' @keywords internal
#' @useDynLib quorvel, .registration = TRUE, .fixes = "C_"
"_PACKAGE"
