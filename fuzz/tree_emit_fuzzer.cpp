// libFuzzer entry point: check_tree_emit (see checks.hpp) on the input bytes.
#include <cstdio>
#include <cstdlib>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string failure = quorvel::fuzzing::check_tree_emit(data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "check_tree_emit failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
