# Hostile writes: repeated attacks on write_yaml() and read_yaml() that the
# tests make once each, counted. Each round must end with the target file
# exactly as it was (or exactly the new text, where the write may complete)
# and with no descriptor, temporary file or signal disposition left behind.
#
#   sudo Rscript fuzz/hostile_writes.R [rounds]   (root for the tmpfs rounds)
#
# Attacks:
#   full-disk   replace or append of a random size on a 1 MiB tmpfs: failed
#               writes leave the file byte-identical, no temporary file stays
#   killed      a child R writing 40 MB over a file is killed (SIGKILL) at a
#               random moment: the file is the old text or the new, never a
#               mixture or a cut one (a killed writer may leave its temporary
#               file, counted apart)
#   pipe        writes to a FIFO whose reader quits after a few bytes:
#               "Broken pipe" each time, descriptors and SIGPIPE as before
#   memory      allocations that fail under a 700 MB address space in a
#               child: an ordinary error every time, then a call that works
args <- commandArgs(trailingOnly = TRUE)
rounds <- if (length(args) > 0) as.integer(args[[1]]) else 50L
suppressMessages(library(quorvel))
set.seed(20261217)
tally <- list()
count <- function(attack, outcome) {
  key <- paste(attack, outcome, sep = ": ")
  tally[[key]] <<- (if (is.null(tally[[key]])) 0L else tally[[key]]) + 1L
}
bytes_of <- function(path) readBin(path, "raw", max(1, file.size(path)))
rscript <- file.path(R.home("bin"), "Rscript")
libraries <- paste(.libPaths(), collapse = .Platform$path.sep)

# ---- full disk ---------------------------------------------------------------
disk <- tempfile("hostile-disk-")
dir.create(disk)
if (system2("mount", c("-t", "tmpfs", "-o", "size=1m", "tmpfs", disk)) == 0) {
  target <- file.path(disk, "target.yaml")
  for (i in seq_len(rounds * 4)) {
    original <- as.raw(sample(c(0x0a, 0x61:0x7a), sample(0:2000, 1), replace = TRUE))
    writeBin(original, target)
    size <- sample(c(1e3, 5e5, 9e5, 2e6), 1)
    append <- runif(1) < 0.5
    result <- tryCatch({
      write_yaml(list(x = strrep("y", size)), target, append = append)
      "written"
    }, error = function(e) if (grepl("No space left", conditionMessage(e))) "failed" else
      conditionMessage(e))
    intact <- identical(bytes_of(target), original)
    extra <- setdiff(list.files(disk, all.files = TRUE, no.. = TRUE), "target.yaml")
    outcome <- if (result == "failed" && intact && length(extra) == 0) "failed, file intact" else
      if (result == "written" && length(extra) == 0) "written" else
        sprintf("FAULT (%s, intact %s, extra %s)", result, intact, paste(extra, collapse = " "))
    count(if (append) "full disk, append" else "full disk, replace", outcome)
  }
  system2("umount", disk)
} else {
  count("full disk", "not run (no tmpfs)")
}
unlink(disk, recursive = TRUE)

# ---- killed writer -----------------------------------------------------------
dir <- tempfile("hostile-kill-")
dir.create(dir)
target <- file.path(dir, "target.yaml")
new_value <- as.character(seq_len(4e6))
script <- file.path(dir, "writer.R")
writeLines(c("suppressMessages(library(quorvel))",
             sprintf("write_yaml(as.character(seq_len(4e6)), %s)", deparse(target))), script)
new_text <- charToRaw(paste0("---\n", format_yaml(new_value), "\n"))
# One whole run first: the kills fall anywhere from the start to a little
# after its usual end.
run_writer <- sprintf("R_LIBS=%s %s --vanilla %s", shQuote(libraries), shQuote(rscript),
                      shQuote(script))
duration <- system.time(system(run_writer))[["elapsed"]]
for (i in seq_len(rounds)) {
  old <- charToRaw(sprintf("old: %d\n", i))
  writeBin(old, target)
  pid_file <- file.path(dir, "pid")
  system(sprintf("%s & echo $! > %s", run_writer, shQuote(pid_file)))
  Sys.sleep(runif(1, 0, 1.2 * duration))
  tools::pskill(as.integer(readLines(pid_file)), tools::SIGKILL)
  Sys.sleep(0.2)
  now <- bytes_of(target)
  outcome <- if (identical(now, old)) "killed, old text" else
    if (identical(now, new_text)) "new text" else sprintf("FAULT (%d bytes)", length(now))
  count("killed writer", outcome)
  leftovers <- setdiff(list.files(dir, all.files = TRUE, no.. = TRUE),
                       c("target.yaml", "writer.R", "pid"))
  if (length(leftovers) > 0) count("killed writer", "temporary file left by the killed process")
  unlink(file.path(dir, leftovers))
}
unlink(dir, recursive = TRUE)

# ---- pipes -------------------------------------------------------------------
descriptors <- function() length(list.files("/proc/self/fd"))
sigign <- function() grep("^SigIgn:", readLines("/proc/self/status"), value = TRUE)
dir <- tempfile("hostile-pipe-")
dir.create(dir)
fifo <- file.path(dir, "fifo")
system2("mkfifo", fifo)
before <- c(descriptors(), sigign())
for (i in seq_len(rounds * 2)) {
  system(sprintf("head -c %d %s > /dev/null", sample(1:5000, 1), shQuote(fifo)), wait = FALSE)
  message <- tryCatch({
    write_yaml(as.character(seq_len(2e5)), fifo, append = i %% 2 == 0)
    "no error"
  }, error = conditionMessage)
  clean <- identical(c(descriptors(), sigign()), before)
  count("closed pipe", if (grepl("Broken pipe \\(os error 32\\)$", message) && clean)
    "clean Broken pipe error" else sprintf("FAULT (%s, clean %s)", message, clean))
}
unlink(dir, recursive = TRUE)

# ---- memory ------------------------------------------------------------------
child <- tempfile(fileext = ".R")
writeLines(c(
  "suppressMessages(library(quorvel))",
  sprintf("for (i in seq_len(%d)) {", rounds),
  "  n <- sample(c(2e8, 3e8, 5e8), 1)",
  "  call <- if (i %% 2 == 0) quote(format_yaml(seq_len(n))) else quote(write_yaml(seq_len(n), tempfile()))",
  "  m <- tryCatch({ eval(call); 'no error' }, error = conditionMessage)",
  "  ok <- identical(format_yaml(list(a = 1L)), 'a: 1')",
  "  cat(if (m == 'cannot allocate memory: out of memory' && ok) 'ordinary error, session goes on' else paste('FAULT', m), '\\n')",
  "}"), child)
lines <- system(sprintf("ulimit -v 700000 && R_LIBS=%s %s --vanilla %s 2>&1", shQuote(libraries),
                        shQuote(rscript), shQuote(child)), intern = TRUE)
for (line in trimws(lines)) count("failed allocation", line)
unlink(child)

for (key in sort(names(tally))) cat(sprintf("%5d  %s\n", tally[[key]], key))
