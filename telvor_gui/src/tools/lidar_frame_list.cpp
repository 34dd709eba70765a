#include "tools/lidar_frame_list.h"

#include <algorithm>
#include <cstring>

#include <rosbag/message_instance.h>
#include <sensor_msgs/PointCloud2.h>
#include <sensor_msgs/PointField.h>
#include <boost/make_shared.hpp>

#include <quor_msgs/bounded_sensor_layouts.h>
#include <quor_msgs/quor_laser_scan.h>

#include "messages/laser_scan.h"
#include "messages/public_layout_decode.h"
#include "tools/bag_record_decoders.h"
#include "tools/scan_beam.h"

namespace {

constexpr const char* kPointsTopic = "/horizontal_laser_2d/points2";
constexpr const char* kScanTopic = "/horizontal_laser_2d/scan";
constexpr const char* kPointCloud2Md5 = "1158d486dd51d683ce2f1be655c3c181";
constexpr const char* kQuorLaserScanMd5 = "39ddcf769f7e1dcbcc8c43f769851443";

// The group window: clouds within 0.1 s of each other are shown together.
constexpr int64_t kGroupWindowNs = 100000000;

constexpr uint32_t kScanPointStep = uint32_t(kLidarPointBytes);

int64_t toNs(const ros::Time& time) {
  return int64_t(time.sec) * 1000000000 + time.nsec;
}

// The cloud of a scan record, converted as the pass would have.
sensor_msgs::PointCloud2ConstPtr scanCloudOfRecord(const quor::BagMessageRecord& message) {
  boost::shared_ptr<quor_msgs::QuorLaserScan> scan =
      message.instantiate<quor_msgs::QuorLaserScan>();
  return scan ? scanToPointCloud(*scan) : nullptr;
}

}  // namespace

LidarFrameList::LidarFrameList() = default;
LidarFrameList::~LidarFrameList() = default;

void LidarFrameList::addMessage(const rosbag::MessageInstance& message) {
  const std::string& topic = message.getTopic();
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
      // The conversion waits for the first use: a scan takes 7 bytes a
      // point, its cloud 20.
      if (_source) {
        frame.cloud =
            quor::recordedMessage<sensor_msgs::PointCloud2, &scanCloudOfRecord>(*_source, message);
      }
      if (!frame.cloud) {
        frame.cloud = scanToPointCloud(*scan);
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
  for (int j = index - 1; j >= 0; --j) {
    if (_cloudStampNs(j) <= limit) {
      return j;
    }
  }
  return 0;
}

bool LidarFrameList::cloudsAt(int index, LidarCloudGroup& group) const {
  if (!_valid(index)) {
    return false;
  }
  group.clouds.clear();
  group.stamp = _frames[size_t(index)].stamp;
  group.clouds.push_back(_frames[size_t(index)].cloud.load());
  const int64_t own = _cloudStampNs(index);
  for (int j = index - 1; j >= 0; --j) {
    if (_cloudStampNs(j) + kGroupWindowNs < own) {
      break;
    }
    group.clouds.push_back(_frames[size_t(j)].cloud.load());
  }
  return true;
}

sensor_msgs::PointCloud2ConstPtr LidarFrameList::cloudAt(int index) const {
  return _valid(index) ? _frames[size_t(index)].cloud.load() : nullptr;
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
    _auxiliaryData.reset(*this);
    _dirty = false;
  }
  return _auxiliaryData;
}

size_t readableLidarPointCount(const sensor_msgs::PointCloud2& cloud) {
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
  uint8_t* out = cloud->data.data();
  for (uint32_t i = 0; i < count; ++i) {
    const ScanBeamPoint point = scanBeamPoint(scan.ranges[i], scan.angles[i]);
    const float values[5] = {point.x, point.y, 0.0f, float(scan.time_offsets[i]) * 0.0001f,
                             float(scan.intensities[i]) / 255.0f};
    std::memcpy(out + size_t(i) * kScanPointStep, values, sizeof(values));
  }
  return cloud;
}
