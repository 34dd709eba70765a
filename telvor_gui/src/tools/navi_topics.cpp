/*
 * Translates between a topic's row, its name and its place in name order. All of these rest on one
 * array of names indexed by the enum's value. That array and the sorted rows are each built once,
 * on first use, and not changed afterwards, so the references and pointers handed out stay valid
 * while the program runs.
 */
#include "tools/navi_topics.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quor {
namespace {

// Made on first use, so callers during static initialisation find it ready.
const std::array<std::string, kNaviTopicCount>& topicNames() {
  // A name's place here must equal its NaviTopic value; a name inserted in only one of the two
  // lists would shift all later rows. Too many names fail to compile, but too few leave empty
  // strings at the end.
  static const std::array<std::string, kNaviTopicCount> names = {
      "/map",
      "/map/info",
      "/costmap/high_res",
      "/costmap/low_res",
      "/maps/1cm",
      "/maps/5cm",
      "/maps/1cm/1hz",
      "/maps/5cm/1hz",
      "/tracked_pose",
      "/primary_path",
      "/path",
      "/local_path",
      "/odom",
      "/wheel_control/twist",
      "/scan_matched_points2",
      "/semantic_points",
      "/detected_features/gates",
      "/detected_features/elevator_occupancy_status",
      "/planning/move_to",
      "/planning_intent",
      "/planning_state",
      "/internal/planning_state",
      "/wheel_control/wheel_state",
      "/rgb_cameras/front/compressed",
      "/alerts",
      "/map/static/raw",
      "/battery_state",
      "/battery_contact_touched",
      "/tracked_pose/low_frequency",
      "/detected_features/chargers",
      "/detected_features/racks",
      "/detected_features/racks_v2",
      "/detected_features/pallets",
      "/planning/dwa_candidate_paths",
      "/planning/dwa_candidate_filtered_paths",
      "/odom_state",
      "/fused_sensor_state",
      "/v2x/inbound",
      "/v2x/outbound",
      "/slam/state",
      "/baseboard_state",
      "/voxel_grid/5cm/1hz",
      "/voxel_grid/1cm/1hz",
      "/depth_camera/downward/image",
      "/depth_camera/forward/image",
      "/depth_camera/upward/image",
      "/map_image",
      "/robot_model",
      "/nearby_robot_footprints",
      "/adjusted_pose",
  };
  return names;
}

// Starts from rows 0 to 49 in table order and sorts them by name: "/adjusted_pose", row 49, comes
// first and "/alerts", row 24, second.
std::array<NaviTopic, kNaviTopicCount> sortedRows() {
  std::array<NaviTopic, kNaviTopicCount> rows{};
  for (int i = 0; i < kNaviTopicCount; ++i) {
    rows[size_t(i)] = NaviTopic(i);
  }
  // std::string's ordering compares bytes as unsigned char.
  std::sort(rows.begin(), rows.end(), [](NaviTopic a, NaviTopic b) {
    return topicNames()[size_t(a)] < topicNames()[size_t(b)];
  });
  return rows;
}

}  // namespace

// The index is not checked, so the topic must be a row of the table.
const std::string& naviTopicName(NaviTopic topic) {
  return topicNames()[size_t(topic)];
}

int naviTopicRow(std::string_view topic) {
  const std::array<std::string, kNaviTopicCount>& names = topicNames();
  for (int i = 0; i < kNaviTopicCount; ++i) {
    const std::string& name = names[size_t(i)];
    // Equal lengths are required first, which keeps memcmp inside both buffers and stops "/map" (4
    // bytes) from matching "/map/info" (9 bytes).
    if (name.size() == topic.size() && std::memcmp(name.data(), topic.data(), topic.size()) == 0) {
      return i;
    }
  }
  return -1;
}

// The pointer leads to kNaviTopicCount entries with no end marker, so callers bound their own
// walk.
const NaviTopic* naviTopicsByName() {
  static const std::array<NaviTopic, kNaviTopicCount> rows = sortedRows();
  return rows.data();
}

}  // namespace quor
