// libFuzzer entry point: check_load_emit (see checks.hpp) on the input text.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string failure = quorvel::fuzzing::check_load_emit(
      std::string_view(reinterpret_cast<const char*>(data), size));
  if (!failure.empty()) {
    std::fprintf(stderr, "check_load_emit failed: %s\n", failure.c_str());
    std::abort();
  }
  return 0;
}
