#pragma once
// The sample data: a static map of a SampleSite written as the JSON and PNG
// pair the program opens, and a recording of a robot driving from room to
// room on it, written with rosbag_storage. The recording holds, each at its
// usual rate and in time order from 1700000000 s on:
//
//   "/tf" 50 Hz (map -> odom -> base_link), "/tf_static" once
//   (base_link -> laser), "/horizontal_laser_2d/scan" 15 Hz (beams cast on
//   the map), "/odom" 50 Hz, "/wheel_control/twist" 50 Hz, "/tracked_pose"
//   20 Hz, "/wheel_control/wheel_state" 20 Hz, "/planning_state" and
//   "/internal/planning_state" 10 Hz (one move action per goal),
//   "/planning_intent" 2 Hz, "/costmap/high_res" and "/costmap/low_res"
//   2 Hz (local costmaps around the robot, cut from the map), "/local_path"
//   5 Hz, "/path" 1 Hz, "/scan_matched_points2" 5 Hz, "/slam/state" 10 Hz,
//   "/fused_sensor_state" 20 Hz, "/battery_state" 1 Hz,
//   "/detected_features/chargers" and "/detected_features/racks" 2 Hz
//   (poses of the features within 6 m), "/detected_features/pallets" 1 Hz,
//   "/v2x/inbound" 2 Hz per other robot (two robots driving their own
//   rounds), "/v2x/outbound" 1 Hz, "/alerts" 1 Hz, "/rosout" about 1 Hz, and
//   one "/map" and "/map/info" at the start.
//
// The robot reports itself in its own frame, "base_link": +y forward, +x to
// its right. Its yaw ("/tf", "/tracked_pose", "/odom") is thus a quarter
// turn less than its direction of travel, and its speed is the linear y of
// "/odom" and "/wheel_control/twist". The laser's axes are base_link's, so
// scan angles count from the robot's right; the detectors' relative poses
// are in base_link too. Headings that are not base_link's (path points,
// V2X trends) point along the direction of travel.
//
// At a robot's usual rates (SampleRates::Usual) the sensor data is recorded
// as densely as on a robot, for load benchmarks on bags of a realistic size
// (about 380 MB of message bodies per ten minutes): "/tf" at 100 Hz,
// "/scan_matched_points2" at 10 Hz, "/semantic_points" (every beam's hit)
// at 5 Hz, and both local costmaps at 5 Hz over 3 m ("/costmap/high_res",
// 150 × 150 cells) and 6 m ("/costmap/low_res", 120 × 120 cells).

#include <cstdint>
#include <string>

#include "support/test_bag.h"
#include "support/timed_topics.h"

namespace telvor_sample {

class SampleSite;

// The sample's own light rates, or a robot's usual ones.
enum class SampleRates { Sample, Usual };

struct SampleOptions {
  double seconds = 300.0;
  int mapWidth = 1280;  // cells of 0.05 m
  int mapHeight = 960;
  telvor_test::BagCompression compression = telvor_test::BagCompression::None;
  SampleRates rates = SampleRates::Sample;
};

// Writes "<base>.json" and "<base>.png" through the program's own map
// writer; false when they could not be written.
bool writeSampleMap(const SampleSite& site, const std::string& base);

// Writes the recording; throws what rosbag throws when the file cannot be
// written.
telvor_test::RecordingFigures writeSampleRecording(const SampleSite& site, const std::string& path,
                                                   const SampleOptions& options);

}  // namespace telvor_sample
