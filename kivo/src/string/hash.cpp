/*
 * Multiplicative byte hashes and integer mixers, all wrapping in unsigned arithmetic and keeping
 * no state.
 */
#include "string/hash.h"

namespace kivo {

namespace {
constexpr uint32_t kDjb2Start = 5381;
}

uint32_t hashCString(const char* text) {
  uint32_t hash = kDjb2Start;
  // Bytes are read unsigned, so those above 127 hash alike on every platform; "a" gives 5381 * 33
  // + 97 = 177670.
  for (const auto* byte = reinterpret_cast<const uint8_t*>(text); *byte; ++byte)
    hash = hash * 33u + *byte;
  return hash;
}

uint32_t hashBytes(const void* bytes, size_t length) {
  uint32_t hash = kDjb2Start;
  const auto* in = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < length; ++i)
    hash = hash * 33u + in[i];
  return hash;
}

// Every step is invertible, so distinct inputs keep distinct results.
uint64_t hashUInt64(uint64_t x) {
  x ^= x >> 30;
  x *= 0xbf58476d1ce4e5b9ull;
  x ^= x >> 27;
  x *= 0x94d049bb133111ebull;
  x ^= x >> 31;
  return x;
}

uint32_t hashUInt32(uint32_t x) {
  x ^= x >> 16;
  x *= 0x45d9f3bu;
  x ^= x >> 16;
  x *= 0x45d9f3bu;
  x ^= x >> 16;
  return x;
}

}  // namespace kivo
