# Generators of large hostile inputs, each making an input of about `n`
# units (bytes, keys, documents, anchors): the size tests read and write them
# once, and bench/scaling_bench.R times them at two sizes to show that time
# grows linearly.

hostile_scalar_inputs <- list(
  plain = function(n) paste0("k: ", strrep("x", n)),
  single_quoted = function(n) paste0("k: '", strrep("x''", n / 3), "'"),
  double_quoted = function(n) paste0("k: \"", strrep("\\u00e9", n / 6), "\""),
  literal = function(n) paste0("k: |\n", strrep("  0123456789abcde\n", n / 18)),
  folded = function(n) paste0("k: >\n", strrep("  0123456789 abcd\n", n / 18)),
  flow_line = function(n) paste0("[", strrep("1, ", n / 3), "1]")
)

hostile_collection_inputs <- list(
  keys = function(n) paste0("k", seq_len(n), ": ", seq_len(n), collapse = "\n"),
  documents = function(n) paste0("--- ", seq_len(n), collapse = "\n"),
  anchors = function(n) {
    paste0("- &a", seq_len(n), " ", seq_len(n), "\n- *a", seq_len(n), collapse = "\n")
  },
  flow_keys = function(n) paste0("{", paste0("k", seq_len(n), ": 1", collapse = ", "), "}"),
  # Repeated keys replace earlier entries.
  repeated_keys = function(n) paste0("k", seq_len(n) %% 100, ": ", seq_len(n), collapse = "\n"),
  # %TAG directives, each handle then used by a node.
  tag_directives = function(n) {
    paste0(paste0("%TAG !h", seq_len(n), "! tag:e.com,2000:", seq_len(n), "/\n", collapse = ""),
           "---\n", paste0("- !h", seq_len(n), "!x a\n", collapse = ""))
  }
)

hostile_values <- list(
  mapping = function(n) setNames(as.list(seq_len(n)), paste0("k", seq_len(n))),
  documents = function(n) as.list(seq_len(n)),
  keyed = function(n) {
    structure(as.list(seq_len(n)), names = rep("", n), yaml_keys = as.list(seq_len(n)))
  },
  long_string = function(n) strrep("abc ", n / 4)
)
