#pragma once
// LidarFrameList: the horizontal lidar data of one loaded bag, one frame per
// message of "/horizontal_laser_2d/points2" (sensor_msgs/PointCloud2) or
// "/horizontal_laser_2d/scan" (the robot's compact scan, converted to a
// cloud by scanToPointCloud), in bag order, with the bag's fog marks.
//
// Two stamps are kept apart: the frame stamp (the bag's receive time of the
// message) serves the time look-ups (indexAt, stampAt, beginStamp); the cloud
// stamp (the cloud's header stamp) serves the 0.1 s groups that the lidar
// page shows and steps over (nextIndex, previousIndex, cloudsAt). Stamp
// arithmetic is done in 64-bit nanoseconds, so no stamp of a bag can make a
// look-up throw.
//
// Clouds are immutable and shared with every user; nothing here copies point
// data. With a record source (the loaded bag's open file) a frame keeps only
// the place of its message: the pass decodes each message once for its
// stamp, seq and point count and lets it go, and the message is read again
// when it is first loaded; the source keeps the most recent ones. A scan is
// kept as the scan: the page and the exports read its points through
// pointsAt, converted beam by beam as far as they read them, and only a
// caller of a frame's whole cloud has it converted whole. The loaded bag
// owns one list, clears it before its pass and offers it every message.
// GUI thread only.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <ros/time.h>
#include <boost/shared_ptr.hpp>

#include "tools/lazy_message.h"
#include "tools/lidar_auxiliary_data.h"
// Also declares the cloud and scan messages.
#include "tools/lidar_message_points.h"

namespace rosbag {
class MessageInstance;
}  // namespace rosbag

namespace quor {
class BagRecordSource;
}  // namespace quor

struct LidarFrame {
  ros::Time stamp;       // the bag's receive time
  ros::Time cloudStamp;  // the header stamp of the cloud (or scan)
  uint32_t seq = 0;      // the header seq of the cloud (or scan)
  // The points read of the cloud: whole 20-byte points, at most width x
  // height; for a scan, the shortest of its four lists.
  uint32_t pointCount = 0;
  // The cloud; for a compact scan the cloud made from it (scanToPointCloud)
  // whenever it is loaded.
  quor::LazyMessage<sensor_msgs::PointCloud2> cloud;
  // The compact scan of a scan frame; empty for a cloud.
  quor::LazyMessage<quor_msgs::QuorLaserScan> scan;
  // Of a scan of more than LidarFrameList::kHeadBeams beams read from the
  // bag, its first kHeadBeams beams of each list (header as the scan's);
  // empty otherwise.
  quor::LazyMessage<quor_msgs::QuorLaserScan> scanHead;

  // The frame's topic, as its index in LidarFrameList::topics(): only a
  // frame of the scan topic keeps a scan.
  int topicIndex() const { return scan ? 1 : 0; }
};

// The clouds shown together for one frame.
struct LidarCloudGroup {
  ros::Time stamp;  // the frame's receive time
  // The frame's own cloud, then the directly preceding clouds whose cloud
  // stamps lie at most 0.1 s before it, newest first: their frame indexes
  // and their points, in the same order.
  std::vector<int> frames;
  std::vector<LidarMessagePoints> clouds;
};

class LidarFrameList {
 public:
  // The beams of a long scan that can be read without decoding the whole
  // scan: as many as the Lidar page shows.
  static constexpr size_t kHeadBeams = 131072;

  LidarFrameList();
  ~LidarFrameList();
  LidarFrameList(const LidarFrameList&) = delete;
  LidarFrameList& operator=(const LidarFrameList&) = delete;

  // One message of the bag pass. A lidar message whose MD5 sum is not its
  // topic's type, or whose record is too short for its layout, is skipped;
  // the bag library's read errors pass out unchanged.
  void addMessage(const rosbag::MessageInstance& message);
  // Removes every frame; the fog marks are rebuilt at their next use.
  void clear();
  // The open bag the messages come from: frames then keep records instead
  // of decoded clouds. Null (the default) keeps decoded clouds.
  void setRecordSource(std::shared_ptr<quor::BagRecordSource> source);
  // The two lidar topics: the cloud's, then the scan's.
  static std::vector<std::string> topics();
  // Reserves room for `count` frames.
  void reserve(size_t count) { _frames.reserve(count); }

  int count() const { return int(_frames.size()); }
  const std::vector<LidarFrame>& frames() const { return _frames; }

  // Frame stamp of the first frame; zero time when empty.
  ros::Time beginStamp() const;
  // False for an invalid index, leaving `stamp` untouched.
  bool stampAt(int index, ros::Time& stamp) const;
  // The last frame whose stamp is not later than `time`; 0 when there is
  // none (empty list, or `time` before the first frame).
  int indexAt(const ros::Time& time) const;
  // The last frame of the run that starts right after `index` and stays
  // less than 0.1 s after that run's first cloud stamp; `index` itself when
  // it is negative or the last one.
  int nextIndex(int index) const;
  // The nearest earlier frame whose cloud stamp is at least 0.1 s before the
  // cloud stamp at `index`, else 0; `index` itself when it is 0 or less or
  // invalid.
  int previousIndex(int index) const;
  // The cloud of frame `index`, loaded (a scan converted whole); null for an
  // invalid index.
  sensor_msgs::PointCloud2ConstPtr cloudAt(int index) const;
  // The points of frame `index`, loaded (a scan as it is); empty for an
  // invalid index. At least the first `readable` points (or all it has) can
  // be read: of a long scan no more than that may be decoded.
  LidarMessagePoints pointsAt(int index, size_t readable = SIZE_MAX) const;
  // False for an invalid index, leaving `group` untouched. Of each message
  // at least the first `readable` points (or all it has) can be read.
  bool cloudsAt(int index, LidarCloudGroup& group, size_t readable = SIZE_MAX) const;
  // The frames of that group, nothing loaded: `index` first, then back in
  // bag order; empty for an invalid index.
  std::vector<int> groupFramesAt(int index) const;
  // Replaces `clouds` with every frame's cloud, in list order: every cloud
  // of the bag in memory at once. Walking the frames with cloudAt holds one.
  void allClouds(std::vector<sensor_msgs::PointCloud2ConstPtr>& clouds) const;

  // The bag's fog-mark record, first rebuilt from the frames when they
  // changed since its last rebuild (which clears every mark and state).
  LidarAuxiliaryData& auxiliaryData();
  bool isDirty() const { return _dirty; }

 private:
  bool _valid(int index) const { return index >= 0 && size_t(index) < _frames.size(); }
  int64_t _cloudStampNs(int index) const;

  std::vector<LidarFrame> _frames;
  std::shared_ptr<quor::BagRecordSource> _source;
  LidarAuxiliaryData _auxiliaryData;
  bool _dirty = false;
};

// Every cloud point is read as five native floats (x, y, z, time offset,
// intensity), whatever the cloud's field list says: both sources of lidar
// frames (the compact scan converted, and the robot's points2) lay them out
// so.
constexpr size_t kLidarPointBytes = 20;

// The points of a cloud that are read: whole 20-byte points, at most
// width x height.
size_t readableLidarPointCount(const sensor_msgs::PointCloud2& cloud);

// The compact scan as a cloud of width N (the shortest of the scan's four
// lists) and height 1: five native-order float32 fields per point, "x", "y",
// "z" (metres in the scan's frame, z 0), "time" (seconds after the header
// stamp) and "intensity" (0 to 1); header copied from the scan.
sensor_msgs::PointCloud2ConstPtr scanToPointCloud(const quor_msgs::QuorLaserScan& scan);
