/*
 * Builds message bodies of about a requested number of bytes, or near a given number of grid
 * cells, for tests that need records of a chosen size. The size-driven builders mostly hand a
 * writing function to `fitted` or `withText`, which run it once empty to measure the fixed part
 * and again with the count that fills the rest. Grids take a square side from the cell count
 * instead, and pictures and overlay texts do their own sizing because their parts vary in length.
 * In most builders a size of 0 selects a small, ordinary message. Contents come from fixed
 * formulas, with no random source or clock, so equal arguments give equal bodies.
 */
#include "support/sized_bodies.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <nav_msgs/Odometry.h>
#include <rosgraph_msgs/Log.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>

#include "image/png_codec.h"
#include "support/lidar_clouds.h"
#include "support/robot_records.h"
#include "support/streamed_png.h"
#include "support/wire_writer.h"

namespace telvor_test {
namespace sized {
namespace {

constexpr float kCell = 0.05f;

// The body `make` writes with as many elements as fit `bytes`, one element
// taking `elementBytes`: the count comes from the body without elements.
template <class Make>
Bytes fitted(uint64_t bytes, uint64_t elementBytes, const Make& make) {
  // `make` runs twice, so it must depend only on its argument. `elementBytes` has to match what
  // one element really adds: too small a value pushes the body past the request. With 43 fixed
  // bytes and 12 per element, a request of 1000 gives 957 / 12 = 79 elements and 991 bytes. A
  // request no larger than the fixed part yields the body without elements, which may exceed it;
  // the comparison also keeps the unsigned subtraction from wrapping.
  const uint64_t fixed = make(0).size();
  return make(bytes > fixed ? (bytes - fixed) / elementBytes : 0);
}

// The same for a body whose one text grows: the text's length.
template <class Make>
Bytes withText(uint64_t bytes, const Make& make) {
  // Callers write a short default text for length 0, and its bytes count as fixed. A grown body
  // therefore ends that many bytes under the request, 3 for a default of "map".
  return fitted(bytes, 1, [&make](uint64_t length) { return make(length); });
}

ros::Time timeOf(double stamp) {
  return ros::Time(stamp);
}

// Returns the writer it was given, so the caller can chain the fields that follow the header.
WireWriter& headerAt(WireWriter& w, double stamp, const std::string& frameId, uint32_t seq = 1) {
  const ros::Time t = timeOf(stamp);
  return w.header(seq, t.sec, t.nsec, frameId);
}

// Grid metadata of a side x side grid at 0.05 m centred on the origin, in
// the map messages' form (with is_dynamic) or nav_msgs/MapMetaData's.
void gridInfo(WireWriter& w, double stamp, int side, bool withDynamicFlag) {
  const ros::Time t = timeOf(stamp);
  w.time(t.sec, t.nsec).f32(kCell).i32(side).i32(side);
  if (withDynamicFlag)
    w.boolean(false);
  // The origin is the grid's lower corner, half a side back from the centre: 400 cells of 0.05 m
  // give about -10 m on both axes.
  const double half = -0.5 * double(side) * double(kCell);
  w.pose(half, half, 0, 0, 0, 0, 1);
}

// Rooms walled every 64 cells (counted from the middle, so the middle 18 m
// looks the same at every size) with a door of 16 cells in each wall.
bool roomWall(int x, int y, int side) {
  // The remainder of a negative number is negative in C++, so 64 is added before the second
  // remainder. With side 400, cell 0 is -200 from the middle, which leaves -8 and becomes phase
  // 56.
  const auto phase = [side](int v) { return ((v - side / 2) % 64 + 64) % 64; };
  const bool wallX = phase(x) == 16;
  const bool wallY = phase(y) == 16;
  // The door of a wall standing at a fixed x is an interval along y, and the other way round.
  // Phases 40 to 55 stay clear of phase 16, where walls cross, so crossings remain solid.
  const bool doorX = phase(y) >= 40 && phase(y) < 56;
  const bool doorY = phase(x) >= 40 && phase(x) < 56;
  return (wallX && !doorX) || (wallY && !doorY);
}

// One byte a cell, 0 for wall and 254 for free. Grid messages start with the lowest y, pictures
// with the top row, so `topRowFirst` mirrors y: with side 400, row 0 then shows y 399.
std::vector<uint8_t> roomCells(int side, bool topRowFirst) {
  std::vector<uint8_t> cells(size_t(side) * size_t(side));
  for (int row = 0; row < side; ++row) {
    const int y = topRowFirst ? side - 1 - row : row;
    for (int x = 0; x < side; ++x)
      cells[size_t(row) * size_t(side) + size_t(x)] = roomWall(x, y, side) ? 0 : 254;
  }
  return cells;
}

// Distance rings of a side x side grid: `ring(cell distance)` per cell.
template <class Ring>
void writeRings(WireWriter& w, int side, const Ring& ring) {
  // Calls `ring` exactly once per cell, row by row, so a ring that writes one value matches the
  // side * side count its caller has already written. The distance from the middle cell is cut to
  // a whole number.
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const int dx = x - side / 2;
      const int dy = y - side / 2;
      ring(int(std::sqrt(double(dx) * dx + double(dy) * dy)));
    }
  }
}

// Cycles through a line, a point and a polygon by `i`. The polygon repeats its first corner at the
// end, since GeoJSON requires closed rings. Coordinates vary in printed length with sign, so
// features differ in size and mapInfo measures each one.
std::string featureText(uint64_t i) {
  float x = 0;
  float y = 0;
  aislePoint(i * 13, &x, &y);
  const std::string id = "\"id\":\"f" + std::to_string(i) + "\"";
  const std::string at = std::to_string(x) + "," + std::to_string(y);
  const std::string next = std::to_string(x + 0.4f) + "," + std::to_string(y);
  switch (i % 3) {
    case 0:
      return "{\"type\":\"Feature\"," + id +
             ",\"properties\":{\"lineType\":\"2\"},\"geometry\":{\"type\":\"LineString\","
             "\"coordinates\":[[" +
             at + "],[" + next + "]]}}";
    case 1:
      return "{\"type\":\"Feature\"," + id +
             ",\"properties\":{\"type\":\"29\",\"yaw\":90},\"geometry\":{\"type\":\"Point\","
             "\"coordinates\":[" +
             at + "]}}";
    default:
      return "{\"type\":\"Feature\"," + id +
             ",\"properties\":{\"regionType\":\"2\",\"speed\":0.3},\"geometry\":{\"type\":"
             "\"Polygon\",\"coordinates\":[[[" +
             at + "],[" + next + "],[" + std::to_string(x + 0.4f) + "," + std::to_string(y + 0.3f) +
             "],[" + at + "]]]}}";
  }
}

// tf2_msgs/TFMessage of `first`, then transforms from base_link to as
// many distinct child frames as fit `bytes`.
Bytes transformsWith(const std::vector<PlanarTransform>& first, uint64_t bytes, double stamp) {
  const ros::Time t = timeOf(stamp);
  // Rotations are all written as identity, so only the names and translations of `first` reach the
  // body.
  const auto write = [&first, t](uint64_t frames) {
    WireWriter w;
    w.reserve(110 * frames + 512);
    w.count(uint32_t(first.size() + frames));
    const auto transform = [&w, t](const std::string& parent, const std::string& child, double x,
                                   double y) {
      w.header(0, t.sec, t.nsec, parent).string(child);
      w.f64(x).f64(y).f64(0).f64(0).f64(0).f64(0).f64(1);
    };
    for (const PlanarTransform& given : first)
      transform(given.parent, given.child, given.x, given.y);
    char child[32];
    for (uint64_t i = 0; i < frames; ++i) {
      // Zero-padding to nine digits gives each child name 16 characters, which makes the
      // transforms equally long. The division by `each` below relies on that.
      std::snprintf(child, sizeof child, "sensor_%09llu", static_cast<unsigned long long>(i));
      transform("base_link", child, 0.001 * double(i % 1000), 0.0);
    }
    return w.take();
  };
  // The size of one transform is measured as the difference between bodies with one and with no
  // extra frame, so it follows changes to the layout without a constant to maintain.
  const uint64_t fixed = write(0).size();
  const uint64_t each = write(1).size() - fixed;
  return write(bytes > fixed ? (bytes - fixed) / each : 0);
}

}  // namespace

int squareSide(uint64_t cells) {
  // Rounds down, so the square holds no more than `cells`: 1000 gives 31, that is 961 cells.
  return int(std::sqrt(double(cells)));
}

void aislePoint(uint64_t i, float* x, float* y) {
  constexpr uint64_t kPerRow = 360;
  const uint64_t row = i / kPerRow;
  // Odd rows run backwards, so consecutive points stay 0.05 m apart at the turns. Point 359 ends
  // row 0 at x 8.95, and point 360 starts row 1 at x 8.95, one step higher. After 360 rows
  // (129,600 points) the 18 m square is covered and the next pass repeats it 1 mm higher in y; the
  // 51st pass falls on the first again.
  const uint64_t column = (row % 2 == 0) ? i % kPerRow : kPerRow - 1 - i % kPerRow;
  *x = -9.0f + 0.05f * float(column);
  *y = -9.0f + 0.05f * float(row % kPerRow) + 0.001f * float((row / kPerRow) % 50);
}

Bytes mapCloudOfPoints(uint64_t points, double stamp) {
  sensor_msgs::PointCloud2 cloud;
  cloud.header.stamp = timeOf(stamp);
  cloud.header.frame_id = "map";
  cloud.width = uint32_t(points);
  setFloatFields(cloud, {"x", "y", "z"});
  cloud.data.resize(12 * points);
  for (uint64_t i = 0; i < points; ++i) {
    float xyz[3] = {0, 0, 0.1f};
    // Taking every seventh aisle point spaces neighbours in a row 0.35 m apart, so a small cloud
    // already spreads over more rows.
    aislePoint(i * 7, &xyz[0], &xyz[1]);
    std::memcpy(cloud.data.data() + 12 * i, xyz, sizeof xyz);
  }
  return serializedBody(cloud);
}

Bytes aislePath(uint64_t poses, double stamp) {
  WireWriter w;
  // Each pose adds three 32-bit floats, the 12 bytes that path2d passes to `fitted`; a field added
  // per pose must change both.
  w.reserve(12 * poses + 128);
  headerAt(w, stamp, "map");
  w.i32(0).f32(0.2f).f32(0.6f).f32(1.0f).f32(1.0f);
  w.count(uint32_t(poses));
  for (uint64_t i = 0; i < poses; ++i) {
    float x = 0;
    float y = 0;
    aislePoint(i, &x, &y);
    w.f32(x).f32(y).f32(0.5f);
  }
  return w.take();
}

Bytes aisleMoveTo(uint64_t points) {
  MoveToFields fields;
  fields.x = 5;
  fields.y = 5;
  fields.posValid = true;
  // The route is sized before the loop because aislePoint writes through pointers to its elements.
  // Two floats a point make the 8 bytes that moveTo counts with.
  fields.givenRoute.resize(2 * points);
  for (uint64_t i = 0; i < points; ++i)
    aislePoint(i, &fields.givenRoute[2 * i], &fields.givenRoute[2 * i + 1]);
  return moveToBody(fields);
}

Bytes voxelGridOfColumns(int side, uint64_t step, double stamp) {
  WireWriter w;
  w.reserve(2 * size_t(side) * size_t(side) + 256);
  headerAt(w, stamp, "map");
  // The cell size shrinks as the side grows, so the grid spans 18 m from (-9, -9) whatever its
  // side; side 360 gives 0.05 m.
  w.f32(float(18.0 / double(side))).f32(kCell).i32(side).i32(side).u32(16);
  w.pose(-9, -9, 0, 0, 0, 0, 1);
  const uint64_t count = uint64_t(side) * uint64_t(side);
  w.count(uint32_t(count));
  // `step` must not be 0. With side 360 and step 3 the filled cells line up at each x divisible by
  // 3, because 360 is a multiple of 3; a side that isn't shifts them from row to row.
  for (uint64_t i = 0; i < count; ++i)
    w.u16(i % step == 0 ? 0x0f : 0);
  return w.take();
}

std::string longText(uint64_t bytes) {
  // Words drawn by a fixed sequence, so the text packs as a log does, not
  // as one phrase repeated.
  static const char* const kWords[] = {"robot-17", "waits", "for",   "gate",    "4",
                                       "to",       "open;", "path",  "blocked", "at",
                                       "(3.2,",    "7.9)",  "retry", "in",      "2 s;"};
  std::string text;
  text.reserve(bytes + 16);
  // The start value is fixed, so a given length gives the same text each time, and a shorter text
  // is a prefix of a longer one.
  uint32_t state = 12345;
  while (text.size() < bytes) {
    state = state * 1664525u + 1013904223u;
    // The word comes from the upper half of the state, as the low bits of such a generator repeat
    // after very few steps. The table size is taken from the array, so words can be added freely,
    // though that changes each text.
    text += kWords[(state >> 16) % (sizeof kWords / sizeof kWords[0])];
    text += ' ';
  }
  // The loop stops at or past the length, so the last word may be cut to hit it exactly.
  text.resize(bytes);
  return text;
}

// Only lengthens: zeros go after the message's own end, and a body already long enough comes back
// unchanged.
Bytes padded(Bytes body, uint64_t bytes) {
  if (body.size() < bytes)
    body.resize(bytes, 0);
  return body;
}

Bytes roomsMap(uint64_t cells, double stamp) {
  // Here and in the other grid builders `cells` counts cells, not bytes, and the header and
  // metadata come on top. The default of 400 cells a side covers 20 m.
  const int side = cells == 0 ? 400 : squareSide(cells);
  WireWriter w;
  w.reserve(size_t(side) * size_t(side) + 256);
  headerAt(w, stamp, "map", 0);
  gridInfo(w, stamp, side, true);
  w.f32(0.65f).f32(0.196f);
  w.count(uint32_t(side) * uint32_t(side)).bytes(roomCells(side, false));
  return w.take();
}

Bytes costmap(uint64_t cells, double stamp) {
  const int side = cells == 0 ? 200 : squareSide(cells);
  WireWriter w;
  w.reserve(2 * size_t(side) * size_t(side) + 256);
  headerAt(w, stamp, "map");
  gridInfo(w, stamp, side, true);
  w.count(uint32_t(side) * uint32_t(side));
  // Cells nearer than 40 cells (2 m) to the middle cost nothing; beyond that the cost rises by 7 a
  // cell and wraps below 254, so distance 40 gives 280 % 254 = 26.
  writeRings(w, side, [&w](int d) { w.u16(uint16_t(d < 40 ? 0 : (d * 7) % 254)); });
  return w.take();
}

Bytes occupancyGrid(uint64_t cells, double stamp) {
  const int side = cells == 0 ? 200 : squareSide(cells);
  WireWriter w;
  w.reserve(size_t(side) * size_t(side) + 256);
  headerAt(w, stamp, "map");
  gridInfo(w, stamp, side, false);
  w.count(uint32_t(side) * uint32_t(side));
  // Occupied rings two cells thick lie at distances 50 and 51, 100 and 101, and so on. Without the
  // lower bound of 40 the remainder test would also fill distances 0 and 1, the middle of the
  // grid.
  writeRings(w, side, [&w](int d) { w.i8(int8_t(d >= 40 && d % 50 < 2 ? 100 : 0)); });
  return w.take();
}

Bytes mapImage(uint64_t cells, double stamp) {
  const int side = cells == 0 ? 400 : squareSide(cells);
  std::vector<uint8_t> png;
  // `cells` sets the picture's pixels; the body's size depends on how well they compress. The cell
  // vector is a temporary that lives until this call returns, so its pointer must not be kept.
  kivo::writeGrayPng(side, side, roomCells(side, true).data(), &png, false);
  WireWriter w;
  w.reserve(png.size() + 256);
  headerAt(w, stamp, "map").boolean(false);
  gridInfo(w, stamp, side, false);
  w.u32(0).count(uint32_t(png.size())).bytes(png);
  return w.take();
}

Bytes voxelGrid(uint64_t cells, double stamp) {
  return voxelGridOfColumns(cells == 0 ? 360 : squareSide(cells), 3, stamp);
}

Bytes mapInfo(uint64_t bytes, double stamp) {
  const uint64_t target = bytes == 0 ? 4096 : bytes;
  const auto write = [stamp](const std::string& overlays) {
    WireWriter w;
    w.reserve(overlays.size() + 256);
    const ros::Time t = timeOf(stamp);
    w.time(t.sec, t.nsec).string("floor-1").string("map-1").i32(3).i32(2);
    w.f32(kCell).i32(400).i32(400).pose(-10, -10, 0, 0, 0, 0, 1);
    return w.string(overlays).take();
  };
  const std::string head = R"({"name":"floor-1","uid":"map-1","overlays":)"
                           R"({"type":"FeatureCollection","features":[)";
  const std::string tail = "]}}";
  // `fixed` already contains the head and tail, which is why the loop below subtracts the head's
  // length from the text gathered so far.
  const uint64_t fixed = write(head + tail).size();
  std::string overlays = head;
  overlays.reserve(target);
  for (uint64_t i = 0;; ++i) {
    const std::string feature = (i ? "," : "") + featureText(i);
    // Features are added whole, so the JSON stays well formed, and the first one that would pass
    // the target ends the loop. A target under `fixed` gives an empty collection.
    if (fixed + overlays.size() - head.size() + feature.size() > target)
      break;
    overlays += feature;
  }
  return write(overlays + tail);
}

Bytes poseStamped(uint64_t bytes, double stamp, double x, double y) {
  return withText(bytes, [&](uint64_t length) {
    geometry_msgs::PoseStamped pose;
    pose.header.stamp = timeOf(stamp);
    pose.header.frame_id = length == 0 ? "map" : longText(length);
    pose.pose = planarPose(x, y, 0.0);
    return serializedBody(pose);
  });
}

Bytes poseWithCovarianceStamped(uint64_t bytes, double stamp, double x, double y) {
  return withText(bytes, [&](uint64_t length) {
    geometry_msgs::PoseWithCovarianceStamped pose;
    pose.header.stamp = timeOf(stamp);
    pose.header.frame_id = length == 0 ? "map" : longText(length);
    pose.pose.pose = planarPose(x, y, 0.0);
    // The covariance is a 6 x 6 matrix stored by rows, so entries 0 and 7 are the variances of x
    // and y; 0.01 means a deviation of 0.1 m.
    pose.pose.covariance[0] = pose.pose.covariance[7] = 0.01;
    return serializedBody(pose);
  });
}

Bytes odometry(uint64_t bytes, double stamp) {
  return withText(bytes, [&](uint64_t length) {
    nav_msgs::Odometry odom;
    odom.header.stamp = timeOf(stamp);
    odom.header.frame_id = "odom";
    odom.child_frame_id = length == 0 ? "base_link" : longText(length);
    // The robot advances 0.5 m per second, matching the twist below, and returns to 0 at each
    // whole second: stamp 12.5 gives x 0.25. transforms uses the same formula, so both agree for
    // one stamp.
    odom.pose.pose = planarPose(0.5 * (stamp - std::floor(stamp)), 0.0, 0.0);
    odom.twist.twist.linear.x = 0.5;
    return serializedBody(odom);
  });
}

Bytes path2d(uint64_t bytes, double stamp) {
  // The sizes include the fixed part, so the default of 12000 gives somewhat fewer than 1000
  // poses.
  return fitted(bytes == 0 ? 12000 : bytes, 12,
                [stamp](uint64_t poses) { return aislePath(poses, stamp); });
}

Bytes mapCloud(uint64_t bytes, double stamp) {
  return fitted(bytes == 0 ? 36000 : bytes, 12,
                [stamp](uint64_t points) { return mapCloudOfPoints(points, stamp); });
}

Bytes namedAreas(uint64_t bytes) {
  // A name of about 10 bytes, a state, an area of four corners.
  return fitted(bytes == 0 ? 300 : bytes, 14 + 4 + 52, [](uint64_t areas) {
    WireWriter w;
    w.reserve(70 * areas + 64);
    w.count(uint32_t(areas));
    for (uint64_t i = 0; i < areas; ++i) {
      char name[16];
      // The remainder keeps the number at five digits, so the name stays at the 10 bytes counted
      // above and fits the buffer; names repeat after 100,000 areas.
      std::snprintf(name, sizeof name, "gate-%05u", unsigned(i % 100000));
      w.string(name);
    }
    w.count(uint32_t(areas));
    for (uint64_t i = 0; i < areas; ++i)
      w.i32(int32_t(1 + i % 2));
    w.count(uint32_t(areas));
    for (uint64_t i = 0; i < areas; ++i) {
      float x = 0;
      float y = 0;
      aislePoint(i * 11, &x, &y);
      w.count(4);
      w.f32(x).f32(y).f32(0).f32(x + 1).f32(y).f32(0);
      w.f32(x + 1).f32(y + 0.2f).f32(0).f32(x).f32(y + 0.2f).f32(0);
    }
    return w.take();
  });
}

Bytes moveTo(uint64_t bytes) {
  return fitted(bytes == 0 ? 800 : bytes, 8, aisleMoveTo);
}

Bytes planningIntent(uint64_t bytes) {
  return withText(bytes, [](uint64_t length) {
    WireWriter w;
    w.reserve(length + 128);
    w.i32(7).i32(1).i32(2);
    w.string(length == 0 ? "target-7" : longText(length / 2));
    w.pose(3, 4, 0, 0, 0, 0, 1).i32(0).i32(0);
    // The second text takes what the halving leaves, so an odd length loses nothing: 101 splits
    // into 50 and 51.
    w.string(length == 0 ? "" : longText(length - length / 2));
    return w.boolean(false).boolean(false).boolean(false).take();
  });
}

Bytes planningState(uint64_t bytes) {
  // The default of 8 bytes is below the fixed part, whose poses alone take more, so it gives a
  // state with no reasons.
  return fitted(bytes == 0 ? 8 : bytes, 4, [](uint64_t reasons) {
    WireWriter w;
    w.reserve(4 * reasons + 256);
    w.i32(7).i32(1).i32(2).i32(0);
    w.count(uint32_t(reasons));
    for (uint64_t i = 0; i < reasons; ++i)
      w.i32(int32_t(i % 40));
    w.f32(4.5f).count(1).pose(3, 4, 0, 0, 0, 0, 1).u32(0);
    w.pose(0, 0, 0, 0, 0, 0, 1).i32(0).pose(0, 0, 0, 0, 0, 0, 1).i32(0).string("map-1");
    return w.fill(10, 0).take();
  });
}

Bytes wheelState(uint64_t bytes) {
  return withText(bytes, [](uint64_t length) {
    WireWriter w;
    w.reserve(length + 128);
    for (int i = 0; i < 8; ++i)
      w.u32(uint32_t(i));
    w.u8(0).u8(0);
    for (int i = 0; i < 6; ++i)
      w.u32(0);
    w.u8(1).boolean(true).string(length == 0 ? "auto" : longText(length));
    return w.u32(0).boolean(false).boolean(false).string("").take();
  });
}

namespace {

// A picture that changes from pixel to pixel, as a camera's does.
uint16_t cameraSample(int x, int y, int channel) {
  // The product of x and y breaks up the regular steps of the linear terms, and the cast keeps the
  // low 16 bits.
  return uint16_t((x * 37 + y * 91 + channel * 4099) ^ (x * y >> 3));
}

// A PNG of `width` x `height` pixels: 8-bit RGB deflated, or 16-bit RGBA
// stored (not deflated, 8 bytes a pixel), as the camera's largest pictures.
Bytes cameraPng(int width, int height, bool stored16) {
  const int channels = stored16 ? 4 : 3;
  return streamedPng(
      width, height, stored16 ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, stored16 ? 16 : 8,
      false, stored16 ? 0 : 6, [width, channels, stored16](int y, uint8_t* row) {
        for (int x = 0; x < width; ++x) {
          for (int channel = 0; channel < channels; ++channel) {
            // The fourth channel is alpha, kept fully opaque. PNG stores 16-bit samples high byte
            // first; the 8-bit picture keeps just that high byte.
            const uint16_t sample = channel == 3 ? 0xFFFF : cameraSample(x, y, channel);
            *row++ = uint8_t(sample >> 8);
            if (stored16)
              *row++ = uint8_t(sample);
          }
        }
      });
}

}  // namespace

Bytes compressedImage(uint64_t bytes, double stamp) {
  WireWriter w;
  headerAt(w, stamp, "front_camera").string("png");
  Bytes data;
  if (bytes == 0) {
    data = cameraPng(320, 240, false);
  } else {
    // Rows of 8 bytes a pixel and a filter byte; the stored blocks and the
    // chunks of the file add about 0.2 %.
    const int width = bytes >= 256 * (uint64_t(1) << 20) ? 8192 : 4096;
    const uint64_t rowBytes = uint64_t(width) * 8 + 1;
    const uint64_t fixed = w.data().size() + 4 + 1024;
    // The height is worked out from the request because building the picture just to measure it
    // would be costly. For 100 MiB, 998 / 1000 of the remainder divided by rows of 32,769 bytes
    // gives 3193 rows.
    const uint64_t rows = bytes > fixed ? (bytes - fixed) * 998 / 1000 / rowBytes : 0;
    // A PNG needs at least one row, so a small nonzero request still gives a picture of one row,
    // over 32 KB.
    data = cameraPng(width, int(std::max<uint64_t>(rows, 1)), true);
  }
  w.count(uint32_t(data.size()));
  Bytes body = w.take();
  // The picture is appended behind its count, and reserving the full size first spares a
  // reallocation while copying it.
  body.reserve(body.size() + data.size());
  body.insert(body.end(), data.begin(), data.end());
  return body;
}

Bytes alerts(uint64_t bytes, double stamp) {
  const ros::Time t = timeOf(stamp);
  // An alert of alertsBody: code, level, a 14-byte text and a flag.
  return fitted(bytes == 0 ? 100 : bytes, 27,
                [t](uint64_t count) { return alertsBody(int(count), t.sec, t.nsec); });
}

Bytes batteryState(uint64_t bytes, double stamp) {
  return fitted(bytes == 0 ? 200 : bytes, 4, [stamp](uint64_t cells) {
    sensor_msgs::BatteryState battery;
    battery.header.stamp = timeOf(stamp);
    battery.voltage = 25.2f;
    // ROS gives the current a negative sign while the battery discharges, in line with the status
    // below.
    battery.current = -3.5f;
    battery.percentage = 0.8f;
    battery.power_supply_status = sensor_msgs::BatteryState::POWER_SUPPLY_STATUS_DISCHARGING;
    battery.present = true;
    battery.cell_voltage.assign(cells, 3.6f);
    return serializedBody(battery);
  });
}

Bytes detectedFeatures(uint64_t bytes) {
  // A pose is seven 64-bit floats, 56 bytes.
  return fitted(bytes == 0 ? 60 : bytes, 56, [](uint64_t poses) {
    WireWriter w;
    w.reserve(56 * poses + 16);
    w.count(uint32_t(poses));
    for (uint64_t i = 0; i < poses; ++i) {
      float x = 0;
      float y = 0;
      aislePoint(i * 17, &x, &y);
      w.pose(x, y, 0, 0, 0, 0, 1);
    }
    return w.count(0).take();
  });
}

Bytes detectedRack(uint64_t bytes, double stamp) {
  return withText(bytes, [stamp](uint64_t length) {
    WireWriter w;
    w.reserve(length + 256);
    headerAt(w, stamp, "map").boolean(true);
    w.string(length == 0 ? "rack-3" : longText(length));
    for (int box = 0; box < 2; ++box)
      w.f32(2.0f).f32(1.0f).f32(0.0f).f32(1.2f).f32(1.0f);
    w.boolean(false).boolean(false).boolean(false).f32(0.03f).f32(0.05f);
    w.f32(0.1f).f32(0.1f).f32(0.1f).f32(0.1f).string("center").f32(0.0f).f32(0.0f);
    return w.take();
  });
}

Bytes detectedPallet(uint64_t bytes, double stamp) {
  return withText(bytes, [stamp](uint64_t length) {
    WireWriter w;
    w.reserve(length + 128);
    headerAt(w, stamp, "map").boolean(true);
    w.string(length == 0 ? "pallet-9" : longText(length));
    w.f32(3.0f).f32(-1.0f).f32(0.5f);
    return w.f32(1.2f).f32(0.8f).f32(0.15f).f32(0.3f).f32(0.1f).f32(0.6f).take();
  });
}

Bytes candidatePaths(uint64_t bytes, double stamp) {
  // A marker of ten points takes 406 bytes.
  return fitted(bytes == 0 ? 406 * 20 : bytes, 406, [stamp](uint64_t markers) {
    WireWriter w;
    w.reserve(406 * markers + 16);
    w.count(uint32_t(markers));
    for (uint64_t i = 0; i < markers; ++i) {
      // The 406 bytes include the texts "odom", "dwa" and "v=0.5" and the ten points of 24 bytes;
      // changing one of them means changing that number.
      headerAt(w, stamp, "odom").string("dwa").i32(int32_t(i)).i32(4).i32(0);
      w.pose(0, 0, 0, 0, 0, 0, 1).f64(0.02).f64(0).f64(0);
      w.f32(0).f32(1).f32(0).f32(1).u32(0).u32(0).boolean(false);
      // The turn runs from -1 to 1 in steps of 0.02 over 101 markers, so marker 50 is straight.
      // All the curves start at (1, 0.5) and fan out from there.
      const double turn = -1.0 + 2.0 * double(i % 101) / 100.0;
      w.count(10);
      for (int j = 0; j < 10; ++j) {
        const double s = double(j) / 9.0;
        w.f64(1.0 + s * std::cos(turn * s)).f64(0.5 + s * std::sin(turn * s)).f64(0);
      }
      w.count(0).string("v=0.5").string("").boolean(false);
    }
    return w.take();
  });
}

Bytes depthImage(uint64_t bytes, double stamp) {
  // The side is rounded down to a multiple of 16, and the request covers the pixels alone:
  // 1,000,000 bytes give 707, then 704, and 991,232 bytes of pixels. Nonzero requests under 512
  // bytes give an empty image.
  const int side = bytes == 0 ? 480 : squareSide(bytes / 2) / 16 * 16;
  sensor_msgs::Image image;
  image.header.stamp = timeOf(stamp);
  image.header.frame_id = "downward_camera";
  image.width = uint32_t(side);
  image.height = uint32_t(side);
  image.encoding = "16UC1";
  image.step = 2 * uint32_t(side);
  image.data.resize(size_t(image.step) * size_t(side));
  for (size_t i = 0; i < image.data.size(); i += 2) {
    // Depths climb from 500 to 3499 and start over. They are stored low byte first, as the
    // message's big-endian flag stays at its default of 0.
    const uint16_t depth = uint16_t(500 + (i / 2) % 3000);
    image.data[i] = uint8_t(depth & 0xff);
    image.data[i + 1] = uint8_t(depth >> 8);
  }
  return serializedBody(image);
}

Bytes robotModel(uint64_t bytes) {
  return fitted(bytes == 0 ? 8 * 12 : bytes, 8, [](uint64_t points) {
    std::vector<float> footprint(2 * points);
    for (uint64_t i = 0; i < points; ++i) {
      // The footprint is an ellipse with half axes of 0.5 and 0.35, which agrees with the width of
      // 0.7 below. With no points the loop is skipped, so nothing is divided by zero.
      const double angle = 2.0 * M_PI * double(i) / double(points);
      footprint[2 * i] = float(0.5 * std::cos(angle));
      footprint[2 * i + 1] = float(0.35 * std::sin(angle));
    }
    return robotModelBody(footprint, 0.7f);
  });
}

Bytes nearbyRobotFootprints(uint64_t bytes, const char* digest) {
  return fitted(bytes == 0 ? 8 * 28 : bytes, 8, [digest](uint64_t points) {
    WireWriter w;
    w.reserve(8 * points + 32);
    // The array's count is in floats, two per point, while `fitted` counts points of 8 bytes.
    w.count(1).string(digest).count(uint32_t(2 * points));
    for (uint64_t i = 0; i < points; ++i) {
      const double angle = 2.0 * M_PI * double(i) / double(points);
      w.f32(float(0.5 * std::cos(angle))).f32(float(0.6 * std::sin(angle)));
    }
    return w.take();
  });
}

Bytes lidarCloud(uint64_t bytes, double stamp, uint32_t seq) {
  return fitted(bytes == 0 ? 20 * 1000 : bytes, 20, [stamp, seq](uint64_t points) {
    std::vector<CloudPoint> cloud(points);
    for (uint64_t j = 0; j < points; ++j) {
      const float angle = float(2.0 * M_PI * double(j) / double(points));
      // Since 7919 and 1000 share no factor, each run of 1000 points takes every one of the 1000
      // ranges once, in scattered order, from 0.3 to just under 8 m.
      const float range = 0.3f + 7.7f * float((j * 7919) % 1000) / 1000.0f;
      // The fourth value grows from 0 towards 0.1 over the cloud, in step with the angle.
      cloud[j] = {range * std::cos(angle), range * std::sin(angle), 0.0f,
                  float(0.1 * double(j) / double(points)), float(j % 100) / 100.0f};
    }
    return serializedBody(fiveFloatCloud(seq, timeOf(stamp), "laser", cloud));
  });
}

Bytes laserScan(uint64_t bytes, double stamp, uint32_t seq) {
  const ros::Time t = timeOf(stamp);
  // The 7 must equal what quorLaserScanBody writes per beam, or the scan misses the requested
  // size.
  return fitted(bytes == 0 ? 7 * 1000 : bytes, 7, [t, seq](uint64_t beams) {
    return quorLaserScanBody(int(beams), seq, t.sec, t.nsec);
  });
}

Bytes transforms(uint64_t bytes, double stamp) {
  const double x = 0.5 * (stamp - std::floor(stamp));
  // The chain from map through odom to base_link comes first, so it is present at every size; the
  // extra sensor frames then hang from base_link.
  return transformsWith({{"map", "odom", -1.0, 0.5}, {"odom", "base_link", x, 0.0}}, bytes, stamp);
}

Bytes staticTransforms(uint64_t bytes, double stamp) {
  return transformsWith({{"base_link", "laser", 0.3, 0.0}}, bytes, stamp);
}

Bytes rosoutLine(uint64_t bytes, double stamp) {
  return withText(bytes, [stamp](uint64_t length) {
    rosgraph_msgs::Log line;
    line.header.stamp = timeOf(stamp);
    line.level = rosgraph_msgs::Log::INFO;
    line.name = "/planner";
    line.msg = length == 0 ? "replanning: path blocked" : longText(length);
    line.file = "planner.cpp";
    line.function = "replan";
    line.line = 120;
    line.topics = {"/rosout"};
    return serializedBody(line);
  });
}

}  // namespace sized
}  // namespace telvor_test
