/*
 * Adds and strips the four-byte "DOOR" prefix around JSON text, for the door payloads' decoders
 * and encoders.
 */
#include "v2x/door_json.h"

#include <cstdlib>
#include <cstring>

namespace quor {

json_t* parseDoorJson(const uint8_t* bytes, int32_t length) {
  if (!bytes || length < 4 || std::memcmp(bytes, "DOOR", 4) != 0)
    return nullptr;
  json_error_t error;
  // Exactly 4 bytes leave an empty text, which jansson refuses, so the result is null.
  return json_loadb(reinterpret_cast<const char*>(bytes) + 4, size_t(length - 4), 0, &error);
}

boost::shared_ptr<std::vector<uint8_t>> encodeDoorJson(json_t* value) {
  if (!value)
    return nullptr;
  char* text = json_dumps(value, JSON_COMPACT);
  // Released before the dump is checked, so a failed dump does not leak the value.
  json_decref(value);
  if (!text)
    return nullptr;
  size_t length = std::strlen(text);
  auto bytes = boost::shared_ptr<std::vector<uint8_t>>(new std::vector<uint8_t>(4 + length));
  std::memcpy(bytes->data(), "DOOR", 4);
  std::memcpy(bytes->data() + 4, text, length);
  std::free(text);
  return bytes;
}

}  // namespace quor
