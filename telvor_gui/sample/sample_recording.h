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
// as densely as on a robot, for load and frame benchmarks on bags of a
// realistic size (about 940 MB of message bodies per ten minutes, 5.5 GB
// per hour): "/tf" at 100 Hz, "/scan_matched_points2" at 10 Hz,
// "/semantic_points" (every beam's hit) at 5 Hz, both local costmaps at
// 5 Hz over 3 m ("/costmap/high_res", 150 × 150 cells) and 6 m
// ("/costmap/low_res", 120 × 120 cells), and the large kinds a robot
// records besides (large_messages.h):
//
//   "/horizontal_laser_2d/points2" 10 Hz (the lidar's cloud of every
//   beam's hit, 20 bytes a point, about 19 KB), "/voxel_grid/5cm/1hz" and
//   "/voxel_grid/1cm/1hz" 1 Hz (8 m at 0.05 m, 51 KB, and 3.2 m at 0.01 m,
//   200 KB), "/rgb_cameras/front/compressed" 5 Hz (a 640 × 480 JPEG of
//   about 26 KB), "/depth_camera/downward/image", ".../forward/image" and
//   ".../upward/image" 2 Hz each (160 × 120 16UC1, 38 KB), and
//   "/planning/dwa_candidate_paths" and
//   "/planning/dwa_candidate_filtered_paths" 5 Hz (31 line strips of 16
//   points, 17 KB, and those of them that keep clear of the map).
//
// Instead of the local costmaps the robot may record obstacle grids
// (LocalMaps): "/maps/1cm" (3.2 m at 0.01 m, 320 × 320 cells at usual rates
// and 200 × 200 at the sample's) and "/maps/5cm" (the low-res costmap's
// ground and cells) at the costmaps' rate, or their one-hertz kinds
// "/maps/1cm/1hz" and "/maps/5cm/1hz" at 1 Hz. The frames show one kind of
// local map per bag, costmaps before grids.

#include <cstdint>
#include <string>

#include "support/test_bag.h"
#include "support/timed_topics.h"

namespace telvor_sample {

class SampleSite;

// The sample's own light rates, or a robot's usual ones.
enum class SampleRates { Sample, Usual };

// The local maps recorded around the robot.
enum class LocalMaps { Costmaps, ObstacleGrids, OneHertzObstacleGrids };

struct SampleOptions {
  double seconds = 300.0;
  int mapWidth = 1280;  // cells of 0.05 m
  int mapHeight = 960;
  telvor_test::BagCompression compression = telvor_test::BagCompression::None;
  SampleRates rates = SampleRates::Sample;
  LocalMaps localMaps = LocalMaps::Costmaps;
};

// Writes "<base>.json" and "<base>.png" through the program's own map
// writer; false when they could not be written.
bool writeSampleMap(const SampleSite& site, const std::string& base);

// Writes the recording; throws what rosbag throws when the file cannot be
// written.
telvor_test::RecordingFigures writeSampleRecording(const SampleSite& site, const std::string& path,
                                                   const SampleOptions& options);

}  // namespace telvor_sample
