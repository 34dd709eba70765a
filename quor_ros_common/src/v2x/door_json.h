#pragma once
// The framing shared by the door payloads: "DOOR" and JSON text.

#include <jansson.h>

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <vector>

namespace quor {

// The JSON after "DOOR", parsed with jansson's default flags (one object or
// array filling the rest); null for anything else. The caller releases it.
json_t* parseDoorJson(const uint8_t* bytes, int32_t length);

// "DOOR" and the value dumped compact; null when value is null or cannot
// be dumped. Releases the value.
boost::shared_ptr<std::vector<uint8_t>> encodeDoorJson(json_t* value);

}  // namespace quor
