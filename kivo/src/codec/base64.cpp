#include "codec/base64.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace kivo {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr uint32_t kInvalid = 0xFFFFFFFFu;

// Entry i holds the two characters of the 12 bits i, so each lookup emits
// two characters.
struct PairTable {
  std::array<char, 2 * 4096> pairs{};
  constexpr PairTable() {
    for (int i = 0; i < 4096; ++i) {
      pairs[size_t(2 * i)] = kAlphabet[i >> 6];
      pairs[size_t(2 * i + 1)] = kAlphabet[i & 63];
    }
  }
};
constexpr PairTable kPairs;

// Per character position in a group, the character's six bits already in
// their place in the little-endian word whose low three bytes are the
// group's output bytes; every other byte maps to all ones, so a single test
// of the OR of all words finds any stray character.
struct DecodeTables {
  std::array<std::array<uint32_t, 256>, 4> table{};
  constexpr DecodeTables() {
    for (auto& position : table)
      for (auto& entry : position)
        entry = kInvalid;
    for (uint32_t v = 0; v < 64; ++v) {
      const auto c = size_t(static_cast<unsigned char>(kAlphabet[v]));
      table[0][c] = v << 2;
      table[1][c] = (v >> 4) | ((v & 0x0F) << 12);
      table[2][c] = ((v >> 2) << 8) | ((v & 0x03) << 22);
      table[3][c] = v << 16;
    }
  }
};
constexpr DecodeTables kDecode;

inline void encodeGroup(const uint8_t* in, char* out) {
  const uint32_t bits = uint32_t(in[0]) << 16 | uint32_t(in[1]) << 8 | in[2];
  std::memcpy(out, &kPairs.pairs[2 * (bits >> 12)], 2);
  std::memcpy(out + 2, &kPairs.pairs[2 * (bits & 0xFFF)], 2);
}

inline uint32_t decodeWord(const char* text) {
  uint32_t word;
  std::memcpy(&word, text, 4);
  return kDecode.table[0][word & 0xFF] | kDecode.table[1][(word >> 8) & 0xFF] |
         kDecode.table[2][(word >> 16) & 0xFF] | kDecode.table[3][word >> 24];
}

inline void storeBytes(uint32_t word, uint8_t* out, size_t count) {
  for (size_t i = 0; i < count; ++i)
    out[i] = uint8_t(word >> (8 * i));
}

// The value of one alphabet character, or kInvalid.
inline uint32_t sixBits(char c) {
  const uint32_t entry = kDecode.table[3][static_cast<unsigned char>(c)];
  return entry == kInvalid ? kInvalid : entry >> 16;
}

// Decodes the groups before the last one; returns the OR of their words.
uint32_t decodeWholeGroups(const char* text, size_t groups, uint8_t* out) {
  uint32_t accumulator = 0;
  for (size_t g = 0; g < groups; ++g) {
    const uint32_t word = decodeWord(text + 4 * g);
    accumulator |= word;
    storeBytes(word, out + 3 * g, 3);
  }
  return accumulator;
}

// The last group of `count` (1 to 4) characters, missing ones counted as
// absent. Returns the bytes written, or kInvalid.
uint32_t decodeTail(const char* text, size_t count, uint8_t* out) {
  uint32_t word = 0;
  for (size_t i = 0; i < count; ++i)
    word |= kDecode.table[i][static_cast<unsigned char>(text[i])];
  if (word == kInvalid || (word >> 24) != 0)
    return kInvalid;
  const size_t bytes = count == 1 ? 0 : count - 1;
  storeBytes(word, out, bytes);
  return uint32_t(bytes);
}

// Characters of the last group before its pad characters (1 to 4).
size_t unpaddedCount(const char* group) {
  if (group[3] != '=')
    return 4;
  if (group[2] != '=')
    return 3;
  if (group[1] != '=')
    return 2;
  return 1;
}

}  // namespace

size_t base64EncodedLength(size_t n) {
  return (n + 2) / 3 * 4;
}

size_t base64DecodedLength(const char* text, size_t length) {
  if (length == 0 || length % 4 != 0)
    return 0;
  size_t result = length / 4 * 3;
  for (size_t i = 1; i <= 3 && text[length - i] == '='; ++i)
    result -= 1;
  return result;
}

size_t base64Encode(const void* bytes, size_t length, char* out) {
  const auto* in = static_cast<const uint8_t*>(bytes);
  char* cursor = out;
  size_t left = length;
  while (left >= 24) {
    for (int g = 0; g < 8; ++g)
      encodeGroup(in + 3 * g, cursor + 4 * g);
    in += 24;
    cursor += 32;
    left -= 24;
  }
  while (left >= 3) {
    encodeGroup(in, cursor);
    in += 3;
    cursor += 4;
    left -= 3;
  }
  if (left == 2) {
    const uint32_t bits = uint32_t(in[0]) << 10 | uint32_t(in[1]) << 2;
    cursor[0] = kAlphabet[bits >> 12];
    cursor[1] = kAlphabet[(bits >> 6) & 63];
    cursor[2] = kAlphabet[bits & 63];
    cursor[3] = '=';
    cursor += 4;
  } else if (left == 1) {
    cursor[0] = kAlphabet[in[0] >> 2];
    cursor[1] = kAlphabet[(in[0] & 3) << 4];
    cursor[2] = '=';
    cursor[3] = '=';
    cursor += 4;
  }
  return size_t(cursor - out);
}

size_t base64Decode(const char* text, size_t length, void* out) {
  if (length == 0 || length % 4 != 0)
    return 0;
  auto* target = static_cast<uint8_t*>(out);
  const size_t groups = length / 4 - 1;
  const uint32_t accumulator = decodeWholeGroups(text, groups, target);
  const char* last = text + 4 * groups;
  const uint32_t tail = decodeTail(last, unpaddedCount(last), target + 3 * groups);
  if ((accumulator >> 24) != 0 || tail == kInvalid)
    return 0;
  return 3 * groups + tail;
}

size_t base64DecodeLenient(const char* text, size_t length, void* out) {
  if (length == 0)
    return 0;
  auto* target = static_cast<uint8_t*>(out);
  const size_t remainder = length % 4;
  const size_t groups = remainder == 0 ? length / 4 - 1 : length / 4;
  const uint32_t accumulator = decodeWholeGroups(text, groups, target);
  if ((accumulator >> 24) != 0)
    return 0;
  const char* last = text + 4 * groups;
  uint8_t* tailOut = target + 3 * groups;
  if (remainder == 1) {
    const uint32_t value = sixBits(last[0]);
    if (value == kInvalid)
      return 0;
    tailOut[0] = uint8_t(value << 2);
    return 3 * groups + 1;
  }
  const size_t count = remainder == 0 ? unpaddedCount(last) : remainder;
  const uint32_t tail = decodeTail(last, count, tailOut);
  if (tail == kInvalid)
    return 0;
  return 3 * groups + tail;
}

}  // namespace kivo
