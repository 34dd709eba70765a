#pragma once
// LidarMessagePoints: the points of one lidar message as the "Lidar" page
// and the lidar exports read them, five native floats a point: x, y, z
// (metres in the message's frame), the time offset (seconds after the
// header stamp) and the intensity (0 to 1).
//
// A point cloud's points are its data, 20 bytes a point, whatever its field
// list says. A compact scan's points are made beam by beam as they are read,
// with the arithmetic of scanToPointCloud, bit for bit: a scan of tens of
// millions of beams is converted only as far as it is read, and never held
// as a cloud (20 bytes a beam beside the scan's 7).
//
// A plain value sharing the decoded message; cheap to copy. Reads never go
// past the message: count() bounds every index.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <ros/time.h>
#include <boost/shared_ptr.hpp>

namespace sensor_msgs {
template <class ContainerAllocator>
struct PointCloud2_;
using PointCloud2 = PointCloud2_<std::allocator<void>>;
using PointCloud2ConstPtr = boost::shared_ptr<const PointCloud2>;
}  // namespace sensor_msgs

namespace quor_msgs {
struct QuorLaserScan;
}  // namespace quor_msgs

class LidarMessagePoints {
 public:
  // The floats of one point.
  static constexpr size_t kValuesPerPoint = 5;

  LidarMessagePoints() = default;
  explicit LidarMessagePoints(sensor_msgs::PointCloud2ConstPtr cloud);
  explicit LidarMessagePoints(boost::shared_ptr<const quor_msgs::QuorLaserScan> scan);
  // The first beams of a scan of `count` beams: points past the scan's lists
  // count but cannot be read.
  LidarMessagePoints(boost::shared_ptr<const quor_msgs::QuorLaserScan> scanHead, size_t count);

  // False for an empty value.
  explicit operator bool() const { return _cloud || _scan; }

  // The header of the cloud or scan; 0, zero time and "" for an empty value.
  uint32_t seq() const;
  ros::Time stamp() const;
  const std::string& frameId() const;
  // The points the message claims: a cloud's width x height, a scan's beams
  // (the shortest of its four lists).
  uint64_t claimedCount() const;
  // The points of the message that are read: whole 20-byte points of a
  // cloud, at most width x height; every beam of a scan.
  size_t count() const { return _count; }
  // The first of them that can be read here: count(), or fewer for the head
  // of a scan.
  size_t readableCount() const { return _readable; }
  // Writes the five floats of points `first` to `first + n - 1`, point by
  // point, to `out` (5 x n floats). `first + n` must not pass
  // readableCount().
  void read(size_t first, size_t n, float* out) const;

  // The cloud, when the message is one; null for a scan.
  const sensor_msgs::PointCloud2ConstPtr& cloud() const { return _cloud; }
  // The scan, when the message is one; null for a cloud.
  const quor_msgs::QuorLaserScan* scan() const { return _scan.get(); }

 private:
  sensor_msgs::PointCloud2ConstPtr _cloud;
  boost::shared_ptr<const quor_msgs::QuorLaserScan> _scan;
  size_t _count = 0;
  size_t _readable = 0;
};

// The five floats of beams `first` to `first + n - 1` of a compact scan,
// beam by beam, to `out`: x, y (cos and sin of the angle times the range),
// z 0, the time offset (units of 0.1 ms) and the intensity (units of 1/255).
// `first + n` must not pass the shortest of the scan's four lists.
void readScanPoints(const quor_msgs::QuorLaserScan& scan, size_t first, size_t n, float* out);

// The cosine and sine of a beam's angle as scanBeamPoint works them out,
// for every angle (indexed by the angle's units as uint16_t): a scan of
// millions of beams looks them up.
struct ScanBeamDirection {
  float cos = 0;
  float sin = 0;
};
const ScanBeamDirection* scanBeamDirections();

// A beam's x and y (z is 0) and its intensity, as readScanPoints gives them.
inline void scanBeamXY(const ScanBeamDirection& direction, float range, float* x, float* y) {
  *x = direction.cos * range;
  *y = direction.sin * range;
}
inline float scanBeamIntensity(uint8_t byte) {
  return float(byte) / 255.0f;
}
