/*
 * Builds robot-trend and pose records and writes them to bags in a fixed order. Trend payloads are
 * encoded by RobotTrend and wrapped in a byte count, the form in which the array message is
 * stored. The path payloads go the other way first: they are unwrapped from complete record
 * bodies, then wrapped again when their bag is written.
 */
#include "support/qt/v2x_traffic_bag.h"

#include <cstdint>
#include <utility>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/uint8_array.h>

#include "data/kivo_data.h"
#include "support/robot_records.h"
#include "support/robot_trend_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "v2x/robot_trend.h"

namespace telvor_test {

namespace {

constexpr float kQuarterTurn = 1.5707964f;

// A robot-trend payload as a robot sends it.
std::vector<uint8_t> trendBody(const std::string& uid, std::vector<kivo::Point2> trend,
                               float heading, bool active = true) {
  sp<quor::RobotTrend> robot = quor::RobotTrend::make();
  robot->active = active;
  EXPECT_TRUE(robot->setUid(uid));
  EXPECT_TRUE(robot->setMapUid("feed"));
  robot->radius = 0.4f;
  robot->trend = std::move(trend);
  robot->path = {{0.0f, 0.0f}, {4.0f, 0.0f}, {4.0f, 3.0f}};
  robot->heading = heading;
  const sp<KivoData> bytes = robot->encode();
  const std::vector<uint8_t> payload(bytes->bytes(), bytes->bytes() + bytes->length());
  return WireWriter().count(uint32_t(payload.size())).bytes(payload).data();
}

std::vector<uint8_t> poseBody() {
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  // A new message has an all-zero quaternion, which is no rotation; w = 1 makes it the identity.
  pose.pose.orientation.w = 1.0;
  return serializedBody(pose);
}

}  // namespace

void writeV2xTrafficBag(const std::string& path) {
  const LayoutId pose = layoutIdOf<geometry_msgs::PoseStamped>();
  const LayoutId payload = layoutIdOf<quor_msgs::UInt8Array>();
  TestBagWriter writer(path);
  writer.write("/tracked_pose", pose, poseBody());
  writer.write("/v2x/inbound", payload, trendBody("a1b2", {{12.5f, -3.25f}}, kQuarterTurn));
  writer.write("/v2x/inbound", payload, trendBody("c3d4", {{1.0f, 2.0f}, {1.5f, 2.0f}}, 0.0f));
  writer.write("/v2x/inbound", payload, trendBody("a1b2", {{13.0f, -3.25f}}, kQuarterTurn));
  // The uid heard before, now with `active` false: this is the withdrawal.
  writer.write("/v2x/inbound", payload, trendBody("c3d4", {{1.0f, 2.0f}}, 0.0f, false));
  // The explicit time makes the gap: a1b2 was last heard at 4 s, so 16 s have passed.
  writer.writeAt(ros::Time(20.0), "/tracked_pose", pose, poseBody());
}

std::vector<std::vector<uint8_t>> v2xPathPayloads() {
  // robotTrendBody gives a whole record body: a byte count, then the payload.
  const auto payloadOf = [](const std::vector<uint8_t>& body) {
    // The count takes the first four bytes, so a body must hold at least that many.
    return std::vector<uint8_t>(body.begin() + 4, body.end());
  };
  std::vector<uint8_t> cut = payloadOf(robotTrendBody("cut", 300));
  // The payload must be longer than 500 bytes, or the unsigned size wraps around. The bag's byte
  // count is taken after this cut, so the record itself stays well formed and only the path inside
  // it ends early.
  cut.resize(cut.size() - 500);
  return {cut, payloadOf(robotTrendBody("long", 32767)), payloadOf(robotTrendBody("short", 300))};
}

void writeV2xPathsBag(const std::string& path) {
  const LayoutId payload = layoutIdOf<quor_msgs::UInt8Array>();
  TestBagWriter writer(path);
  for (const std::vector<uint8_t>& bytes : v2xPathPayloads())
    writer.write("/v2x/inbound", payload,
                 WireWriter().count(uint32_t(bytes.size())).bytes(bytes).data());
}

}  // namespace telvor_test
