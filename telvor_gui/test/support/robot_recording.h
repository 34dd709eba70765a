#pragma once
// A realistic recording of a robot driving in circles around a 5 m radius,
// written with TestBagWriter: each topic at its usual rate, in time order,
// from 1700000000 s on.
//
//   "/tf" 100 Hz (map -> odom -> base_link), "/tf_static" once
//   (base_link -> laser), "/horizontal_laser_2d/scan" 15 Hz, "/odom" 50 Hz,
//   "/wheel_control/twist" 50 Hz, "/tracked_pose" 20 Hz,
//   "/wheel_control/wheel_state" 20 Hz, "/planning_state" 10 Hz (a new move
//   action every 60 s, its viewport blocked for 2 s of every 20 s),
//   "/costmap/high_res" and "/costmap/low_res" 5 Hz, "/local_path" 5 Hz,
//   "/scan_matched_points2" 5 Hz, "/rosout" 2 Hz, "/path" 1 Hz,
//   "/battery_state" 1 Hz, "/battery_contact_touched" 1 Hz,
//   "/internal/planning_state" 10 Hz, "/slam/state" 10 Hz,
//   "/fused_sensor_state" 20 Hz, "/planning_intent" 2 Hz, "/alerts" 1 Hz,
//   "/primary_path" every 5 s, and one "/map" and "/map/info" at the start.

#include <cstdint>
#include <string>

#include "support/test_bag.h"
#include "support/timed_topics.h"

namespace telvor_test {

struct RecordingOptions {
  double seconds = 600.0;
  int scanBeams = 1500;
  int mapSide = 2000;            // cells of the static map, 0.05 m each
  int highResCostmapSide = 150;  // 0.02 m cells
  int lowResCostmapSide = 80;    // 0.05 m cells
  int cloudPoints = 600;         // per "/scan_matched_points2" cloud
};

// Options for a recording of `seconds` with every topic but small bodies
// (60 beams, a 60-cell map, 30- and 20-cell costmaps, 20-point clouds), for
// tests that load it through the window.
RecordingOptions smallRecordingOptions(double seconds);

RecordingFigures writeRobotRecording(const std::string& path, BagCompression compression,
                                     const RecordingOptions& options = RecordingOptions());

}  // namespace telvor_test
