/*
 * Turns the lidar messages of a bag pass into frames and answers look-ups on them by index, by
 * time and by group. addMessage takes the stamps, seq and point count out of each message at once
 * and wraps the point data in lazy handles, so the look-ups work on plain numbers and load
 * nothing. Points are loaded when pointsAt, cloudsAt, cloudAt or allClouds asks for them; for a
 * scan the first two avoid building a cloud. The record source has to be set before the pass,
 * since each frame is built with the source present at that moment. addMessage and clear mark the
 * list dirty, which makes auxiliaryData rebuild the fog marks.
 */
#include "tools/lidar_frame_list.h"

#include <algorithm>
#include <cstring>

#include <rosbag/message_instance.h>
#include <sensor_msgs/PointCloud2.h>
#include <sensor_msgs/PointField.h>
#include <boost/make_shared.hpp>
#include <boost/weak_ptr.hpp>

#include <quor_msgs/bounded_sensor_layouts.h>
#include <quor_msgs/layout_md5.h>
#include <quor_msgs/layout_traits.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/wire_reader.h>

#include "messages/laser_scan.h"
#include "messages/public_layout_decode.h"
#include "tools/bag_record_decoders.h"

namespace {

constexpr const char* kPointsTopic = "/horizontal_laser_2d/points2";
constexpr const char* kScanTopic = "/horizontal_laser_2d/scan";
constexpr const char* kPointCloud2Md5 = "1158d486dd51d683ce2f1be655c3c181";
constexpr const char* kQuorLaserScanMd5 = "39ddcf769f7e1dcbcc8c43f769851443";

// The group window: clouds within 0.1 s of each other are shown together.
constexpr int64_t kGroupWindowNs = 100000000;

constexpr uint32_t kScanPointStep = uint32_t(kLidarPointBytes);

// The seconds are widened before the multiplication, which would wrap in 32 bits. The largest
// stamp, 4294967295 s, gives about 4.3e18 ns and still fits, with room for the group window to be
// added or subtracted.
int64_t toNs(const ros::Time& time) {
  return int64_t(time.sec) * 1000000000 + time.nsec;
}

// The beginning of a compact scan: its header and the first
// LidarFrameList::kHeadBeams elements of each list, the rest of each list
// stepped over (its length checked against the record all the same).
struct QuorLaserScanHead : quor_msgs::QuorLaserScan {};

template <class Stream, class T>
void readListHead(Stream& stream, std::vector<T>& elements) {
  uint32_t count = 0;
  quor_msgs::wire::readField(stream, count);
  // The product is taken in 64 bits: a count of 4294967295 two-byte elements is 8589934590 bytes,
  // which would wrap to a smaller number in 32 bits and could pass the test.
  if (uint64_t(count) * sizeof(T) > stream.getLength()) {
    ros::serialization::throwStreamOverrun();
  }
  const size_t kept = std::min<size_t>(count, LidarFrameList::kHeadBeams);
  // Takes the whole list, not just the kept part, so that the next field is read from its own
  // place in the record.
  const uint8_t* bytes = quor_msgs::wire::take(stream, uint64_t(count) * sizeof(T));
  elements.resize(kept);
  // An empty vector may have a null data pointer, which memcpy must not be given even for zero
  // bytes.
  if (kept > 0) {
    std::memcpy(elements.data(), bytes, kept * sizeof(T));
  }
}

}  // namespace

// The head is read from the same record bytes as the full scan, so it carries the scan's type name
// and MD5 sum.
QUOR_MSGS_LAYOUT_TRAITS(QuorLaserScanHead, "quor_msgs/QuorLaserScan",
                        quor_msgs::layout_md5::kQuorLaserScan)

namespace ros {
namespace serialization {
// The unnamed namespace is closed for this, because a template of ros::serialization can only be
// specialised from a namespace that encloses it.
template <>
struct Serializer<QuorLaserScanHead> {
  template <class Stream>
  static void read(Stream& stream, QuorLaserScanHead& head) {
    // The stream holds no field names, so these reads have to follow the order of the fields in
    // the record. The word after the lists can be reached only because each list is stepped over
    // in full.
    quor_msgs::wire::readField(stream, head.header);
    readListHead(stream, head.ranges);
    readListHead(stream, head.angles);
    readListHead(stream, head.time_offsets);
    readListHead(stream, head.intensities);
    quor_msgs::wire::readField(stream, head.carried_word_1);
  }
};
}  // namespace serialization
}  // namespace ros

namespace {

// A scan record's head, as a scan.
boost::shared_ptr<quor_msgs::QuorLaserScan> scanHeadOfRecord(const quor::BagMessageRecord& record) {
  return record.instantiate<QuorLaserScanHead>();
}

// The whole cloud of a scan frame, converted from the scan when loaded; the
// same object while anyone holds it. Loading it reads what the scan reads.
class ScanCloudRecord final : public quor::LazyRecord {
 public:
  explicit ScanCloudRecord(quor::LazyMessage<quor_msgs::QuorLaserScan> scan)
      : _scan(std::move(scan)) {}

  // Only a weak pointer to the result is kept, so the converted cloud is freed with its last
  // holder and a later call converts again. The pointer is changed without a lock, which relies on
  // use from one thread.
  boost::shared_ptr<const void> load() const override {
    if (boost::shared_ptr<const void> held = _converted.lock()) {
      return held;
    }
    sensor_msgs::PointCloud2ConstPtr cloud = scanToPointCloud(*_scan.load());
    _converted = cloud;
    return cloud;
  }
  const void* identity() const override { return this; }
  // A scan still in memory counts as loaded too, as the conversion then needs no read from the
  // bag.
  bool isLoaded() const override { return !_converted.expired() || _scan.isLoaded(); }

 private:
  quor::LazyMessage<quor_msgs::QuorLaserScan> _scan;
  mutable boost::weak_ptr<const void> _converted;
};

}  // namespace

LidarFrameList::LidarFrameList() = default;
LidarFrameList::~LidarFrameList() = default;

void LidarFrameList::addMessage(const rosbag::MessageInstance& message) {
  const std::string& topic = message.getTopic();
  // The frame is filled here and appended at the very end, so an early return or an overrun leaves
  // the list and its dirty flag as they were.
  LidarFrame frame;
  frame.stamp = message.getTime();
  try {
    if (topic == kPointsTopic) {
      if (message.getMD5Sum() != kPointCloud2Md5) {
        return;
      }
      boost::shared_ptr<sensor_msgs::PointCloud2> cloud =
          telvor_gui::instantiatePublicLayout<sensor_msgs::PointCloud2>(message);
      if (!cloud) {
        return;
      }
      // The header and the count have to be read before the pointer is moved from below.
      frame.cloudStamp = cloud->header.stamp;
      frame.seq = cloud->header.seq;
      frame.pointCount = uint32_t(readableLidarPointCount(*cloud));
      frame.cloud = quor::keepLarge<sensor_msgs::PointCloud2,
                                    &telvor_gui::instantiatePublicLayout<sensor_msgs::PointCloud2>>(
          std::move(cloud), message, _source.get());
    } else if (topic == kScanTopic) {
      if (message.getMD5Sum() != kQuorLaserScanMd5) {
        return;
      }
      boost::shared_ptr<quor_msgs::QuorLaserScan> scan =
          message.instantiate<quor_msgs::QuorLaserScan>();
      if (!scan) {
        return;
      }
      frame.cloudStamp = scan->header.stamp;
      frame.seq = scan->header.seq;
      frame.pointCount = telvor_gui::laserScanPointCount(*scan);
      // Kept as the scan: 7 bytes a beam, its cloud 20.
      frame.scan = quor::keepLarge<quor_msgs::QuorLaserScan,
                                   &quor::instantiateRecord<quor_msgs::QuorLaserScan>>(
          std::move(scan), message, _source.get());
      // The record takes a copy of the frame's scan handle, so frame.scan must be set first.
      frame.cloud = quor::LazyMessage<sensor_msgs::PointCloud2>(
          std::make_shared<ScanCloudRecord>(frame.scan));
      // A scan longer than what is shown of it keeps its head as well, read
      // without decoding the rest.
      if (frame.pointCount > kHeadBeams && _source) {
        frame.scanHead =
            quor::recordedMessage<quor_msgs::QuorLaserScan, &scanHeadOfRecord>(*_source, message);
      }
    } else {
      return;
    }
  } catch (const ros::serialization::StreamOverrunException&) {
    // A record shorter than its layout makes no frame; the pass goes on.
    return;
  }
  _frames.push_back(std::move(frame));
  _dirty = true;
}

void LidarFrameList::clear() {
  _frames.clear();
  _dirty = true;
}

// The order is fixed by LidarFrame::topicIndex, which gives 0 for a cloud and 1 for a scan.
std::vector<std::string> LidarFrameList::topics() {
  return {kPointsTopic, kScanTopic};
}

void LidarFrameList::setRecordSource(std::shared_ptr<quor::BagRecordSource> source) {
  _source = std::move(source);
}

ros::Time LidarFrameList::beginStamp() const {
  return _frames.empty() ? ros::Time() : _frames.front().stamp;
}

bool LidarFrameList::stampAt(int index, ros::Time& stamp) const {
  if (!_valid(index)) {
    return false;
  }
  stamp = _frames[size_t(index)].stamp;
  return true;
}

// The binary search needs the frames in non-decreasing receive time, which is the order they were
// added in and is not checked here. With stamps 1, 2, 2 and 3 s, a time of 2 s finds position 3
// and gives 2, the later of the equal frames.
int LidarFrameList::indexAt(const ros::Time& time) const {
  auto after =
      std::upper_bound(_frames.begin(), _frames.end(), time,
                       [](const ros::Time& t, const LidarFrame& f) { return t < f.stamp; });
  const auto position = after - _frames.begin();
  return position == 0 ? 0 : int(position - 1);
}

int64_t LidarFrameList::_cloudStampNs(int index) const {
  return toNs(_frames[size_t(index)].cloudStamp);
}

int LidarFrameList::nextIndex(int index) const {
  if (index < 0 || !_valid(index + 1)) {
    return index;
  }
  // The limit is set once, from the first cloud of the run, and does not move along. From index 0
  // with cloud stamps 0, 0.10, 0.15, 0.19 and 0.20 s it is 0.20 s, so the result is 3.
  const int64_t limit = _cloudStampNs(index + 1) + kGroupWindowNs;
  int j = index + 1;
  while (_valid(j + 1) && _cloudStampNs(j + 1) < limit) {
    ++j;
  }
  return j;
}

int LidarFrameList::previousIndex(int index) const {
  if (index <= 0 || !_valid(index)) {
    return index;
  }
  // May be below zero for a cloud stamped in the first 0.1 s after time
  // zero; then no earlier cloud qualifies and the result is 0.
  const int64_t limit = _cloudStampNs(index) - kGroupWindowNs;
  // A cloud exactly 0.1 s older qualifies. With cloud stamps 0.05, 0.10, 0.16 and 0.20 s, index 3
  // has the limit 0.10 s and steps to 1.
  for (int j = index - 1; j >= 0; --j) {
    if (_cloudStampNs(j) <= limit) {
      return j;
    }
  }
  return 0;
}

bool LidarFrameList::cloudsAt(int index, LidarCloudGroup& group, size_t readable) const {
  if (!_valid(index)) {
    return false;
  }
  group.frames = groupFramesAt(index);
  group.clouds.clear();
  group.stamp = _frames[size_t(index)].stamp;
  for (const int j : group.frames) {
    group.clouds.push_back(pointsAt(j, readable));
  }
  return true;
}

std::vector<int> LidarFrameList::groupFramesAt(int index) const {
  std::vector<int> frames;
  if (!_valid(index)) {
    return frames;
  }
  const int64_t own = _cloudStampNs(index);
  for (int j = index; j >= 0; --j) {
    // The walk ends at the first cloud that is too old, even if an earlier one in the bag would
    // fit again. For a cloud at 0.50 s one at 0.40 s stays and one at 0.39 s ends it. The frame
    // itself passes the test, so a valid index gives at least one frame.
    if (_cloudStampNs(j) + kGroupWindowNs < own) {
      break;
    }
    frames.push_back(j);
  }
  return frames;
}

sensor_msgs::PointCloud2ConstPtr LidarFrameList::cloudAt(int index) const {
  return _valid(index) ? _frames[size_t(index)].cloud.load() : nullptr;
}

LidarMessagePoints LidarFrameList::pointsAt(int index, size_t readable) const {
  if (!_valid(index)) {
    return {};
  }
  const LidarFrame& frame = _frames[size_t(index)];
  // The head serves only requests it can fill; the default of SIZE_MAX loads the full scan. The
  // frame's own count goes along, because the head's lists are cut short.
  if (frame.scanHead && readable <= kHeadBeams) {
    return LidarMessagePoints(frame.scanHead.load(), frame.pointCount);
  }
  // A scan frame has a cloud handle as well, so the scan is tested first to avoid converting it
  // whole.
  return frame.scan ? LidarMessagePoints(frame.scan.load())
                    : LidarMessagePoints(frame.cloud.load());
}

void LidarFrameList::allClouds(std::vector<sensor_msgs::PointCloud2ConstPtr>& clouds) const {
  clouds.clear();
  clouds.reserve(_frames.size());
  for (const LidarFrame& frame : _frames) {
    clouds.push_back(frame.cloud.load());
  }
}

LidarAuxiliaryData& LidarFrameList::auxiliaryData() {
  if (_dirty) {
    // The flag is cleared after the rebuild, so a rebuild that throws is tried again at the next
    // call. A caller that holds on to the returned reference does not trigger a rebuild by using
    // it; it has to call this again after the frames change.
    _auxiliaryData.reset(*this);
    _dirty = false;
  }
  return _auxiliaryData;
}

size_t readableLidarPointCount(const sensor_msgs::PointCloud2& cloud) {
  // Whichever is smaller wins: 110 bytes hold 5 whole points, so a width of 10 gives 5 and a width
  // of 4 gives 4. The product is taken in 64 bits, as two 32-bit sizes can exceed 32 bits. The
  // cloud's point_step plays no part.
  return size_t(std::min<uint64_t>(cloud.data.size() / kLidarPointBytes,
                                   uint64_t(cloud.width) * cloud.height));
}

sensor_msgs::PointCloud2ConstPtr scanToPointCloud(const quor_msgs::QuorLaserScan& scan) {
  auto cloud = boost::make_shared<sensor_msgs::PointCloud2>();
  cloud->header = scan.header;
  // Every list is read up to the shortest one, so a scan whose lists
  // disagree never reads past one.
  const uint32_t count = telvor_gui::laserScanPointCount(scan);
  cloud->height = 1;
  cloud->width = count;
  // The names follow the order in which readScanPoints writes its five floats, at offsets 0, 4, 8,
  // 12 and 16; a change to one needs the same change to the other.
  const char* names[] = {"x", "y", "z", "time", "intensity"};
  cloud->fields.resize(5);
  for (uint32_t i = 0; i < 5; ++i) {
    cloud->fields[i].name = names[i];
    cloud->fields[i].offset = i * uint32_t(sizeof(float));
    cloud->fields[i].datatype = sensor_msgs::PointField::FLOAT32;
    cloud->fields[i].count = 1;
  }
  cloud->is_bigendian = false;
  cloud->point_step = kScanPointStep;
  cloud->row_step = kScanPointStep * count;
  cloud->data.resize(size_t(cloud->row_step));
  cloud->is_dense = true;
  static_assert(LidarMessagePoints::kValuesPerPoint * sizeof(float) == kLidarPointBytes,
                "a point is five floats");
  // In native byte order, a block of points at a time.
  constexpr size_t kBlock = 1024;
  // Floats are written to a real float array and then copied, as the cloud's data is a vector of
  // bytes. The block bounds the stack use to 20480 bytes: 2500 beams go through as 1024, 1024 and
  // 452.
  float values[kBlock * LidarMessagePoints::kValuesPerPoint];
  for (size_t first = 0; first < count; first += kBlock) {
    const size_t n = std::min<size_t>(kBlock, count - first);
    readScanPoints(scan, first, n, values);
    std::memcpy(cloud->data.data() + first * kLidarPointBytes, values, n * kLidarPointBytes);
  }
  return cloud;
}
