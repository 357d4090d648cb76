// How text for the R console is cut into pieces.
//
// R's console printing measures text with int counts, so one text of 2^31
// bytes or more cannot go out in one call; and a piece also passes through
// a NUL-terminated copy and, in a session whose encoding is not UTF-8, a
// translation. Text is therefore printed in pieces of at most
// kConsolePieceBytes, each ending at a character boundary so that no piece
// holds half a character. This header is free of R, for the native tests.
#pragma once

#include <cstddef>
#include <string_view>

namespace quorvel {

// 1 MiB: far below R's limit, and large enough that the per-piece cost (a
// copy, an R call) is lost in the printing itself.
inline constexpr std::size_t kConsolePieceBytes = std::size_t{1} << 20;

// The length of the next piece of `text`: the whole text when it has at most
// `limit` bytes, else the longest prefix of at most `limit` bytes that is
// followed by the first byte of a character (not a UTF-8 continuation byte).
// Text without such a place in the last three bytes before the limit (not
// UTF-8) is cut at the limit.
inline std::size_t console_piece_length(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t cut = limit;
  for (std::size_t back = 0; back < 4 && cut > 0; ++back, --cut)
    if ((static_cast<unsigned char>(text[cut]) & 0xC0) != 0x80) return cut;
  return limit;
}

}  // namespace quorvel
