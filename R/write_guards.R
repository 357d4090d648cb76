# Write-backs that would destroy what they replace are refused before
# anything is written.

# The names of document files, whose YAML is a front matter above a body.
is_document_file_name <- function(path) {
  # By bytes: a path R cannot translate fails in the write, with our error.
  grepl("\\.(rmd|qmd|md|rmarkdown|markdown)$", path, ignore.case = TRUE, useBytes = TRUE)
}

# Refuses to replace an existing document file that holds text after its
# front matter: write_yaml() without `preserve` would write the YAML alone.
# Other files, missing files, appends and bad paths (which fail as the write
# would) pass; bad arguments fail first, as in the write.
refuse_replacing_body <- function(path, multi, width, append, call) {
  if (!is.character(path) || length(path) != 1L || is.na(path) || !isFALSE(append) ||
      !is_document_file_name(path)) {
    return(invisible())
  }
  flag_argument(multi, "multi", call)
  check_width(width, call)
  # R's file functions expand a leading "~" themselves.
  size <- suppressWarnings(file.size(path))
  # Directories fail in the write; an empty file, a pipe or a device holds
  # no body to read (and a pipe is not opened here).
  if (is.na(size) || size == 0 || dir.exists(path)) return(invisible())
  bytes <- tryCatch(readBin(path, "raw", n = size), error = function(e) NULL)
  if (is.null(bytes)) return(invisible())
  lines <- .Call(C_front_matter_body_native, bytes)
  if (is.null(lines)) return(invisible())
  where <- if (lines[1L] == lines[2L]) {
    sprintf("line %d", lines[1L])
  } else {
    sprintf("lines %d-%d", lines[1L], lines[2L])
  }
  quorvel_abort("file", sprintf(paste0(
    "Not replacing `%s`: the text after its front matter (%s) would be lost, as the file ",
    "would hold the YAML alone; use `preserve = TRUE` to change the front matter and keep ",
    "the text, or remove the file first to replace it"), shown_text(path), where),
    call, file = path)
}

# Refuses an edit with `multi = FALSE` of an original of two or more
# documents by a value that holds one item per document (what
# read_yaml(multi = TRUE) gives) while the first document is no sequence of
# that many items: the items would all go into the first document.
refuse_documents_as_one <- function(value, old, text) {
  count <- length(value)
  if (!is.list(value) || count < 2L || !is.null(names(value)) ||
      !is.null(attr(value, "yaml_keys"))) {
    return(invisible())
  }
  if (is_sequence_value(old) && length(old) == count) return(invisible())
  # Only now is the whole stream read; an original whose later documents are
  # not YAML (the body after a front matter) is no stream of documents.
  documents <- tryCatch(length(parse_yaml(text, multi = TRUE, simplify = FALSE)),
                        error = function(e) NA_integer_)
  if (is.na(documents) || documents != count) return(invisible())
  quorvel_abort("argument", sprintf(paste0(
    "`value` is an unnamed list of %d items and the original holds %d documents: with ",
    "`multi = FALSE` they would all go into the first document; use `multi = TRUE` to ",
    "write one document per item"), count, documents))
}
