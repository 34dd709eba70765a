/*
 * Simulates a robot driving rounds through a SampleSite and writes what it would publish into a
 * bag. SampleDrive gives the pose at a time t, the site answers ray and blocking queries at that
 * pose, and the body functions serialize the result. writeSampleRecording gathers a list of
 * topics, each with a layout, rate, offset and callback, then hands the list to writeTimedTopics.
 * The callbacks hold references to its locals, so the list has to be consumed before it returns.
 * writeSampleMap saves map files from the same message builders, so files and bag describe one
 * map.
 */
#include "sample_recording.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <geometry_msgs/PoseStamped.h>
#include <nav_msgs/OccupancyGrid.h>
#include <nav_msgs/Odometry.h>
#include <quor_msgs/alerts.h>
#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/fused_sensor_state.h>
#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/planning_intent.h>
#include <quor_msgs/planning_state.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/slam_state.h>
#include <quor_msgs/twist_with_acc.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <quor_msgs/wheel_state.h>
#include <rosgraph_msgs/Log.h>
#include <sensor_msgs/BatteryState.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <tf2_msgs/TFMessage.h>
#include <visualization_msgs/MarkerArray.h>
#include <QString>
#include <boost/make_shared.hpp>

#include "data/kivo_data.h"
#include "large_messages.h"
#include "sample_site.h"
#include "support/lidar_clouds.h"
#include "support/raw_message.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/timed_topics.h"
#include "support/wire_writer.h"
#include "tools/static_map_writer.h"
#include "v2x/robot_trend.h"

namespace telvor_sample {
namespace {

using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::serializedBody;
using telvor_test::WireWriter;

// Start of the recording and also the load time of the map, in the bag and in the saved map files
// alike.
constexpr uint32_t kStartSecond = 1700000000;
// The drive moves at this speed, and the odometry and twist messages report it, so reported speed
// and change of position agree.
constexpr double kSpeed = 0.6;      // metres per second
constexpr double kPause = 4.0;      // seconds at each goal
// Doubles as the mark for a beam that met nothing: callers test range >= kMaxRange. At 12 m a
// range is at most 12000 mm, which fits the scan's 16-bit fields; a limit above 65.535 m would
// not.
constexpr double kMaxRange = 12.0;  // metres
constexpr int kBeams = 1080;        // a third of a degree apart
constexpr double kDetectionRange = 6.0;
constexpr float kRobotRadius = 0.35f;  // metres

// The laser sits this far ahead of base_link, on its +y axis (metres).
constexpr double kLaserAhead = 0.2;

// Rates (Hz) and local costmap sides that differ between the profiles; a
// rate of 0 leaves the topic out.
struct SensorRates {
  double tf;
  double scanMatchedPoints;
  double semanticPoints;
  double costmaps;       // the obstacle grids too
  // Sides are in cells: 100 cells make 2 m at the sample rates, 150 make 3 m at the usual ones.
  int highResSide;       // cells of 0.02 m
  // Sets the side of the 0.05 m costmap and of the 0.05 m obstacle grid: 80 cells make 4 m, 120
  // make 6 m.
  int lowResSide;        // cells of 0.05 m
  int obstacleGridSide;  // "/maps/1cm", cells of 0.01 m
  double voxelGrids;
  double frontCamera;
  double depthImages;
  double candidatePaths;
  double lidarCloud;
};

// The values below are matched to the fields of SensorRates by position alone, so a field added or
// moved there needs the same change in both lists.
SensorRates sensorRates(SampleRates rates) {
  if (rates == SampleRates::Usual)
    return {100, 10, 5, 5, 150, 120, 320, 1, 5, 2, 5, 10};
  // The zeros take effect where topics are added: semantic points, voxel grids, front camera,
  // depth images, candidate paths and lidar cloud are each tested for a rate above 0 first.
  return {50, 5, 0, 2, 100, 80, 200, 0, 0, 0, 0, 0};
}

// The map with its grid info, as the bag's "/map" and the map writer take it.
boost::shared_ptr<quor_msgs::MapMsg> mapMessage(const SampleSite& site, uint32_t sec) {
  // Stamp and load time both come from `sec`, and mapBody later reads them back from this message
  // instead of from the time of recording.
  auto map = boost::make_shared<quor_msgs::MapMsg>();
  map->header.stamp = ros::Time(sec, 0);
  map->header.frame_id = "map";
  map->metadata.map_load_time = ros::Time(sec, 0);
  map->metadata.resolution = float(kCellSize);
  map->metadata.width = site.width();
  map->metadata.height = site.height();
  map->metadata.origin.position.x = site.originX();
  map->metadata.origin.position.y = site.originY();
  // A fresh message has an all-zero quaternion, which is no rotation; w = 1 makes it the identity.
  map->metadata.origin.orientation.w = 1.0;
  map->occupied_threshold = 65.0f;
  map->free_threshold = 196.0f;
  map->data = site.cells();
  return map;
}

// Describes the grid of mapMessage without its cells, plus the overlays as the site's map
// document. Size, resolution and origin must stay equal to those in mapMessage, or the overlays
// would not lie on the grid.
boost::shared_ptr<quor_msgs::MapInfo> mapInfoMessage(const SampleSite& site, uint32_t sec) {
  auto info = boost::make_shared<quor_msgs::MapInfo>();
  info->map_load_time = ros::Time(sec, 0);
  info->name = SampleSite::kMapName;
  info->uid = SampleSite::kMapUid;
  info->map_version = 3;
  info->overlays_version = 2;
  info->resolution = float(kCellSize);
  info->width = site.width();
  info->height = site.height();
  info->origin.position.x = site.originX();
  info->origin.position.y = site.originY();
  info->origin.orientation.w = 1.0;
  info->overlays = site.mapDocument();
  return info;
}

// Writes the grid description shared by mapBody and costmapBody. The order and width of the fields
// are the wire layout itself, so nothing here can be reordered. The origin is the grid's corner,
// unrotated: the last four pose values are the identity quaternion.
void gridInfo(WireWriter& w, uint32_t loadSec, float resolution, int width, int height,
              double originX, double originY) {
  w.time(loadSec, 0).f32(resolution).i32(width).i32(height).boolean(false);
  w.pose(originX, originY, 0, 0, 0, 0, 1);
}

// Serializes the map field by field through WireWriter. Only the seconds of the stamp are written,
// with zero nanoseconds, as mapMessage sets them.
std::vector<uint8_t> mapBody(const quor_msgs::MapMsg& map) {
  WireWriter w;
  w.header(0, map.header.stamp.sec, 0, "map");
  gridInfo(w, map.header.stamp.sec, map.metadata.resolution, map.metadata.width,
           map.metadata.height, map.metadata.origin.position.x, map.metadata.origin.position.y);
  w.f32(map.occupied_threshold).f32(map.free_threshold);
  // A variable-length array is its element count followed by the elements, so the count has to be
  // that of the data written right after it.
  w.count(uint32_t(map.data.size())).bytes(map.data);
  return w.data();
}

// Unlike gridInfo, the name, uid and two versions stand between load time and resolution, which is
// why that helper cannot be used here.
std::vector<uint8_t> mapInfoBody(const quor_msgs::MapInfo& info) {
  WireWriter w;
  w.time(info.map_load_time.sec, 0).string(info.name).string(info.uid);
  w.i32(info.map_version).i32(info.overlays_version);
  w.f32(info.resolution).i32(info.width).i32(info.height);
  w.pose(info.origin.position.x, info.origin.position.y, 0, 0, 0, 0, 1);
  w.string(info.overlays);
  return w.data();
}

// The robot's own frame, "base_link", as the robot reports it: +y points
// forward and +x to its right, so its yaw is a quarter turn less than the
// direction of travel and its forward speed is a twist's linear y.
Pose baseLinkOf(const Pose& travel) {
  // Travel along the map's +x (yaw 0) gives a yaw of -pi/2, whose +y axis points along the map's
  // +x again. The result is not wrapped, so it can lie below -pi.
  return {travel.x, travel.y, travel.yaw - 0.5 * M_PI};
}

geometry_msgs::Pose rosPose(const Pose& p) {
  return telvor_test::planarPose(p.x, p.y, p.yaw);
}

// The laser's beams: beam i points `angleUnits(i)` (pi/32768 rad) off the
// laser's +x axis; a beam's range is in metres, kMaxRange when it met
// nothing.
int32_t angleUnits(int beam) {
  // Beam 0 gives -32768 (-pi), beam 270 gives -16384 (-pi/2), beam 540 gives 0 and the last, 1079,
  // gives 32707. So one turn is covered without repeating the first direction, and each value fits
  // the int16 that scanBody writes. The product is widened to 64 bits so that a larger beam count
  // cannot overflow it.
  return -32768 + int32_t(int64_t(beam) * 65536 / kBeams);
}

struct Laser {
  double x, y, yaw;
};

// The laser's pose in the map: its axes are base_link's.
Laser laserOf(const Pose& robot) {
  const Pose base = baseLinkOf(robot);
  // The offset runs along the direction of travel, which is base_link's +y, while the yaw is
  // base_link's own. The "/tf_static" transform states the same mounting; if one changes without
  // the other, scans no longer line up with the map.
  return {robot.x + kLaserAhead * std::cos(robot.yaw), robot.y + kLaserAhead * std::sin(robot.yaw),
          base.yaw};
}

// Casts one ray from the laser: the beam's angle is turned into radians and added to the laser's
// yaw to get a direction in the map.
double beamRange(const SampleSite& site, const Laser& laser, int beam) {
  return site.rayLength(laser.x, laser.y, laser.yaw + angleUnits(beam) * M_PI / 32768.0, kMaxRange);
}

// Writes four arrays of kBeams entries, each with its own count: ranges, angles, times and
// intensities. Entry i of each belongs to beam i, so a beam without a hit keeps its place instead
// of being dropped.
std::vector<uint8_t> scanBody(const SampleSite& site, const Pose& robot, uint32_t seq, uint32_t sec,
                              uint32_t nsec) {
  const Laser laser = laserOf(robot);
  std::vector<uint16_t> ranges(kBeams);
  for (int i = 0; i < kBeams; ++i) {
    const double range = beamRange(site, laser, i);
    // Millimetres, cut off and not rounded: 3.4567 m becomes 3456. A miss is written as 0, not as
    // 12000.
    ranges[size_t(i)] = range >= kMaxRange ? 0 : uint16_t(range * 1000.0);
  }
  WireWriter w;
  w.header(seq, sec, nsec, "laser");
  w.count(kBeams);
  for (uint16_t r : ranges)
    w.u16(r);
  w.count(kBeams);
  for (int i = 0; i < kBeams; ++i)
    w.i16(int16_t(angleUnits(i)));
  // Times count in tenths of a millisecond from the start of the turn: beam 540 gets 540 * 667 /
  // 1080 = 333, or 33.3 ms.
  w.count(kBeams);
  for (int i = 0; i < kBeams; ++i)
    w.u16(uint16_t(i * 667 / kBeams));  // one turn in 66.7 ms
  // Intensity falls with range: 3000 mm gives 220 - 50 = 170. The floor of 20 keeps the value from
  // going negative, and so from wrapping in 8 bits, should kMaxRange be raised. A miss gets 0,
  // which no hit can have.
  w.count(kBeams);
  for (uint16_t r : ranges)
    w.u8(r == 0 ? 0 : uint8_t(std::max(20, 220 - int(r / 60))));
  w.u32(0);
  return w.data();
}

// Where every `step`th beam met something, in the map frame.
std::vector<Point> scanHits(const SampleSite& site, const Pose& robot, int step = 4) {
  const Laser laser = laserOf(robot);
  std::vector<Point> hits;
  // The default step of 4 casts 270 rays, a step of 1 casts 1080. Misses are left out, so the
  // number of points varies with the place. The step must be positive or the loop would not end.
  for (int i = 0; i < kBeams; i += step) {
    const double range = beamRange(site, laser, i);
    if (range < kMaxRange) {
      // The laser's yaw is added here because the points are wanted in the map frame.
      const double angle = laser.yaw + angleUnits(i) * M_PI / 32768.0;
      hits.push_back({laser.x + range * std::cos(angle), laser.y + range * std::sin(angle)});
    }
  }
  return hits;
}

// The lidar's own cloud: every beam that met something, in the laser's
// frame, at the time within the turn it was measured.
std::vector<uint8_t> lidarCloudBody(const SampleSite& site, const Pose& robot, uint32_t seq,
                                    uint32_t sec, uint32_t nsec) {
  const Laser laser = laserOf(robot);
  std::vector<telvor_test::CloudPoint> points;
  for (int i = 0; i < kBeams; ++i) {
    const double range = beamRange(site, laser, i);
    // Misses are skipped, so a point's index is not its beam number; the time stored with it tells
    // where in the turn it belongs.
    if (range >= kMaxRange)
      continue;
    // The laser's yaw is left out on purpose: the message's frame is "laser", and a viewer turns
    // the points into the map through the transforms.
    const double angle = angleUnits(i) * M_PI / 32768.0;
    // The same falloff as in scanBody, scaled to 0..1: a hit at 3 m gives 170 / 255, about 0.67.
    const float intensity = float(std::max(20, 220 - int(range * 1000.0 / 60.0))) / 255.0f;
    points.push_back({float(range * std::cos(angle)), float(range * std::sin(angle)), 0.0f,
                      float(i * 0.0667 / kBeams), intensity});
  }
  return serializedBody(telvor_test::fiveFloatCloud(seq, ros::Time(sec, nsec), "laser", points));
}

std::vector<uint8_t> cloudBody(const std::vector<Point>& points, uint32_t seq, uint32_t sec,
                               uint32_t nsec) {
  std::vector<std::pair<float, float>> xy;
  for (const Point& p : points)
    xy.push_back({float(p.x), float(p.y)});
  return telvor_test::planarCloudBody(xy, seq, sec, nsec);
}

// A local costmap of side × side cells centred on the robot: lethal where
// the map blocks, falling off over 0.5 m around it.
std::vector<uint8_t> costmapBody(const SampleSite& site, const Pose& robot, int side,
                                 double resolution, uint32_t seq, uint32_t sec, uint32_t nsec) {
  const double half = 0.5 * side * resolution;
  // The corner is snapped down to a multiple of the resolution, so cells keep to one lattice as
  // the robot moves and walls do not flicker between messages. With robot.x = 10.03, 100 cells of
  // 0.02 m: 9.03 / 0.02 = 451.5, floored to 451, gives 9.02. Floor also rounds the right way for
  // negative coordinates. The robot may thus be up to one cell off the centre.
  const double x0 = std::floor((robot.x - half) / resolution) * resolution;
  const double y0 = std::floor((robot.y - half) / resolution) * resolution;
  // Cells from the nearest blocking cell in the chessboard metric, by one
  // pass forward and one back over the grid.
  const int far = 2 * side;
  // No two cells of the grid are more than side - 1 steps apart, so 2 * side means "not reached"
  // and loses against any real distance.
  std::vector<int> steps(size_t(side) * size_t(side));
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      // The map is sampled at the cell's centre, half a cell in from its corner, so that rounding
      // at a cell border does not decide the answer.
      const bool blocked = site.blocksAt(x0 + (x + 0.5) * resolution, y0 + (y + 0.5) * resolution);
      steps[size_t(y * side + x)] = blocked ? 0 : far;
    }
  }
  // Lowers a cell's distance to one more than that of the neighbour at (dx, dy), if that is
  // shorter. Neighbours outside the grid are ignored, so an obstacle just beyond the edge adds no
  // cost inside.
  const auto relax = [&](int x, int y, int dx, int dy) {
    const int nx = x + dx;
    const int ny = y + dy;
    if (nx >= 0 && nx < side && ny >= 0 && ny < side) {
      int& here = steps[size_t(y * side + x)];
      here = std::min(here, steps[size_t(ny * side + nx)] + 1);
    }
  };
  // Going up in y and x, these four neighbours have already been settled for this pass, so a
  // distance travels across the grid in one sweep. With a single blocked cell at x = 3 in a row,
  // the pass gives x = 4 and 5 the values 1 and 2 but leaves x = 2 unreached.
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      relax(x, y, -1, -1);
      relax(x, y, 0, -1);
      relax(x, y, 1, -1);
      relax(x, y, -1, 0);
    }
  }
  // The opposite order with the other four neighbours carries distances back: x = 2 and 1 in that
  // row now get 1 and 2. It must follow the forward pass, whose results it builds on.
  for (int y = side - 1; y >= 0; --y) {
    for (int x = side - 1; x >= 0; --x) {
      relax(x, y, 1, 1);
      relax(x, y, 0, 1);
      relax(x, y, -1, 1);
      relax(x, y, 1, 0);
    }
  }
  // The falloff in whole cells: 25 at 0.02 m, 10 at 0.05 m.
  const int reach = int(0.5 / resolution);
  WireWriter w;
  w.header(seq, sec, nsec, "map");
  gridInfo(w, sec, float(resolution), side, side, x0, y0);
  w.count(uint32_t(side) * uint32_t(side));
  for (int nearest : steps) {
    // With a reach of 10, a distance of 1 costs 252 - 24 = 228, 5 costs 132, 10 costs 12 and 11
    // costs 0. A blocking cell's 254 stays above any falloff value. Multiplying before dividing
    // keeps the integer steps fine.
    const int cost = nearest == 0 ? 254 : nearest > reach ? 0 : 252 - 240 * nearest / reach;
    w.u16(uint16_t(cost));
  }
  return w.data();
}

// Writes a coloured path in the map frame, each point as x, y and heading. An empty path is valid:
// its count is 0 and the loop, with its size() - 1, is not entered.
std::vector<uint8_t> path2dBody(const std::vector<Point>& points, float r, float g, float b,
                                uint32_t seq, uint32_t sec, uint32_t nsec) {
  WireWriter w;
  w.header(seq, sec, nsec, "map");
  w.i32(0).f32(r).f32(g).f32(b).f32(1.0f);
  w.count(uint32_t(points.size()));
  for (size_t i = 0; i < points.size(); ++i) {
    // Each point heads for the next one; the last keeps the heading before it.
    const size_t from = i + 1 < points.size() ? i : (i > 0 ? i - 1 : i);
    // Of three points, the last (i = 2) uses from = 1 and to = 2. A single point gets from = to =
    // 0, and atan2(0, 0) yields a heading of 0; two equal points in a row do the same.
    const size_t to = std::min(from + 1, points.size() - 1);
    w.f32(float(points[i].x)).f32(float(points[i].y));
    w.f32(float(std::atan2(points[to].y - points[from].y, points[to].x - points[from].x)));
  }
  return w.data();
}

// A polyline resampled every `step` metres, ends kept.
std::vector<Point> resampled(const std::vector<Point>& points, double step) {
  std::vector<Point> out;
  if (points.empty())
    return out;
  out.push_back(points[0]);
  for (size_t k = 1; k < points.size(); ++k) {
    const Point& a = points[k - 1];
    const Point& b = points[k];
    const double length = std::hypot(b.x - a.x, b.y - a.y);
    // Spacing starts anew at each corner, so corners survive: a 2.5 m segment at step 1 gives
    // points at 1, 2 and 2.5 m. A segment of no length skips this loop, and with it the division
    // by zero, but still adds its end. Because s is summed, rounding can leave a point a hair
    // before the end, as with 1 m at step 0.1. The step must be positive.
    for (double s = step; s < length; s += step)
      out.push_back({a.x + (b.x - a.x) * s / length, a.y + (b.y - a.y) * s / length});
    out.push_back(b);
  }
  return out;
}

// Map poses of the features, then the same poses in base_link.
std::vector<uint8_t> detectedFeaturesBody(const std::vector<Pose>& poses, const Pose& robot) {
  // The two lists have the same length and order, so entry i of both is the same feature. Yaw
  // becomes a quaternion about z: sine and cosine of half the angle.
  WireWriter w;
  w.count(uint32_t(poses.size()));
  for (const Pose& p : poses)
    w.pose(p.x, p.y, 0, 0, 0, std::sin(0.5 * p.yaw), std::cos(0.5 * p.yaw));
  w.count(uint32_t(poses.size()));
  const Pose base = baseLinkOf(robot);
  for (const Pose& p : poses) {
    const double dx = p.x - base.x;
    const double dy = p.y - base.y;
    // Turning the offset by minus the base yaw expresses it in the robot's axes. For a robot at
    // the origin travelling along +x, base.yaw is -pi/2, so c = 0 and s = 1, and a feature at map
    // (2, 0) comes out at (0, 2): two metres ahead on +y.
    const double c = std::cos(-base.yaw);
    const double s = std::sin(-base.yaw);
    const double yaw = p.yaw - base.yaw;
    w.pose(c * dx - s * dy, s * dx + c * dy, 0, 0, 0, std::sin(0.5 * yaw), std::cos(0.5 * yaw));
  }
  return w.data();
}

// A null pointer means no pallet is seen: the message is still written, with the flag false and a
// zero pose, since the layout has no optional fields. The pointer is read only during the call.
std::vector<uint8_t> palletBody(const Pose* pallet, uint32_t seq, uint32_t sec, uint32_t nsec) {
  WireWriter w;
  w.header(seq, sec, nsec, "map");
  w.boolean(pallet != nullptr).string(pallet ? "pallet-7" : "");
  w.f32(pallet ? float(pallet->x) : 0.0f).f32(pallet ? float(pallet->y) : 0.0f);
  w.f32(pallet ? float(pallet->yaw) : 0.0f);
  w.f32(1.2f).f32(0.8f).f32(0.144f).f32(0.35f).f32(0.1f).f32(0.5f);
  return w.data();
}

std::vector<uint8_t> trendBody(const std::string& uid, const SampleDrive& drive, double t,
                               bool active) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->active = active;
  trend->setUid(uid);
  trend->setMapUid(SampleSite::kMapUid);
  trend->radius = kRobotRadius;
  trend->idle = drive.pausedAt(t);
  const Pose here = drive.poseAt(t);
  // Brings the direction of travel into 0..2 pi, -pi/2 becoming 3 pi/2; this holds for yaws down
  // to -2 pi. It is the travel heading, not base_link's yaw.
  trend->heading = float(std::fmod(here.yaw + 2 * M_PI, 2 * M_PI));
  // The positions of the last six seconds, one per second and newest first. In the first seconds
  // of a recording t - k is negative, so poseAt must accept times before the start.
  for (int k = 0; k < 7; ++k) {
    const Pose p = drive.poseAt(t - k);
    trend->trend.push_back({float(p.x), float(p.y)});
  }
  // The next 12 m of route at 1 m spacing, corners included.
  for (const Point& p : resampled(drive.pathAhead(t, 12.0), 1.0))
    trend->path.push_back({float(p.x), float(p.y)});
  const sp<KivoData> bytes = trend->encode();
  WireWriter w;
  w.count(uint32_t(bytes->length()));
  w.bytes(std::vector<uint8_t>(bytes->bytes(), bytes->bytes() + bytes->length()));
  return w.data();
}

std::vector<uint8_t> logBody(uint32_t seq, uint32_t sec, uint32_t nsec, uint8_t level,
                             const std::string& node, const std::string& text) {
  rosgraph_msgs::Log log;
  log.header.seq = seq;
  log.header.stamp = ros::Time(sec, nsec);
  log.level = level;
  log.name = node;
  log.msg = text;
  // Source details follow from the node: any name but "/planner" gets those of the bridge, so a
  // new node needs its own case here and in the two lines below.
  log.file = node == "/planner" ? "global_planner.cpp" : "v2x_bridge.cpp";
  log.function = node == "/planner" ? "makePlan" : "onPeer";
  log.line = node == "/planner" ? 218 : 97;
  log.topics = {"/planning_state", "/rosout"};
  return serializedBody(log);
}

using Families = std::vector<telvor_test::TimedTopic>;

// The local maps around the robot: costmaps of 0.02 and 0.05 m cells, or
// obstacle grids of 0.01 and 0.05 m cells over the same ground.
void addLocalMaps(Families& families, const SampleSite& site, const SampleDrive& ego,
                  const SensorRates& rates, LocalMaps kind) {
  if (kind == LocalMaps::Costmaps) {
    // `site` and `ego` are captured by reference and must outlive the list of families; `rates` is
    // copied into the callback.
    families.push_back({"/costmap/high_res", layoutIdOf<quor_msgs::CostmapMsg>(), rates.costmaps,
                        950000, [&, rates](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                          return costmapBody(site, ego.poseAt(t), rates.highResSide, 0.02, k, sec,
                                             nsec);
                        }});
    families.push_back({"/costmap/low_res", layoutIdOf<quor_msgs::CostmapMsg>(), rates.costmaps,
                        1000000, [&, rates](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                          return costmapBody(site, ego.poseAt(t), rates.lowResSide, 0.05, k, sec,
                                             nsec);
                        }});
    return;
  }
  const bool oneHertz = kind == LocalMaps::OneHertzObstacleGrids;
  // The one-hertz kinds have topic names of their own and ignore the profile's rate; their side in
  // cells still comes from the profile.
  const double rate = oneHertz ? 1.0 : rates.costmaps;
  families.push_back(
      {oneHertz ? "/maps/1cm/1hz" : "/maps/1cm", layoutIdOf<nav_msgs::OccupancyGrid>(), rate,
       950000, [&, rates](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
         return obstacleGridBody(site, ego.poseAt(t), rates.obstacleGridSide, 0.01f, k, sec, nsec);
       }});
  families.push_back(
      {oneHertz ? "/maps/5cm/1hz" : "/maps/5cm", layoutIdOf<nav_msgs::OccupancyGrid>(), rate,
       1000000, [&, rates](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
         return obstacleGridBody(site, ego.poseAt(t), rates.lowResSide, 0.05f, k, sec, nsec);
       }});
}

// The large kinds a robot records besides its scans and local maps; none
// at the sample's light rates.
void addLargeSensorData(Families& families, const SampleSite& site, const SampleDrive& ego,
                        const SensorRates& rates) {
  if (rates.lidarCloud > 0) {
    families.push_back({"/horizontal_laser_2d/points2", layoutIdOf<sensor_msgs::PointCloud2>(),
                        rates.lidarCloud, 325000,
                        [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                          return lidarCloudBody(site, ego.poseAt(t), k, sec, nsec);
                        }});
  }
  if (rates.voxelGrids > 0) {
    // 8 m at 0.05 m cells and 3.2 m at 0.01 m (reaching the corridor's
    // walls), columns of 1.6 and 0.8 m.
    families.push_back({"/voxel_grid/5cm/1hz", layoutIdOf<quor_msgs::VoxelGridMsg>(),
                        rates.voxelGrids, 1025000,
                        [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                          // The callback draws on the site and drive alone: the rates are read
                          // only while the list is built, here and in the rest of this function.
                          return voxelGridBody(site, ego.poseAt(t), 160, 0.05f, 0.1f, k, sec, nsec);
                        }});
    families.push_back(
        {"/voxel_grid/1cm/1hz", layoutIdOf<quor_msgs::VoxelGridMsg>(), rates.voxelGrids, 1050000,
         [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
           return voxelGridBody(site, ego.poseAt(t), 320, 0.01f, 0.05f, k, sec, nsec);
         }});
  }
  if (rates.frontCamera > 0) {
    families.push_back({"/rgb_cameras/front/compressed", layoutIdOf<sensor_msgs::CompressedImage>(),
                        rates.frontCamera, 1075000,
                        [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                          return frontCameraBody(site, ego.poseAt(t), k, sec, nsec);
                        }});
  }
  if (rates.depthImages > 0) {
    const std::pair<const char*, DepthCamera> cameras[] = {
        {"/depth_camera/downward/image", DepthCamera::Downward},
        {"/depth_camera/forward/image", DepthCamera::Forward},
        {"/depth_camera/upward/image", DepthCamera::Upward}};
    int64_t offset = 1125000;
    // The callbacks run after this array is gone, so each copies its camera; the init-capture is
    // also needed because C++17 does not let a lambda capture a structured binding directly.
    for (const auto& [topic, camera] : cameras) {
      families.push_back({topic, layoutIdOf<sensor_msgs::Image>(), rates.depthImages, offset,
                          [&, camera = camera](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                            return depthImageBody(site, ego.poseAt(t), camera, k, sec, nsec);
                          }});
      // Spreads the three cameras' images in time: 1125000, 1150000, 1175000.
      offset += 25000;
    }
  }
  if (rates.candidatePaths > 0) {
    // `filtered` is captured by value below, as the loop variable no longer exists when the
    // callbacks run.
    for (const bool filtered : {false, true}) {
      families.push_back(
          {filtered ? "/planning/dwa_candidate_filtered_paths" : "/planning/dwa_candidate_paths",
           layoutIdOf<visualization_msgs::MarkerArray>(), rates.candidatePaths,
           filtered ? 1225000 : 1212500,
           [&, filtered](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
             // While the robot waits, its candidate paths are computed for speed 0, in step with
             // the twist it reports.
             return candidatePathsBody(site, ego.poseAt(t), ego.pausedAt(t) ? 0.0 : ego.speed(),
                                       filtered, k, sec, nsec);
           }});
    }
  }
}

}  // namespace

// `base` comes without an extension. The result is that of saveStaticMap, and the caller treats
// false as a failed write.
bool writeSampleMap(const SampleSite& site, const std::string& base) {
  const auto map = mapMessage(site, kStartSecond);
  const auto info = mapInfoMessage(site, kStartSecond);
  return quor::saveStaticMap(map, info, true, QString::fromStdString(base + ".json"));
}

telvor_test::RecordingFigures writeSampleRecording(const SampleSite& site, const std::string& path,
                                                   const SampleOptions& options) {
  const size_t rooms = site.rooms().size();
  // Wraps any index into the rooms there are: with 4 rooms, room(5) is room 1. Even rooms - 3 on a
  // site of two rooms, which wraps around as an unsigned number, ends up a valid index. The site
  // needs at least one room, or the remainder divides by zero.
  const auto room = [rooms](size_t k) { return int(k % rooms); };
  // The recorded robot visits rooms across the site, one charger room among
  // them; the two others make their own rounds in the other direction.
  const SampleDrive ego(
      site, {room(1), room(2), room(rooms / 2), room(rooms - 1), room(0), room(5)}, kSpeed, kPause);
  const SampleDrive peerA(site, {room(rooms - 2), room(2), room(rooms / 2 + 1)}, 0.5, 6.0);
  const SampleDrive peerB(site, {room(3), room(rooms - 3), room(4)}, 0.7, 3.0);

  std::vector<Pose> chargers;
  for (const SiteFeature& c : site.chargers())
    chargers.push_back(c.pose);
  std::vector<Pose> racks;
  for (const SiteFeature& r : site.rackPoints())
    racks.push_back(r.pose);
  // Keeps features within kDetectionRange in a straight line, the limit included and walls not
  // considered. Their order is kept.
  const auto within = [](const std::vector<Pose>& features, const Pose& robot) {
    std::vector<Pose> near;
    for (const Pose& f : features) {
      if (std::hypot(f.x - robot.x, f.y - robot.y) <= kDetectionRange)
        near.push_back(f);
    }
    return near;
  };

  const SensorRates rates = sensorRates(options.rates);
  const auto map = mapMessage(site, kStartSecond);
  const auto info = mapInfoMessage(site, kStartSecond);
  std::vector<telvor_test::TimedTopic> families;
  // This body and that of "/map/info" ignore the message's time: their stamps are those of the map
  // built above.
  families.push_back({"/map", layoutIdOf<quor_msgs::MapMsg>(), 0, 0,
                      [&](uint32_t, double, uint32_t, uint32_t) { return mapBody(*map); }});
  families.push_back({"/map/info", layoutIdOf<quor_msgs::MapInfo>(), 0, 50000,
                      [&](uint32_t, double, uint32_t, uint32_t) { return mapInfoBody(*info); }});
  // The laser lies at (0, kLaserAhead) in base_link with no turn of its own, matching laserOf.
  families.push_back(
      {"/tf_static", layoutIdOf<tf2_msgs::TFMessage>(), 0, 100000,
       [](uint32_t, double, uint32_t sec, uint32_t nsec) {
         return telvor_test::tfMessageBody({{"base_link", "laser", 0, kLaserAhead, 0}}, sec, nsec);
       }});
  // The odometry frame drifts slowly away from the map frame.
  const auto odomDrift = [](double t) { return Pose{0.002 * t, -0.001 * t, 0.0005 * t}; };
  families.push_back({"/tf", layoutIdOf<tf2_msgs::TFMessage>(), rates.tf, 200000,
                      [&](uint32_t, double t, uint32_t sec, uint32_t nsec) {
                        const Pose p = baseLinkOf(ego.poseAt(t));
                        const Pose d = odomDrift(t);
                        // base_link in odom: the map pose with the drift taken out.
                        const double c = std::cos(-d.yaw);
                        // Chaining map to odom to base_link has to give the robot's map pose back:
                        // turning (x, y) by d.yaw and adding d returns p. Both transforms
                        // therefore use the same drift at the same t.
                        const double s = std::sin(-d.yaw);
                        const double x = p.x - d.x;
                        const double y = p.y - d.y;
                        return telvor_test::tfMessageBody(
                            {{"map", "odom", d.x, d.y, d.yaw},
                             {"odom", "base_link", c * x - s * y, s * x + c * y, p.yaw - d.yaw}},
                            sec, nsec);
                      }});
  // 15 scans a second make a turn of 66.7 ms, the span over which scanBody and lidarCloudBody
  // spread their beam times. Change the three together.
  families.push_back({"/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(), 15,
                      300000, [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        return scanBody(site, ego.poseAt(t), k, sec, nsec);
                      }});
  families.push_back({"/scan_matched_points2", layoutIdOf<sensor_msgs::PointCloud2>(),
                      rates.scanMatchedPoints, 350000,
                      [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        return cloudBody(scanHits(site, ego.poseAt(t)), k, sec, nsec);
                      }});
  // Uses each beam instead of every fourth, up to 1080 points against 270 in the scan-matched
  // cloud.
  if (rates.semanticPoints > 0) {
    families.push_back({"/semantic_points", layoutIdOf<sensor_msgs::PointCloud2>(),
                        rates.semanticPoints, 375000,
                        [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                          return cloudBody(scanHits(site, ego.poseAt(t), 1), k, sec, nsec);
                        }});
  }
  families.push_back({"/odom", layoutIdOf<nav_msgs::Odometry>(), 50, 400000,
                      [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        nav_msgs::Odometry odom;
                        odom.header.seq = k;
                        odom.header.stamp = ros::Time(sec, nsec);
                        odom.header.frame_id = "odom";
                        odom.child_frame_id = "base_link";
                        odom.pose.pose = rosPose(baseLinkOf(ego.poseAt(t)));
                        // Forward motion goes into y because base_link's +y faces ahead. The speed
                        // jumps between 0 and kSpeed without a ramp.
                        odom.twist.twist.linear.y = ego.pausedAt(t) ? 0.0 : kSpeed;
                        return serializedBody(odom);
                      }});
  families.push_back({"/wheel_control/twist", layoutIdOf<quor_msgs::TwistWithAcc>(), 50, 500000,
                      [&](uint32_t, double t, uint32_t, uint32_t) {
                        return telvor_test::twistWithAccBody(0.0, ego.pausedAt(t) ? 0.0 : kSpeed,
                                                             0.0);
                      }});
  families.push_back({"/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(), 20, 600000,
                      [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        geometry_msgs::PoseStamped pose;
                        pose.header.seq = k;
                        pose.header.stamp = ros::Time(sec, nsec);
                        pose.header.frame_id = "map";
                        pose.pose = rosPose(baseLinkOf(ego.poseAt(t)));
                        return serializedBody(pose);
                      }});
  families.push_back(
      {"/wheel_control/wheel_state", layoutIdOf<quor_msgs::WheelState>(), 20, 700000,
       [](uint32_t k, double, uint32_t, uint32_t) { return telvor_test::wheelStateBody(k); }});
  families.push_back({"/planning_state", layoutIdOf<quor_msgs::PlanningState>(), 10, 800000,
                      [&](uint32_t, double t, uint32_t, uint32_t) {
                        telvor_test::PlanningStateFields fields;
                        const int leg = ego.legAt(t);
                        // The log messages name goals by the same 100 + leg, so ids in the plan
                        // and in the log agree.
                        fields.actionId = 100 + leg;
                        // Runs through 1, 2, 3 from leg to leg.
                        fields.actionType = 1 + leg % 3;
                        fields.moveState = ego.pausedAt(t) ? 4 : 2;  // SUCCEEDED, MOVING
                        // True for the last two seconds of each 45: from 43 to 45 s, 88 to 90 s
                        // and so on.
                        fields.viewportBlocked = std::fmod(t, 45.0) >= 43.0;
                        return telvor_test::planningStateBody(fields);
                      }});
  // Repeats the action id and move state of "/planning_state" but leaves the type and the blocked
  // flag at their defaults.
  families.push_back({"/internal/planning_state", layoutIdOf<quor_msgs::PlanningState>(), 10,
                      850000, [&](uint32_t, double t, uint32_t, uint32_t) {
                        telvor_test::PlanningStateFields fields;
                        fields.actionId = 100 + ego.legAt(t);
                        fields.moveState = ego.pausedAt(t) ? 4 : 2;
                        return telvor_test::planningStateBody(fields);
                      }});
  families.push_back({"/planning_intent", layoutIdOf<quor_msgs::PlanningIntent>(), 2, 900000,
                      [&](uint32_t, double t, uint32_t, uint32_t) {
                        const int leg = ego.legAt(t);
                        return telvor_test::planningIntentBody(100 + leg, 1 + leg % 3,
                                                               ego.pausedAt(t) ? 4 : 2);
                      }});
  addLocalMaps(families, site, ego, rates, options.localMaps);
  families.push_back({"/local_path", layoutIdOf<quor_msgs::Path2D>(), 5, 1100000,
                      [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        return path2dBody(resampled(ego.pathAhead(t, 3.0), 0.1), 0.1f, 0.8f, 0.2f,
                                          k, sec, nsec);
                      }});
  families.push_back({"/path", layoutIdOf<quor_msgs::Path2D>(), 1, 1150000,
                      [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        // The look-ahead of 1e6 m is meant as no limit, where the local path stops
                        // at 3 m.
                        return path2dBody(resampled(ego.pathAhead(t, 1e6), 0.25), 0.2f, 0.4f, 1.0f,
                                          k, sec, nsec);
                      }});
  families.push_back(
      {"/slam/state", layoutIdOf<quor_msgs::SlamState>(), 10, 1200000,
       [](uint32_t k, double, uint32_t, uint32_t) { return telvor_test::slamStateBody(k); }});
  families.push_back({"/fused_sensor_state", layoutIdOf<quor_msgs::FusedSensorState>(), 20, 1250000,
                      [](uint32_t, double, uint32_t sec, uint32_t nsec) {
                        return telvor_test::fusedSensorStateBody(sec, nsec);
                      }});
  families.push_back({"/battery_state", layoutIdOf<sensor_msgs::BatteryState>(), 1, 1300000,
                      [](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        sensor_msgs::BatteryState battery;
                        battery.header.seq = k;
                        battery.header.stamp = ros::Time(sec, nsec);
                        battery.voltage = float(50.4 - 0.0005 * t);
                        // After 300 s this is about 0.912. The floor of 0.1 is reached after 29520
                        // s and keeps a day-long recording from going below zero.
                        battery.percentage = float(std::max(0.1, 0.92 - t / 36000.0));
                        battery.cell_voltage.assign(13, float(3.88 - 0.00004 * t));
                        return serializedBody(battery);
                      }});
  families.push_back({"/detected_features/chargers", layoutIdOf<quor_msgs::DetectedFeaturesMsg>(),
                      2, 1350000, [&](uint32_t, double t, uint32_t, uint32_t) {
                        // One pose serves both the range test and the conversion to base_link.
                        // With nothing near, the message is still sent, with two empty lists.
                        const Pose robot = ego.poseAt(t);
                        return detectedFeaturesBody(within(chargers, robot), robot);
                      }});
  families.push_back({"/detected_features/racks", layoutIdOf<quor_msgs::DetectedFeaturesMsg>(), 2,
                      1400000, [&](uint32_t, double t, uint32_t, uint32_t) {
                        const Pose robot = ego.poseAt(t);
                        return detectedFeaturesBody(within(racks, robot), robot);
                      }});
  families.push_back({"/detected_features/pallets", layoutIdOf<quor_msgs::DetectedPalletMsg>(), 1,
                      1450000, [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        // A pallet stands 1.5 m before the robot while it
                        // waits at a goal.
                        const Pose robot = ego.poseAt(t);
                        // Half a turn added to the robot's yaw makes the pallet face back at it.
                        const Pose pallet{robot.x + 1.5 * std::cos(robot.yaw),
                                          robot.y + 1.5 * std::sin(robot.yaw), robot.yaw + M_PI};
                        return palletBody(ego.pausedAt(t) ? &pallet : nullptr, k, sec, nsec);
                      }});
  families.push_back({"/v2x/inbound", layoutIdOf<quor_msgs::UInt8Array>(), 2, 1500000,
                      [&](uint32_t, double t, uint32_t, uint32_t) {
                        return trendBody("R2-hallway", peerA, t, true);
                      }});
  // A second family on the same topic gives this peer its own timing, a quarter million offset
  // units after the first. While quiet, from 70 to 90 s of each period, it still sends but with
  // `active` false.
  families.push_back({"/v2x/inbound", layoutIdOf<quor_msgs::UInt8Array>(), 2, 1750000,
                      [&](uint32_t, double t, uint32_t, uint32_t) {
                        // The second robot goes quiet for 20 s of every 90 s,
                        // so it leaves the nearby robots and comes back.
                        return trendBody("R3-lobby", peerB, t, std::fmod(t, 90.0) < 70.0);
                      }});
  families.push_back({"/v2x/outbound", layoutIdOf<quor_msgs::UInt8Array>(), 1, 1550000,
                      [&](uint32_t, double t, uint32_t, uint32_t) {
                        return trendBody("R1-sample", ego, t, true);
                      }});
  families.push_back({"/alerts", layoutIdOf<quor_msgs::Alerts>(), 1, 1600000,
                      [](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
                        // Passes 1 during the first five seconds of each minute and 0 for the
                        // rest.
                        return telvor_test::alertsBody(std::fmod(t, 60.0) < 5.0 ? 1 : 0, sec, nsec);
                      }});
  families.push_back(
      {"/rosout", layoutIdOf<rosgraph_msgs::Log>(), 1, 1650000,
       [&](uint32_t k, double t, uint32_t sec, uint32_t nsec) {
         const int leg = ego.legAt(t);
         const Pose p = ego.poseAt(t);
         char where[64];
         std::snprintf(where, sizeof where, "(%.2f, %.2f)", p.x, p.y);
         // Waiting at a goal is tested first, so warnings and errors appear only while the robot
         // drives.
         if (ego.pausedAt(t))
           return logBody(k, sec, nsec, rosgraph_msgs::Log::INFO, "/planner",
                          "goal " + std::to_string(100 + leg) + " reached at " + where);
         // Picks messages 7, 22, 37 and so on; the error below picks 21, 61, 101. The two never
         // fall on the same k, as k leaves 2 when divided by 5 in the first case and 1 in the
         // second, so their order does not matter.
         if (k % 15 == 7)
           return logBody(k, sec, nsec, rosgraph_msgs::Log::WARN, "/v2x_bridge",
                          "robot R3-lobby close by, keeping right");
         if (k % 40 == 21)
           return logBody(k, sec, nsec, rosgraph_msgs::Log::ERROR, "/planner",
                          "local plan blocked, replanning");
         return logBody(k, sec, nsec, rosgraph_msgs::Log::INFO, "/planner",
                        "following route to goal " + std::to_string(100 + leg) + ", at " + where);
       }});

  addLargeSensorData(families, site, ego, rates);

  telvor_test::TestBagWriter writer(path, options.compression);
  // Times run for options.seconds from kStartSecond, the second the map is stamped with. This call
  // has to stay in this function, while the drives, features and map messages the callbacks refer
  // to still exist.
  const telvor_test::RecordingFigures figures =
      telvor_test::writeTimedTopics(writer, families, options.seconds, kStartSecond);
  writer.close();
  return figures;
}

}  // namespace telvor_sample
