/*
 * Builds ROS and quor messages from plain numbers and rows of cells, and strings them into
 * navigation frames held in memory. Each message builder fills a local message and moves it
 * through share into a pointer to const, so that several frames can hold one message. In
 * NaviFrameSequence, frameAt appends a copy of the last frame, put writes into that copy through
 * current, and _stampTopic then records the topic's time from the frame's stamp. A frame's puts
 * must therefore follow its frameAt. bagWithFrames gives a finished list of frames to a bag opened
 * from disk.
 */
#include "support/qt/navi_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include <geometry_msgs/PoseStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Odometry.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/robot_model.h>
#include <sensor_msgs/PointCloud2.h>
#include <sensor_msgs/PointField.h>

#include "support/test_bag.h"
#include "tools/bag_maps.h"

namespace telvor_test {
namespace {

// Five 4-byte floats without padding, 5 * 4 = 20; it must change together with the field list and
// the values array in pointCloudMsg.
constexpr uint32_t kCloudPointStep = 20;

// A turn about z alone, written as a unit quaternion from half the angle: a yaw of pi/2 gives z
// and w of about 0.707 each.
void setYaw(geometry_msgs::Quaternion& orientation, double yaw) {
  orientation.x = 0.0;
  orientation.y = 0.0;
  orientation.z = std::sin(yaw / 2.0);
  orientation.w = std::cos(yaw / 2.0);
}

void setOrigin(geometry_msgs::Pose& origin, double x, double y) {
  origin.position.x = x;
  origin.position.y = y;
  // A new quaternion is all zeros, which is no rotation at all; w = 1 makes it the identity, so
  // the grid's axes lie along those of its frame.
  origin.orientation.w = 1.0;
}

// The first row speaks for all of them; no rows give 0 instead of reading a rows[0] that isn't
// there.
template <class Cell>
int32_t rowWidth(const std::vector<std::vector<Cell>>& rows) {
  return rows.empty() ? 0 : int32_t(rows[0].size());
}

// The cells of `rows`, row 0 first, into `data`; every row must have the
// first one's width.
template <class Cell, class Data>
void appendRows(const std::vector<std::vector<Cell>>& rows, Data* data) {
  for (const auto& row : rows) {
    // A mismatch fails the test but doesn't stop it: the odd row is still appended, and the data
    // then no longer holds width * height cells.
    EXPECT_EQ(int32_t(row.size()), rowWidth(rows)) << "rows of one width";
    // The cells end up row by row, so column c of row r lands at r * width + c: with width 3,
    // column 2 of row 1 is element 5.
    data->insert(data->end(), row.begin(), row.end());
  }
}

}  // namespace

boost::shared_ptr<const sensor_msgs::PointCloud2> pointCloudMsg(
    const std::vector<CloudPoint>& points, uint32_t seq, const ros::Time& stamp,
    const std::string& frameId) {
  sensor_msgs::PointCloud2 cloud;
  cloud.header.seq = seq;
  cloud.header.stamp = stamp;
  cloud.header.frame_id = frameId;
  // A height of 1 marks an unordered cloud, so the width is simply the number of points.
  cloud.height = 1;
  cloud.width = uint32_t(points.size());
  const char* const names[] = {"x", "y", "z", "time", "intensity"};
  cloud.fields.resize(5);
  for (uint32_t i = 0; i < 5; ++i) {
    cloud.fields[i].name = names[i];
    // The offsets come out as 0, 4, 8, 12 and 16, in the order of the names above.
    cloud.fields[i].offset = i * uint32_t(sizeof(float));
    cloud.fields[i].datatype = sensor_msgs::PointField::FLOAT32;
    cloud.fields[i].count = 1;
  }
  cloud.is_bigendian = false;
  cloud.point_step = kCloudPointStep;
  // Three points give a row of 60 bytes, and with one row that is also the size of the data.
  cloud.row_step = kCloudPointStep * cloud.width;
  cloud.is_dense = true;
  // The bytes must exist before the loop copies into them; without points the data stays empty and
  // the loop doesn't run.
  cloud.data.resize(size_t(cloud.row_step));
  for (size_t i = 0; i < points.size(); ++i) {
    const CloudPoint& p = points[i];
    // The order must match the names given to the fields, since a reader finds each value only by
    // its offset. The floats are copied in the host's byte order, which has to be little-endian
    // for is_bigendian = false to hold.
    const float values[5] = {p.x, p.y, p.z, p.time, p.intensity};
    std::memcpy(cloud.data.data() + i * kCloudPointStep, values, sizeof(values));
  }
  return share(std::move(cloud));
}

boost::shared_ptr<const geometry_msgs::PoseStamped> poseStampedMsg(double x, double y, double yaw,
                                                                   const ros::Time& stamp) {
  geometry_msgs::PoseStamped pose;
  pose.header.stamp = stamp;
  pose.header.frame_id = "map";
  pose.pose.position.x = x;
  pose.pose.position.y = y;
  setYaw(pose.pose.orientation, yaw);
  return share(std::move(pose));
}

boost::shared_ptr<const nav_msgs::Odometry> odometryMsg(double x, double y, double yaw,
                                                        double linearY, double angularZ) {
  nav_msgs::Odometry odometry;
  // By the message's convention the pose is given in this frame and the twist in child_frame_id,
  // so linearY is sideways to the robot's heading, not along the y axis of "odom". The stamp keeps
  // its default.
  odometry.header.frame_id = "odom";
  odometry.child_frame_id = "base_link";
  odometry.pose.pose.position.x = x;
  odometry.pose.pose.position.y = y;
  setYaw(odometry.pose.pose.orientation, yaw);
  odometry.twist.twist.linear.y = linearY;
  odometry.twist.twist.angular.z = angularZ;
  return share(std::move(odometry));
}

boost::shared_ptr<const quor_msgs::Path2D> path2dMsg(const std::vector<kivo::Pose2>& points) {
  quor_msgs::Path2D path;
  path.header.frame_id = "map";
  for (const kivo::Pose2& point : points) {
    quor_msgs::PlanarPose pose;
    pose.x = point.x;
    pose.y = point.y;
    // The heading is passed on as it is, without wrapping it into one turn.
    pose.yaw = point.theta;
    path.points.push_back(pose);
  }
  return share(std::move(path));
}

boost::shared_ptr<const quor_msgs::MapInfo> mapInfoMsg(const std::string& name,
                                                       const std::string& uid, float resolution,
                                                       int32_t width, int32_t height,
                                                       double originX, double originY,
                                                       const std::string& overlays) {
  quor_msgs::MapInfo info;
  info.name = name;
  info.uid = uid;
  info.resolution = resolution;
  info.width = width;
  info.height = height;
  setOrigin(info.origin, originX, originY);
  info.overlays = overlays;
  return share(std::move(info));
}

boost::shared_ptr<const quor_msgs::CostmapMsg> costmapMsg(
    const std::vector<std::vector<uint16_t>>& rows, float resolution, double originX,
    double originY) {
  quor_msgs::CostmapMsg costmap;
  costmap.header.frame_id = "map";
  costmap.metadata.resolution = resolution;
  // No rows make a costmap of 0 x 0 cells with empty data.
  costmap.metadata.width = rowWidth(rows);
  costmap.metadata.height = int32_t(rows.size());
  setOrigin(costmap.metadata.origin, originX, originY);
  appendRows(rows, &costmap.data);
  return share(std::move(costmap));
}

boost::shared_ptr<const nav_msgs::OccupancyGrid> occupancyGridMsg(
    const std::vector<std::vector<int8_t>>& rows, float resolution, double originX,
    double originY) {
  nav_msgs::OccupancyGrid grid;
  grid.header.frame_id = "map";
  grid.info.resolution = resolution;
  grid.info.width = uint32_t(rowWidth(rows));
  grid.info.height = uint32_t(rows.size());
  setOrigin(grid.info.origin, originX, originY);
  appendRows(rows, &grid.data);
  return share(std::move(grid));
}

boost::shared_ptr<const quor_msgs::RobotModel> robotModelMsg(
    const std::vector<kivo::Point2>& footprint, float width) {
  quor_msgs::RobotModel model;
  for (const kivo::Point2& point : footprint) {
    // Two numbers go in for each corner, so (1, 2) and (3, 4) become 1, 2, 3, 4 and the length is
    // always even.
    model.footprint.push_back(point.x);
    model.footprint.push_back(point.y);
  }
  model.width = width;
  return share(std::move(model));
}

NaviFrameSequence::NaviFrameSequence(const ros::Time& bagBegin) : _bagBegin(bagBegin) {}

NaviFrameSequence& NaviFrameSequence::frameAt(double seconds) {
  // Copying the last frame is what carries its messages and topic stamps forward; a topic not put
  // again keeps the time of its earlier frame.
  quor::NaviFrame next = _frames.empty() ? quor::NaviFrame() : _frames.back();
  // Rounded to the nearest nanosecond, as a plain cast would cut off the fraction. With a bag
  // begin of 1700000000 s, 0.5 gives 1700000000500000000. The sum is signed, so negative seconds
  // give a stamp before the bag begin, as long as the total stays above zero.
  const int64_t nanoseconds = int64_t(_bagBegin.toNSec()) + int64_t(std::llround(seconds * 1e9));
  next.stamp.fromNSec(uint64_t(nanoseconds));
  next.relativeStamp = seconds;
  _frames.push_back(std::move(next));
  return *this;
}

// The reference points into _frames, and the next frameAt may move its elements, so don't keep it
// across that call.
quor::NaviFrame& NaviFrameSequence::current() {
  if (_frames.empty()) {
    ADD_FAILURE() << "NaviFrameSequence: frameAt was not called; the first frame begins now";
    // The failure above doesn't end the test, so a frame is begun here to have something valid to
    // return.
    frameAt(0.0);
  }
  return _frames.back();
}

void NaviFrameSequence::_stampTopic(const char* topic) {
  const ros::Time stamp = current().stamp;
  // A topic that set refuses fails the test without stopping it; put has already stored the
  // message in the frame by then.
  EXPECT_TRUE(current().topicStamps.set(topic, stamp)) << topic << " is no navigation topic";
}

sp<quor::BagMaps> bagWithFrames(const std::vector<quor::NaviFrame>& frames,
                                const std::string& path) {
  { TestBagWriter writer(path); }
  // The writer's braces have closed by now, so its destructor has run before the file is opened.
  sp<quor::BagMaps> bag = quor::BagMaps::create(path);
  if (bag)
    bag->setNaviFrames(quor::NaviFrameStore(frames));
  return bag;
}

}  // namespace telvor_test
