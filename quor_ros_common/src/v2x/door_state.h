#pragma once
// DoorState: a door's state report, the V2X payload "DOOR" followed
// directly by compact JSON {"type":"state","id":...,"state":...} with a
// number "etc" when the state is "open". No terminator follows the JSON.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

// The states a door reports; their texts are the enumerator names.
enum class DoorStateValue : int32_t {
  none = 0,
  open = 1,
  close = 2,
  opening = 3,
  closing = 4,
};

// "none" ... "closing" for 0 to 4, the empty text for any other value.
const char* doorStateValueName(int32_t value);

struct DoorState {
  std::string id;
  int32_t state = 0;  // DoorStateValue; an unknown state text reads as 0
  float etc = 0.0f;   // accompanies the state "open"

  // False unless the bytes are "DOOR" and one JSON object or array filling
  // the rest, with string "type" "state", string "id" and string "state",
  // and for "open" a number "etc".
  bool decode(const uint8_t* bytes, int32_t length);
  // Null when jansson cannot build the JSON (an id that is not UTF-8).
  boost::shared_ptr<std::vector<uint8_t>> encode() const;
};
