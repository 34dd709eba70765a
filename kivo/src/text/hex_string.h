#pragma once
// Hex dumps of byte ranges: lower-case pairs separated by single spaces,
// "00 ff 10", 3 * length - 1 characters.

#include <cstddef>
#include <string>

namespace kivo {

// Replaces out with the dump; an empty range gives an empty text.
void hexString(std::string& out, const void* bytes, size_t length);

// Writes the dump and a NUL to buffer and returns its length, 3 * length - 1.
// When the buffer has fewer than 3 * length bytes it writes an empty text
// (if bufferLength > 0) and returns 0; a zero length writes nothing and
// returns 0.
size_t hexStringToBuffer(const void* bytes, size_t length, char* buffer, size_t bufferLength);

}  // namespace kivo
