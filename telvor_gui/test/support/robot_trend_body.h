#pragma once
// The body of a "/v2x/inbound" record (quor_msgs/UInt8Array) holding a
// robot-trend payload of robot `uid` near (1, 2) with a path of
// `pathPoints` points (a payload holds at most 32,767). Header only: the
// program's V2X decoders, which it needs, are linked by the targets that
// include it, not by the test support library.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "data/kivo_data.h"
#include "support/wire_writer.h"
#include "v2x/robot_trend.h"

namespace telvor_test {

inline std::vector<uint8_t> robotTrendBody(const std::string& uid, int pathPoints) {
  sp<quor::RobotTrend> robot = quor::RobotTrend::make();
  robot->setUid(uid);
  robot->setMapUid("feed");
  robot->radius = 0.4f;
  robot->trend = {{1.0f, 2.0f}, {0.9f, 2.0f}, {0.8f, 2.0f}};
  for (int i = 0; i < pathPoints; ++i)
    robot->path.push_back({1.0f + 0.001f * float(i), 2.0f + 0.5f * std::sin(0.01f * float(i))});
  robot->heading = 0.5f;
  const sp<KivoData> bytes = robot->encode();
  const std::vector<uint8_t> payload(bytes->bytes(), bytes->bytes() + bytes->length());
  return WireWriter().count(uint32_t(payload.size())).bytes(payload).data();
}

}  // namespace telvor_test
