/*
 * Reads points as five floats each from either a cloud or a compact scan, behind one interface. A
 * cloud's bytes are copied as they stand, while a scan's beams are converted during the read, with
 * cosine and sine looked up by raw angle in a shared table. The object shares ownership of its
 * message. Reads are not range-checked, so callers must stay within the points that can be read.
 */
#include "tools/lidar_message_points.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include <sensor_msgs/PointCloud2.h>

#include <quor_msgs/quor_laser_scan.h>

#include "messages/laser_scan.h"
#include "tools/lidar_frame_list.h"
#include "tools/scan_beam.h"

namespace {

// frameId returns a reference, so its answer without a message needs an object that outlives the
// call.
const std::string kNoFrame;

}  // namespace

const ScanBeamDirection* scanBeamDirections() {
  // Built once, at the first call, and kept until the program ends, so the returned pointer stays
  // valid.
  static const std::vector<ScanBeamDirection> directions = [] {
    std::vector<ScanBeamDirection> table(size_t(1) << 16);
    // The counter is an int because an int16_t could not pass INT16_MAX to end the loop. Negative
    // angles land in the upper half: -1 is entry 65535.
    for (int units = INT16_MIN; units <= INT16_MAX; ++units) {
      const float a = scanBeamAngle(int16_t(units));
      table[size_t(uint16_t(units))] = {std::cos(a), std::sin(a)};
    }
    return table;
  }();
  return directions.data();
}

LidarMessagePoints::LidarMessagePoints(sensor_msgs::PointCloud2ConstPtr cloud)
    : _cloud(std::move(cloud)), _count(_cloud ? readableLidarPointCount(*_cloud) : 0) {
  _readable = _count;
}

LidarMessagePoints::LidarMessagePoints(boost::shared_ptr<const quor_msgs::QuorLaserScan> scan)
    : _scan(std::move(scan)), _count(_scan ? telvor_gui::laserScanPointCount(*_scan) : 0) {
  _readable = _count;
}

LidarMessagePoints::LidarMessagePoints(boost::shared_ptr<const quor_msgs::QuorLaserScan> scanHead,
                                       size_t count)
    : LidarMessagePoints(std::move(scanHead)) {
  // A head that did not decode again holds nothing: no point then.
  _count = _readable == 0 ? 0 : std::max(count, _readable);
}

uint32_t LidarMessagePoints::seq() const {
  return _cloud ? _cloud->header.seq : _scan ? _scan->header.seq : 0;
}

ros::Time LidarMessagePoints::stamp() const {
  return _cloud ? _cloud->header.stamp : _scan ? _scan->header.stamp : ros::Time();
}

const std::string& LidarMessagePoints::frameId() const {
  return _cloud ? _cloud->header.frame_id : _scan ? _scan->header.frame_id : kNoFrame;
}

uint64_t LidarMessagePoints::claimedCount() const {
  return _cloud ? uint64_t(_cloud->width) * _cloud->height : uint64_t(_count);
}

void LidarMessagePoints::read(size_t first, size_t n, float* out) const {
  // Without a message `out` is left untouched.
  if (_cloud) {
    std::memcpy(out, _cloud->data.data() + first * kLidarPointBytes, n * kLidarPointBytes);
  } else if (_scan) {
    readScanPoints(*_scan, first, n, out);
  }
}

void readScanPoints(const quor_msgs::QuorLaserScan& scan, size_t first, size_t n, float* out) {
  const ScanBeamDirection* directions = scanBeamDirections();
  for (size_t i = first; i < first + n; ++i, out += LidarMessagePoints::kValuesPerPoint) {
    // The products of scanBeamPoint, with its cosine and sine.
    const ScanBeamDirection& direction = directions[uint16_t(scan.angles[i])];
    scanBeamXY(direction, scanBeamRange(scan.ranges[i]), &out[0], &out[1]);
    out[2] = 0.0f;
    // An offset unit is 0.0001 s, so 250 becomes 0.025 s.
    out[3] = float(scan.time_offsets[i]) * 0.0001f;
    out[4] = scanBeamIntensity(scan.intensities[i]);
  }
}
