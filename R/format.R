#' Format R values as YAML text, or write them to a file
#'
#' `format_yaml()` turns an R value into YAML text and returns it as one
#' string; `write_yaml()` writes the same text to a file or prints it on the
#' console. The output is block-style YAML with two spaces per level, read back
#' by [parse_yaml()] and [read_yaml()] as the same value for the values listed
#' under Round trip.
#'
#' @param value The R value to write: `NULL`, a logical, integer, double or
#'   character vector, or a list of such values, with the attributes
#'   `yaml_tag` and `yaml_keys` that [parse_yaml()] sets (see Details).
#' @param multi A single `TRUE` or `FALSE` (default `FALSE`). `FALSE` writes
#'   `value` as one document; `TRUE` writes each element of `value`, which must
#'   then be an unnamed list, as a document of its own, each starting with a
#'   `---` line.
#' @param width `NULL` (the default) or `Inf` for no limit, or a single number
#'   of at least 1 (its floor is used): the line width to which long strings
#'   are folded. Only strings are folded, and only at single spaces between
#'   words (see Details); keys, numbers and the indentation are never broken.
#' @param original `NULL` (the default), or YAML text given as [parse_yaml()]
#'   takes `text` (a character vector without `NA`, elements joined with line
#'   feeds): the text to edit. The result is then `original` changed so that it
#'   holds `value`, keeping the bytes of everything that did not change (see
#'   Editing).
#' @param merge A single `TRUE` or `FALSE` (default `FALSE`), used with
#'   `original` (and with `preserve = TRUE` in `write_yaml()`): `TRUE` compares
#'   `value` with `original` read with merge keys merged, as
#'   `parse_yaml(original, merge = TRUE)` reads it, and keeps its `<<` lines
#'   (see Editing, Merge keys). Without `original` it changes nothing.
#' @return `format_yaml()`: the YAML text as a single string. A single
#'   document comes without the leading `---` line and without a final line
#'   break.
#' @details
#' **How R values are written.**
#' * `NULL` and `NA` of length 1 are written `~` (null).
#' * A vector of length 1 is a scalar: `TRUE` is `true`, `1L` is `1`, `1` is
#'   `1.0` (a double always shows a point or is `.inf`, `-.inf` or `.nan`, so
#'   that it reads back as a double), `"a"` is `a`. Doubles are written with
#'   the fewest digits that read back as the same number, never with an
#'   exponent.
#' * A vector of any other length, 0 included, is a sequence; its `NA`s are
#'   written `~`. So `character(0)` is `[]`.
#' * A vector wrapped in [I()] (class `AsIs`) is a sequence whatever its
#'   length: `list(branches = I("main"))` is `branches:` with the item
#'   `- main`, and `I(character(0))` is `[]`. The class is not written as a
#'   tag. (A list in `I()` is written as without it.) See One-item lists.
#' * A list without names is a sequence; a list with names a mapping, whose
#'   names must be distinct ("Duplicate mapping key `a`; list names must be
#'   unique"). A data frame is a named list of columns.
#' * Strings are written plain when they read back as the same string, and
#'   double-quoted with escapes otherwise (`"true"`, `"12"`, `""`, `" x"`,
#'   text with control characters). Strings with line breaks are written as
#'   literal blocks (`|`) where they can be.
#' * Strings that a YAML 1.1 reader (such as the yaml package, which
#'   rmarkdown, knitr and config use) would read as something other than that
#'   string are quoted too, as values and as keys, although YAML 1.2 reads
#'   them as strings: the 1.1 booleans (`"yes"`, `"No"`, `"ON"`, `"off"`,
#'   `"y"`, `"N"`), its integers and floats (`"0b101"`, `"017"`, `"1_000"`,
#'   `"1:30"`, `"1:30.5"`, `"."`), timestamps (`"2001-12-14"`,
#'   `"2001-12-14 21:59:43.10 -5"`), and the merge and value keys `"<<"` and
#'   `"="`. So a front matter written with `country = "NO"` stays the string
#'   `"NO"` for every reader.
#' * A tag before a non-empty collection ends its line (`p: !point`, then the
#'   entries on the following lines).
#' * A list with the attribute `yaml_keys` (a list as long as the list) is
#'   a mapping whose keys are the elements of `yaml_keys`, of any type; its
#'   names are not used.
#' * A value with the attribute `yaml_tag` (one string) is written with that
#'   tag: `"!point"` as `!point`, `"tag:yaml.org,2002:binary"` and `"!!binary"`
#'   as `!!binary`, and a URI not starting with `!` (a scheme such as `tag:` or
#'   `urn:` first) as a verbatim tag `!<...>`; any other text is an error, as
#'   no reader takes such a tag. An empty or blank `yaml_tag` writes no tag.
#' * Every other attribute (class but `AsIs`, dimensions, levels, names of
#'   vectors) is ignored: a factor is written as its integer codes, a `Date` as the number
#'   of days since 1970-01-01. Convert such values first, for example with
#'   `as.character()`.
#'
#' **Width.** With a `width`, a string that would pass the end of its line and
#' has single spaces between words is written as a folded block (`>-`), broken
#' at those spaces so that lines stay within `width` where the words allow; a
#' word longer than the line stays whole. Paragraphs (text separated by empty
#' lines) are folded each on their own. Folded text reads back as exactly the
#' same string.
#'
#' **Errors.** Nothing is returned or written when the value cannot be
#' written; the error names the problem. It is a condition of class
#' `quorvel_format_error` for a value that cannot be written,
#' `quorvel_argument_error` for a bad argument (`multi = TRUE` with a value
#' that is not an unnamed list included) and `quorvel_file_error` when the
#' file cannot be written, each followed by `quorvel_error` (see
#' [quorvel_error]):
#' * "Unsupported R type Function for YAML conversion" (functions) and
#'   "Unsupported R type Other for YAML conversion" (environments, calls,
#'   formulas, complex and raw vectors, S4 objects and the like), with a
#'   second line that names the first such value by the R code that reaches
#'   it and says what it is, such as "`value$model$call` is a language object
#'   (class call)" (a name `$` cannot take as it is is written `[["my key"]]`,
#'   one that is empty, missing or not printable ASCII by its index `[[2]]`);
#' * "Duplicate mapping key `a`; list names must be unique";
#' * "`yaml_keys` attribute must be a list", "`yaml_keys` attribute must have
#'   the same length as the list", "Invalid `yaml_tag` attribute: expected a
#'   single, non-missing string. Must not be NA", "Invalid YAML tag `!!`";
#' * with `multi = TRUE`: "`value` must be a list when `multi = TRUE`" and
#'   "`value` must be an unnamed list when `multi = TRUE` (names must be
#'   NULL)";
#' * "R value nests deeper than 1000 levels; YAML conversion stops there":
#'   lists and vectors of length other than 1 nest at most 1000 deep, the most
#'   that [parse_yaml()] reads back;
#' * bad arguments: "`width` must be NULL, Inf, or a single number >= 1",
#'   "Argument `multi` must be logical, not double", "Argument `original` must
#'   be NULL or character, not double", "`original` must not contain NA
#'   strings", "Argument `preserve` needs a `path`: it edits that file",
#'   "Argument `preserve` cannot be TRUE with `append = TRUE`";
#' * with `original` or `preserve = TRUE` and `multi = FALSE`, a value that is
#'   an unnamed list of as many items as the original has documents (two or
#'   more), while the first document is not a sequence of that many items:
#'   "`value` is an unnamed list of 3 items and the original holds 3
#'   documents: with `multi = FALSE` they would all go into the first
#'   document; use `multi = TRUE` to write one document per item" (an
#'   argument error; what `read_yaml(path, multi = TRUE)` gives is written
#'   back with `multi = TRUE`);
#' * `write_yaml()` only: "`path` must be a single, non-missing string" and
#'   "Failed to write `path`: " with the system's reason; and, for a document
#'   file with text after its front matter (see `append`), "Not replacing
#'   `report.Rmd`: the text after its front matter (lines 5-40) would be lost,
#'   ... use `preserve = TRUE` ...";
#' * `format_yaml()` only: "Formatted YAML exceeds R's 2^31-1 byte string
#'   limit", given soon after the text passes that length (a file or the
#'   console takes any length);
#' * "cannot allocate memory: out of memory" when the memory for the text runs
#'   out.
#'
#' @section One-item lists:
#' [parse_yaml()] simplifies a one-item sequence such as `[main]` to the
#' string `"main"`, which a plain write gives back as `branches: main`: a
#' string, where a CI file, a Kubernetes `args:` or a compose `volumes:` needs
#' a list. Wrap the values that must stay lists in `I()` before writing:
#'
#' ```
#' ci <- read_yaml(".github/workflows/check.yaml")
#' ci$on$push$branches <- I(ci$on$push$branches)
#' write_yaml(ci, ".github/workflows/check.yaml", preserve = TRUE)
#' ```
#'
#' In an edit, a value in `I()` is equal to a one-item sequence of the
#' original (which keeps its bytes), and is written as a sequence where the
#' original had a scalar. Reading with `simplify = FALSE` keeps every sequence
#' a list instead.
#'
#' @section Editing:
#' With `original` (or `preserve = TRUE` in `write_yaml()`), `value` is
#' compared with what `original` reads as, and only the nodes whose value
#' changed are rewritten; comments, blank lines, key order, indentation,
#' quoting, block scalar headers, flow collections, anchors, tags, document
#' markers and directives elsewhere keep their bytes, and an unchanged `value`
#' gives `original` byte for byte.
#' * Mappings are matched by key: a changed value is rewritten in place, a
#'   removed key goes together with the comment lines directly above it (and,
#'   between two blank lines, one of them), a new key is written after the
#'   mapping's last entry (or before the entry that follows it in `value`) at
#'   the mapping's indentation. Keys in another order move: each entry off the
#'   longest run kept in order is removed and inserted again with its own
#'   lines and comments; a key renamed where it stood, its value the same, has
#'   only the key written again. An item's mapping whose first entry shares
#'   the item's `- ` line is edited the same way.
#' * Sequences are matched by a minimal alignment of their items, so that
#'   removing one item removes just that item and its comment lines, and an
#'   item that moves keeps its text. A vector that `simplify` made from a
#'   sequence is compared item by item, and a length-1 vector with a one-item
#'   sequence; doubles left after an item is taken away are written as doubles.
#' * A changed scalar keeps its style (plain, single or double quoted, literal
#'   or folded block, the block's header line and its comment) where that
#'   style can hold the new value, written with the same escapes as without
#'   `original`; a flow collection stays in flow style, its entries added and
#'   removed in place. Where every copy of an anchored value changes alike, the
#'   anchor and its aliases stay; an alias whose anchored node changed
#'   otherwise is written out as the value it holds.
#' * New and rewritten collections follow the file's layout: its indentation
#'   step, whether sequences under keys are indented, its line ends; and a
#'   rewritten collection keeps the one-item sequences the original had there.
#' * With `multi = FALSE` only the first document is touched: what follows it
#'   (the body after the front matter of an .Rmd or .qmd file) is kept as it
#'   is.
#'
#' The result is read back before it is returned, and must read as
#' `parse_yaml(format_yaml(value, multi = multi), multi = multi)` does, or as
#' `value` itself. Where the change lies among the entries or items of a block
#' collection that each begin a line, in a first document without anchors,
#' aliases or directives, only those around the change are read again: the
#' others keep the bytes their values were read from. A collection that cannot
#' be edited entry by entry (a key given twice, a value its flow style cannot
#' hold) is rewritten whole in its place. Where even that
#' cannot be done, the root of each changed document is rewritten whole, and
#' failing that each changed document is written anew in its place, as
#' `format_yaml()` writes its value without `original`: its `---` line and
#' what stands before its root keep their bytes, and so does everything from
#' the next document marker line on (the documents after it, the body after
#' front matter), while its own comments go. No way of making the text
#' changes a byte outside the changed documents. Where no text reads back as
#' the value, the call fails with a `quorvel_format_error` and
#' `write_yaml(preserve = TRUE)` writes nothing; so does any other error or
#' interrupt during the edit (a time limit, a failing handler). An `original`
#' that is not YAML, or a string in the native encoding whose bytes are not
#' UTF-8, fails with the error [parse_yaml()] gives for it.
#'
#' **Merge keys.** A value read with `read_yaml(path, merge = TRUE)` holds the
#' merged entries, not the `<<` keys; edit it back with `merge = TRUE`:
#'
#' ```
#' compose <- read_yaml("compose.yaml", merge = TRUE)
#' compose$services$web$image <- "nginx:1.27"
#' compose$services$web$restart <- "always"  # a merged key
#' write_yaml(compose, "compose.yaml", preserve = TRUE, merge = TRUE)
#' ```
#'
#' `value` is then compared with the original read with merges, every
#' `<<: *x` line whose merged entries `value` still holds unchanged stays,
#' and a merged key whose value changed is written as an entry of the
#' mapping's own after the `<<` (which wins over the merged one and keeps its
#' place when read). A change that a `<<` cannot express (a merged key taken
#' away, merged keys in another order) writes that mapping's entries out in
#' full, without its `<<`. The result must read, with merges, as `value`;
#' where none does, the call fails with a `quorvel_format_error`.
#' Without `merge`, a `<<` is an ordinary key here as in [parse_yaml()].
#'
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
#' @seealso [parse_yaml()] and [read_yaml()] to read YAML back;
#'   `vignette("yaml-1-2-in-r", package = "quorvel")`.
#' @export
#' @examples
#' cat(format_yaml(list(name = "quorvel", versions = c(1L, 2L))), "\n")
#' cat(format_yaml(list(1, "two"), multi = TRUE))
#'
#' # Scalars are written so that they read back with their type
#' cat(format_yaml(list(int = 1L, dbl = 1, lgl = TRUE, str = "true",
#'                      num_str = "0755", na = NA, empty = character(0))), "\n")
#'
#' # A data export: a data frame is a mapping of columns
#' df <- data.frame(id = 1:3, name = c("ant", "bee", NA), score = c(1.5, NA, 3))
#' cat(format_yaml(df), "\n")
#' str(parse_yaml(format_yaml(df)))
#' # ... or one mapping per row
#' rows <- lapply(seq_len(nrow(df)), function(i) as.list(df[i, ]))
#' cat(format_yaml(rows), "\n")
#'
#' # Factors and dates are written as their numbers unless converted first
#' x <- list(f = factor("b", levels = c("a", "b")), d = as.Date("2026-01-02"))
#' cat(format_yaml(x), "\n")
#' cat(format_yaml(lapply(x, as.character)), "\n")
#'
#' # A one-item list that simplify = TRUE made a string stays a list in I()
#' ci <- parse_yaml("branches: [main]")
#' cat(format_yaml(ci), "\n")
#' ci$branches <- I(ci$branches)
#' cat(format_yaml(ci), "\n")
#'
#' # Non-string keys and tags come back as they were read
#' v <- parse_yaml("1: one\ntrue: yes\npoint: !xy [1, 2]")
#' cat(format_yaml(v), "\n")
#'
#' # Long strings folded to a width
#' long <- paste(rep("The quick brown fox jumps over the lazy dog.", 3),
#'               collapse = " ")
#' cat(format_yaml(list(text = long), width = 40), "\n")
#' identical(parse_yaml(format_yaml(long, width = 40)), long)
#'
#' # Edit a text: comments and the flow sequence stay
#' original <- "# limits\nmax: 10   # per user\nnames: [ann, bob]\n"
#' x <- parse_yaml(original)
#' x$max <- 20L
#' x$names <- c(x$names, "cy")
#' cat(format_yaml(x, original = original))
format_yaml <- function(value, multi = FALSE, width = NULL, original = NULL, merge = FALSE) {
  # A plain format with a valid `merge` goes straight to the native side,
  # which checks the other arguments; the call is taken only for an error.
  if (is.null(original) && is.logical(merge) && length(merge) == 1L && !is.na(merge)) {
    return(.Call(C_format_yaml_native, value, multi, width))
  }
  call <- sys.call()
  flag_argument(merge, "merge", call)
  if (is.null(original)) return(.Call(C_format_yaml_native, value, multi, width))
  # Argument errors come first, as without `original`.
  flag_argument(multi, "multi", call)
  check_width(width, call)
  with_call(call, edit_yaml_text(value, original_text(original, call), multi, width, merge)$text)
}

#' @rdname format_yaml
#' @param path `NULL` (the default) to print on the console, or a single
#'   string: the path of the file to write, created when it does not exist; a
#'   leading `~` is expanded, and the path reaches the system in the session's
#'   encoding, as with R's own file functions. The file is opened only once
#'   the whole text exists, and a failed write leaves it exactly as it was: a
#'   file is replaced by writing a new file in the same folder, with the old
#'   one's permissions, and renaming it over the old one once it is complete
#'   (a symbolic link stays and the file it leads to is replaced; pipes and
#'   devices are written directly).
#' @param append A single `TRUE` or `FALSE` (default `FALSE`): `TRUE` appends
#'   to the file, `FALSE` replaces it. Appending documents makes a stream that
#'   `read_yaml(path, multi = TRUE)` reads as a list; after a file whose last
#'   line has no line break, the appended text starts on a new line. A failed
#'   append cuts the file back to its old length. An existing document file
#'   (a name ending in `.Rmd`, `.qmd`, `.md`, `.Rmarkdown` or `.markdown`, in
#'   any letter case) that holds text after its front matter is not replaced:
#'   that text would be lost. The write fails and names `preserve = TRUE`,
#'   which changes the front matter and keeps the rest; remove the file first
#'   to replace it whole. Other files are replaced.
#' @param preserve A single `TRUE` or `FALSE` (default `FALSE`). `TRUE` edits
#'   the file at `path` in place, as `format_yaml(value, original =)` does with
#'   the file's text (see Editing), so that its comments and layout stay; a
#'   missing file is written as with `FALSE`. `preserve = TRUE` needs a `path`
#'   and `append = FALSE`. An edit that changes nothing does not write the
#'   file (its modification time stays); one that does replaces the file only
#'   while it still holds the text that was read, so that a change another
#'   program made in between is never lost: otherwise the call fails with
#'   "Failed to write `path`: the file changed while it was being edited;
#'   nothing was written". A file that cannot be edited in place (one holding
#'   a NUL byte, text that is not UTF-8, compressed data, or more than 2^31 - 1
#'   bytes) is a file error, and is left as it is.
#' @return `write_yaml()`: `value`, invisibly. Every document written starts
#'   with a `---` line and ends with a line break.
#' @export
#' @examples
#' write_yaml(list(a = 1L, b = c("x", "y")))
#' path <- tempfile(fileext = ".yaml")
#' write_yaml(list(run = 1L), path)
#' write_yaml(list(run = 2L), path, append = TRUE)
#' cat(readLines(path), sep = "\n")
#' read_yaml(path, multi = TRUE)
#' unlink(path)
#'
#' # Read, change, write back: only the changed value moves
#' path <- tempfile(fileext = ".yml")
#' writeLines(c("# Site settings", "title: Notes   # shown in the header",
#'              "theme:", "  name: plain", "  dark: false"), path)
#' x <- read_yaml(path)
#' x$theme$dark <- TRUE
#' write_yaml(x, path, preserve = TRUE)
#' cat(readLines(path), sep = "\n")
#' unlink(path)
write_yaml <- function(value, path = NULL, multi = FALSE, width = NULL, append = FALSE,
                       preserve = FALSE, merge = FALSE) {
  call <- sys.call()
  flag_argument(preserve, "preserve", call)
  flag_argument(merge, "merge", call)
  if (preserve) {
    if (is.null(path)) argument_error("Argument `preserve` needs a `path`: it edits that file", call)
    if (isTRUE(append)) argument_error("Argument `preserve` cannot be TRUE with `append = TRUE`", call)
  }
  if (!preserve) {
    refuse_replacing_body(path, multi, width, append, call)
    return(invisible(.Call(C_write_yaml_native, value, path, multi, width, append)))
  }
  with_call(call, preserve_file(value, path, multi, width, append, call, merge))
}

# Checks that `x`, the argument `name` of the function called as `call`, is a
# single TRUE or FALSE, with the messages of the native flags.
flag_argument <- function(x, name, call) {
  if (!is.logical(x)) {
    argument_error(sprintf("Argument `%s` must be logical, not %s", name, typeof(x)), call)
  }
  if (length(x) != 1L || is.na(x)) {
    argument_error(sprintf("Argument `%s` must be length 1 of non-missing value", name), call)
  }
}
