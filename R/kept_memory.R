# Loads keep some memory for the next load (a tree's arena blocks, the
# scanner's storage), so that a loop over many small files does not fault
# fresh pages in for each. Once R is idle that memory is released: a task
# callback, which R runs after each top-level call, hands it back.

kept_memory_callback_name <- "quorvel_release_kept_memory"

# Releases the kept memory; the bytes released.
release_kept_memory <- function() {
  .Call(C_release_kept_memory_native)
}

# The task callback: releases and stays registered.
release_kept_memory_when_idle <- function(expr, value, ok, visible) {
  release_kept_memory()
  TRUE
}

.onLoad <- function(libname, pkgname) {
  if (!kept_memory_callback_name %in% getTaskCallbackNames()) {
    addTaskCallback(release_kept_memory_when_idle, name = kept_memory_callback_name)
  }
  invisible()
}

.onUnload <- function(libpath) {
  removeTaskCallback(kept_memory_callback_name)
  release_kept_memory()
  invisible()
}
