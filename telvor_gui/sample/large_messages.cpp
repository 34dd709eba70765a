/*
 * Synthesises, as serialized bytes, the messages a robot at a given pose in a SampleSite would
 * send: voxel and obstacle grids, a JPEG camera picture, depth images and fans of candidate paths.
 * Grids and paths ask the site whether points are blocked. Both kinds of camera go through
 * lookAround, which combines wall rays with the floor and ceiling planes and hands each pixel's
 * Sight to a callback that turns it into a colour or into millimetres. Nothing is kept between
 * calls: pose, sequence number and time all arrive as arguments. The voxel grid is written field
 * by field, the other bodies through a ROS message and serializedBody.
 */
#include "large_messages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include <nav_msgs/OccupancyGrid.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <visualization_msgs/MarkerArray.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>

#include "support/robot_records.h"
#include "support/wire_writer.h"

namespace telvor_sample {
namespace {

using telvor_test::serializedBody;

constexpr double kCeiling = 2.8;    // metres above the floor
constexpr double kClearance = 0.3;  // metres a candidate keeps from the map

std_msgs::Header header(uint32_t seq, uint32_t sec, uint32_t nsec, const std::string& frameId) {
  std_msgs::Header h;
  h.seq = seq;
  h.stamp = ros::Time(sec, nsec);
  h.frame_id = frameId;
  return h;
}

// The corner of a side × side grid of `resolution` cells centred on the
// robot, on the grid's own lattice so that neighbouring grids line up.
Point gridCorner(const Pose& robot, int side, double resolution) {
  const double half = 0.5 * side * resolution;
  // floor, not truncation, keeps the snapping in one direction for negative coordinates too. With
  // 100 cells of 0.05 m and the robot at x = 10.03, the raw edge 7.53 is 150.6 cells and snaps to
  // 150, so the corner is at 7.5. The robot is therefore up to one cell off the exact centre.
  return {std::floor((robot.x - half) / resolution) * resolution,
          std::floor((robot.y - half) / resolution) * resolution};
}

// Calls `cell(index, blocked)` for each cell of the grid, row by row.
template <class Cell>
void forEachCell(const SampleSite& site, const Point& corner, int side, double resolution,
                 Cell cell) {
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The index is row-major with x running fastest, the order both grid bodies store. The site
      // is sampled at the cell's centre, hence the added half cell.
      cell(size_t(y) * size_t(side) + size_t(x),
           site.blocksAt(corner.x + (x + 0.5) * resolution, corner.y + (y + 0.5) * resolution));
    }
  }
}

// --- Cameras ---

// A camera on the robot looking ahead along its travel, tilted by `pitch`
// (radians, up positive), `height` metres above the floor.
struct CameraMount {
  int width;
  int height;
  double horizontalFov;  // radians
  double mountHeight;    // metres
  double pitch;
  // Limits both the horizontal length of a wall ray and the depth along the camera's axis.
  double reach;  // metres
};

// None means that nothing was met within the mount's reach.
enum class Surface { None, Floor, Ceiling, Wall };

// What one pixel sees: the surface, its distance along the camera's axis
// and the point met.
struct Sight {
  // For None the depth stays beyond the reach, possibly infinite, and the point stays at zero, so
  // callers must check the surface or clamp the depth before using them.
  Surface surface = Surface::None;
  double depth = 0;
  double x = 0, y = 0, z = 0;
};

// Calls `pixel(u, v, sight)` for every pixel, row by row. Walls are found
// by one ray per column at the column's bearing, which is exact for the
// middle row and close elsewhere.
template <class Pixel>
void lookAround(const SampleSite& site, const Pose& robot, const CameraMount& mount, Pixel pixel) {
  // Focal length in pixels: 640 columns over 90 degrees give 320 / tan(45°) = 320. Dividing a
  // pixel's offset from the centre by it gives the sideways step per metre of depth.
  const double focal = 0.5 * mount.width / std::tan(0.5 * mount.horizontalFov);
  const double cp = std::cos(mount.pitch);
  const double sp = std::sin(mount.pitch);
  const double hx = std::cos(robot.yaw);
  const double hy = std::sin(robot.yaw);
  // The right of the direction of travel.
  const double rx = hy;
  const double ry = -hx;
  std::vector<double> wall(size_t(mount.width));
  for (int u = 0; u < mount.width; ++u) {
    const double right = (u + 0.5 - 0.5 * mount.width) / focal;
    // Yaw grows to the left while `right` grows to the right, hence the minus sign. Using cp alone
    // as the forward part is what ties the bearing to the middle row, where `down` is zero.
    wall[size_t(u)] =
        site.rayLength(robot.x, robot.y, robot.yaw + std::atan2(-right, cp), mount.reach);
  }
  const double none = std::numeric_limits<double>::infinity();
  for (int v = 0; v < mount.height; ++v) {
    const double down = (v + 0.5 - 0.5 * mount.height) / focal;
    // The ray is the camera's axis plus `down` and `right` offsets, rotated by the pitch and left
    // unnormalised. Its component along the axis stays 1, so a multiple of this vector is directly
    // a depth along the axis.
    const double ahead = cp + down * sp;
    const double up = sp - down * cp;
    for (int u = 0; u < mount.width; ++u) {
      const double right = (u + 0.5 - 0.5 * mount.width) / focal;
      const double flat = std::hypot(ahead, right);
      // The wall ray is a horizontal distance; dividing by the horizontal length this pixel's ray
      // covers per metre of depth turns it into a depth. A ray tilted past the vertical has no
      // wall ahead of it.
      const double toWall =
          ahead > 0 && wall[size_t(u)] < mount.reach ? wall[size_t(u)] / flat : none;
      // An exactly level ray meets neither plane, so the distance stays infinite and no division
      // by zero takes place.
      double toPlane = none;
      if (up < 0)
        toPlane = -mount.mountHeight / up;
      else if (up > 0)
        toPlane = (kCeiling - mount.mountHeight) / up;
      Sight sight;
      sight.depth = std::min(toWall, toPlane);
      // This test has to come first: with neither wall nor plane both distances are infinite, and
      // the comparison below would otherwise report a wall.
      if (sight.depth <= mount.reach) {
        sight.surface = toWall <= toPlane ? Surface::Wall
                        : up < 0          ? Surface::Floor
                                          : Surface::Ceiling;
        sight.x = robot.x + sight.depth * (ahead * hx + right * rx);
        sight.y = robot.y + sight.depth * (ahead * hy + right * ry);
        sight.z = mount.mountHeight + sight.depth * up;
      }
      pixel(u, v, sight);
    }
  }
}

// A small deterministic noise, -4 to 4, as a camera's sensor adds.
int grain(int u, int v, uint32_t seq) {
  // Unsigned arithmetic wraps by definition, so the same pixel and sequence number repeat the same
  // value, while a new sequence number changes the pattern.
  uint32_t h = uint32_t(u) * 73856093u ^ uint32_t(v) * 19349663u ^ seq * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  return int(h % 9) - 4;
}

double wrapped(double value, double period) {
  // fmod keeps the sign of its dividend; the correction brings the result into one period, so -0.1
  // with period 0.6 becomes 0.5. Otherwise every negative coordinate would pass the "less than"
  // tests for joints and stripes.
  const double m = std::fmod(value, period);
  return m < 0 ? m + period : m;
}

// The colour a pixel sees, before shading and grain.
void surfaceColour(const Sight& s, int rgb[3]) {
  auto set = [rgb](int r, int g, int b) {
    rgb[0] = r;
    rgb[1] = g;
    rgb[2] = b;
  };
  switch (s.surface) {
    case Surface::None:
      set(70, 70, 75);
      return;
    case Surface::Floor: {
      // Tiles of 0.6 m with darker joints.
      if (wrapped(s.x, 0.6) < 0.02 || wrapped(s.y, 0.6) < 0.02) {
        set(90, 88, 84);
        return;
      }
      // Checkerboard by the parity of the tile indices: the point (0.7, 0.1) lies in tile (1, 0),
      // whose sum is odd, and gets the lighter shade.
      const bool odd = (int(std::floor(s.x / 0.6)) + int(std::floor(s.y / 0.6))) & 1;
      odd ? set(150, 145, 135) : set(122, 119, 111);
      return;
    }
    case Surface::Ceiling: {
      // Bright panels of 0.6 m by 0.6 m, repeated every 2.4 m in x and every 1.2 m in y.
      const bool panel = wrapped(s.x, 2.4) > 0.9 && wrapped(s.x, 2.4) < 1.5 &&
                         wrapped(s.y, 1.2) > 0.3 && wrapped(s.y, 1.2) < 0.9;
      panel ? set(250, 250, 244) : set(205, 205, 200);
      return;
    }
    case Surface::Wall: {
      if (s.z < 0.12) {
        set(80, 80, 86);  // skirting
        return;
      }
      static const int palette[4][3] = {
          {200, 190, 170}, {176, 194, 206}, {206, 184, 184}, {188, 200, 178}};
      // One colour per 3 m square of the map: the point (4, 7) gives 1 * 7 + 2 = 9, and 9 & 3
      // picks entry 1. The mask also keeps the index within 0 to 3 for negative sums.
      const int* c = palette[(int(std::floor(s.x / 3.0)) * 7 + int(std::floor(s.y / 3.0))) & 3];
      // Using x + y makes the stripes appear on walls running along either axis. The darkest
      // palette value is 170, so subtracting 40 stays well above zero.
      const int stripe = wrapped(s.x + s.y, 1.5) < 0.06 ? 40 : 0;
      set(c[0] - stripe, c[1] - stripe, c[2] - stripe);
      return;
    }
  }
}

const CameraMount kFrontCamera = {640, 480, 90.0 * M_PI / 180.0, 1.0, -5.0 * M_PI / 180.0, 15.0};

// Along its axis the downward camera meets the floor at 0.45 / sin(55°), about 0.55 m, and the
// upward one the ceiling at 2.35 / sin(55°), about 2.87 m, both within the 5 m reach.
CameraMount depthMount(DepthCamera camera) {
  const double fov = 70.0 * M_PI / 180.0;
  switch (camera) {
    case DepthCamera::Downward:
      return {160, 120, fov, 0.45, -55.0 * M_PI / 180.0, 5.0};
    case DepthCamera::Forward:
      return {160, 120, fov, 0.25, 0.0, 5.0};
    case DepthCamera::Upward:
      break;
  }
  return {160, 120, fov, 0.45, 55.0 * M_PI / 180.0, 5.0};
}

const char* depthFrame(DepthCamera camera) {
  switch (camera) {
    case DepthCamera::Downward:
      return "depth_camera_downward";
    case DepthCamera::Forward:
      return "depth_camera_forward";
    case DepthCamera::Upward:
      break;
  }
  return "depth_camera_upward";
}

// --- Candidate paths ---

bool clearOfTheMap(const SampleSite& site, double x, double y) {
  if (site.blocksAt(x, y))
    return false;
  // Besides the point itself, four points at the clearance distance along the map's axes are
  // tested, whatever the robot's heading.
  for (int k = 0; k < 4; ++k) {
    const double a = k * 0.5 * M_PI;
    if (site.blocksAt(x + kClearance * std::cos(a), y + kClearance * std::sin(a)))
      return false;
  }
  return true;
}

std_msgs::ColorRGBA colour(float r, float g, float b, float a) {
  std_msgs::ColorRGBA c;
  c.r = r;
  c.g = g;
  c.b = b;
  c.a = a;
  return c;
}

}  // namespace

std::vector<uint8_t> voxelGridBody(const SampleSite& site, const Pose& robot, int side,
                                   float resolution, float zResolution, uint32_t seq, uint32_t sec,
                                   uint32_t nsec) {
  const Point corner = gridCorner(robot, side, resolution);
  std::vector<uint16_t> columns(size_t(side) * size_t(side));
  // A blocked cell fills its whole column, all sixteen bits; the site is asked only about x and y,
  // so there are no partial heights.
  forEachCell(site, corner, side, resolution,
              [&](size_t i, bool blocked) { columns[i] = blocked ? 0xffff : 0; });
  telvor_test::WireWriter w;
  // The order and width of these writes are the wire layout itself, so they must change together
  // with the message definition.
  w.header(seq, sec, nsec, "map");
  w.f32(resolution).f32(zResolution).i32(side).i32(side).u32(16);
  w.pose(corner.x, corner.y, 0, 0, 0, 0, 1);
  w.count(uint32_t(columns.size()));
  for (uint16_t c : columns)
    w.u16(c);
  return w.data();
}

std::vector<uint8_t> obstacleGridBody(const SampleSite& site, const Pose& robot, int side,
                                      float resolution, uint32_t seq, uint32_t sec, uint32_t nsec) {
  const Point corner = gridCorner(robot, side, resolution);
  nav_msgs::OccupancyGrid grid;
  grid.header = header(seq, sec, nsec, "map");
  grid.info.map_load_time = grid.header.stamp;
  grid.info.resolution = resolution;
  grid.info.width = uint32_t(side);
  grid.info.height = uint32_t(side);
  grid.info.origin.position.x = corner.x;
  grid.info.origin.position.y = corner.y;
  // A new ROS message has an all-zero quaternion, which is no rotation; w = 1 makes it the
  // identity.
  grid.info.origin.orientation.w = 1.0;
  grid.data.resize(size_t(side) * size_t(side));
  forEachCell(site, corner, side, resolution,
              [&](size_t i, bool blocked) { grid.data[i] = blocked ? 100 : 0; });
  return serializedBody(grid);
}

std::vector<uint8_t> frontCameraBody(const SampleSite& site, const Pose& robot, uint32_t seq,
                                     uint32_t sec, uint32_t nsec) {
  QImage picture(kFrontCamera.width, kFrontCamera.height, QImage::Format_RGB888);
  lookAround(site, robot, kFrontCamera, [&](int u, int v, const Sight& sight) {
    int rgb[3];
    surfaceColour(sight, rgb);
    // Far surfaces fade into the dim of the hall.
    const double light = 1.0 - 0.5 * std::min(sight.depth, kFrontCamera.reach) / kFrontCamera.reach;
    uchar* out = picture.scanLine(v) + 3 * u;
    for (int c = 0; c < 3; ++c)
      out[c] = uchar(std::clamp(int(rgb[c] * light) + grain(u, v, seq), 0, 255));
  });
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPG", 75);
  sensor_msgs::CompressedImage image;
  image.header = header(seq, sec, nsec, "front_camera");
  image.format = "jpeg";
  image.data.assign(jpeg.begin(), jpeg.end());
  return serializedBody(image);
}

std::vector<uint8_t> depthImageBody(const SampleSite& site, const Pose& robot, DepthCamera camera,
                                    uint32_t seq, uint32_t sec, uint32_t nsec) {
  const CameraMount mount = depthMount(camera);
  sensor_msgs::Image image;
  image.header = header(seq, sec, nsec, depthFrame(camera));
  image.width = uint32_t(mount.width);
  image.height = uint32_t(mount.height);
  image.encoding = "16UC1";
  image.is_bigendian = 0;
  image.step = 2 * image.width;
  image.data.resize(size_t(image.step) * image.height);
  lookAround(site, robot, mount, [&](int u, int v, const Sight& sight) {
    // The None check must precede the conversion, since an infinite depth cannot be converted to
    // int. Zero marks a pixel without a reading; others are at most 5000, which fits the 16 bits.
    const int millimetres = sight.surface == Surface::None ? 0 : int(sight.depth * 1000.0);
    uint8_t* out = image.data.data() + size_t(v) * image.step + 2 * size_t(u);
    // Low byte first, matching is_bigendian = 0: 549 mm is 0x0225 and is stored as 0x25, 0x02.
    out[0] = uint8_t(millimetres & 0xff);
    out[1] = uint8_t(millimetres >> 8);
  });
  return serializedBody(image);
}

std::vector<uint8_t> candidatePathsBody(const SampleSite& site, const Pose& robot, double speed,
                                        bool filtered, uint32_t seq, uint32_t sec, uint32_t nsec) {
  constexpr int kTurnRates = 31;  // -1.5 to 1.5 rad/s
  constexpr int kSteps = 15;      // of 0.1 s
  // A robot standing at a goal still weighs creeping off.
  const double v = std::max(speed, 0.15);
  visualization_msgs::MarkerArray array;
  for (int i = 0; i < kTurnRates; ++i) {
    const double turn = -1.5 + 0.1 * i;
    visualization_msgs::Marker marker;
    marker.header = header(seq, sec, nsec, "base_link");
    marker.ns = filtered ? "dwa_filtered" : "dwa_candidates";
    // The id is the turn rate's index, so a rate keeps its id when the filtered set leaves others
    // out.
    marker.id = i;
    marker.type = visualization_msgs::Marker::LINE_STRIP;
    marker.action = visualization_msgs::Marker::ADD;
    marker.pose.orientation.w = 1.0;
    marker.scale.x = 0.01;
    // Ahead and to the left along the travel; base_link has +y ahead and
    // +x to the right.
    double ahead = 0;
    double left = 0;
    double heading = 0;
    bool clear = true;
    // Sixteen points, the first at the robot itself. Each is recorded and tested before the step
    // forward, so at 1 m/s the straight path ends 1.5 m ahead.
    for (int k = 0; k <= kSteps; ++k) {
      geometry_msgs::Point p;
      p.x = -left;
      p.y = ahead;
      marker.points.push_back(p);
      const double mapX = robot.x + ahead * std::cos(robot.yaw) - left * std::sin(robot.yaw);
      const double mapY = robot.y + ahead * std::sin(robot.yaw) + left * std::cos(robot.yaw);
      // Once a point is blocked the site is no longer asked, but the points go on, so a blocked
      // path is still drawn at full length.
      clear = clear && clearOfTheMap(site, mapX, mapY);
      ahead += v * std::cos(heading) * 0.1;
      left += v * std::sin(heading) * 0.1;
      heading += turn * 0.1;
    }
    // The filtered set drops blocked paths altogether, so its array can be empty.
    if (filtered && !clear)
      continue;
    // 0 for straight on, 1 for the sharpest turn. It shifts a clear candidate from green towards
    // brown and sets its cost: 0.9 rad/s gives 0.6 and a cost of 6.0, against a fixed 100 for a
    // blocked path.
    const float bend = float(std::fabs(turn) / 1.5);
    marker.color = filtered ? colour(0.1f, 0.4f, 1.0f, 1.0f)
                   : clear  ? colour(0.6f * bend, 1.0f - 0.6f * bend, 0.2f, 0.8f)
                            : colour(1.0f, 0.0f, 0.0f, 0.8f);
    char text[48];
    std::snprintf(text, sizeof text, "v=%.2f w=%.2f cost=%.1f", v, turn,
                  clear ? 10.0 * bend : 100.0);
    marker.text = text;
    array.markers.push_back(std::move(marker));
  }
  return serializedBody(array);
}

}  // namespace telvor_sample
