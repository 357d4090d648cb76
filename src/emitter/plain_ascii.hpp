// The one-pass test for the commonest string of all: ASCII text that is
// written plain, as it is.
//
// needs_quotes (scalar_presentation.cpp) decides every string, with the
// questions about numbers, words and characters it must ask. Most strings are
// short ASCII words and phrases that start with a letter; for those the answer
// follows from their bytes alone, and this test gives it with a few checks of
// eight or sixteen bytes instead of a walk byte by byte. It is inline so that
// the writers of long vectors and mappings compile it into their loops, and it
// can copy the text while it looks at it: the blocks it loads are stored to
// the output as they pass, so a plain string costs one pass in all.
//
// It answers true only for texts that needs_quotes writes plain; a false
// answer says nothing, and the caller asks needs_quotes. It leaves to
// needs_quotes every text that is not ASCII, that starts with a byte that can
// begin a number, an indicator or white space, and the null and boolean words
// (of YAML 1.2 or 1.1) themselves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string_view>

#include "core/compiler.hpp"
#include "emitter/byte_scan.hpp"

namespace quorvel {

namespace plain_ascii_detail {

// For each first byte, the lengths of the texts it begins that are left to
// needs_quotes, or compared with the words first: bit n (1 to 8) for texts of
// n bytes, bit 0 for the longer ones. Bytes that may not begin a text this
// test decides have every bit set (kNeverDecided):
// those that begin numbers ("0"-"9", "+", "-", "."), "~", indicators, "?",
// ":", white space, controls, non-ASCII characters. The letters and signs that
// begin a word some reader takes for a null, a boolean, a merge or a value key
// have the bits of that word's lengths: "null", "true", "false" of the core
// schema in any case it reads, and the YAML 1.1 words "y", "n", "no", "on",
// "yes", "off", "<<" and "=".
constexpr std::array<std::uint16_t, 256> make_first_table() {
  constexpr std::uint16_t kEveryLength = 0x1FF;
  std::array<std::uint16_t, 256> table{};
  for (int byte = 0; byte < 256; ++byte) table[byte] = kEveryLength;
  for (int byte = 0x21; byte < 0x7F; ++byte) table[byte] = 0;
  for (int byte = '0'; byte <= '9'; ++byte) table[byte] = kEveryLength;
  for (char c : std::string_view("+-.~?:!\"#%&'*,>@[]`{|}"))
    table[static_cast<unsigned char>(c)] = kEveryLength;
  auto lengths = [&table](std::string_view first_bytes, std::initializer_list<int> sizes) {
    for (char c : first_bytes)
      for (int size : sizes) table[static_cast<unsigned char>(c)] |= 1u << size;
  };
  lengths("nN", {1, 2, 4});
  lengths("yY", {1, 3});
  lengths("oO", {2, 3});
  lengths("tT", {4});
  lengths("fF", {5});
  lengths("=", {1});
  lengths("<", {2});
  return table;
}
inline constexpr std::array<std::uint16_t, 256> kFirst = make_first_table();
// What kFirst gives the bytes that never begin a text this test decides.
inline constexpr std::uint16_t kNeverDecided = 0x1FF;

// The bytes of a text of 1 to 5 bytes as one number, the first byte lowest.
constexpr std::uint64_t pack_word(std::string_view word) {
  std::uint64_t packed = 0;
  for (std::size_t at = 0; at < word.size(); ++at)
    packed |= static_cast<std::uint64_t>(static_cast<unsigned char>(word[at])) << (8 * at);
  return packed;
}

// Whether a text of 1 to 5 bytes is one of the words whose first bytes and
// lengths kFirst marks: the null and boolean words of the core schema and of
// YAML 1.1, "<<" and "=". Those are left to needs_quotes; any other text of
// such a first byte and length is decided here. The words are kept by length,
// so that a text is compared only with the words as long as it ("name" with
// the six words of four bytes, not all 27).
inline bool is_reserved_word(const unsigned char* bytes, std::size_t size) {
  static constexpr std::uint64_t kWords[] = {
      // 1 byte
      pack_word("y"), pack_word("Y"), pack_word("n"), pack_word("N"), pack_word("="),
      // 2 bytes
      pack_word("no"), pack_word("No"), pack_word("NO"), pack_word("on"), pack_word("On"),
      pack_word("ON"), pack_word("<<"),
      // 3 bytes
      pack_word("yes"), pack_word("Yes"), pack_word("YES"), pack_word("off"), pack_word("Off"),
      pack_word("OFF"),
      // 4 bytes
      pack_word("null"), pack_word("Null"), pack_word("NULL"), pack_word("true"), pack_word("True"),
      pack_word("TRUE"),
      // 5 bytes
      pack_word("false"), pack_word("False"), pack_word("FALSE")};
  // Where the words of each length begin in kWords (index: the length).
  static constexpr unsigned char kFrom[] = {0, 0, 5, 12, 18, 24, 27};
  if (size > 5) return false;
  std::uint64_t packed = 0;
  for (std::size_t at = 0; at < size; ++at)
    packed |= static_cast<std::uint64_t>(bytes[at]) << (8 * at);
  for (unsigned index = kFrom[size]; index < kFrom[size + 1]; ++index)
    if (packed == kWords[index]) return true;
  return false;
}

// Bytes inside the text that need a look of their own: controls, 0x7F and
// above (non-ASCII text is never decided here), '#' and ':'.
constexpr std::array<bool, 256> make_notable_table() {
  std::array<bool, 256> table{};
  for (int byte = 0; byte < 256; ++byte)
    table[byte] = byte < 0x20 || byte >= 0x7F || byte == '#' || byte == ':';
  return table;
}
inline constexpr std::array<bool, 256> kNotable = make_notable_table();

inline std::uint64_t load8(const unsigned char* at) {
  std::uint64_t block;
  std::memcpy(&block, at, 8);
  return block;
}
inline std::uint32_t load4(const unsigned char* at) {
  std::uint32_t block;
  std::memcpy(&block, at, 4);
  return block;
}

// Byte by byte from `from` on: '#' only after a space, ':' only before a byte
// other than a space, nothing else notable. The first byte is never '#'
// (kFirst).
inline bool notable_bytes_allow_plain(const unsigned char* bytes, std::size_t size,
                                      std::size_t from = 0) {
  for (std::size_t at = from; at < size; ++at) {
    const unsigned char byte = bytes[at];
    if (!kNotable[byte]) continue;
    if (byte == '#') {
      if (bytes[at - 1] == ' ') return false;
    } else if (byte == ':') {
      if (at + 1 == size || bytes[at + 1] == ' ') return false;
    } else {
      return false;
    }
  }
  return true;
}

// Texts longer than sixteen bytes: sixteen bytes at a time, the last sixteen
// overlapping the step before. The first step with a notable byte ends the
// copying: such texts are looked at byte by byte from there, and copied whole
// if they still turn out plain.
template <bool kCopy>
bool scan_long_plain_ascii(const unsigned char* bytes, std::size_t size, char* out) {
  for (std::size_t at = 0;; at += 16) {
    if (at + 16 > size) at = size - 16;
    if (ordinary_prefix16<ByteScan::Plain>(bytes + at) != 16) {
      // The bytes before `at` were all ordinary, and are copied.
      if (!notable_bytes_allow_plain(bytes, size, at)) return false;
      if (kCopy) std::memcpy(out + at, bytes + at, size - at);
      return true;
    }
    if (kCopy) std::memcpy(out + at, bytes + at, 16);
    if (at + 16 == size) return true;
  }
}

// The test; with kCopy the text is also copied to `out`, which has room for
// text.size() bytes and is written only there. Forced inline: the writers
// call it once per string of long vectors, and a call costs as much as the
// test of a short string.
template <bool kCopy>
QUORVEL_ALWAYS_INLINE bool scan_plain_ascii(std::string_view text, char* out) {
  const std::size_t size = text.size();
  if (size == 0) return false;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  // Bit `size` of the first byte's lengths, or bit 0 past eight bytes; a
  // text as long as a word its first byte can begin is compared with the
  // words.
  const unsigned length_bit = size <= 8 ? static_cast<unsigned>(size) : 0u;
  const std::uint16_t first = kFirst[bytes[0]];
  if (((first >> length_bit) & 1u) != 0 &&
      (first == kNeverDecided || is_reserved_word(bytes, size)))
    return false;
  if (bytes[size - 1] == ' ') return false;
  if (size > 16) return scan_long_plain_ascii<kCopy>(bytes, size, out);
  bool notable = false;
  if (size >= 8) {
    // The first and the last eight bytes, overlapping.
    const std::uint64_t head = load8(bytes), tail = load8(bytes + size - 8);
    notable = words_have_stop<ByteScan::Plain>(head, tail);
    if (kCopy) {
      std::memcpy(out, &head, 8);
      std::memcpy(out + size - 8, &tail, 8);
    }
  } else if (size >= 4) {
    // Two four-byte halves that overlap when the text is shorter than 8.
    const std::uint32_t head = load4(bytes), tail = load4(bytes + size - 4);
    const std::uint64_t both = head | static_cast<std::uint64_t>(tail) << 32;
    notable = words_have_stop<ByteScan::Plain>(both, both);
    if (kCopy) {
      std::memcpy(out, &head, 4);
      std::memcpy(out + size - 4, &tail, 4);
    }
  } else {
    for (std::size_t at = 0; at < size; ++at) {
      notable |= kNotable[bytes[at]];
      if (kCopy) out[at] = static_cast<char>(bytes[at]);
    }
  }
  return !notable || notable_bytes_allow_plain(bytes, size);
}

}  // namespace plain_ascii_detail

// True only when the text is all ASCII and needs_quotes is false for it.
inline bool is_plain_ascii(std::string_view text) {
  return plain_ascii_detail::scan_plain_ascii<false>(text, nullptr);
}

// is_plain_ascii, copying the text to `out` (room for text.size() bytes)
// in the same pass; when it answers false, what it copied is to be dropped.
inline bool copy_if_plain_ascii(std::string_view text, char* out) {
  return plain_ascii_detail::scan_plain_ascii<true>(text, out);
}

}  // namespace quorvel
