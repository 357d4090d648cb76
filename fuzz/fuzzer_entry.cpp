// libFuzzer entry point of the target QUORVEL_FUZZ_TARGET names (CMakeLists.txt
// builds it once per target): that target's check (see checks.hpp) on the
// input, aborting with the check's description when it fails.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "checks.hpp"

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size) {
  std::string failure = quorvel::fuzzing::check_target(QUORVEL_FUZZ_TARGET, data, size);
  if (!failure.empty()) {
    std::fprintf(stderr, "check_%s failed: %s\n", QUORVEL_FUZZ_TARGET, failure.c_str());
    std::abort();
  }
  return 0;
}
