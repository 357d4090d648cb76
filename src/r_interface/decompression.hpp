// Reading gzip, bzip2 and xz data whole, with every integrity check the
// formats carry: a stream cut short, a damaged byte, a wrong checksum or
// bytes after the last member are failures, never a shorter text.
//
// The decoders are zlib, libbzip2 and liblzma, the libraries R itself is
// linked with for its own compressed connections. They are driven here
// rather than through R's connections, which end a damaged or cut stream
// silently where these libraries report it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace quorvel {

enum class Compression { None, Gzip, Bzip2, Xz };

// The compression whose magic bytes open `bytes`, or None.
Compression compression_of(std::string_view bytes);

// Decompresses all of `input` (every gzip member, every bzip2 or xz stream)
// into `output`. The output grows geometrically and never past `limit` + 1
// bytes, so a stream that expands without end is stopped as it arrives.
// Empty on success, else the reason: one of the constants below.
std::string decompress(Compression compression, std::string_view input, std::size_t limit,
                       std::string& output);

inline constexpr const char kCompressedDataCut[] = "compressed data ends before its end marker";
inline constexpr const char kCompressedDataDamaged[] = "compressed data fails its check";
inline constexpr const char kCompressedDataTrailing[] =
    "compressed data is followed by bytes that are not part of it";

}  // namespace quorvel
