#include "tools/navi_frame_builder.h"

#include <geometry_msgs/Pose.h>
#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Odometry.h>
#include <quor_msgs/bounded_public_messages.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/elevator_occupancy_status.h>
#include <quor_msgs/fused_sensor_state.h>
#include <quor_msgs/gate_features.h>
#include <quor_msgs/map_image_msg_v2.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/nearby_robot_footprints.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/robot_model.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <ros/serialization.h>
#include <rosbag/message_instance.h>
#include <rosbag/view.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <std_msgs/Bool.h>
#include <visualization_msgs/MarkerArray.h>
#include <boost/make_shared.hpp>

#include "messages/alerts_reader.h"
#include "messages/baseboard_state_reader.h"
#include "messages/detected_features_reader.h"
#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "messages/detected_rack_reader.h"
#include "messages/map_grid_conversions.h"
#include "messages/map_image_reader.h"
#include "messages/map_info_reader.h"
#include "messages/move_to_reader.h"
#include "messages/odom_state_reader.h"
#include "messages/path_reader.h"
#include "messages/planning_intent_reader.h"
#include "messages/planning_state_reader.h"
#include "messages/public_layout_decode.h"
#include "messages/slam_state_reader.h"
#include "messages/twist_with_acc_reader.h"
#include "messages/wheel_state_reader.h"
#include "tools/bag_record_decoders.h"

namespace quor {
namespace {

using telvor_gui::kFamilyReadStored;
using telvor_gui::kFamilyReadUnmatched;
using telvor_gui::kMessageFormatIncompatible;
using telvor_gui::MessageFormat;

constexpr int64_t kNsPerSecond = 1000 * 1000 * 1000;

// Map mode a table row belongs to; rows of any mode are always read.
constexpr int kAnyMode = -1;

struct RowSpec {
  int mapMode;
  bool completesFrame;
};

// Per row of the topic table (navi_topics.h), in its order.
constexpr RowSpec kRows[kNaviTopicCount] = {
    {kAnyMode, false},  // "/map"
    {kAnyMode, false},  // "/map/info"
    {1, true},          // "/costmap/high_res"
    {1, true},          // "/costmap/low_res"
    {2, true},          // "/maps/1cm"
    {2, true},          // "/maps/5cm"
    {3, true},          // "/maps/1cm/1hz"
    {3, true},          // "/maps/5cm/1hz"
    {kAnyMode, false},  // "/tracked_pose"
    {kAnyMode, true},   // "/primary_path"
    {kAnyMode, true},   // "/path"
    {kAnyMode, true},   // "/local_path"
    {kAnyMode, false},  // "/odom"
    {kAnyMode, false},  // "/wheel_control/twist"
    {kAnyMode, true},   // "/scan_matched_points2"
    {kAnyMode, true},   // "/semantic_points"
    {kAnyMode, true},   // "/detected_features/gates"
    {kAnyMode, true},   // "/detected_features/elevator_occupancy_status"
    {kAnyMode, true},   // "/planning/move_to"
    {kAnyMode, true},   // "/planning_intent"
    {kAnyMode, true},   // "/planning_state"
    {kAnyMode, true},   // "/internal/planning_state"
    {kAnyMode, false},  // "/wheel_control/wheel_state"
    {kAnyMode, false},  // "/rgb_cameras/front/compressed"
    {kAnyMode, true},   // "/alerts"
    {kAnyMode, false},  // "/map/static/raw"
    {kAnyMode, false},  // "/battery_state"
    {kAnyMode, true},   // "/battery_contact_touched"
    {kAnyMode, false},  // "/tracked_pose/low_frequency"
    {kAnyMode, true},   // "/detected_features/chargers"
    {kAnyMode, true},   // "/detected_features/racks"
    {kAnyMode, true},   // "/detected_features/racks_v2"
    {kAnyMode, true},   // "/detected_features/pallets"
    {kAnyMode, true},   // "/planning/dwa_candidate_paths"
    {kAnyMode, true},   // "/planning/dwa_candidate_filtered_paths"
    {kAnyMode, false},  // "/odom_state"
    {kAnyMode, false},  // "/fused_sensor_state"
    {kAnyMode, true},   // "/v2x/inbound"
    {kAnyMode, true},   // "/v2x/outbound"
    {kAnyMode, true},   // "/slam/state"
    {kAnyMode, true},   // "/baseboard_state"
    {kAnyMode, false},  // "/voxel_grid/5cm/1hz"
    {kAnyMode, false},  // "/voxel_grid/1cm/1hz"
    {kAnyMode, false},  // "/depth_camera/downward/image"
    {kAnyMode, false},  // "/depth_camera/forward/image"
    {kAnyMode, false},  // "/depth_camera/upward/image"
    {kAnyMode, false},  // "/map_image"
    {kAnyMode, false},  // "/robot_model"
    {kAnyMode, false},  // "/nearby_robot_footprints"
    {kAnyMode, false},  // "/adjusted_pose"
};

// The topics that may drive a bag's frames, in order of preference, with
// the map mode their presence selects.
struct KeyTopicEntry {
  NaviTopic topic;
  MapSourceMode mode;
};
constexpr KeyTopicEntry kKeyTopicTable[] = {
    {NaviTopic::TrackedPose, MapSourceMode::None},
    {NaviTopic::LowFrequencyPose, MapSourceMode::None},
    {NaviTopic::CostmapHighRes, MapSourceMode::Costmaps},
    {NaviTopic::CostmapLowRes, MapSourceMode::Costmaps},
    {NaviTopic::Maps1cm, MapSourceMode::Grids},
    {NaviTopic::Maps5cm, MapSourceMode::Grids},
    {NaviTopic::Maps1cm1Hz, MapSourceMode::OneHertzGrids},
    {NaviTopic::Maps5cm1Hz, MapSourceMode::OneHertzGrids},
    {NaviTopic::Map, MapSourceMode::None},
    {NaviTopic::ScanMatchedPoints, MapSourceMode::None},
    {NaviTopic::MapInfo, MapSourceMode::None},
};

// Decoding of one record as T. A body shorter than T's layout (or whose
// counts its bytes cannot hold) raises the stream overrun inside the decode,
// before anything is stored: it is counted and reads as no message, so a
// bad record never ends the pass. Errors of the bag itself pass through.
template <class T, class Record>
boost::shared_ptr<T> decodeRecord(const Record& message, int64_t* undecodable) {
  try {
    return message.template instantiate<T>();
  } catch (const ros::serialization::StreamOverrunException&) {
    ++*undecodable;
    return {};
  }
}

// The same for a public ROS type, read through the bounded wire reader.
template <class T, class Record>
boost::shared_ptr<T> decodePublicRecord(const Record& message, int64_t* undecodable) {
  try {
    return telvor_gui::instantiatePublicLayout<T>(message);
  } catch (const ros::serialization::StreamOverrunException&) {
    ++*undecodable;
    return {};
  }
}

template <class T>
LazyMessage<T> keepOwnLayout(const rosbag::MessageInstance& message, int64_t* undecodable,
                             BagRecordSource* source) {
  return keepLarge<T, &instantiateRecord<T>>(decodeRecord<T>(message, undecodable), message,
                                             source);
}

// Whether the record decodes as T (a public type or one of our layouts),
// its bulk passed over.
template <class T>
bool decodesAsRecord(const rosbag::MessageInstance& message, int64_t* undecodable) {
  try {
    return telvor_gui::decodesAsLayout<T>(message);
  } catch (const ros::serialization::StreamOverrunException&) {
    ++*undecodable;
    return false;
  }
}

// The record of a message of `fromBytes` or more that the source can
// place, decoded by DecodeAgain when first used; else an empty handle.
template <class T, auto DecodeAgain>
LazyMessage<T> recordedFrom(uint64_t fromBytes, const rosbag::MessageInstance& message,
                            BagRecordSource* source) {
  if (source == nullptr) {
    return {};
  }
  // Asked for its size only once placed: rosbag parses the record's header
  // again for it, a cost a pass of millions of small messages would feel.
  LazyMessage<T> recorded = recordedMessage<T, DecodeAgain>(*source, message);
  if (recorded && fromBytes > 0 && message.size() < fromBytes) {
    return {};
  }
  return recorded;
}

// A record of `fromBytes` or more that the source can place is only
// checked, not decoded (a message of hundreds of megabytes would be copied
// and let go at once), and kept as its record; any other is decoded by
// `decode` and held.
template <class T, auto DecodeAgain, class Decode>
LazyMessage<T> keepChecked(const rosbag::MessageInstance& message, int64_t* undecodable,
                           BagRecordSource* source, uint64_t fromBytes, Decode decode) {
  if (LazyMessage<T> recorded = recordedFrom<T, DecodeAgain>(fromBytes, message, source)) {
    return decodesAsRecord<T>(message, undecodable) ? recorded : LazyMessage<T>();
  }
  return LazyMessage<T>(decode(message, undecodable));
}

// keepLarge for a public type, every record the source can place checked
// only.
template <class T>
LazyMessage<T> keepPublicLayout(const rosbag::MessageInstance& message, int64_t* undecodable,
                                BagRecordSource* source) {
  return keepChecked<T, &telvor_gui::instantiatePublicLayout<T>>(
      message, undecodable, source, 0, &decodePublicRecord<T, rosbag::MessageInstance>);
}

// One of our layouts whose messages are mostly small: only a large record
// (BagRecordSource::largeRecordBytes()) is kept as its record; the rest is
// decoded and held, as it always was.
template <class T>
LazyMessage<T> keepOwnLayoutWhenLarge(const rosbag::MessageInstance& message, int64_t* undecodable,
                                      BagRecordSource* source) {
  return keepChecked<T, &instantiateRecord<T>>(message, undecodable, source,
                                               BagRecordSource::largeRecordBytes(),
                                               &decodeRecord<T, rosbag::MessageInstance>);
}

// A one-hertz obstacle grid as the pass reads it: the occupancy grid, else a
// map image turned into one.
template <class Record>
boost::shared_ptr<nav_msgs::OccupancyGrid> decodeGrid1Hz(const Record& message,
                                                         int64_t* undecodable) {
  if (auto decoded = decodePublicRecord<nav_msgs::OccupancyGrid>(message, undecodable)) {
    return decoded;
  }
  if (auto image = decodeRecord<quor_msgs::MapImageMsgV2>(message, undecodable)) {
    boost::shared_ptr<nav_msgs::OccupancyGrid> converted =
        boost::make_shared<nav_msgs::OccupancyGrid>();
    telvor_gui::convertMapImageMsgV2ToOccupancyGrid(*converted, *image);
    return converted;
  }
  return {};
}

boost::shared_ptr<nav_msgs::OccupancyGrid> decodeGrid1HzAgain(const BagMessageRecord& message) {
  int64_t undecodable = 0;
  return decodeGrid1Hz(message, &undecodable);
}

// A family reader whose record could not be decoded leaves the family as
// after a record of no known layout.
template <class Reader, class Stored>
int readFamily(const rosbag::MessageInstance& message, boost::shared_ptr<const Stored>& stored,
               MessageFormat& format, int64_t* undecodable) {
  try {
    return Reader::read(message, stored, format);
  } catch (const ros::serialization::StreamOverrunException&) {
    ++*undecodable;
    stored.reset();
    format = kMessageFormatIncompatible;
    return kFamilyReadUnmatched;
  }
}

// The decoding again of a family's record kept by readFamilyWhenLarge: the
// family's own read, converters included.
template <class Reader>
boost::shared_ptr<const typename Reader::StoredType> readFamilyAgain(
    const BagMessageRecord& record) {
  boost::shared_ptr<const typename Reader::StoredType> message;
  MessageFormat format = kMessageFormatIncompatible;
  Reader::read(record, message, format);
  return message;
}

// readFamily into a handle: a large record (BagRecordSource::
// largeRecordBytes()) that the source can place is kept as its record once
// the family has found, without storing the record's arrays, the layout it
// reads as; the rest is read and held as always. Either way the family
// ends as the read would leave it.
template <class Reader>
int readFamilyWhenLarge(const rosbag::MessageInstance& message,
                        LazyMessage<typename Reader::StoredType>& stored, MessageFormat& format,
                        int64_t* undecodable, BagRecordSource* source) {
  using Stored = typename Reader::StoredType;
  if (LazyMessage<Stored> recorded = recordedFrom<Stored, &readFamilyAgain<Reader>>(
          BagRecordSource::largeRecordBytes(), message, source)) {
    try {
      if (Reader::findLayout(message, format)) {
        stored = std::move(recorded);
        return kFamilyReadStored;
      }
    } catch (const ros::serialization::StreamOverrunException&) {
      ++*undecodable;
    }
    stored.reset();
    format = kMessageFormatIncompatible;
    return kFamilyReadUnmatched;
  }
  boost::shared_ptr<const Stored> decoded;
  const int result = readFamily<Reader>(message, decoded, format, undecodable);
  stored = std::move(decoded);
  return result;
}

// Seconds from `begin` to `t` as the whole seconds and nanoseconds of the
// duration between them, in int64 nanoseconds so that no time arithmetic can
// throw.
double secondsBetween(ros::Time begin, ros::Time t) {
  const int64_t ns = int64_t(t.toNSec()) - int64_t(begin.toNSec());
  int64_t seconds = ns / kNsPerSecond;
  int64_t nanoseconds = ns % kNsPerSecond;
  if (nanoseconds < 0) {
    --seconds;
    nanoseconds += kNsPerSecond;
  }
  return double(seconds) + double(nanoseconds) * 1e-9;
}

}  // namespace

boost::shared_ptr<quor_msgs::MapMsg> mapMsgFromOccupancyGrid(const nav_msgs::OccupancyGrid* grid) {
  if (!grid) {
    return {};
  }
  boost::shared_ptr<quor_msgs::MapMsg> map = boost::make_shared<quor_msgs::MapMsg>();
  telvor_gui::convertOccupancyGridToMapMsg(*map, *grid);
  return map;
}

PlacedTopics NaviFrameBuilder::placedTopics() {
  // The topics whose rows below keep their message with keepLarge or
  // keepChecked, and those that keep only their large records so.
  constexpr NaviTopic kEvery[] = {
      NaviTopic::CostmapHighRes,
      NaviTopic::CostmapLowRes,
      NaviTopic::Maps1cm,
      NaviTopic::Maps5cm,
      NaviTopic::Maps1cm1Hz,
      NaviTopic::Maps5cm1Hz,
      NaviTopic::ScanMatchedPoints,
      NaviTopic::SemanticPoints,
      NaviTopic::FrontCameraImage,
      NaviTopic::DwaCandidatePaths,
      NaviTopic::DwaCandidateFilteredPaths,
      NaviTopic::VoxelGrid5cm,
      NaviTopic::VoxelGrid1cm,
      NaviTopic::DownwardDepthImage,
      NaviTopic::ForwardDepthImage,
      NaviTopic::UpwardDepthImage,
  };
  constexpr NaviTopic kLarge[] = {
      NaviTopic::Gates,
      NaviTopic::ElevatorOccupancyStatus,
      NaviTopic::Alerts,
  };
  PlacedTopics placed;
  for (NaviTopic topic : kEvery) {
    placed.every.push_back(naviTopicName(topic));
  }
  for (NaviTopic topic : kLarge) {
    placed.large.push_back(naviTopicName(topic));
  }
  placed.largeBytes = BagRecordSource::largeRecordBytes();
  return placed;
}

void NaviFrameBuilder::reset() {
  _bagBegin = ros::Time();
  _frame = NaviFrame();
  // The next frame is compared whole with whatever the store holds.
  _touchedRows = NaviFrameStore::kAllTopics;
  _pending = false;
  _keyTopicRow = -1;
  _mapMode = MapSourceMode::None;
  _v2xTracker.clear();
  _undecodableRecords = 0;
}

void NaviFrameBuilder::beginBag(rosbag::View& view) {
  std::vector<std::string> topics;
  for (const rosbag::ConnectionInfo* connection : view.getConnections()) {
    topics.push_back(connection->topic);
  }
  beginBag(view.getBeginTime(), view.getEndTime(), topics);
}

void NaviFrameBuilder::beginBag(ros::Time begin, ros::Time end,
                                const std::vector<std::string>& topics) {
  reset();
  _bagBegin = begin;
  _bagEnd = end;
  uint64_t present = 0;
  for (const std::string& topic : topics) {
    const int row = naviTopicRow(topic);
    if (row >= 0) {
      present |= uint64_t(1) << row;
    }
  }
  for (const KeyTopicEntry& entry : kKeyTopicTable) {
    if ((present & (uint64_t(1) << int(entry.topic))) == 0) {
      continue;
    }
    if (_keyTopicRow < 0) {
      _keyTopicRow = int(entry.topic);
    }
    _mapMode = entry.mode;
    if (entry.mode != MapSourceMode::None) {
      break;
    }
  }
}

const std::string& NaviFrameBuilder::keyTopic() const {
  static const std::string none;
  return _keyTopicRow < 0 ? none : naviTopicName(NaviTopic(_keyTopicRow));
}

bool NaviFrameBuilder::completesFrame(const std::string& topic) const {
  const int row = naviTopicRow(topic);
  if (row < 0) {
    return false;
  }
  const RowSpec& spec = kRows[row];
  if (spec.mapMode != kAnyMode && spec.mapMode != int(_mapMode)) {
    return false;
  }
  return spec.completesFrame || row == _keyTopicRow;
}

int NaviFrameBuilder::applyMessage(const rosbag::MessageInstance& message, NaviFrameStore* frames) {
  const ros::Time t = message.getTime();
  // Expiry runs for every message, so a robot gone quiet leaves the frames
  // even when no V2X message comes in between.
  V2xNearbyRobotSnapshot robots = _v2xTracker.update(t, nullptr);
  if (robots != _frame.v2xRobots) {
    _frame.v2xRobots = std::move(robots);
  }

  const int row = naviTopicRow(message.getTopic());
  if (row < 0) {
    return kNaviMessageNotHandled;
  }
  const RowSpec& spec = kRows[row];
  if (spec.mapMode != kAnyMode && spec.mapMode != int(_mapMode)) {
    return kNaviMessageNotHandled;
  }

  bool stop = false;
  // Even a row that stops may have written its members (the pallets).
  _touchedRows |= uint64_t(1) << row;
  const int result = _readRow(NaviTopic(row), message, t, &stop);
  if (stop) {
    return result;
  }
  _frame.topicStamps.set(NaviTopic(row), t);
  _pending = true;

  // Messages stamped with the bag's begin come before any frame: they are
  // carried into the first one instead of making a frame of their own.
  if (t == _bagBegin && t != _bagEnd) {
    return result;
  }
  if (spec.completesFrame || row == _keyTopicRow) {
    _completeFrame(t, frames);
  }
  return result;
}

void NaviFrameBuilder::finishBag(NaviFrameStore* frames) {
  if (_pending) {
    _completeFrame(_bagEnd, frames);
  }
}

void NaviFrameBuilder::_completeFrame(ros::Time t, NaviFrameStore* frames) {
  _frame.stamp = t;
  _frame.relativeStamp = secondsBetween(_bagBegin, t);
  if (frames) {
    frames->append(_frame, _touchedRows);
    _touchedRows = 0;
  }
  _pending = false;
}

int NaviFrameBuilder::_readRow(NaviTopic topic, const rosbag::MessageInstance& message, ros::Time t,
                               bool* stop) {
  int64_t* const bad = &_undecodableRecords;
  BagRecordSource* const source = _source.get();
  // A row that reads the record itself: the message, or stop with result 2
  // and no trace of the record.
  auto store = [&](auto& member, auto decoded) {
    if (!decoded) {
      *stop = true;
      return kNaviMessageNoLayout;
    }
    member = std::move(decoded);
    return kNaviMessageDecoded;
  };
  // The depth images: a record that does not decode empties the slot but
  // still counts as the topic's latest message.
  auto storeOrClear = [&](auto& member, auto decoded) {
    member = std::move(decoded);
    return member ? kNaviMessageDecoded : kNaviMessageNoLayout;
  };

  switch (topic) {
    case NaviTopic::Map: {
      if (auto map = decodeRecord<quor_msgs::MapMsg>(message, bad)) {
        _frame.staticMap = std::move(map);
        return kNaviMessageDecoded;
      }
      auto grid = decodePublicRecord<nav_msgs::OccupancyGrid>(message, bad);
      return store(_frame.staticMap, mapMsgFromOccupancyGrid(grid.get()));
    }
    case NaviTopic::MapInfo:
      return _readMapInfo(message);
    case NaviTopic::CostmapHighRes:
      return store(_frame.highResCostmap,
                   keepOwnLayout<quor_msgs::CostmapMsg>(message, bad, source));
    case NaviTopic::CostmapLowRes:
      return store(_frame.lowResCostmap,
                   keepOwnLayout<quor_msgs::CostmapMsg>(message, bad, source));
    case NaviTopic::Maps1cm:
      return store(_frame.highResObstacleGrid,
                   keepPublicLayout<nav_msgs::OccupancyGrid>(message, bad, source));
    case NaviTopic::Maps5cm:
      return store(_frame.lowResObstacleGrid,
                   keepPublicLayout<nav_msgs::OccupancyGrid>(message, bad, source));
    case NaviTopic::Maps1cm1Hz:
      return _readGrid1Hz(message, _frame.highResObstacleGrid);
    case NaviTopic::Maps5cm1Hz:
      return _readGrid1Hz(message, _frame.lowResObstacleGrid);
    case NaviTopic::TrackedPose:
      return store(_frame.trackedPose,
                   decodePublicRecord<geometry_msgs::PoseStamped>(message, bad));
    case NaviTopic::PrimaryPath:
      return _readPath(message, true);
    case NaviTopic::Path:
      return _readPath(message, false);
    case NaviTopic::LocalPath:
      return _readLocalPath(message);
    case NaviTopic::Odom:
      return store(_frame.odom, decodePublicRecord<nav_msgs::Odometry>(message, bad));
    case NaviTopic::WheelControlTwist:
      return _readTwist(message);
    case NaviTopic::ScanMatchedPoints:
      return store(_frame.scanMatchedPoints,
                   keepPublicLayout<sensor_msgs::PointCloud2>(message, bad, source));
    case NaviTopic::SemanticPoints:
      return store(_frame.semanticPoints,
                   keepPublicLayout<sensor_msgs::PointCloud2>(message, bad, source));
    case NaviTopic::Gates:
      return store(_frame.gates,
                   keepOwnLayoutWhenLarge<quor_msgs::GateFeatures>(message, bad, source));
    case NaviTopic::ElevatorOccupancyStatus:
      return store(
          _frame.elevatorOccupancyStatus,
          keepOwnLayoutWhenLarge<quor_msgs::ElevatorOccupancyStatus>(message, bad, source));
    case NaviTopic::MoveTo:
      return _readMoveTo(message);
    case NaviTopic::PlanningIntent:
      return _readPlanningIntent(message);
    case NaviTopic::PlanningState:
      return _readPlanningState(message, false);
    case NaviTopic::InternalPlanningState:
      return _readPlanningState(message, true);
    case NaviTopic::WheelState:
      return _readWheelState(message);
    case NaviTopic::FrontCameraImage:
      return store(_frame.frontCameraImage,
                   keepPublicLayout<sensor_msgs::CompressedImage>(message, bad, source));
    case NaviTopic::Alerts:
      return _readAlerts(message);
    case NaviTopic::RawStaticMap:
      return store(_frame.rawStaticMap, decodeRecord<quor_msgs::MapMsg>(message, bad));
    case NaviTopic::BatteryState:
      return store(_frame.batteryState,
                   decodePublicRecord<sensor_msgs::BatteryState>(message, bad));
    case NaviTopic::BatteryContactTouched:
      return store(_frame.batteryContactTouched, decodeRecord<std_msgs::Bool>(message, bad));
    case NaviTopic::LowFrequencyPose:
      return _readLowFrequencyPose(message);
    case NaviTopic::Chargers:
      return _readDetectedFeatures(message, _frame.chargers, _frame.chargersFormat);
    case NaviTopic::Racks:
      return _readDetectedFeatures(message, _frame.racks, _frame.racksFormat);
    case NaviTopic::RacksV2:
      return _readRacksV2(message);
    case NaviTopic::Pallets: {
      // The time of the last pallet record is kept even when it fails.
      _frame.palletsStamp = t;
      _frame.pallets = decodeRecord<quor_msgs::DetectedPalletMsg>(message, bad);
      if (!_frame.pallets) {
        *stop = true;
        return kNaviMessageNoLayout;
      }
      return kNaviMessageDecoded;
    }
    case NaviTopic::DwaCandidatePaths:
      return store(_frame.dwaCandidatePaths,
                   keepPublicLayout<visualization_msgs::MarkerArray>(message, bad, source));
    case NaviTopic::DwaCandidateFilteredPaths:
      return store(_frame.dwaCandidateFilteredPaths,
                   keepPublicLayout<visualization_msgs::MarkerArray>(message, bad, source));
    case NaviTopic::OdomState:
      return _readOdomState(message);
    case NaviTopic::FusedSensorState:
      return _readFusedSensorState(message);
    case NaviTopic::V2xInbound: {
      boost::shared_ptr<quor_msgs::UInt8Array> payload =
          decodeRecord<quor_msgs::UInt8Array>(message, bad);
      if (!payload) {
        *stop = true;
        return kNaviMessageNoLayout;
      }
      _frame.v2xInbound = payload;
      _frame.v2xRobots = _v2xTracker.update(t, payload);
      return kNaviMessageDecoded;
    }
    case NaviTopic::V2xOutbound:
      return store(_frame.v2xOutbound, decodeRecord<quor_msgs::UInt8Array>(message, bad));
    case NaviTopic::SlamState:
      return _readSlamState(message);
    case NaviTopic::BaseboardState:
      return _readBaseboardState(message);
    case NaviTopic::VoxelGrid5cm:
      return store(_frame.voxelGrid5cm,
                   keepOwnLayout<quor_msgs::VoxelGridMsg>(message, bad, source));
    case NaviTopic::VoxelGrid1cm:
      return store(_frame.voxelGrid1cm,
                   keepOwnLayout<quor_msgs::VoxelGridMsg>(message, bad, source));
    case NaviTopic::DownwardDepthImage:
      return storeOrClear(_frame.downwardDepthImage,
                          keepPublicLayout<sensor_msgs::Image>(message, bad, source));
    case NaviTopic::ForwardDepthImage:
      return storeOrClear(_frame.forwardDepthImage,
                          keepPublicLayout<sensor_msgs::Image>(message, bad, source));
    case NaviTopic::UpwardDepthImage:
      return storeOrClear(_frame.upwardDepthImage,
                          keepPublicLayout<sensor_msgs::Image>(message, bad, source));
    case NaviTopic::MapImage:
      return _readMapImage(message);
    case NaviTopic::RobotModel:
      return store(_frame.robotModel, decodeRecord<quor_msgs::RobotModel>(message, bad));
    case NaviTopic::NearbyRobotFootprints:
      return store(_frame.nearbyRobotFootprints,
                   decodeRecord<quor_msgs::NearbyRobotFootprints>(message, bad));
    case NaviTopic::AdjustedPose:
      return store(_frame.adjustedPose, decodeRecord<geometry_msgs::Pose>(message, bad));
  }
  return kNaviMessageNotHandled;
}

int NaviFrameBuilder::_readMapInfo(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::MapInfoReader>(message, _frame.mapInfo, _frame.mapInfoFormat,
                                               &_undecodableRecords);
}

int NaviFrameBuilder::_readPath(const rosbag::MessageInstance& message, bool primary) {
  if (primary) {
    return readFamily<telvor_gui::PathReader>(message, _frame.primaryPath, _frame.primaryPathFormat,
                                              &_undecodableRecords);
  }
  return readFamily<telvor_gui::PathReader>(message, _frame.path, _frame.pathFormat,
                                            &_undecodableRecords);
}

int NaviFrameBuilder::_readLocalPath(const rosbag::MessageInstance& message) {
  _frame.localPath = decodeRecord<quor_msgs::Path2D>(message, &_undecodableRecords);
  return _frame.localPath ? kFamilyReadStored : kFamilyReadUnmatched;
}

int NaviFrameBuilder::_readMapImage(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::MapImageReader>(message, _frame.mapImage, _frame.mapImageFormat,
                                                &_undecodableRecords);
}

int NaviFrameBuilder::_readTwist(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::TwistWithAccReader>(message, _frame.twist, _frame.twistFormat,
                                                    &_undecodableRecords);
}

int NaviFrameBuilder::_readGrid1Hz(const rosbag::MessageInstance& message,
                                   LazyMessage<nav_msgs::OccupancyGrid>& grid) {
  // The slot never keeps an older grid past a record it cannot read.
  grid = keepLarge<nav_msgs::OccupancyGrid, &decodeGrid1HzAgain>(
      decodeGrid1Hz(message, &_undecodableRecords), message, _source.get());
  return grid ? kFamilyReadStored : kFamilyReadUnmatched;
}

int NaviFrameBuilder::_readDetectedFeatures(
    const rosbag::MessageInstance& message,
    boost::shared_ptr<const quor_msgs::DetectedFeaturesMsg>& features, MessageFormat& format) {
  return readFamily<telvor_gui::DetectedFeaturesReader>(message, features, format,
                                                        &_undecodableRecords);
}

int NaviFrameBuilder::_readRacksV2(const rosbag::MessageInstance& message) {
  telvor_gui::DetectedRackSlots slots;
  slots.rack = std::move(_frame.racksV2);
  slots.rackStamp = _frame.racksV2Stamp;
  slots.rackV1 = std::move(_frame.racksV2Old);
  slots.rackV1Stamp = _frame.racksV2OldStamp;
  slots.format = _frame.racksV2Format;
  int result = kFamilyReadUnmatched;
  try {
    result = telvor_gui::DetectedRackReader::read(message, slots);
  } catch (const ros::serialization::StreamOverrunException&) {
    // The reader stores nothing before its decode succeeds: the rack
    // messages decoded before stay, as after a record of no known layout.
    ++_undecodableRecords;
  }
  _frame.racksV2 = std::move(slots.rack);
  _frame.racksV2Stamp = slots.rackStamp;
  _frame.racksV2Old = std::move(slots.rackV1);
  _frame.racksV2OldStamp = slots.rackV1Stamp;
  _frame.racksV2Format = slots.format;
  return result;
}

int NaviFrameBuilder::_readMoveTo(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::MoveToReader>(message, _frame.moveTo, _frame.moveToFormat,
                                              &_undecodableRecords);
}

int NaviFrameBuilder::_readPlanningIntent(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::PlanningIntentReader>(
      message, _frame.planningIntent, _frame.planningIntentFormat, &_undecodableRecords);
}

int NaviFrameBuilder::_readPlanningState(const rosbag::MessageInstance& message, bool internal) {
  if (internal) {
    return readFamily<telvor_gui::PlanningStateReader>(message, _frame.internalPlanningState,
                                                       _frame.internalPlanningStateFormat,
                                                       &_undecodableRecords);
  }
  return readFamily<telvor_gui::PlanningStateReader>(
      message, _frame.planningState, _frame.planningStateFormat, &_undecodableRecords);
}

int NaviFrameBuilder::_readWheelState(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::WheelStateReader>(message, _frame.wheelState,
                                                  _frame.wheelStateFormat, &_undecodableRecords);
}

int NaviFrameBuilder::_readAlerts(const rosbag::MessageInstance& message) {
  return readFamilyWhenLarge<telvor_gui::AlertsReader>(message, _frame.alerts, _frame.alertsFormat,
                                                       &_undecodableRecords, _source.get());
}

int NaviFrameBuilder::_readLowFrequencyPose(const rosbag::MessageInstance& message) {
  _frame.lowFrequencyPose.reset();
  if (auto pose = decodePublicRecord<geometry_msgs::PoseWithCovarianceStamped>(
          message, &_undecodableRecords)) {
    _frame.lowFrequencyPose = std::move(pose);
    return kFamilyReadStored;
  }
  if (auto pose = decodePublicRecord<geometry_msgs::PoseStamped>(message, &_undecodableRecords)) {
    // A pose without covariance: header and pose copied, covariance zero.
    boost::shared_ptr<geometry_msgs::PoseWithCovarianceStamped> withCovariance =
        boost::make_shared<geometry_msgs::PoseWithCovarianceStamped>();
    withCovariance->header = pose->header;
    withCovariance->pose.pose = pose->pose;
    _frame.lowFrequencyPose = std::move(withCovariance);
    return kFamilyReadStored;
  }
  return kFamilyReadUnmatched;
}

int NaviFrameBuilder::_readOdomState(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::OdomStateReader>(message, _frame.odomState, _frame.odomStateFormat,
                                                 &_undecodableRecords);
}

int NaviFrameBuilder::_readFusedSensorState(const rosbag::MessageInstance& message) {
  _frame.fusedSensorState =
      decodeRecord<quor_msgs::FusedSensorState>(message, &_undecodableRecords);
  return _frame.fusedSensorState ? kFamilyReadStored : kFamilyReadUnmatched;
}

int NaviFrameBuilder::_readSlamState(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::SlamStateReader>(message, _frame.slamState, _frame.slamStateFormat,
                                                 &_undecodableRecords);
}

int NaviFrameBuilder::_readBaseboardState(const rosbag::MessageInstance& message) {
  return readFamily<telvor_gui::BaseboardStateReader>(
      message, _frame.baseboardState, _frame.baseboardStateFormat, &_undecodableRecords);
}

}  // namespace quor
