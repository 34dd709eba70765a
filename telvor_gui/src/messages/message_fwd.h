/*
 * Lets headers name message types and pass them by reference or pointer without seeing a
 * definition, which keeps the ROS, rosbag and boost headers out of whatever includes them. Plain
 * structs are declared directly, while the public ROS types have to be declared as allocator
 * templates and then aliased. Namespaces are reopened for later groups of types. Each declaration
 * has to agree with the real definition in namespace and template parameters, or the two name
 * different things or fail to compile together.
 */
#pragma once
// Forward declarations of the message types and their shared-pointer
// aliases, for headers that hold or pass messages without reading fields.
// Decoded messages are immutable and shared: every alias points to const.
// Only sources that read fields include the layout headers.

#include <memory>

namespace boost {
// Enough to form the ConstPtr aliases and to take them by reference. Code that creates, copies or
// dereferences such a pointer, or has one as a class member, needs boost/shared_ptr.hpp as well.
template <class T>
class shared_ptr;
}  // namespace boost

namespace rosbag {
// A reference to a bag record needs no more than this, so headers can mention one without pulling
// in rosbag.
class MessageInstance;
}  // namespace rosbag

namespace quor_msgs {
struct Alerts;
struct BaseboardState;
struct CostmapMsg;
struct DetectedFeaturesMsg;
struct DetectedPalletMsg;
// Not the same type as telvor_gui::DetectedRackMsg further down. The DetectedRackMsgConstPtr alias
// belongs to that one, and this one has no alias here.
struct DetectedRackMsg;
struct ElevatorOccupancyStatus;
struct GateFeatures;
// The older base64 layout; it is converted into MapImageMsgV2 on reading, and only the latter has
// a pointer alias.
struct MapImageMsg;
struct MapImageMsgV2;
struct MapInfo;
struct MapMsg;
struct NearbyRobotFootprints;
struct Path2D;
struct QuorLaserScan;
struct RobotModel;
struct UInt8Array;
struct VoxelGridMsg;

using AlertsConstPtr = boost::shared_ptr<const Alerts>;
using BaseboardStateConstPtr = boost::shared_ptr<const BaseboardState>;
using CostmapMsgConstPtr = boost::shared_ptr<const CostmapMsg>;
using DetectedFeaturesMsgConstPtr = boost::shared_ptr<const DetectedFeaturesMsg>;
using DetectedPalletMsgConstPtr = boost::shared_ptr<const DetectedPalletMsg>;
using ElevatorOccupancyStatusConstPtr = boost::shared_ptr<const ElevatorOccupancyStatus>;
using GateFeaturesConstPtr = boost::shared_ptr<const GateFeatures>;
using MapImageMsgV2ConstPtr = boost::shared_ptr<const MapImageMsgV2>;
using MapInfoConstPtr = boost::shared_ptr<const MapInfo>;
using MapMsgConstPtr = boost::shared_ptr<const MapMsg>;
using NearbyRobotFootprintsConstPtr = boost::shared_ptr<const NearbyRobotFootprints>;
using Path2DConstPtr = boost::shared_ptr<const Path2D>;
using QuorLaserScanConstPtr = boost::shared_ptr<const QuorLaserScan>;
using RobotModelConstPtr = boost::shared_ptr<const RobotModel>;
using UInt8ArrayConstPtr = boost::shared_ptr<const UInt8Array>;
using VoxelGridMsgConstPtr = boost::shared_ptr<const VoxelGridMsg>;
}  // namespace quor_msgs

namespace telvor_gui {
struct AlertItemV1;
struct AlertsV1;
struct AlertsV2;
struct AlertsV3;
struct BaseboardStateV1;
struct BaseboardStateV2;
struct DetectedFeaturesMsgV1;
// Shares its name with quor_msgs::DetectedRackMsg, so code that sees both namespaces must qualify
// it.
struct DetectedRackMsg;
struct DetectedRackMsgV1;
struct DetectedRackMsgV2;
struct DetectedRackMsgV3;
struct DetectedRackMsgV3_1;
struct DetectedRackMsgV4;
struct DetectedRackMsgV5;
struct DetectedRackMsgV6;
struct DetectedRackMsgV7;
// The older map information layouts live only until their converter has filled a
// quor_msgs::MapInfo, hence no pointer aliases for them.
struct MapInfoV1;
struct MapInfoV2;

using DetectedRackMsgConstPtr = boost::shared_ptr<const DetectedRackMsg>;
using DetectedRackMsgV1ConstPtr = boost::shared_ptr<const DetectedRackMsgV1>;
}  // namespace telvor_gui

// Motion, localisation and planning families.
namespace geometry_msgs {
// ROS message types are templates over an allocator, so `struct Point;` would clash with the alias
// in the ROS header. Repeating the alias is legal because both name the same type.
template <class ContainerAllocator>
struct Point_;
using Point = Point_<std::allocator<void>>;
template <class ContainerAllocator>
struct Twist_;
using Twist = Twist_<std::allocator<void>>;
}  // namespace geometry_msgs

namespace planning_ros {
struct MoveTo;
using MoveToConstPtr = boost::shared_ptr<const MoveTo>;
}  // namespace planning_ros

namespace quor_msgs {
struct FusedSensorState;
struct PlanningIntent;
// Distinct from telvor_gui::PlanningState, which is the one PlanningStateConstPtr points to.
struct PlanningState;
struct SlamState;
struct TwistWithAcc;
struct WheelState;

using FusedSensorStateConstPtr = boost::shared_ptr<const FusedSensorState>;
using PlanningIntentConstPtr = boost::shared_ptr<const PlanningIntent>;
using SlamStateConstPtr = boost::shared_ptr<const SlamState>;
using TwistWithAccConstPtr = boost::shared_ptr<const TwistWithAcc>;
using WheelStateConstPtr = boost::shared_ptr<const WheelState>;
}  // namespace quor_msgs

namespace telvor_gui {
struct MoveToV1;
struct MoveToV2;
struct MoveToV3;
struct MoveToV4;
struct MoveToV5;
struct MoveToV6;
struct MoveToV7;
// Declared in telvor_gui only, together with its pointer alias, unlike the names that exist in
// both namespaces.
struct OdomState;
struct OdomStateV1;
struct OdomStateV2;
struct PlanningIntentV1;
struct PlanningIntentV2;
struct PlanningIntentV3;
struct PlanningIntentV4;
struct PlanningState;
struct PlanningStateV1;
struct PlanningStateV2;
struct PlanningStateV3;
struct PlanningStateV4;
struct PlanningStateV5;
struct PlanningStateV6;
struct PlanningStateV7;
struct PlanningStateV8;
struct PlanningStateV9;
struct PlanningStateV10;
struct PlanningStateV11;
struct PlanningStateV12;
struct PlanningStateV13;
struct PlanningStateV14;
struct SlamStateV1;
struct TwistWithAccV2;
struct WheelStateV1;
struct WheelStateV2;

using OdomStateConstPtr = boost::shared_ptr<const OdomState>;
using PlanningStateConstPtr = boost::shared_ptr<const PlanningState>;
}  // namespace telvor_gui

// Public ROS types held by the navigation frames.
namespace geometry_msgs {
template <class ContainerAllocator>
struct Pose_;
template <class ContainerAllocator>
struct PoseStamped_;
template <class ContainerAllocator>
struct PoseWithCovarianceStamped_;
using Pose = Pose_<std::allocator<void>>;
using PoseStamped = PoseStamped_<std::allocator<void>>;
using PoseWithCovarianceStamped = PoseWithCovarianceStamped_<std::allocator<void>>;
}  // namespace geometry_msgs

namespace nav_msgs {
// map_grid_conversions.h declares this template and its alias too; C++ accepts the repetition as
// long as both stay identical in meaning.
template <class ContainerAllocator>
struct OccupancyGrid_;
template <class ContainerAllocator>
struct Odometry_;
using OccupancyGrid = OccupancyGrid_<std::allocator<void>>;
using Odometry = Odometry_<std::allocator<void>>;
}  // namespace nav_msgs

namespace sensor_msgs {
template <class ContainerAllocator>
struct BatteryState_;
template <class ContainerAllocator>
struct CompressedImage_;
template <class ContainerAllocator>
struct Image_;
template <class ContainerAllocator>
struct PointCloud2_;
using BatteryState = BatteryState_<std::allocator<void>>;
using CompressedImage = CompressedImage_<std::allocator<void>>;
using Image = Image_<std::allocator<void>>;
using PointCloud2 = PointCloud2_<std::allocator<void>>;
}  // namespace sensor_msgs

namespace std_msgs {
template <class ContainerAllocator>
struct Bool_;
using Bool = Bool_<std::allocator<void>>;
}  // namespace std_msgs

namespace visualization_msgs {
template <class ContainerAllocator>
struct MarkerArray_;
using MarkerArray = MarkerArray_<std::allocator<void>>;
}  // namespace visualization_msgs
