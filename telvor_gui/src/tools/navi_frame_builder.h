#pragma once
// NaviFrameBuilder: turns the messages of one bag into its navigation
// frames, in one pass.
//
// The loaded bag calls reset(), beginBag() with the view over the whole
// bag, applyMessage() for every message of the view in time order (every
// topic, handled or not) and finishBag() after the last one. The builder
// keeps one frame under construction: each decoded message replaces the
// message of its topic there, and the frame is appended to the store
// whenever a frame-completing message arrives (see applyMessage), which
// keeps what changed since the frame before (navi_frame_store.h).
//
// Key topic and map mode are chosen once per bag in beginBag from the
// topics the bag has: the key topic is the first of "/tracked_pose",
// "/tracked_pose/low_frequency", "/costmap/high_res", "/costmap/low_res",
// "/maps/1cm", "/maps/5cm", "/maps/1cm/1hz", "/maps/5cm/1hz", "/map",
// "/scan_matched_points2", "/map/info" present in the bag, and its messages
// always complete a frame. The map mode is that of the first present map
// topic in the same list (costmaps, grids or one-hertz grids); the obstacle
// map topics of the other modes are ignored.
//
// Bad records never end the pass: a record of no known layout, or whose
// body is shorter than its layout says (including arrays whose counts the
// bytes cannot hold), yields result 2 and stores nothing half-decoded. Errors
// of the bag itself (rosbag exceptions) pass through to the caller.
//
// Runs on the thread of the bag load; not shared.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ros/time.h>
#include <boost/shared_ptr.hpp>

#include "messages/message_format.h"
#include "messages/message_fwd.h"
#include "tools/navi_frame.h"
#include "tools/navi_frame_store.h"
#include "tools/navi_topics.h"
#include "tools/placed_topics.h"
#include "tools/v2x_nearby_robot_tracker.h"

namespace rosbag {
class View;
}  // namespace rosbag

namespace quor {

class BagRecordSource;

// Which obstacle map topics of a bag are read.
enum class MapSourceMode : int32_t {
  None = 0,           // none of the six below
  Costmaps = 1,       // "/costmap/high_res", "/costmap/low_res"
  Grids = 2,          // "/maps/1cm", "/maps/5cm"
  OneHertzGrids = 3,  // "/maps/1cm/1hz", "/maps/5cm/1hz"
};

// Results of NaviFrameBuilder::applyMessage, per message.
constexpr int kNaviMessageNotHandled = 0;  // a topic outside the table or another map mode
constexpr int kNaviMessageDecoded = 1;     // decoded and stored
constexpr int kNaviMessageNoLayout = 2;    // matched no known layout, or could not be decoded

// A new map message made from an occupancy grid, the cells turned into the
// grey levels the map consumers classify (free light, occupied dark,
// unknown 128) and the thresholds 89 and 180; null for a null grid.
boost::shared_ptr<quor_msgs::MapMsg> mapMsgFromOccupancyGrid(const nav_msgs::OccupancyGrid* grid);

class NaviFrameBuilder {
 public:
  // Forgets the bag: begin time zero (the end time stays), an empty frame,
  // nothing pending, no key topic, map mode none, no V2X robots.
  void reset();

  // reset(), then the view's begin and end times and the key-topic scan over
  // the view's connections. Non-const: rosbag's view refreshes itself when
  // asked for its range and connections.
  void beginBag(rosbag::View& view);
  // The same from the bag's time range and the topics of its connections.
  void beginBag(ros::Time begin, ros::Time end, const std::vector<std::string>& topics);

  // Handles one message of the bag; may append one frame to `frames`
  // (none when it is null).
  // Returns kNaviMessageNotHandled, kNaviMessageDecoded or
  // kNaviMessageNoLayout. A message received exactly at the bag's begin
  // (unless the bag begins and ends at that time) is stored but completes
  // no frame.
  int applyMessage(const rosbag::MessageInstance& message, NaviFrameStore* frames);

  // Appends the frame under construction, stamped with the bag end, when a
  // message was stored since the last frame.
  void finishBag(NaviFrameStore* frames);

  // The topics whose messages a record source must be able to place: with
  // one, the messages of `every` are kept as records; of the gates, the
  // elevator occupancy and the alerts (`large`), only records of
  // BagRecordSource::largeRecordBytes() or more are.
  static PlacedTopics placedTopics();

  // The open bag the messages come from: large messages are then kept as
  // records read again when first used (lazy_message.h). Null (the
  // default) keeps every message decoded. reset() leaves it.
  void setRecordSource(std::shared_ptr<BagRecordSource> source) { _source = std::move(source); }

  ros::Time bagBegin() const { return _bagBegin; }
  ros::Time bagEnd() const { return _bagEnd; }
  const NaviFrame& frame() const { return _frame; }
  bool pending() const { return _pending; }
  // Empty when the bag has none of the key topics.
  const std::string& keyTopic() const;
  // Whether a message of `topic` that decodes completes a frame of this bag
  // (after beginBag): at most one frame per such message, plus the last.
  bool completesFrame(const std::string& topic) const;
  MapSourceMode mapMode() const { return _mapMode; }
  // Records since reset() whose body could not be read as the layout its
  // MD5 names (shorter than the layout, or counts the bytes cannot hold).
  // Each also yielded result 2.
  int64_t undecodableRecords() const { return _undecodableRecords; }

 private:
  // One row of the topic table: decodes and stores; sets *stop when the
  // row ends the message without bookkeeping.
  int _readRow(NaviTopic topic, const rosbag::MessageInstance& message, ros::Time t, bool* stop);
  void _completeFrame(ros::Time t, NaviFrameStore* frames);

  // The versioned readers: 1 stored, 2 no layout matched.
  int _readMapInfo(const rosbag::MessageInstance& message);
  int _readPath(const rosbag::MessageInstance& message, bool primary);
  int _readLocalPath(const rosbag::MessageInstance& message);
  int _readMapImage(const rosbag::MessageInstance& message);
  int _readTwist(const rosbag::MessageInstance& message);
  int _readGrid1Hz(const rosbag::MessageInstance& message,
                   LazyMessage<nav_msgs::OccupancyGrid>& grid);
  int _readDetectedFeatures(const rosbag::MessageInstance& message,
                            boost::shared_ptr<const quor_msgs::DetectedFeaturesMsg>& features,
                            telvor_gui::MessageFormat& format);
  int _readRacksV2(const rosbag::MessageInstance& message);
  int _readMoveTo(const rosbag::MessageInstance& message);
  int _readPlanningIntent(const rosbag::MessageInstance& message);
  int _readPlanningState(const rosbag::MessageInstance& message, bool internal);
  int _readWheelState(const rosbag::MessageInstance& message);
  int _readAlerts(const rosbag::MessageInstance& message);
  int _readLowFrequencyPose(const rosbag::MessageInstance& message);
  int _readOdomState(const rosbag::MessageInstance& message);
  int _readFusedSensorState(const rosbag::MessageInstance& message);
  int _readSlamState(const rosbag::MessageInstance& message);
  int _readBaseboardState(const rosbag::MessageInstance& message);

  ros::Time _bagBegin;
  ros::Time _bagEnd;
  NaviFrame _frame;
  // Rows whose reader ran since the frame last appended (bit i for row i):
  // only those can differ from it.
  uint64_t _touchedRows = NaviFrameStore::kAllTopics;
  bool _pending = false;
  int _keyTopicRow = -1;  // row of the key topic, -1 for none
  MapSourceMode _mapMode = MapSourceMode::None;
  V2xNearbyRobotTracker _v2xTracker;
  int64_t _undecodableRecords = 0;
  std::shared_ptr<BagRecordSource> _source;
};

}  // namespace quor
