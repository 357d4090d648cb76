#' Parse YAML text or a YAML file into R values
#'
#' `parse_yaml()` reads YAML 1.2 text held in a character vector and
#' `read_yaml()` reads a YAML file. Both type the scalars by the YAML 1.2 core
#' schema and return plain R values: `NULL`, logical, integer, double and
#' character vectors, and lists. What plain R values cannot hold (a tag, a
#' mapping key that is not a string) is kept in the attributes `yaml_tag` and
#' `yaml_keys`, so that [format_yaml()] and [write_yaml()] can write it back.
#'
#' @param text A character vector of YAML text, without `NA`. Several elements
#'   are read as one text with a line feed between consecutive elements, so
#'   `readLines()` output can be passed as it is; line numbers in error
#'   messages run on across elements. A vector of length 0 gives `NULL`.
#' @param path A single string: the path of a UTF-8 YAML file, which may be
#'   compressed with gzip, bzip2 or xz (recognised by its first bytes, not by
#'   its name): every gzip member's and every bzip2 or xz stream's own check
#'   is verified, so a file cut short, damaged or followed by other bytes is
#'   an error, never part of its text. A leading `~` is expanded as by
#'   [path.expand()]. A string starting with `http://`, `https://`, `ftp://`
#'   or `file://` is read through [url()], as R's own readers read one. Or a
#'   [connection][connections], read whole as [readLines()] reads it: one that
#'   is not open is opened for the call (which also decompresses a compressed
#'   file) and closed with [close()] afterwards, as [read.table()] closes one,
#'   so that nothing is left open or behind (one that cannot be opened is left
#'   to the caller); one that is open is read from where it stands and left
#'   open. Text read from a connection in text mode is in R's
#'   native encoding, as for `readLines()` (give `file()` an `encoding` to
#'   re-encode); bytes read from a connection open in binary mode (`"rb"`) are
#'   UTF-8, and are decompressed when compressed. The whole input is read
#'   before it is parsed, and it may hold at most 2^31 - 1 bytes (decompressed),
#'   the most an R string holds: a larger file is refused before it is read,
#'   an endless connection or a compression bomb as its bytes arrive.
#' @param multi A single `TRUE` or `FALSE` (default `FALSE`). `FALSE` reads the
#'   first document of the stream only and does not look at the rest, so a
#'   syntax error in a later document, or text after a closing `---` that is
#'   not YAML (the body after front matter), goes unnoticed. `TRUE` reads every
#'   document and returns a list with one element per document.
#' @param simplify A single `TRUE` or `FALSE` (default `TRUE`). `TRUE` turns a
#'   sequence whose items are all untagged scalars of one type into an atomic
#'   vector (see Value); `FALSE` keeps every sequence a list.
#' @param handlers `NULL` (the default), or a named list of functions. Each name
#'   is a tag as the parser resolves it (see Tags and handlers); each function
#'   takes the R value of a node with that tag and returns the value to use in
#'   its place.
#' @param merge A single `TRUE` or `FALSE` (default `FALSE`; `TRUE` when
#'   `version = "1.1"` and `merge` is not given). `TRUE` merges merge keys: a
#'   plain `<<` key whose value is a mapping, an alias of one, or a sequence of
#'   them gives way to the entries of those mappings (see Merge keys). `FALSE`
#'   reads `<<` as an ordinary key.
#' @param version `"1.2"` (the default) or `"1.1"`: the YAML version whose
#'   types plain scalars are read by. `"1.1"` reads files written for YAML 1.1
#'   readers (the yaml package, and so knitr and rmarkdown front matter) as
#'   those readers do: `yes` is `TRUE`, `0755` is 493 (see YAML 1.1).
#'
#' @return With `multi = FALSE`, the value of the first document, or `NULL`
#'   when the text holds no document (it is empty, or holds only comments).
#'   With `multi = TRUE`, an unnamed list with one element per document
#'   (`list()` when there is none), never simplified into a vector.
#'
#'   **Scalars** are typed by the YAML 1.2 core schema; only untagged plain
#'   scalars are resolved, a quoted or block scalar is always a string:
#'
#'   | YAML | R |
#'   |---|---|
#'   | `~`, `null`, `Null`, `NULL`, an empty value | `NULL` |
#'   | `true`, `True`, `TRUE`, `false`, `False`, `FALSE` | `TRUE`, `FALSE` |
#'   | `12`, `-7`, `+3`, `0755` (decimal 755), `0o17` (octal), `0x1F` (hexadecimal), within -2147483647 to 2147483647 | integer |
#'   | such integers outside that range (to 64 bits) | double (the nearest one) |
#'   | `1.5`, `1e3`, `.5`, `1.`, decimal integers too large for 64 bits | double |
#'   | `.inf`, `-.Inf`, `.nan` (and their other letter cases) | `Inf`, `-Inf`, `NaN` |
#'   | anything else, such as `yes`, `no`, `on`, `off`, `1:30`, `2026-01-02`, and every quoted scalar (`'12'`) | character |
#'
#'   The words `yes`, `no`, `on`, `off`, `y` and `n` are strings in YAML 1.2,
#'   and a leading zero does not make a number octal (`0755` is 755).
#'   -2147483648 is a double, since its 32-bit pattern is R's integer `NA`.
#'
#'   **Sequences** become unnamed lists, one element per item, with `NULL` for
#'   a null item. With `simplify = TRUE` a sequence becomes an atomic vector
#'   instead when every item is an untagged scalar and the items are all
#'   logical, all character, or all numbers (integers and doubles together give
#'   a double vector); null items become `NA` in the vector. A sequence that is
#'   empty, holds only nulls, mixes types (`[1, a]`, `[true, 1]`) or holds a
#'   collection or a tagged item stays a list, whose items are simplified in
#'   turn.
#'
#'   **Mappings** become named lists in the order of the text, with `NULL` for
#'   a null value; `{}` is a named empty list. A key given twice keeps its last
#'   value, at the position of its last occurrence. Keys that are not strings
#'   (numbers, `true`, `~`, sequences, tagged keys) cannot be R names: their
#'   name is `""`, and the list gets the attribute `yaml_keys`, an unnamed list
#'   holding the R value of every key in order (string keys included), so
#'   that the mapping can be written back with its keys as they were. The key
#'   `<<` is an ordinary key unless `merge = TRUE` (see Merge keys).
#'
#'   **Aliases** (`*name`) are replaced by a copy of the anchored (`&name`)
#'   value.
#'
#'   **Tags.** A node with a tag keeps it in the attribute `yaml_tag`, a single
#'   string holding the full tag: `!point` stays `"!point"` and `!!binary`
#'   becomes `"tag:yaml.org,2002:binary"`. A tagged scalar keeps its text
#'   unresolved (`!point 12` is the string `"12"`). The core tags `!!str`,
#'   `!!int`, `!!float`, `!!bool`, `!!null`, `!!seq` and `!!map` are applied
#'   and dropped: `!!str 12` is the string `"12"`, `!!float 1` the double 1.
#'
#' @section Tags and handlers:
#' A handler is looked up by the tag's full text, its handle followed by its
#' suffix, exactly as `yaml_tag` shows it without the handler: the name
#' `"!point"` handles `!point`, and a tag written with the `!!` handle, a
#' `%TAG` handle or in verbatim form `!<...>` is handled by its full name, for
#' example `"tag:yaml.org,2002:timestamp"` for `!!timestamp` (the name
#' `"!!timestamp"` never matches), `"tag:example.com,2000:point"` for
#' `!e!point` under `%TAG !e! tag:example.com,2000:` and for
#' `!<tag:example.com,2000:point>`. A suffix may hold `:` or `!`
#' (`!!python/name:pkg.fn` is `"tag:yaml.org,2002:python/name:pkg.fn"`). A
#' handler receives what the node would have become without
#' it: for a tagged scalar always its text as a single string (`!n 12` gives
#' `"12"`), for a sequence a vector or list, for a mapping a named list; it is
#' called with that value as its only argument and its result, whatever it is,
#' takes the node's place, without a `yaml_tag` attribute. Handlers run in the
#' order of the text, inner nodes before outer ones. A handled mapping key
#' whose result is a single string becomes that name. A handler for
#' `"tag:yaml.org,2002:str"`, `int`, `float`, `bool` or `null` is never called
#' for a scalar, and one for `seq` or `map` never for a collection, since
#' those tags are applied first. An error in a handler ends the call with
#' that error.
#'
#' @section Merge keys:
#' Configuration files (docker-compose, GitLab CI, Rails) share settings with
#' the merge key of YAML 1.1, `<<: *defaults`. With `merge = TRUE` (and with
#' `version = "1.1"`) a plain `<<` key whose value is a mapping, an alias of
#' one, or a sequence of them is replaced, where it stands, by the entries of
#' those mappings, in their order:
#' * the mapping's own keys win over merged ones, wherever they stand;
#' * in a sequence (`<<: [*a, *b]`) the earlier mapping wins;
#' * each key stands where it first appears, reading `<<` as the entries it
#'   merges: a merged key that the mapping sets again after the `<<` keeps
#'   its merged place, with the mapping's own value;
#' * merging is shallow: a merged value that is itself a mapping is taken
#'   whole, not merged into;
#' * a merged mapping with merge keys of its own is merged first, and an
#'   alias copies a mapping as merged.
#'
#' So `base: &b {image: x, restart: always}` and `web: {<<: *b, image: y}`
#' give `web` the entries `image = "y"` and `restart = "always"`. A quoted
#' `"<<"` is an ordinary key, and so is `<<` with `merge = FALSE`. A `<<`
#' whose value is anything else (a scalar, a tagged node, a sequence holding
#' something other than mappings) is a value error that shows the key:
#' "Unsupported YAML: A merge key `<<` takes a mapping, an alias of one, or a
#' sequence of them". Merged entries are the copies that the aliases made,
#' which count against the alias budget (see Limits) as any alias does.
#'
#' @section YAML 1.1:
#' With `version = "1.1"` every plain scalar, key or value, is typed by the
#' YAML 1.1 types that the yaml package, PyYAML and knitr's front matter use,
#' and merge keys are on:
#'
#' | YAML 1.1 | R |
#' |---|---|
#' | `y`, `Y`, `yes`, `Yes`, `YES`, `on`, `On`, `ON`, `true`, `True`, `TRUE` | `TRUE` |
#' | `n`, `N`, `no`, `No`, `NO`, `off`, `Off`, `OFF`, `false`, `False`, `FALSE` | `FALSE` |
#' | `~`, `null`, `Null`, `NULL`, an empty value | `NULL` |
#' | `1_000`, `0b1010` (binary), `0755` (octal: 493), `0x1F`, `190:20:30` (base 60: 685230) | integer (a double beyond R's integers) |
#' | `1.5`, `685.230_15e+03`, `1:30.5` (base 60: 90.5), `.inf`, `-.Inf`, `.nan` | double |
#' | timestamps (`2001-12-14`), `<<` and `=` as values, and every other text | character |
#'
#' A float's exponent needs its sign in YAML 1.1: `1.0e+3` is 1000, `1e3` and
#' `1.0e3` are strings, as are `0o17` and forms of no 1.1 type such as `1,000`
#' or `09`. Core tags read their text by the 1.1 forms of their type
#' (`!!bool yes` is `TRUE`, `!!int 0755` is 493). What [format_yaml()] writes
#' does not depend on this: it quotes every string a YAML 1.1 reader would
#' read as something else, so its output reads back the same in both versions.
#'
#' @section Front matter:
#' An R Markdown or Quarto document begins with its metadata between two `---`
#' lines. `read_yaml("report.Rmd")` reads that first document and does not
#' look at the body after it. knitr and rmarkdown read front matter with the
#' yaml package, by YAML 1.1, so `toc: yes` is `TRUE` for them and the string
#' `"yes"` for YAML 1.2; `read_yaml("report.Rmd", version = "1.1")` gives the
#' values knitr sees:
#'
#' ```
#' ---
#' title: "Field report"
#' output:
#'   html_document:
#'     toc: yes
#' params:
#'   mode: 0755
#' ---
#' ```
#'
#' ```
#' front <- read_yaml("report.Rmd", version = "1.1")
#' front$output$html_document$toc   # TRUE; "yes" with version = "1.2"
#' front$params$mode                # 493; 755 with version = "1.2"
#' ```
#'
#' @section Errors:
#' Every problem ends the call with one R error, and nothing is returned. The
#' error is a condition of class `quorvel_error` with a class before it that
#' says what went wrong (`quorvel_parse_error`, `quorvel_value_error`,
#' `quorvel_file_error`, `quorvel_argument_error`); a parse or value error has
#' the fields `line`, `column`, `byte` and `file`, and after its first line
#' shows the place in the text (see [quorvel_error]). The first lines are:
#' * a bad argument: "Argument `multi` must be logical, not double",
#'   "`text` must not contain NA strings", "`handlers` must be a named list of
#'   functions", "`handlers` names must be valid YAML tag strings" (the name
#'   must contain a `!` or `:` that is not its last character), "Handler `!x`
#'   must be a function (closure or primitive)";
#' * a file that cannot be read: "Failed to read `path`: No such file or
#'   directory (os error 2)", "... stream did not contain valid UTF-8 at byte
#'   6 line 1 column 7 (byte 0xE9)" (followed by a line saying that
#'   `read_yaml(file(path, encoding = "latin1"))` reads a file in another
#'   encoding), "... input is larger than 2 GB, the most R can hold in one
#'   string"; for a compressed file "... compressed data ends before its end
#'   marker", "... compressed data fails its check", "... compressed data is
#'   followed by bytes that are not part of it"; for a compressed file or a
#'   connection also "... stream contains a NUL byte at byte 3" (for a
#'   connection read as text, "... on line 2") or R's own reason ("... cannot
#'   open file 'x.yaml': No such file or directory"), with the connection's
#'   description (or the URL) in place of the path;
#' * a syntax error: "YAML parse error: " with the parser's message and the
#'   byte (from 0), line and column (from 1) where it was found, for example
#'   "YAML parse error: unclosed flow sequence at byte 8 line 1 column 9" for
#'   `a: [1, 2`;
#' * a value that does not fit its core tag (`!!int abc`, `!!bool yes`):
#'   "Unsupported YAML: Encountered an invalid YAML scalar value";
#' * with `merge = TRUE`, a merge key whose value cannot be merged:
#'   "Unsupported YAML: A merge key `<<` takes a mapping, an alias of one, or
#'   a sequence of them";
#' * a bad `version`: "`version` must be \"1.2\" or \"1.1\"";
#' * an error raised by a handler, unchanged.
#'
#' @section Limits:
#' To keep hostile input from exhausting the stack or the memory:
#' * collections nest at most 1000 deep (block or flow, aliases included) and
#'   flow collections (`[...]`, `{...}`) at most 255 deep; deeper nesting is
#'   "YAML parse error: recursion limit exceeded";
#' * the copies that aliases make may add at most 1,000,000 nodes, or four
#'   nodes per byte of text when that is more; an "alias bomb" beyond that is
#'   "YAML parse error: document contains excessive aliasing".
#'
#' @seealso [format_yaml()] and [write_yaml()] to write YAML; [dbg_yaml()] to
#'   see how a text is typed; `vignette("yaml-1-2-in-r", package = "quorvel")`.
#' @export
#' @examples
#' # Scalars, sequences and mappings
#' str(parse_yaml("a: [1, 2]\nb: text\nc: ~\nd: [1, 2.5]\ne: [x, ~, z]"))
#' parse_yaml(c("- 1", "- 2.5", "- x"), simplify = FALSE)
#'
#' # Words YAML 1.1 read as booleans or octal are strings and decimals here
#' str(parse_yaml("a: yes\nb: on\nc: 0755\nd: 0o755\ne: '42'"))
#'
#' # Front matter: only the first document is read, the body is not looked at
#' page <- "---\ntitle: Release notes\ntags: [r, yaml]\ntoc: yes\n---\n# Notes: *all* of them"
#' parse_yaml(page)
#' # ... and read as knitr reads it, by YAML 1.1
#' parse_yaml(page, version = "1.1")$toc
#'
#' # Merge keys, as compose and CI files use them
#' compose <- "
#' x-base: &base {restart: always, image: base}
#' services:
#'   web:
#'     <<: *base
#'     image: nginx"
#' str(parse_yaml(compose, merge = TRUE)$services$web)
#'
#' # A stream of several documents
#' parse_yaml("--- 1\n--- [a, b]\n--- {k: v}", multi = TRUE)
#'
#' # Keys that are not strings are kept in `yaml_keys`
#' codes <- parse_yaml("200: OK\n404: Not Found\ndefault: Unknown")
#' str(codes)
#' # Look a value up by its key
#' codes[[which(vapply(attr(codes, "yaml_keys"), identical, NA, 404L))]]
#'
#' # Tags: kept in `yaml_tag`, or turned into values by handlers
#' str(parse_yaml("p: !point {x: 1, y: 2}"))
#' parse_yaml("when: !date 2026-01-02\nat: !!timestamp 2026-01-02",
#'            handlers = list("!date" = as.Date,
#'                            "tag:yaml.org,2002:timestamp" = as.Date))
#' # A verbatim tag is matched by its full text, as yaml_tag shows it
#' parse_yaml("!<tag:example.com,2000:point> [1, 2]",
#'            handlers = list("tag:example.com,2000:point" = function(v) sum(v)))
#'
#' # Errors say where
#' try(parse_yaml("a: [1, 2"))
parse_yaml <- function(text, multi = FALSE, simplify = TRUE, handlers = NULL, merge = FALSE,
                       version = "1.2") {
  merge <- merge_keys_wanted(merge, missing(merge), version)
  .Call(C_parse_yaml_native, text, multi, simplify, handlers, merge, version, NULL)
}

# Merge keys are merged when asked, and for YAML 1.1 unless `merge` is given.
merge_keys_wanted <- function(merge, merge_missing, version) {
  if (merge_missing && identical(version, "1.1")) TRUE else merge
}

#' @rdname parse_yaml
#' @export
#' @examples
#'
#' # Read a configuration file, change it, write it back
#' path <- system.file("extdata", "config.yaml", package = "quorvel")
#' config <- read_yaml(path)
#' config$service$workers
#' config$service$workers <- 8L
#' config$features$export_formats <- c(config$features$export_formats, "xml")
#' out <- tempfile(fileext = ".yaml")
#' write_yaml(config, out)
#' identical(read_yaml(out), config)
#' cat(readLines(out, n = 8), sep = "\n")
#'
#' # Compressed files and connections
#' packed <- tempfile(fileext = ".yaml.gz")
#' con <- gzfile(packed, "w")
#' writeLines(readLines(out), con)
#' close(con)
#' identical(read_yaml(packed), read_yaml(out))
#' con <- textConnection(c("a: 1", "b: [x, y]"))
#' read_yaml(con)
#' close(con)
#' unlink(c(out, packed))
read_yaml <- function(path, multi = FALSE, simplify = TRUE, handlers = NULL, merge = FALSE,
                      version = "1.2") {
  merge <- merge_keys_wanted(merge, missing(merge), version)
  call <- sys.call()
  with_call(call, read_input(path, multi, simplify, handlers, merge, version, call))
}
