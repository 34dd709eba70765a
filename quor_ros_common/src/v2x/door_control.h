#pragma once
// DoorControl: a command to a door, the V2X payload "DOOR" followed
// directly by compact JSON {"type":"control","id":...,"cmd":...,"subtype":n}.

#include <boost/shared_ptr.hpp>
#include <cstdint>
#include <string>
#include <vector>

struct DoorControl {
  std::string id;
  std::string cmd;
  int32_t subtype = 0;  // 0 when absent

  // True for "DOOR" and a JSON value filling the rest with string "type"
  // "control", string "id" and string "cmd". subtype is read on its own:
  // the integer "subtype" when present, otherwise 0.
  bool decode(const uint8_t* bytes, int32_t length);
  // Null when jansson cannot build the JSON (a text that is not UTF-8).
  boost::shared_ptr<std::vector<uint8_t>> encode() const;
};
