#pragma once
// Small non-cryptographic hash functions for keys of in-memory tables.
// Results are stable across runs and platforms.

#include <cstddef>
#include <cstdint>

namespace kivo {

// djb2 over the bytes of a NUL-terminated text: h = 5381, h = h * 33 + byte.
uint32_t hashCString(const char* text);
// djb2 over a byte range; equal to hashCString for the same text.
uint32_t hashBytes(const void* bytes, size_t length);
// 64-bit mixer (splitmix64 finaliser); 0 maps to 0.
uint64_t hashUInt64(uint64_t value);
// 32-bit mixer; 0 maps to 0.
uint32_t hashUInt32(uint32_t value);

}  // namespace kivo
