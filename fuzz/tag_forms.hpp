// Tags as the R side writes them and as the reader sees them again.
//
// The fuzz targets compare a tree that was emitted with the tree that loading
// the text gives back. Those differ only in tags: the R side writes every tag
// with the handle "!" and a suffix such as "x", "!int" or "<urn:a>" (read from
// the `yaml_tag` text of a loaded tag), and the reader resolves "!!int" to the
// core handle, "!<urn:a>" to an empty handle and drops or applies core tags.
// These two mappings model both sides so the checks can demand node equality.
#pragma once

#include "emitter/emitter.hpp"
#include "core/arena.hpp"
#include "core/node.hpp"

namespace quorvel::fuzzing {

// What became of a tree when it was mapped.
enum class Mapped {
  Exact,          // the result is exactly determined
  Refused,        // the R side would refuse it (BadValue, an invalid tag)
  Unpredictable,  // depends on the written text (a core tag on a scalar of another kind)
};

// The tree the R side would format for a loaded, typed tree: every tag turned
// into its `yaml_tag` text and back into the R side's tag.
Mapped written_tree(const YamlNode& loaded, Arena& arena, YamlNode& written);

// The typed tree that loading the emitted text of `written` gives.
Mapped read_tree(const YamlNode& written, Arena& arena, YamlNode& read);

}  // namespace quorvel::fuzzing
