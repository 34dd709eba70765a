#pragma once
// Small robot bags for the model's tests, written into the test's working
// folder and loaded with quor::BagMaps::create. Times are seconds of bag
// receive time; every message is recorded at its time.

#include <string>
#include <vector>

#include "object/kivo_object.h"
#include "support/raw_message.h"
#include "tools/bag_maps.h"

namespace telvor_test {

struct ModelBagPose {
  double time;
  double x;
  double y;
  double yaw;
};

// Any other record, its body written by the test.
struct ModelBagRecord {
  double time;
  std::string topic;
  LayoutId layout;
  std::vector<uint8_t> body;
};

struct ModelBagContent {
  // "/tracked_pose" messages; each one after the bag's first record
  // completes a navigation frame.
  std::vector<ModelBagPose> trackedPoses;
  // "/tracked_pose/low_frequency" messages.
  std::vector<ModelBagPose> lowFrequencyPoses;
  // "/tf": "base_link" in "map" at the given times.
  std::vector<ModelBagPose> transforms;
  // "/horizontal_laser_2d/scan" messages, one lidar frame each.
  std::vector<double> scanTimes;
  // A "/map" message of 40 x 30 cells at this time when above 0.
  double mapTime = 0.0;
  std::vector<ModelBagRecord> records;
  // A "/chatter" string at this time when above 0, to move the bag's
  // begin before everything else.
  double beginMarker = 0.0;
};

// Writes `content` into `fileName` and loads it; fails the test when the
// bag does not load.
sp<quor::BagMaps> writeModelBag(const std::string& fileName, const ModelBagContent& content);

}  // namespace telvor_test
