#pragma once
// In-memory navigation frames and the messages they hold, for the tests of
// the views that show a frame (field tree, dashboard, map items, pages)
// without writing a bag. Messages are built with only the fields the
// program reads set; anything else keeps its default.
//
//   telvor_test::NaviFrameSequence frames;
//   frames.frameAt(0.5)
//       .put(&quor::NaviFrame::trackedPose, "/tracked_pose", poseStampedMsg(1, 2, 0.5))
//       .put(&quor::NaviFrame::planningState, &quor::NaviFrame::planningStateFormat,
//            "/planning_state", share(state), kPlanningStateFormatLatest);
//   frames.frameAt(1.0);      // still holds the same pose and state
//   use(frames.frames());
//
// Frames follow the frame builder's rule: a frame keeps the last message of
// each topic put up to it, shared with the frames before, and the receive
// time of each topic's last message.

#include <cstdint>
#include <string>
#include <vector>

#include <ros/time.h>
#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "object/sp.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"

namespace telvor_test {

// A message made shareable as the frames hold it.
template <class Message>
boost::shared_ptr<const Message> share(Message message) {
  return boost::make_shared<const Message>(std::move(message));
}

// One lidar point as the program reads clouds: x, y, z (metres, in the
// cloud's frame), the time offset from the header stamp (seconds) and the
// intensity (0 to 1).
struct CloudPoint {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float time = 0.0f;
  float intensity = 0.0f;
};

// A cloud of 20-byte points (five little-endian floats "x", "y", "z",
// "time", "intensity"), one row, with the given header.
boost::shared_ptr<const sensor_msgs::PointCloud2> pointCloudMsg(
    const std::vector<CloudPoint>& points, uint32_t seq, const ros::Time& stamp,
    const std::string& frameId = "base_link");

// A pose in the map frame with heading `yaw` (radians) about z.
boost::shared_ptr<const geometry_msgs::PoseStamped> poseStampedMsg(
    double x, double y, double yaw, const ros::Time& stamp = ros::Time());

// Odometry at (x, y, yaw) moving with `linearY` (m/s, the component the
// program shows) and `angularZ` (rad/s).
boost::shared_ptr<const nav_msgs::Odometry> odometryMsg(double x, double y, double yaw,
                                                        double linearY = 0.0,
                                                        double angularZ = 0.0);

// A path through `points` (x, y metres, theta radians as yaw).
boost::shared_ptr<const quor_msgs::Path2D> path2dMsg(const std::vector<kivo::Pose2>& points);

// Map information of a map `width` x `height` cells of `resolution` metres
// with its origin at (originX, originY); `overlays` is the map-info JSON.
boost::shared_ptr<const quor_msgs::MapInfo> mapInfoMsg(const std::string& name,
                                                       const std::string& uid, float resolution,
                                                       int32_t width, int32_t height,
                                                       double originX, double originY,
                                                       const std::string& overlays = "");

// A costmap message from rows of 16-bit cells, row 0 at the origin.
boost::shared_ptr<const quor_msgs::CostmapMsg> costmapMsg(
    const std::vector<std::vector<uint16_t>>& rows, float resolution, double originX,
    double originY);

// An occupancy grid from rows of occupancy values (-1, 0 to 100), row 0 at
// the origin.
boost::shared_ptr<const nav_msgs::OccupancyGrid> occupancyGridMsg(
    const std::vector<std::vector<int8_t>>& rows, float resolution, double originX, double originY);

// The robot model with its footprint polygon (robot frame, metres) written
// as x, y pairs, and its width.
boost::shared_ptr<const quor_msgs::RobotModel> robotModelMsg(
    const std::vector<kivo::Point2>& footprint, float width);

// A bag opened from an empty bag file written at `path`, whose navigation
// frames are then replaced by `frames`; null when it cannot be opened.
sp<quor::BagMaps> bagWithFrames(const std::vector<quor::NaviFrame>& frames,
                                const std::string& path = "frames.bag");

class NaviFrameSequence {
 public:
  // Frames of a bag that begins at `bagBegin`.
  explicit NaviFrameSequence(const ros::Time& bagBegin = ros::Time(1700000000, 0));

  // Begins the next frame `seconds` after the bag begin (its stamp and
  // relative stamp), holding everything of the frame before. The first call
  // begins the first frame.
  NaviFrameSequence& frameAt(double seconds);

  // Puts `message` as the current frame's last message on `topic` (one of
  // the navigation topics), received at the frame's stamp.
  template <class Message>
  NaviFrameSequence& put(boost::shared_ptr<const Message> quor::NaviFrame::*member,
                         const char* topic, boost::shared_ptr<const Message> message) {
    current().*member = std::move(message);
    _stampTopic(topic);
    return *this;
  }
  // The same for a large message, held decoded.
  template <class Message>
  NaviFrameSequence& put(quor::LazyMessage<Message> quor::NaviFrame::*member, const char* topic,
                         boost::shared_ptr<const Message> message) {
    current().*member = std::move(message);
    _stampTopic(topic);
    return *this;
  }
  // The same for a versioned family, with the layout the message had.
  template <class Member, class Message>
  NaviFrameSequence& put(Member quor::NaviFrame::*member,
                         telvor_gui::MessageFormat quor::NaviFrame::*formatMember,
                         const char* topic, boost::shared_ptr<const Message> message,
                         telvor_gui::MessageFormat format) {
    current().*formatMember = format;
    return put(member, topic, std::move(message));
  }

  // The frame being built; frameAt must have been called.
  quor::NaviFrame& current();
  const std::vector<quor::NaviFrame>& frames() const { return _frames; }
  const ros::Time& bagBegin() const { return _bagBegin; }

 private:
  void _stampTopic(const char* topic);

  ros::Time _bagBegin;
  std::vector<quor::NaviFrame> _frames;
};

}  // namespace telvor_test
