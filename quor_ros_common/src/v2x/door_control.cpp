/*
 * Converts a door command to and from its payload, leaving the "DOOR" framing and the release of
 * the encoded JSON value to the shared door helpers.
 */
#include "v2x/door_control.h"

#include <cstring>

#include "v2x/door_json.h"

bool DoorControl::decode(const uint8_t* bytes, int32_t length) {
  json_t* root = quor::parseDoorJson(bytes, length);
  if (!root)
    return false;
  const char* type = nullptr;
  const char* idText = nullptr;
  const char* cmdText = nullptr;
  bool result =
      json_unpack(root, "{s:s,s:s,s:s}", "type", &type, "id", &idText, "cmd", &cmdText) == 0 &&
      std::strcmp(type, "control") == 0;
  if (result) {
    // The unpacked pointers belong to root, so the texts are copied before it is released.
    id = idText;
    cmd = cmdText;
  }
  // Reset even when decoding fails, so a reused object keeps no old subtype.
  subtype = 0;
  int value = 0;
  if (json_unpack(root, "{s:i}", "subtype", &value) == 0)
    subtype = value;
  json_decref(root);
  return result;
}

boost::shared_ptr<std::vector<uint8_t>> DoorControl::encode() const {
  return quor::encodeDoorJson(json_pack("{s:s,s:s,s:s,s:i}", "type", "control", "id", id.c_str(),
                                        "cmd", cmd.c_str(), "subtype", int(subtype)));
}
