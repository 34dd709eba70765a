#pragma once
// quor::NaviFrame: one navigation frame, the last decoded message of each of
// the fifty navigation topics (navi_topics.h) at one moment of a bag.
//
// A plain value: copying shares every message (decoded messages are never
// changed once they are handed out), and the per-topic receive times are a
// fixed array, so a copy increments about fifty counts and allocates
// nothing. A moved-from frame holds null pointers and no topic times.
//
// Message pointers are null while no message of their topic has been
// decoded, or when the last one failed to decode. The large messages
// (costmaps, voxel grids, obstacle grids, clouds, images, DWA paths) are
// LazyMessage handles: a frame of a loaded bag names them, and load() reads
// them from the bag when first used (lazy_message.h). So are the gates, the
// elevator occupancy and the alerts, whose messages are mostly small (held
// decoded) but may hold millions of polygons or alerts (then named). A versioned family's
// member is followed by its MessageFormat value: 0 no message yet, 1 the
// last record matched no known layout (the pointer is then null), 2 the
// oldest known layout and up to the family's latest value (messages/
// *_family.h). All times are bag receive times (when the recorder got the
// message), never header stamps.
//
// The frame builder (navi_frame_builder.h) fills frames from a bag; tests
// and in-memory writers may fill the members directly:
//
//   quor::NaviFrame frame;
//   frame.stamp = ros::Time(12, 0);
//   frame.trackedPose = pose;                       // a shared message
//   frame.topicStamps.set("/tracked_pose", frame.stamp);
//
// Built and read on the GUI thread; copies may be held anywhere.

#include <ros/time.h>
#include <boost/shared_ptr.hpp>

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "tools/lazy_message.h"
#include "tools/navi_topic_stamps.h"
#include "tools/v2x_nearby_robot_record.h"

namespace quor {

struct NaviFrame {
  // Receive time of the message that completed the frame; the bag end for
  // the frame completed at the end of the bag.
  ros::Time stamp;
  // Seconds from the bag begin to `stamp`.
  double relativeStamp = 0.0;

  boost::shared_ptr<const quor_msgs::MapMsg> staticMap;  // "/map"
  boost::shared_ptr<const quor_msgs::MapInfo> mapInfo;   // "/map/info"
  telvor_gui::MessageFormat mapInfoFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::Path2D> primaryPath;  // "/primary_path"
  telvor_gui::MessageFormat primaryPathFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::Path2D> path;  // "/path"
  telvor_gui::MessageFormat pathFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::Path2D> localPath;             // "/local_path"
  LazyMessage<quor_msgs::CostmapMsg> highResCostmap;                // "/costmap/high_res"
  LazyMessage<quor_msgs::CostmapMsg> lowResCostmap;                 // "/costmap/low_res"
  LazyMessage<quor_msgs::VoxelGridMsg> voxelGrid1cm;                // "/voxel_grid/1cm/1hz"
  LazyMessage<quor_msgs::VoxelGridMsg> voxelGrid5cm;                // "/voxel_grid/5cm/1hz"
  boost::shared_ptr<const geometry_msgs::PoseStamped> trackedPose;  // "/tracked_pose"
  boost::shared_ptr<const quor_msgs::MapImageMsgV2> mapImage;       // "/map_image"
  telvor_gui::MessageFormat mapImageFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const nav_msgs::Odometry> odom;        // "/odom"
  boost::shared_ptr<const quor_msgs::TwistWithAcc> twist;  // "/wheel_control/twist"
  telvor_gui::MessageFormat twistFormat = telvor_gui::kMessageFormatNone;
  LazyMessage<sensor_msgs::PointCloud2> scanMatchedPoints;  // "/scan_matched_points2"
  LazyMessage<sensor_msgs::PointCloud2> semanticPoints;     // "/semantic_points"
  LazyMessage<quor_msgs::GateFeatures> gates;               // "/detected_features/gates"
  // "/detected_features/elevator_occupancy_status"
  LazyMessage<quor_msgs::ElevatorOccupancyStatus> elevatorOccupancyStatus;
  boost::shared_ptr<const quor_msgs::DetectedFeaturesMsg>
      chargers;  // "/detected_features/chargers"
  telvor_gui::MessageFormat chargersFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::DetectedFeaturesMsg> racks;  // "/detected_features/racks"
  telvor_gui::MessageFormat racksFormat = telvor_gui::kMessageFormatNone;
  // "/detected_features/racks_v2": the latest layout and V2 to V7 in the
  // in-memory form, and separately the oldest layout as decoded, each with
  // the receive time of the record that filled it. `racksV2Format` names the
  // layout of the last record that decoded, whichever member it filled (2
  // for the oldest); the other member may hold an earlier message.
  boost::shared_ptr<const telvor_gui::DetectedRackMsg> racksV2;
  ros::Time racksV2Stamp;
  boost::shared_ptr<const telvor_gui::DetectedRackMsgV1> racksV2Old;
  ros::Time racksV2OldStamp;
  telvor_gui::MessageFormat racksV2Format = telvor_gui::kMessageFormatNone;
  // "/detected_features/pallets"; `palletsStamp` is the receive time of the
  // last record even when that one failed to decode (`pallets` then null).
  boost::shared_ptr<const quor_msgs::DetectedPalletMsg> pallets;
  ros::Time palletsStamp;
  boost::shared_ptr<const planning_ros::MoveTo> moveTo;  // "/planning/move_to"
  telvor_gui::MessageFormat moveToFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::PlanningIntent> planningIntent;  // "/planning_intent"
  telvor_gui::MessageFormat planningIntentFormat = telvor_gui::kMessageFormatNone;
  // "/planning_state" and "/internal/planning_state", every layout in the
  // in-memory form.
  boost::shared_ptr<const telvor_gui::PlanningState> planningState;
  telvor_gui::MessageFormat planningStateFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const telvor_gui::PlanningState> internalPlanningState;
  telvor_gui::MessageFormat internalPlanningStateFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::WheelState> wheelState;  // "/wheel_control/wheel_state"
  telvor_gui::MessageFormat wheelStateFormat = telvor_gui::kMessageFormatNone;
  // "/rgb_cameras/front/compressed"
  LazyMessage<sensor_msgs::CompressedImage> frontCameraImage;
  LazyMessage<quor_msgs::Alerts> alerts;  // "/alerts"
  telvor_gui::MessageFormat alertsFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::MapMsg> rawStaticMap;          // "/map/static/raw"
  boost::shared_ptr<const sensor_msgs::BatteryState> batteryState;  // "/battery_state"
  boost::shared_ptr<const std_msgs::Bool> batteryContactTouched;    // "/battery_contact_touched"
  // "/tracked_pose/low_frequency"
  boost::shared_ptr<const geometry_msgs::PoseWithCovarianceStamped> lowFrequencyPose;
  // "/planning/dwa_candidate_paths"
  LazyMessage<visualization_msgs::MarkerArray> dwaCandidatePaths;
  // "/planning/dwa_candidate_filtered_paths"
  LazyMessage<visualization_msgs::MarkerArray> dwaCandidateFilteredPaths;
  boost::shared_ptr<const telvor_gui::OdomState> odomState;  // "/odom_state"
  telvor_gui::MessageFormat odomStateFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::FusedSensorState> fusedSensorState;  // "/fused_sensor_state"
  boost::shared_ptr<const quor_msgs::SlamState> slamState;                // "/slam/state"
  telvor_gui::MessageFormat slamStateFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::BaseboardState> baseboardState;  // "/baseboard_state"
  telvor_gui::MessageFormat baseboardStateFormat = telvor_gui::kMessageFormatNone;
  boost::shared_ptr<const quor_msgs::UInt8Array> v2xInbound;   // "/v2x/inbound"
  boost::shared_ptr<const quor_msgs::UInt8Array> v2xOutbound;  // "/v2x/outbound"
  // The robots heard over V2X that are still current at this frame, as the
  // V2X tracker's snapshot; null when there are none.
  V2xNearbyRobotSnapshot v2xRobots;
  LazyMessage<sensor_msgs::Image> downwardDepthImage;         // "/depth_camera/downward/image"
  LazyMessage<sensor_msgs::Image> forwardDepthImage;          // "/depth_camera/forward/image"
  LazyMessage<sensor_msgs::Image> upwardDepthImage;           // "/depth_camera/upward/image"
  boost::shared_ptr<const quor_msgs::RobotModel> robotModel;  // "/robot_model"
  // "/nearby_robot_footprints"
  boost::shared_ptr<const quor_msgs::NearbyRobotFootprints> nearbyRobotFootprints;
  boost::shared_ptr<const geometry_msgs::Pose> adjustedPose;  // "/adjusted_pose"
  // "/maps/5cm" or "/maps/5cm/1hz", and "/maps/1cm" or "/maps/1cm/1hz",
  // whichever pair the bag's map mode reads.
  LazyMessage<nav_msgs::OccupancyGrid> lowResObstacleGrid;
  LazyMessage<nav_msgs::OccupancyGrid> highResObstacleGrid;
  // Per topic handled up to this frame, the receive time of its last
  // handled message.
  NaviTopicStamps topicStamps;
};

}  // namespace quor
