# The instructions of format_yaml() on one file's value, for callgrind: reads
# the file, formats its value three times. Counted alone, with
#
#   R_HOME=/usr/lib/R valgrind --tool=callgrind --toggle-collect=format_yaml_native \
#     --callgrind-out-file=out.records /usr/lib/R/bin/exec/R --vanilla --slave \
#     -f bench/format_instructions.R --args LIB /tmp/corpus records
#   callgrind_annotate out.records | grep "PROGRAM TOTALS"
#
# LIB is the library holding the build; the file is CORPUS/NAME.yaml, or one
# of the real-looking files of real_files.R by its name (kubectl_list,
# ci_workflow, openapi, ansible). The emitter's own work is the total less
# the inclusive count of make_string (callgrind_annotate --inclusive=yes),
# which is R making the result string; serialize() of the same value is
# counted with --toggle-collect=R_Serialize and `serialize` as a fourth
# argument. A benchmark tool, not a test: it asserts nothing.
args <- commandArgs(trailingOnly = TRUE)
library(quorvel, lib.loc = args[[1]])
corpus_dir <- args[[2]]
name <- args[[3]]
path <- file.path(corpus_dir, paste0(name, ".yaml"))
if (!file.exists(path)) {
  all_args <- commandArgs(FALSE)
  script <- sub("^--file=", "", grep("^--file=", all_args, value = TRUE))
  if (length(script) == 0) script <- all_args[[which(all_args == "-f")[[1]] + 1]]
  work_dir <- file.path(tempdir(), "format-instructions")
  dir.create(work_dir, showWarnings = FALSE)
  source(file.path(dirname(normalizePath(script)), "real_files.R"))
  path <- real_files[[name]]
}
text <- rawToChar(readBin(path, "raw", file.info(path)$size))
Encoding(text) <- "UTF-8"
multi <- grepl("multi", name)
value <- parse_yaml(text, multi = multi)
if (length(args) >= 4 && args[[4]] == "serialize") {
  for (i in 1:3) invisible(serialize(value, NULL))
} else {
  for (i in 1:3) invisible(format_yaml(value, multi = multi))
}
