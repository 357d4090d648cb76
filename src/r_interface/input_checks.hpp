// What read input must be before it is parsed or edited, and how each fault
// is told: the reasons that follow "Failed to read `{what}`: ".
#pragma once

#include <string>
#include <string_view>

namespace quorvel {

// "" when `text` is UTF-8, else "stream did not contain valid UTF-8 at byte
// N line L column C (byte 0xHH)", and with `file_hint` a second line saying
// how a file in another encoding is read.
std::string invalid_utf8_reason(std::string_view text, bool file_hint);

// "" when `bytes` holds no NUL byte, else "stream contains a NUL byte at
// byte N" for the first one.
std::string nul_byte_reason(std::string_view bytes);

// "" when `text` is UTF-8 without a NUL byte, else the reason of the first
// fault looked for: a NUL byte, then invalid UTF-8 (without the file hint).
std::string unreadable_text_reason(std::string_view text);

}  // namespace quorvel
