/*
 * Builds the serialized bodies of test messages from a few chosen values and fixed filler. Most
 * are written field by field with a WireWriter, where the order and width of the calls are the
 * layout: ROS bodies carry no field names or tags, so one call left out or of the wrong width
 * shifts all that follows. Point clouds and transforms are instead filled in as message objects
 * and passed to serializedBody. Each array written by hand needs its element count directly before
 * its elements.
 */
#include "support/robot_records.h"

#include <cmath>

#include <cstring>

#include <sensor_msgs/PointCloud2.h>
#include <tf2_msgs/TFMessage.h>

#include "support/wire_writer.h"

namespace telvor_test {

// Writes four arrays of `beams` elements, each with its own count. With no beams the loops do not
// run, so the division by `beams` below is never reached.
std::vector<uint8_t> quorLaserScanBody(int beams, uint32_t seq, uint32_t sec, uint32_t nsec) {
  WireWriter w;
  w.header(seq, sec, nsec, "laser");
  w.count(uint32_t(beams));
  for (int i = 0; i < beams; ++i) {
    // Values lie between 500 and 20499, which fits 16 bits, and shift by one with each `seq` so
    // that successive scans differ. Beam 1 of scan 5 gets 500 + 37 + 5 = 542.
    w.u16(uint16_t(500 + (i * 37 + int(seq)) % 20000));
  }
  w.count(uint32_t(beams));
  for (int i = 0; i < beams; ++i) {
    // Spreads the beams evenly over the int16 range, starting at -32768: of 60 beams, number 30
    // gets 0 and number 59 gets 31675. The product is taken in 64 bits because it would overflow
    // an int from beam 32768 on.
    w.i16(int16_t(-32768 + int64_t(i) * 65536 / beams));
  }
  w.count(uint32_t(beams));
  for (int i = 0; i < beams; ++i) {
    w.u16(uint16_t(i % 1000));
  }
  w.count(uint32_t(beams));
  for (int i = 0; i < beams; ++i) {
    // Wraps at 256 by the cast: beam 37 gives 259, stored as 3.
    w.u8(uint8_t(i * 7));
  }
  // Four zero bytes, which in ROS serialization are the same for a zero uint32, an empty string
  // and an empty array.
  w.u32(0);
  return w.data();
}

std::vector<uint8_t> planningStateBody(const PlanningStateFields& fields) {
  WireWriter w;
  w.i32(fields.actionId).i32(fields.actionType).i32(fields.moveState).i32(fields.failReason);
  // The reason goes in twice, as a plain field and as the only element of an array, so the two
  // cannot disagree.
  w.count(1).i32(fields.failReason);
  w.f32(4.5f);  // remaining distance
  w.count(1).pose(3, 4, 0, 0, 0, 0, 1);
  w.u32(0);
  w.pose(0, 0, 0, 0, 0, 0, 1).i32(0).pose(0, 0, 0, 0, 0, 0, 1).i32(0);
  w.string("map-1");
  // in_elevator, in_slope_area, in_lidar_deceitful_area, in_dynamic_area,
  // viewport_blocked, then five more flags.
  w.boolean(false).boolean(false).boolean(false).boolean(false);
  // Must stay the fifth flag: a flag is a single byte, so a swapped order would still decode, but
  // into the wrong field.
  w.boolean(fields.viewportBlocked);
  for (int i = 0; i < 5; ++i) {
    w.boolean(false);
  }
  return w.data();
}

namespace {

// quor_msgs/MapGridInfo.
void gridInfo(WireWriter& w, uint32_t loadSec, float resolution, int width, int height) {
  w.time(loadSec, 0).f32(resolution).i32(width).i32(height).boolean(false);
  // Puts the origin half the grid's size to the negative side, so the grid is centred on its
  // frame: 60 cells of 0.05 m give an origin of (-1.5, -1.5).
  w.pose(-0.5 * width * resolution, -0.5 * height * resolution, 0, 0, 0, 0, 1);
}

}  // namespace

std::vector<uint8_t> costmapBody(int side, float resolution, uint32_t seq, uint32_t sec,
                                 uint32_t nsec) {
  WireWriter w;
  w.header(seq, sec, nsec, "map");
  gridInfo(w, sec, resolution, side, side);
  w.count(uint32_t(side) * uint32_t(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int dx = x - side / 2;
      const int dy = y - side / 2;
      const int distance = int(std::sqrt(double(dx * dx + dy * dy)));
      // Rings around the centre cell, with a disc of zeros in the middle. For side 30 the disc
      // takes distances below 3, and distance 3 gives 21 at `seq` 0 and 22 at `seq` 1, so each
      // record looks different. Values stay below 256 though a cell takes 16 bits.
      w.u16(uint16_t(distance < side / 8 ? 0 : (distance * 7 + int(seq)) % 256));
    }
  }
  return w.data();
}

std::vector<uint8_t> mapMsgBody(int width, int height, uint32_t sec) {
  WireWriter w;
  w.header(0, sec, 0, "map");
  gridInfo(w, sec, 0.05f, width, height);
  w.f32(0.65f).f32(0.196f);
  std::vector<uint8_t> cells(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Row by row, with x running fastest. Every 64th column and row is 0, starting with the
      // first, so a 60-cell map has just its first column and first row at 0.
      cells[size_t(y) * size_t(width) + size_t(x)] = (x % 64 == 0 || y % 64 == 0) ? 0 : 254;
    }
  }
  w.count(uint32_t(cells.size())).bytes(cells);
  return w.data();
}

std::vector<uint8_t> path2dBody(int points, uint32_t seq, uint32_t sec, uint32_t nsec) {
  WireWriter w;
  w.header(seq, sec, nsec, "map");
  w.i32(0).f32(0.2f).f32(0.6f).f32(1.0f).f32(1.0f);  // carried word, colour
  w.count(uint32_t(points));
  for (int i = 0; i < points; ++i) {
    const float s = 0.05f * float(i);
    // x, y and the slope of y = 0.5 sin(0.1 x), which at 0.05 or less is nearly the heading in
    // radians. Point 20 has x = 1, y = 0.0499 and slope 0.0498.
    w.f32(s).f32(0.5f * std::sin(0.1f * s)).f32(0.05f * std::cos(0.1f * s));
  }
  return w.data();
}

// Beware of the second argument: here it is the turn rate, but in the overload with three it is
// the sideways speed.
std::vector<uint8_t> twistWithAccBody(double linear, double angular) {
  return twistWithAccBody(linear, 0.0, angular);
}

std::vector<uint8_t> twistWithAccBody(double linearX, double linearY, double angular) {
  WireWriter w;
  w.f64(linearX).f64(linearY).f64(0);
  w.f64(0).f64(0).f64(angular);
  for (int i = 0; i < 6; ++i) {
    w.f64(0);  // two carried vectors
  }
  w.f32(0.1f).f32(0.05f).boolean(false);
  for (int i = 0; i < 6; ++i) {
    w.f64(0);  // two more carried vectors
  }
  w.u32(0);
  return w.data();
}

// Derives the counters from `tick`, so that neighbouring fields can be told apart: tick 10 gives
// 10 to 17, then 20 to 25.
std::vector<uint8_t> wheelStateBody(uint32_t tick) {
  WireWriter w;
  for (int i = 0; i < 8; ++i) {
    w.u32(tick + uint32_t(i));
  }
  w.u8(1).u8(0);
  for (int i = 0; i < 6; ++i) {
    w.u32(tick * 2 + uint32_t(i));
  }
  w.u8(1).boolean(true).string("auto").u32(0).boolean(false).boolean(false).string("");
  return w.data();
}

std::vector<uint8_t> mapInfoBody(int width, int height, uint32_t sec) {
  WireWriter w;
  w.time(sec, 0).string("floor-1").string("map-1").i32(3).i32(2);
  w.f32(0.05f).i32(width).i32(height);
  // Half of the 0.05 m cell size written above, which gives the same centred origin as gridInfo
  // gives the map; change the two numbers together.
  w.pose(-0.025 * width, -0.025 * height, 0, 0, 0, 0, 1);
  w.string(R"({"type":"FeatureCollection","features":[]})");
  return w.data();
}

// Only the `tick` word changes between records.
std::vector<uint8_t> slamStateBody(uint32_t tick) {
  WireWriter w;
  w.i32(2).boolean(true).i32(95).boolean(false);
  w.u32(tick).u32(0).u32(0).u32(0).u8(0).u32(0).u32(0).u8(0);
  w.u32(0).u32(0).u32(0).u32(0).u32(0).u8(0).u32(0).boolean(false);
  return w.data();
}

std::vector<uint8_t> alertsBody(int count, uint32_t sec, uint32_t nsec) {
  WireWriter w;
  w.time(sec, nsec).string(count ? "attention" : "").count(uint32_t(count));
  for (int i = 0; i < count; ++i) {
    // Numbers restart at 1000 in every message, so the first alert of one record has the same
    // number as the first of the next.
    w.i32(1000 + i).i32(1).string("obstacle ahead").boolean(false);
  }
  return w.data();
}

std::vector<uint8_t> planningIntentBody(int32_t actionId, int32_t type, int32_t state) {
  WireWriter w;
  w.i32(actionId).i32(type).i32(state).string("target-" + std::to_string(actionId));
  w.pose(3, 4, 0, 0, 0, 0, 1).i32(0).i32(0).string("").boolean(false).boolean(false);
  w.boolean(false);
  return w.data();
}

std::vector<uint8_t> moveToBody(const MoveToFields& fields) {
  WireWriter w;
  w.i32(7).i32(1).f64(fields.x).f64(fields.y).f64(0.0).f32(fields.ori);
  w.boolean(fields.oriValid).boolean(fields.posValid);
  w.boolean(false).boolean(false).f32(0.0f).string("").f32(0.1f).u8(0).u32(0);
  // Counts floats, not route points; how the values group into points is up to the caller.
  w.count(uint32_t(fields.givenRoute.size()));
  for (float value : fields.givenRoute) {
    w.f32(value);
  }
  w.f32(0.0f);
  return w.data();
}

std::vector<uint8_t> robotModelBody(const std::vector<float>& footprint, float width) {
  WireWriter w;
  w.count(uint32_t(footprint.size()));
  for (float value : footprint) {
    w.f32(value);
  }
  w.f32(width);
  return w.data();
}

std::vector<uint8_t> fusedSensorStateBody(uint32_t sec, uint32_t nsec) {
  WireWriter w;
  w.time(sec, nsec).boolean(false).boolean(false).u8(0).u32(0).i32(0).boolean(false);
  w.u32(0).u32(0).u8(0).u8(0).u8(0);
  return w.data();
}

// A turn about z alone needs only z and w, at half the angle; x and y stay zero. A yaw of pi/2
// gives about 0.707 for both. Yaws beyond a full turn need no wrapping, since a quaternion and its
// negative are the same rotation.
geometry_msgs::Pose planarPose(double x, double y, double yaw) {
  geometry_msgs::Pose pose;
  pose.position.x = x;
  pose.position.y = y;
  pose.orientation.z = std::sin(0.5 * yaw);
  pose.orientation.w = std::cos(0.5 * yaw);
  return pose;
}

std::vector<uint8_t> planarCloudBody(const std::vector<std::pair<float, float>>& points,
                                     uint32_t seq, uint32_t sec, uint32_t nsec) {
  sensor_msgs::PointCloud2 cloud;
  cloud.header.seq = seq;
  cloud.header.stamp = ros::Time(sec, nsec);
  cloud.header.frame_id = "map";
  cloud.height = 1;
  cloud.width = uint32_t(points.size());
  const char* names[] = {"x", "y", "z"};
  for (int i = 0; i < 3; ++i) {
    sensor_msgs::PointField field;
    field.name = names[i];
    // Offsets 0, 4 and 8 describe the three packed floats copied below; they, `point_step` and the
    // copy's stride of 12 must change together.
    field.offset = uint32_t(4 * i);
    field.datatype = sensor_msgs::PointField::FLOAT32;
    field.count = 1;
    cloud.fields.push_back(field);
  }
  cloud.point_step = 12;
  cloud.row_step = 12 * cloud.width;
  cloud.is_dense = true;
  // Sized before the copies, which write straight into the buffer: 20 points take 240 bytes.
  cloud.data.resize(cloud.row_step);
  for (size_t i = 0; i < points.size(); ++i) {
    const float xyz[3] = {points[i].first, points[i].second, 0.0f};
    std::memcpy(cloud.data.data() + 12 * i, xyz, sizeof xyz);
  }
  return serializedBody(cloud);
}

std::vector<uint8_t> tfMessageBody(const std::vector<PlanarTransform>& transforms, uint32_t sec,
                                   uint32_t nsec) {
  tf2_msgs::TFMessage message;
  for (const PlanarTransform& t : transforms) {
    geometry_msgs::TransformStamped stamped;
    // All transforms of one message share this stamp.
    stamped.header.stamp = ros::Time(sec, nsec);
    stamped.header.frame_id = t.parent;
    stamped.child_frame_id = t.child;
    stamped.transform.translation.x = t.x;
    stamped.transform.translation.y = t.y;
    stamped.transform.rotation.z = std::sin(0.5 * t.yaw);
    stamped.transform.rotation.w = std::cos(0.5 * t.yaw);
    message.transforms.push_back(stamped);
  }
  return serializedBody(message);
}

}  // namespace telvor_test
