#pragma once
// Base64 of RFC 4648 (alphabet A-Z a-z 0-9 + /, "=" as the pad character),
// without line breaks and without the URL-safe alphabet. The raw encoder
// and decoders write no terminating NUL and allocate nothing; the caller
// sizes the output with the length functions.

#include <cstddef>

namespace kivo {

// (n + 2) / 3 * 4: the characters base64Encode writes for n bytes.
size_t base64EncodedLength(size_t n);

// The bytes a padded text decodes to: 0 when length is 0 or not a multiple
// of 4; otherwise length / 4 * 3, less one per "=" among the last three
// characters counted from the end.
size_t base64DecodedLength(const char* text, size_t length);

// Writes exactly base64EncodedLength(length) characters to out and returns
// that count.
size_t base64Encode(const void* bytes, size_t length, char* out);

// Decodes a padded text of a multiple of 4 characters; returns the bytes
// written, or 0 when the text does not decode (a length that is not a
// multiple of 4, a character outside the alphabet, "=" before the last
// group). out must hold base64DecodedLength(text, length) bytes. A last
// group of one character and three "=" gives no byte.
size_t base64Decode(const char* text, size_t length, void* out);

// As base64Decode, also accepting a last group without its pad characters:
// two or three characters give one or two bytes, a single character one
// byte holding its six bits in the high bits. out must hold
// (length + 3) / 4 * 3 bytes.
size_t base64DecodeLenient(const char* text, size_t length, void* out);

}  // namespace kivo
