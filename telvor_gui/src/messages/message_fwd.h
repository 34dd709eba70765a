#pragma once
// Forward declarations of the message types and their shared-pointer
// aliases, for headers that hold or pass messages without reading fields.
// Decoded messages are immutable and shared: every alias points to const.
// Only sources that read fields include the layout headers.

namespace boost {
template <class T>
class shared_ptr;
}  // namespace boost

namespace rosbag {
class MessageInstance;
}  // namespace rosbag

namespace quor_msgs {
struct Alerts;
struct BaseboardState;
struct NearbyRobotFootprints;
struct Path2D;
struct QuorLaserScan;
struct RobotModel;
struct UInt8Array;
struct VoxelGridMsg;

using AlertsConstPtr = boost::shared_ptr<const Alerts>;
using BaseboardStateConstPtr = boost::shared_ptr<const BaseboardState>;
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
}  // namespace telvor_gui
