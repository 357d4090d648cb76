// Whole-input decompression with the formats' own checks (decompression.hpp).
//
// Each decoder is given the whole input at once and an output buffer that
// doubles when full: the peak is the input plus at most twice the output.
// A decoder that stops with input left over has reached the end of a gzip
// member or a bzip2 stream: what follows must be another one, else it is
// trailing garbage. One that wants more input when there is none has met a
// stream cut short.
#include "r_interface/decompression.hpp"

#include <bzlib.h>
#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

#include "r_interface/input_limit.hpp"

namespace quorvel {

namespace {

constexpr unsigned char kGzipMagic[] = {0x1f, 0x8b};
constexpr unsigned char kBzip2Magic[] = {'B', 'Z', 'h'};
constexpr unsigned char kXzMagic[] = {0xfd, 0x37, 0x7a, 0x58, 0x5a, 0x00};

template <std::size_t N>
bool starts_with(std::string_view bytes, const unsigned char (&magic)[N]) {
  return bytes.size() >= N && std::memcmp(bytes.data(), magic, N) == 0;
}

// The output of one decompression: `used` bytes of `text` hold data, the
// rest is room for the decoder. It never holds more than limit + 1 bytes, so
// that one byte past the limit shows the data is too large.
class OutputBuffer {
 public:
  // `expected`: the size the data says it decompresses to, or 0.
  OutputBuffer(std::string& text, std::size_t limit, std::size_t input_size, std::size_t expected)
      : text_(text), ceiling_(limit < SIZE_MAX ? limit + 1 : limit) {
    text_.clear();
    // One byte more than expected shows the end without growing; without a
    // size, text compresses to about a quarter of its size or less.
    const std::size_t first =
        expected > 0 ? expected + 1 : std::max<std::size_t>(4 * input_size, 1 << 16);
    text_.resize(std::min(ceiling_, first));
  }
  // Room for more output: false when the buffer is at its ceiling and full.
  bool make_room() {
    if (used_ < text_.size()) return true;
    if (text_.size() >= ceiling_) return false;
    text_.resize(text_.size() > ceiling_ / 2 ? ceiling_ : 2 * text_.size());
    return true;
  }
  char* free_space() { return &text_[used_]; }
  // The free space in one call, as the decoders count it.
  unsigned free_size_32() const {
    return static_cast<unsigned>(std::min<std::size_t>(text_.size() - used_, UINT_MAX));
  }
  std::size_t free_size() const { return text_.size() - used_; }
  void advance(std::size_t count) { used_ += count; }
  bool over_limit() const { return used_ >= ceiling_; }
  void finish() { text_.resize(used_); }

 private:
  std::string& text_;
  std::size_t ceiling_;
  std::size_t used_ = 0;
};

std::string too_large_reason() { return kInputTooLarge; }

// ---- gzip --------------------------------------------------------------------

// The size a gzip file says it decompresses to: its last member's length
// (the trailer's last four bytes, modulo 2^32), which is the whole text's
// when it has one member, or 0 when that cannot be so. Only a hint for the
// first allocation: deflate expands at most about 1032 times, so a trailer
// that claims more (a damaged or hostile one) is not believed.
std::size_t gzip_size_hint(std::string_view input) {
  if (input.size() < 18) return 0;
  const auto* end = reinterpret_cast<const unsigned char*>(input.data() + input.size());
  const std::size_t size =
      static_cast<std::size_t>(end[-4]) | static_cast<std::size_t>(end[-3]) << 8 |
      static_cast<std::size_t>(end[-2]) << 16 | static_cast<std::size_t>(end[-1]) << 24;
  return size / 1032 <= input.size() ? size : 0;
}

class InflateStream {
 public:
  InflateStream() {
    // 16 + the largest window: a gzip wrapper, whose trailer (CRC-32 and
    // length) zlib checks at the end of each member.
    status_ = inflateInit2(&stream_, 16 + MAX_WBITS);
  }
  ~InflateStream() {
    if (status_ == Z_OK) inflateEnd(&stream_);
  }
  InflateStream(const InflateStream&) = delete;
  InflateStream& operator=(const InflateStream&) = delete;
  bool ready() const { return status_ == Z_OK; }
  z_stream* get() { return &stream_; }

 private:
  z_stream stream_{};
  int status_;
};

std::string decompress_gzip(std::string_view input, OutputBuffer& output) {
  InflateStream inflater;
  if (!inflater.ready()) throw std::bad_alloc();
  z_stream* stream = inflater.get();
  stream->next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream->avail_in = static_cast<uInt>(input.size());
  while (true) {
    if (!output.make_room()) return too_large_reason();
    stream->next_out = reinterpret_cast<Bytef*>(output.free_space());
    const uInt room = output.free_size_32();
    stream->avail_out = room;
    const int status = inflate(stream, Z_NO_FLUSH);
    output.advance(room - stream->avail_out);
    if (output.over_limit()) return too_large_reason();
    if (status == Z_STREAM_END) {
      if (stream->avail_in == 0) return "";
      // Another member follows, or bytes that are not one.
      std::string_view rest(reinterpret_cast<const char*>(stream->next_in), stream->avail_in);
      if (!starts_with(rest, kGzipMagic)) return kCompressedDataTrailing;
      if (inflateReset(stream) != Z_OK) return kCompressedDataDamaged;
      continue;
    }
    if (status == Z_OK) continue;
    if (status == Z_BUF_ERROR) {
      if (stream->avail_out == 0) continue;  // only the output was full
      return kCompressedDataCut;
    }
    if (status == Z_MEM_ERROR) throw std::bad_alloc();
    return kCompressedDataDamaged;  // Z_DATA_ERROR: a bad block or checksum
  }
}

// ---- bzip2 -------------------------------------------------------------------

class Bzip2Stream {
 public:
  Bzip2Stream() { start(); }
  ~Bzip2Stream() { stop(); }
  Bzip2Stream(const Bzip2Stream&) = delete;
  Bzip2Stream& operator=(const Bzip2Stream&) = delete;
  // A fresh decoder for the next stream of a concatenated file.
  bool restart() {
    stop();
    return start();
  }
  bool ready() const { return status_ == BZ_OK; }
  bz_stream* get() { return &stream_; }

 private:
  bool start() {
    // Keep the input position across a restart.
    char* next_in = stream_.next_in;
    unsigned avail_in = stream_.avail_in;
    stream_ = bz_stream{};
    stream_.next_in = next_in;
    stream_.avail_in = avail_in;
    status_ = BZ2_bzDecompressInit(&stream_, 0, 0);
    return status_ == BZ_OK;
  }
  void stop() {
    if (status_ == BZ_OK) BZ2_bzDecompressEnd(&stream_);
    status_ = BZ_CONFIG_ERROR;
  }
  bz_stream stream_{};
  int status_ = BZ_CONFIG_ERROR;
};

std::string decompress_bzip2(std::string_view input, OutputBuffer& output) {
  Bzip2Stream decoder;
  if (!decoder.ready()) throw std::bad_alloc();
  bz_stream* stream = decoder.get();
  stream->next_in = const_cast<char*>(input.data());
  stream->avail_in = static_cast<unsigned>(input.size());
  while (true) {
    if (!output.make_room()) return too_large_reason();
    stream->next_out = output.free_space();
    const unsigned room = output.free_size_32();
    stream->avail_out = room;
    const int status = BZ2_bzDecompress(stream);
    output.advance(room - stream->avail_out);
    if (output.over_limit()) return too_large_reason();
    if (status == BZ_STREAM_END) {
      // The end marker and the stream's CRC have been read and checked.
      if (stream->avail_in == 0) return "";
      std::string_view rest(stream->next_in, stream->avail_in);
      if (!starts_with(rest, kBzip2Magic)) return kCompressedDataTrailing;
      if (!decoder.restart()) throw std::bad_alloc();
      stream = decoder.get();
      continue;
    }
    if (status == BZ_OK) {
      // All input taken and room left over: the stream wants bytes that
      // are not there.
      if (stream->avail_in == 0 && stream->avail_out > 0) return kCompressedDataCut;
      continue;
    }
    if (status == BZ_MEM_ERROR) throw std::bad_alloc();
    return kCompressedDataDamaged;  // BZ_DATA_ERROR, BZ_DATA_ERROR_MAGIC
  }
}

// ---- xz ----------------------------------------------------------------------

class LzmaStream {
 public:
  // One stream at a time, with the check it names; concatenated streams are
  // followed here as gzip members are.
  LzmaStream() { status_ = lzma_stream_decoder(&stream_, UINT64_MAX, 0); }
  ~LzmaStream() { lzma_end(&stream_); }
  LzmaStream(const LzmaStream&) = delete;
  LzmaStream& operator=(const LzmaStream&) = delete;
  bool ready() const { return status_ == LZMA_OK; }
  lzma_stream* get() { return &stream_; }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
  lzma_ret status_;
};

// The xz streams of `input`, which may be separated and followed by stream
// padding (zero bytes).
std::string decompress_xz(std::string_view input, OutputBuffer& output) {
  while (true) {
    LzmaStream decoder;
    if (!decoder.ready()) throw std::bad_alloc();
    lzma_stream* stream = decoder.get();
    stream->next_in = reinterpret_cast<const uint8_t*>(input.data());
    stream->avail_in = input.size();
    lzma_ret status = LZMA_OK;
    while (status == LZMA_OK) {
      if (!output.make_room()) return too_large_reason();
      stream->next_out = reinterpret_cast<uint8_t*>(output.free_space());
      const std::size_t room = output.free_size();
      stream->avail_out = room;
      // All input is there: LZMA_FINISH lets the decoder say when it is cut.
      status = lzma_code(stream, LZMA_FINISH);
      output.advance(room - stream->avail_out);
      if (output.over_limit()) return too_large_reason();
      if (status == LZMA_BUF_ERROR && stream->avail_out == 0) status = LZMA_OK;
    }
    if (status == LZMA_BUF_ERROR) return kCompressedDataCut;
    if (status == LZMA_MEM_ERROR) throw std::bad_alloc();
    if (status != LZMA_STREAM_END) return kCompressedDataDamaged;
    input.remove_prefix(input.size() - stream->avail_in);
    while (!input.empty() && input.front() == '\0') input.remove_prefix(1);
    if (input.empty()) return "";
    if (!starts_with(input, kXzMagic)) return kCompressedDataTrailing;
  }
}

}  // namespace

Compression compression_of(std::string_view bytes) {
  if (starts_with(bytes, kGzipMagic)) return Compression::Gzip;
  if (starts_with(bytes, kBzip2Magic)) return Compression::Bzip2;
  if (starts_with(bytes, kXzMagic)) return Compression::Xz;
  return Compression::None;
}

std::string decompress(Compression compression, std::string_view input, std::size_t limit,
                       std::string& output) {
  // The 32-bit counts of zlib and libbzip2 take the input in one piece.
  if (input.size() > UINT_MAX) return too_large_reason();
  OutputBuffer buffer(output, limit, input.size(),
                      compression == Compression::Gzip ? gzip_size_hint(input) : 0);
  std::string reason;
  switch (compression) {
    case Compression::Gzip:
      reason = decompress_gzip(input, buffer);
      break;
    case Compression::Bzip2:
      reason = decompress_bzip2(input, buffer);
      break;
    case Compression::Xz:
      reason = decompress_xz(input, buffer);
      break;
    case Compression::None:
      output.assign(input.data(), input.size());
      return output.size() > limit ? too_large_reason() : "";
  }
  buffer.finish();
  if (!reason.empty()) output.clear();
  return reason;
}

}  // namespace quorvel
