#pragma once
// Hexadecimal digit strings and their packed form in V2X payloads: two
// digits per byte, the first digit in the high nibble.

#include <cstddef>
#include <string>

class BitReader;
class BitWriter;

// True when the length is even and every character is 0-9, a-f or A-F;
// the empty text passes.
bool isHexString(const std::string& text);

// Reads byteCount bytes and gives 2 * byteCount lower-case digits. False
// when the data ends first; out is then left as it was. Reads one byte at a
// time, so a huge announced count costs nothing before the data runs out.
bool readHexString(BitReader& reader, size_t byteCount, std::string* out);

// Writes the digits in pairs: (length + 1) / 2 bytes. A character that is
// not a hex digit counts as 0; an odd trailing digit is paired with 0.
void writeHexString(BitWriter& writer, const char* digits, size_t length);
