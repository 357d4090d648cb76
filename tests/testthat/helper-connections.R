# Whether the connection `con` still exists: read_yaml() destroys, with
# close(), a connection it opened itself, as read.table() does.
connection_exists <- function(con) {
  tryCatch({
    summary(con)
    TRUE
  }, error = function(e) FALSE)
}

# Closes `con` unless read_yaml() has already closed it.
close_if_left <- function(con) if (connection_exists(con)) close(con)
