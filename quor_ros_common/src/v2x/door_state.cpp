/*
 * Converts a door report to and from its payload through one table of state names, which serves
 * both directions. The number "etc" is read and written only for the open state.
 */
#include "v2x/door_state.h"

#include <cstring>
#include <iterator>

#include "v2x/door_json.h"

namespace {

// Indexed by the DoorStateValue numbers, so the order here must match the enumerators.
const char* const kStateNames[] = {"none", "open", "close", "opening", "closing"};

}  // namespace

const char* doorStateValueName(int32_t value) {
  if (value < 0 || size_t(value) >= std::size(kStateNames))
    return "";
  return kStateNames[value];
}

bool DoorState::decode(const uint8_t* bytes, int32_t length) {
  json_t* root = quor::parseDoorJson(bytes, length);
  if (!root)
    return false;
  const char* type = nullptr;
  const char* idText = nullptr;
  const char* stateText = nullptr;
  bool result =
      json_unpack(root, "{s:s,s:s,s:s}", "type", &type, "id", &idText, "state", &stateText) == 0;
  if (result && std::strcmp(type, "state") != 0)
    result = false;
  if (result) {
    id = idText;
    // Stays 0 when no name matches: "closing" gives 4, "ajar" gives 0.
    state = 0;
    for (size_t i = 0; i < std::size(kStateNames); ++i) {
      if (std::strcmp(stateText, kStateNames[i]) == 0)
        state = int32_t(i);
    }
    if (state == int32_t(DoorStateValue::open)) {
      double value = 0.0;
      // F takes a JSON integer or real. When this fails, id and state are already overwritten
      // although the call returns false.
      if (json_unpack(root, "{s:F}", "etc", &value) == 0)
        etc = float(value);
      else
        result = false;
    }
  }
  json_decref(root);
  return result;
}

boost::shared_ptr<std::vector<uint8_t>> DoorState::encode() const {
  json_t* root = json_pack("{s:s,s:s,s:s}", "type", "state", "id", id.c_str(), "state",
                           doorStateValueName(state));
  // A null root is passed on, and encodeDoorJson turns it into a null result.
  if (root && state == int32_t(DoorStateValue::open))
    json_object_set_new(root, "etc", json_real(etc));
  return quor::encodeDoorJson(root);
}
