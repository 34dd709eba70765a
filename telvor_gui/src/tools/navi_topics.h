#pragma once
// The fifty navigation topics whose last message a navigation frame keeps,
// in the order the frame builder compares them. A topic's row in this
// table indexes the per-topic receive times of a frame (NaviTopicStamps).

#include <cstddef>
#include <string>
#include <string_view>

namespace quor {

enum class NaviTopic : int {
  Map,                        // "/map"
  MapInfo,                    // "/map/info"
  CostmapHighRes,             // "/costmap/high_res"
  CostmapLowRes,              // "/costmap/low_res"
  Maps1cm,                    // "/maps/1cm"
  Maps5cm,                    // "/maps/5cm"
  Maps1cm1Hz,                 // "/maps/1cm/1hz"
  Maps5cm1Hz,                 // "/maps/5cm/1hz"
  TrackedPose,                // "/tracked_pose"
  PrimaryPath,                // "/primary_path"
  Path,                       // "/path"
  LocalPath,                  // "/local_path"
  Odom,                       // "/odom"
  WheelControlTwist,          // "/wheel_control/twist"
  ScanMatchedPoints,          // "/scan_matched_points2"
  SemanticPoints,             // "/semantic_points"
  Gates,                      // "/detected_features/gates"
  ElevatorOccupancyStatus,    // "/detected_features/elevator_occupancy_status"
  MoveTo,                     // "/planning/move_to"
  PlanningIntent,             // "/planning_intent"
  PlanningState,              // "/planning_state"
  InternalPlanningState,      // "/internal/planning_state"
  WheelState,                 // "/wheel_control/wheel_state"
  FrontCameraImage,           // "/rgb_cameras/front/compressed"
  Alerts,                     // "/alerts"
  RawStaticMap,               // "/map/static/raw"
  BatteryState,               // "/battery_state"
  BatteryContactTouched,      // "/battery_contact_touched"
  LowFrequencyPose,           // "/tracked_pose/low_frequency"
  Chargers,                   // "/detected_features/chargers"
  Racks,                      // "/detected_features/racks"
  RacksV2,                    // "/detected_features/racks_v2"
  Pallets,                    // "/detected_features/pallets"
  DwaCandidatePaths,          // "/planning/dwa_candidate_paths"
  DwaCandidateFilteredPaths,  // "/planning/dwa_candidate_filtered_paths"
  OdomState,                  // "/odom_state"
  FusedSensorState,           // "/fused_sensor_state"
  V2xInbound,                 // "/v2x/inbound"
  V2xOutbound,                // "/v2x/outbound"
  SlamState,                  // "/slam/state"
  BaseboardState,             // "/baseboard_state"
  VoxelGrid5cm,               // "/voxel_grid/5cm/1hz"
  VoxelGrid1cm,               // "/voxel_grid/1cm/1hz"
  DownwardDepthImage,         // "/depth_camera/downward/image"
  ForwardDepthImage,          // "/depth_camera/forward/image"
  UpwardDepthImage,           // "/depth_camera/upward/image"
  MapImage,                   // "/map_image"
  RobotModel,                 // "/robot_model"
  NearbyRobotFootprints,      // "/nearby_robot_footprints"
  AdjustedPose,               // "/adjusted_pose"
};

constexpr int kNaviTopicCount = 50;

// The topic name of a row (a static string).
const std::string& naviTopicName(NaviTopic topic);

// The row of a topic, compared as whole strings in table order (length
// first, then bytes); -1 for a topic outside the table.
int naviTopicRow(std::string_view topic);

// The rows in byte-wise order of their topic names: the order in which a
// frame lists its per-topic times.
const NaviTopic* naviTopicsByName();

}  // namespace quor
