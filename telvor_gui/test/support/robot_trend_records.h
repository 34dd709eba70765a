#pragma once
// A robot's V2X trend as a bag record carries it, for the programs that
// write V2X traffic. Header only: it needs the V2X decoders' library, which
// the shared test support does not link.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/kivo_data.h"
#include "support/wire_writer.h"
#include "v2x/robot_trend.h"

namespace telvor_test {

// quor_msgs/UInt8Array holding the encoded `trend`, followed by `padding`
// bytes no reader looks at.
inline std::vector<uint8_t> robotTrendRecord(const quor::RobotTrend& trend, size_t padding = 0) {
  const sp<KivoData> data = trend.encode();
  std::vector<uint8_t> payload(data->bytes(), data->bytes() + data->length());
  payload.resize(payload.size() + padding, 0x5a);
  return WireWriter().count(uint32_t(payload.size())).bytes(payload).take();
}

// The record of robot `uid` near (1, 2) with a path of `pathPoints` points
// (a payload holds at most 32,767).
inline std::vector<uint8_t> robotTrendBody(const std::string& uid, int pathPoints) {
  sp<quor::RobotTrend> robot = quor::RobotTrend::make();
  robot->setUid(uid);
  robot->setMapUid("feed");
  robot->radius = 0.4f;
  robot->trend = {{1.0f, 2.0f}, {0.9f, 2.0f}, {0.8f, 2.0f}};
  for (int i = 0; i < pathPoints; ++i)
    robot->path.push_back({1.0f + 0.001f * float(i), 2.0f + 0.5f * std::sin(0.01f * float(i))});
  robot->heading = 0.5f;
  return robotTrendRecord(*robot);
}

}  // namespace telvor_test
