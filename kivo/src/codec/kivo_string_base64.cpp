// The base64 makers of KivoString.

#include "codec/base64.h"
#include "string/kivo_string.h"

sp<KivoString> KivoString::makeWithBase64Encoding(const void* bytes, size_t length) {
  char* target = nullptr;
  sp<KivoString> text = makeWithCapacity(kivo::base64EncodedLength(length), &target);
  if (!text)
    return text;
  target[kivo::base64Encode(bytes, length, target)] = '\0';
  return text;
}

sp<KivoString> KivoString::makeWithBase64Decoding(const char* text, size_t length) {
  const size_t expected = kivo::base64DecodedLength(text, length);
  char* target = nullptr;
  sp<KivoString> bytes = makeWithCapacity(expected, &target);
  if (!bytes)
    return bytes;
  const size_t decoded = kivo::base64Decode(text, length, target);
  target[expected] = '\0';
  if (decoded == expected)
    return bytes;
  // Invalid text, or a last group that carries no byte: the string holds
  // only what was decoded.
  return makeWithBytes(target, decoded);
}

size_t KivoString::base64EncodedLength(size_t n) {
  return kivo::base64EncodedLength(n);
}

size_t KivoString::base64DecodedLength(const char* text, size_t length) {
  return kivo::base64DecodedLength(text, length);
}
