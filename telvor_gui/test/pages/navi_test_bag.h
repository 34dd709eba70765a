#pragma once
// Small recorded bags for the page tests: each frame is a set of
// navigation messages followed by a "/tracked_pose", all received at the
// frame's time. The bag begins at 1700000000 s with one more tracked pose
// (a message at the begin completes no frame). Many navigation messages
// complete a frame of their own, so the loaded bag may hold several frames
// at one time; the last of them (lastFrameAt) holds all of that time's
// messages.

#include <cstdint>
#include <string>
#include <vector>

#include "object/kivo_object.h"
#include "support/raw_message.h"
#include "support/robot_records.h"
#include "tools/bag_maps.h"

namespace telvor_test {

constexpr uint32_t kNaviTestBagBegin = 1700000000;

struct NaviTestRecord {
  std::string topic;
  LayoutId layout;
  std::vector<uint8_t> body;
};

struct NaviTestFrame {
  double seconds = 1.0;  // after the bag's begin; above 0
  std::vector<NaviTestRecord> records;
};

// Writes the frames into `fileName` and loads it; null (and a failed test)
// when the bag does not load.
sp<quor::BagMaps> writeNaviTestBag(const std::string& fileName,
                                   const std::vector<NaviTestFrame>& frames);

// The index of the last navigation frame received `seconds` after the bag's
// begin; -1 when there is none.
int lastFrameAt(const quor::BagMaps& bag, double seconds);

// Records of the current layouts of the move command and the robot model.
NaviTestRecord moveToRecord(const MoveToFields& fields);
NaviTestRecord robotModelRecord(const std::vector<float>& footprint, float width);

}  // namespace telvor_test
