# Tag handlers as the conversion calls them: a set of documents with handlers on
# every tag, checking both the values made and the order in which the handlers
# ran (each call logged with its tag and the value it was given).

handler_route_documents <- c(
  "!a x",
  "!a [1, 2, 3]",
  "!a {p: 1, q: [2, 3]}",
  "[!a 1, !b [x, !a y], plain, !c z]",
  "{k: !a 1, m: !b {n: !a 2, o: [!c 3]}, s: plain}",
  "{!k a: 1, !k b: [x, !a y], c: !a 3}",
  "{!k a: !a 1, [!a b, c]: !b 2, ? !k {x: !a 1} : !c 3, 4: !a 5}",
  "{!k a: 1, !s b: 2}",
  "!outer {!k [!a 1]: !b {!k z: !c q}}",
  "- &x !a {p: !b 1}\n- *x\n- ? !k [*x]\n  : 2",
  "!a []\n",
  "!a {}\n",
  "{!k a: 1, !k a2: 2, plain: 3, !k a3: !a [4, !b 5]}",
  "--- !a 1\n--- [!b 2, !c {x: !a 3}]\n--- {!k y: !a z}\n",
  "!!set {? !a a, ? !b b}",
  "!unhandled {!a k: !unhandled2 v, w: [!b 1, !unhandled3 2]}",
  "[!a 1, !a 2, !a 3, !a 4, !a 5, !a 6, !a 7, !a 8, !a 9, !a 10, !a 11, !a 12, !a 13, !a 14, !a 15, !a 16, !a 17, !a 18, !a 19, !a 20, !a 21, !a 22, !a 23, !a 24, !a 25, !a 26, !a 27, !a 28, !a 29, !a 30, !a 31, !a 32, !a 33, !a 34, x]",
  paste0("{", paste0("!k k", 1:40, ": !a [", 1:40, "]", collapse = ", "), ", 1: 2}"),
  paste0("[", paste0("{!k a", 1:35, ": !b v}", collapse = ", "), "]"),
  "!k [!k [!k [!k {!k [deep]: !a v}]]]"
)

handler_route_tags <- c("!a", "!b", "!c", "!k", "!s", "!outer", "tag:yaml.org,2002:set")

# Three kinds of handler: the identity; one whose result is never a plain
# string (so handled keys go to yaml_keys); and a mix of NULL, pasted strings
# and classed strings.
handler_route_sets <- list(
  identity = function(tag) function(v) v,
  listed = function(tag) function(v) list(tag, v),
  mixed = function(tag) switch(tag,
    "!a" = function(v) NULL,
    "!k" = function(v) paste(unlist(v), collapse = "+"),
    "!s" = function(v) structure("s", class = "cls"),
    function(v) v)
)

# The value of `document` (or its error message) and the handler calls made.
run_handler_route <- function(document, set, simplify) {
  calls <- character(0)
  handlers <- lapply(handler_route_tags, function(tag) {
    handler <- handler_route_sets[[set]](tag)
    function(v) {
      calls <<- c(calls, paste(tag, deparse1(v)))
      handler(v)
    }
  })
  names(handlers) <- handler_route_tags
  value <- tryCatch(parse_yaml(document, multi = TRUE, simplify = simplify, handlers = handlers),
                    error = conditionMessage)
  list(value = value, calls = calls)
}
