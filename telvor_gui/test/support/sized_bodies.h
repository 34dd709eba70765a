#pragma once
// Record bodies grown to a chosen size, for the sweep of every topic the
// program reads at the largest message a bag may hold: each writes the
// robot's current layout (or the public ROS type) of its topic with its
// variable part (an array, a grid, a text) grown until the body is about
// `bytes` bytes (at most that), or a grid of about `cells` cells; 0 makes
// an ordinary message of the kind, as a robot sends it.
//
// Positions lie in the middle 18 m x 18 m around the map origin, where the
// map view of a 20 m map shows them; times are seconds since the epoch.
// Values are deterministic, so a bag written twice is the same bag.

#include <cstdint>
#include <string>
#include <vector>

namespace telvor_test {
namespace sized {

using Bytes = std::vector<uint8_t>;

// Cells of a square grid that holds about `cells` cells (side rounded down).
int squareSide(uint64_t cells);

// Point `i` of sweeps over the middle 18 m in rows 5 cm apart, each later
// sweep shifted a little, as a long recording crosses the same aisles.
void aislePoint(uint64_t i, float* x, float* y);

// sensor_msgs/PointCloud2 of `points` x, y, z floats in the map frame,
// point i at aislePoint(7 i) and 0.1 m up.
Bytes mapCloudOfPoints(uint64_t points, double stamp);

// quor_msgs/Path2D of `poses` poses along the aisles, and planning_ros/MoveTo
// to (5, 5) with a given route of `points` points along them.
Bytes aislePath(uint64_t poses, double stamp);
Bytes aisleMoveTo(uint64_t points);

// quor_msgs/VoxelGridMsg of side x side columns over the middle 18 m,
// every `step`-th column occupied.
Bytes voxelGridOfColumns(int side, uint64_t step, double stamp);

// A text of `bytes` bytes of words and spaces, as a long log line reads.
std::string longText(uint64_t bytes);

// `body` followed by zero bytes up to `bytes` bytes (readers of a fixed
// layout ignore what follows it).
Bytes padded(Bytes body, uint64_t bytes);

// --- Maps and grids (`cells`; ordinary: 400 x 400 for maps, 200 x 200
// for obstacle grids) ---

// quor_msgs/MapMsg at 0.05 m centred on the origin: free rooms walled
// every 3.2 m with a door in each wall, so a plan crosses the map.
Bytes roomsMap(uint64_t cells, double stamp);
// quor_msgs/CostmapMsg at 0.05 m centred on the origin: rings of cost.
Bytes costmap(uint64_t cells, double stamp);
// nav_msgs/OccupancyGrid at 0.05 m centred on the origin: free with
// occupied rings.
Bytes occupancyGrid(uint64_t cells, double stamp);
// quor_msgs/MapImageMsgV2: an 8-bit grey PNG of the rooms above.
Bytes mapImage(uint64_t cells, double stamp);
// quor_msgs/VoxelGridMsg over the middle 18 m, every third column occupied.
Bytes voxelGrid(uint64_t cells, double stamp);

// --- Bodies of `bytes` bytes ---

// quor_msgs/MapInfo of the 400 x 400 map, its overlays as many features
// (virtual walls of two points, points of interest, slow zones) as fit.
Bytes mapInfo(uint64_t bytes, double stamp);
// geometry_msgs/PoseStamped and PoseWithCovarianceStamped at (x, y); a
// large one has a long frame id.
Bytes poseStamped(uint64_t bytes, double stamp, double x, double y);
Bytes poseWithCovarianceStamped(uint64_t bytes, double stamp, double x, double y);
// nav_msgs/Odometry; a large one has a long child frame id.
Bytes odometry(uint64_t bytes, double stamp);
// quor_msgs/Path2D of poses along the aisles.
Bytes path2d(uint64_t bytes, double stamp);
// sensor_msgs/PointCloud2 of x, y, z floats in the map frame.
Bytes mapCloud(uint64_t bytes, double stamp);
// quor_msgs/GateFeatures and quor_msgs/ElevatorOccupancyStatus (one
// layout on the wire): named areas of four corners with a state each.
Bytes namedAreas(uint64_t bytes);
// planning_ros/MoveTo to (5, 5) with a given route along the aisles.
Bytes moveTo(uint64_t bytes);
// quor_msgs/PlanningIntent; a large one has long target and rack area ids.
Bytes planningIntent(uint64_t bytes);
// quor_msgs/PlanningState of move action 7; a large one has many fail
// reasons.
Bytes planningState(uint64_t bytes);
// quor_msgs/WheelState; a large one has a long control mode.
Bytes wheelState(uint64_t bytes);
// sensor_msgs/CompressedImage of the front camera: a real PNG picture, of
// 16-bit RGBA samples stored (not deflated) to fill about `bytes` bytes.
Bytes compressedImage(uint64_t bytes, double stamp);
// quor_msgs/Alerts of as many alerts as fit.
Bytes alerts(uint64_t bytes, double stamp);
// sensor_msgs/BatteryState with as many cell voltages as fit.
Bytes batteryState(uint64_t bytes, double stamp);
// quor_msgs/DetectedFeaturesMsg with as many poses as fit.
Bytes detectedFeatures(uint64_t bytes);
// quor_msgs/DetectedRackMsg and DetectedPalletMsg; a large one has a long
// rack or pallet id.
Bytes detectedRack(uint64_t bytes, double stamp);
Bytes detectedPallet(uint64_t bytes, double stamp);
// visualization_msgs/MarkerArray of line strips of ten points ahead of the
// robot, as the local planner publishes its candidates.
Bytes candidatePaths(uint64_t bytes, double stamp);
// sensor_msgs/Image, a square 16-bit depth image.
Bytes depthImage(uint64_t bytes, double stamp);
// quor_msgs/RobotModel, an elliptic footprint of as many points as fit.
Bytes robotModel(uint64_t bytes);
// quor_msgs/NearbyRobotFootprints, one footprint of robot digest `digest`.
Bytes nearbyRobotFootprints(uint64_t bytes, const char* digest);
// The horizontal lidar: sensor_msgs/PointCloud2 of five floats a point and
// quor_msgs/QuorLaserScan of seven bytes a beam, in the "laser" frame.
Bytes lidarCloud(uint64_t bytes, double stamp, uint32_t seq);
Bytes laserScan(uint64_t bytes, double stamp, uint32_t seq);
// tf2_msgs/TFMessage: ordinarily map -> odom and odom -> base_link with the
// robot driving along x (static: base_link -> laser); a large one adds
// transforms from base_link to as many distinct child frames as fit.
Bytes transforms(uint64_t bytes, double stamp);
Bytes staticTransforms(uint64_t bytes, double stamp);
// rosgraph_msgs/Log of a node's info line; a large one is one long line.
Bytes rosoutLine(uint64_t bytes, double stamp);

}  // namespace sized
}  // namespace telvor_test
