// The routine behind write_yaml's refusal to replace a document file whose
// body would be lost: where the body after the file's front matter lies.
#include <string_view>

#include "loading/front_matter.hpp"
#include "r_interface/r_values.hpp"
#include "routines/routine_framing.hpp"
#include "routines/routines.h"

namespace quorvel {
namespace {

// The first and last line of the body after the front matter of `bytes` (a
// raw vector: the file as it is), or NULL when it has none.
Result<SEXP> front_matter_lines(SEXP bytes) {
  if (TYPEOF(bytes) != RAWSXP) return CallError::message("front matter: a raw vector");
  std::string_view text(reinterpret_cast<const char*>(RAW(bytes)),
                        static_cast<std::size_t>(XLENGTH(bytes)));
  std::optional<FrontMatterBody> body = front_matter_body(text);
  if (!body) return R_NilValue;
  Result<ProtectedObject> lines = allocate_vector(REALSXP, 2);
  if (!lines) return lines.take_error();
  REAL(lines.value().get())[0] = static_cast<double>(body->first_line);
  REAL(lines.value().get())[1] = static_cast<double>(body->last_line);
  return lines.value().release();
}

}  // namespace
}  // namespace quorvel

extern "C" {

NativeResult front_matter_body_body(SEXP bytes) {
  return quorvel::run_routine([&] { return quorvel::front_matter_lines(bytes); });
}

}  // extern "C"
