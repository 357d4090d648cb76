# Write-backs that would destroy what they replace are refused, and nothing
# is written: a document file's body under write_yaml() without `preserve`,
# and a list of documents edited into the first document.

file_bytes <- function(path) readBin(path, "raw", file.size(path))

test_that("a document file with text after its front matter is not replaced", {
  dir <- tempfile("refusals")
  dir.create(dir)
  on.exit(unlink(dir, recursive = TRUE))
  page <- c("---", "title: Draft", "---", "", "# Results", "", "See below.")
  value <- list(title = "Final")
  # file name, its lines, refused
  cases <- list(
    list("report.Rmd", page, TRUE), list("slides.qmd", page, TRUE),
    list("README.md", page, TRUE), list("book.Rmarkdown", page, TRUE),
    list("notes.markdown", page, TRUE), list("REPORT.RMD", page, TRUE),
    list("index.Qmd", c("", page), TRUE),
    list("closed-by-dots.Rmd", c("---", "title: x", "...", "Body"), TRUE),
    # Replaced as before: YAML files, and document files without a body.
    list("report.yaml", page, FALSE), list("report.yml", page, FALSE),
    list("report.Rmd.bak", page, FALSE),
    list("front-only.Rmd", c("---", "title: Draft", "---", ""), FALSE),
    list("never-closed.qmd", c("---", "title: Draft"), FALSE)
  )
  for (case in cases) {
    path <- file.path(dir, case[[1]])
    writeLines(case[[2]], path)
    before <- file_bytes(path)
    condition <- tryCatch({
      write_yaml(value, path)
      NULL
    }, error = identity)
    if (case[[3]]) {
      expect_s3_class(condition, "quorvel_file_error")
      expect_identical(condition$file, path, label = case[[1]])
      expect_match(conditionMessage(condition), "preserve = TRUE", fixed = TRUE, label = case[[1]])
      expect_identical(file_bytes(path), before, label = case[[1]])
    } else {
      expect_null(condition, label = case[[1]])
      expect_identical(readLines(path), c("---", "title: Final"), label = case[[1]])
    }
  }
  path <- file.path(dir, "report.Rmd")
  expect_identical(
    tryCatch(write_yaml(value, path), error = conditionMessage),
    paste0("Not replacing `", path, "`: the text after its front matter (lines 4-7) would be ",
           "lost, as the file would hold the YAML alone; use `preserve = TRUE` to change the ",
           "front matter and keep the text, or remove the file first to replace it"))
  expect_identical(conditionCall(tryCatch(write_yaml(value, path), error = identity)),
                   quote(write_yaml(value, path)))
  # Bad arguments fail first, as they would in the write.
  expect_error(write_yaml(value, path, multi = NA), class = "quorvel_argument_error")
  # What the refusal names serves: `preserve = TRUE` keeps the body, appending
  # replaces nothing, and a file removed first is written anew.
  write_yaml(value, path, preserve = TRUE)
  expect_identical(readLines(path), c("---", "title: Final", "---", "", "# Results", "", "See below."))
  write_yaml(list(more = 1L), path, append = TRUE)
  expect_identical(tail(readLines(path), 2L), c("---", "more: 1"))
  unlink(path)
  write_yaml(value, path)
  expect_identical(readLines(path), c("---", "title: Final"))
})

test_that("a list of documents is not edited into the first document without multi", {
  path <- tempfile(fileext = ".yaml")
  on.exit(unlink(path))
  stream <- "kind: Service\n---\nkind: Deployment  # the app\n---\nkind: Ingress\n"
  docs <- parse_yaml(stream, multi = TRUE)
  docs[[2]]$kind <- "StatefulSet"
  message <- paste0("`value` is an unnamed list of 3 items and the original holds 3 documents: ",
                    "with `multi = FALSE` they would all go into the first document; use ",
                    "`multi = TRUE` to write one document per item")
  writeLines(stream, path, sep = "")
  before <- file_bytes(path)
  refused <- list(
    write_yaml = function() write_yaml(docs, path, preserve = TRUE),
    format_yaml = function() format_yaml(docs, original = stream)
  )
  for (label in names(refused)) {
    condition <- tryCatch(refused[[label]](), error = identity)
    expect_s3_class(condition, "quorvel_argument_error")
    expect_identical(conditionMessage(condition), message, label = label)
    expect_identical(file_bytes(path), before, label = label)
  }
  expect_identical(conditionCall(tryCatch(format_yaml(docs, original = stream), error = identity)),
                   quote(format_yaml(docs, original = stream)))
  # With multi = TRUE the edit is made; other values edit the first document as before.
  write_yaml(docs, path, preserve = TRUE, multi = TRUE)
  expect_identical(readLines(path), c("kind: Service", "---", "kind: StatefulSet  # the app", "---",
                                      "kind: Ingress"))
  edits <- list(
    # the first document is itself a sequence of as many items
    list("- a\n- b\n---\nx: 1\n", list("a", "c"), "- a\n- c\n---\nx: 1\n"),
    list("[a, b]\n---\nx: 1\n", list("a", "c"), "[a, c]\n---\nx: 1\n"),
    # a list of another length than the documents
    list("a: 1\n---\nb: 2\n", list(1L, 2L, 3L), "- 1\n- 2\n- 3\n---\nb: 2\n"),
    # a front matter over a body that is not YAML
    list("---\ntitle: x\n---\nNotes: [draft\n", list("x", "y"),
         "---\n- x\n- \"y\"\n---\nNotes: [draft\n")
  )
  for (case in edits) {
    expect_identical(format_yaml(case[[2]], original = case[[1]]), case[[3]], label = case[[1]])
  }
})
