#pragma once
// Point clouds as the robot's horizontal lidar records them, for tests and
// benchmarks: five native float32 fields per point ("x", "y", "z" in metres
// in the cloud's frame, "time" in seconds after the header stamp,
// "intensity" 0 to 1), 20 bytes a point, height 1.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <ros/time.h>
#include <sensor_msgs/PointCloud2.h>

namespace telvor_test {

struct CloudPoint {
  float x, y, z, time, intensity;
};

// Describes the points of `cloud` (its width already set) as the native
// float32 fields `names`, one after the other, dense, in one row.
inline void setFloatFields(sensor_msgs::PointCloud2& cloud, const std::vector<std::string>& names) {
  cloud.fields.clear();
  for (uint32_t i = 0; i < names.size(); ++i) {
    sensor_msgs::PointField field;
    field.name = names[i];
    field.offset = 4 * i;
    field.datatype = sensor_msgs::PointField::FLOAT32;
    field.count = 1;
    cloud.fields.push_back(field);
  }
  cloud.height = 1;
  cloud.point_step = 4 * uint32_t(names.size());
  cloud.row_step = cloud.point_step * cloud.width;
  cloud.is_dense = true;
}

// `width` 0 takes the number of points; a larger width claims points the
// data does not hold. `extraBytes` zero bytes of a partial point follow the
// whole ones.
inline sensor_msgs::PointCloud2 fiveFloatCloud(uint32_t seq, const ros::Time& stamp,
                                               const std::string& frameId,
                                               const std::vector<CloudPoint>& points,
                                               uint32_t width = 0, size_t extraBytes = 0) {
  static_assert(sizeof(CloudPoint) == 20, "five packed floats");
  sensor_msgs::PointCloud2 cloud;
  cloud.header.seq = seq;
  cloud.header.stamp = stamp;
  cloud.header.frame_id = frameId;
  cloud.width = width != 0 ? width : uint32_t(points.size());
  setFloatFields(cloud, {"x", "y", "z", "time", "intensity"});
  cloud.data.resize(points.size() * 20 + extraBytes);
  if (!points.empty()) {
    std::memcpy(cloud.data.data(), points.data(), points.size() * 20);
  }
  return cloud;
}

}  // namespace telvor_test
