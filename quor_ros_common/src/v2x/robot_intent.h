#pragma once
// quor::RobotIntent: the "BI" V2X payload in which a robot says whether it
// waits for an occupied destination or drives to a free one.
//
// Wire form: "BI"; version (3 bits, 0); uid length n (5 bits); n uid bytes;
// state byte; payload length in bytes as an unsigned varint; the payload:
// empty for state 0, destination x and y as signed millimetre varints for
// states 1 and 2, and for state 1 the start time's seconds as uint32;
// padded to a whole byte.

#include <ros/time.h>

#include <boost/shared_ptr.hpp>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "object/kivo_object.h"

class KivoData;

// What a robot intent announces.
enum class RobotIntentState : uint8_t {
  none = 0,
  waitingForOccupiedDestination = 1,
  movingToUnoccupiedDestination = 2,
};

namespace quor {

class RobotIntent : public KivoObject {
 public:
  // A new intent with every field zero.
  static sp<RobotIntent> make();
  // Null when the bytes do not decode as an intent.
  static sp<RobotIntent> makeWithBytes(const uint8_t* bytes, int32_t length);
  // Null also for a null blob.
  static sp<RobotIntent> makeWithData(const KivoData* data);

  // For a freshly made intent. False on a wrong magic, null data, a cut
  // header, a payload shorter than its announced length, a missing
  // destination or start time, or a state other than 0, 1 and 2. State 0
  // does not read its payload.
  bool decode(const uint8_t* bytes, size_t length);
  sp<KivoData> encode() const;
  boost::shared_ptr<std::vector<uint8_t>> encodeBytes() const;

  // False, and nothing stored, for more than 31 bytes.
  bool setUid(const std::string& uid);

  // True for the same object, or another intent with the same uid bytes,
  // state, destination (float equality: NaN never matches) and start time.
  bool isEqual(const KivoObject* other) const override;

  std::string uid;             // at most 31 bytes
  uint8_t state = 0;           // RobotIntentState
  float destination_x = 0.0f;  // metres, states 1 and 2
  float destination_y = 0.0f;
  ros::Time start_time;  // state 1; whole seconds only

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  RobotIntent() = default;
  std::vector<uint8_t> _encode() const;
};

}  // namespace quor
