/*
 * Turns each oncoming robot into one band segment, writes the segments into a grid and inflates
 * them into cost bands. bandsV1 and bandsV2 pick the robots through comesTowards and place the
 * segments; drawBandsV1 and drawBandsV2 write all segments first and inflate once, because the
 * inflation starts from the cells that already hold the band's cost. The make functions size a new
 * grid with gridAround, while the refill functions draw into the caller's grid, and both share the
 * same band and drawing steps. No state is kept between calls.
 */
#include "builders/keep_side_costmap_builder.h"

#include <cmath>
#include <utility>

#include "builders/builder_support.h"
#include "geometry/angle.h"
#include "geometry/box2.h"
#include "inflation/inflation_cost_functions.h"

namespace quor {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
// The first version's grid margin around the bands, in metres.
constexpr float kBandMargin = 0.8f;
// Serves both as the cost written along a band and as the source cost the inflation looks for, so
// the two uses must stay equal.
constexpr uint8_t kBandCost = 250;

// Both band functions put the other robot's end in from and this robot's end in to; the length cut
// in bandsV1 relies on that order.
struct Segment {
  kivo::Point2 from;
  kivo::Point2 to;
};

// The other robot stands within the distance, ahead of the robot within
// the angle, and faces back towards it within the angle.
bool comesTowards(float robotX, float robotY, float robotYaw, float otherX, float otherY,
                  float otherYaw, float maxDistance, float maxAngle) {
  const float dx = otherX - robotX;
  const float dy = otherY - robotY;
  const float distance = std::hypot(dx, dy);
  // Written as a negated <= so that a NaN distance is refused too; a robot at exactly maxDistance
  // still counts.
  if (!(distance <= maxDistance))
    return false;
  const float bearing = std::atan2(dy, dx);
  const float limit = maxAngle * kDegreesToRadians;
  if (std::fabs(kivo::angleDifference(robotYaw, bearing)) > limit)
    return false;
  // The bearing turned by pi points from the other robot back to this one. With this robot at the
  // origin and the other at (5, 0), the bearing is 0, so the other's yaw must be within the limit
  // of pi; a maxAngle of 30 allows about 0.524 rad to either side.
  if (std::fabs(kivo::angleDifference(otherYaw, bearing + kivo::kPiF)) > limit)
    return false;
  return true;
}

std::vector<Segment> bandsV1(const KeepSideCostmapInput& input) {
  std::vector<Segment> segments;
  // The unit vector to the left of the heading, scaled: yaw 0 and a lateral offset of 0.5 give (0,
  // 0.5). Both ends get the same shift, so the band stays parallel to the line between the robots
  // and keeps its length.
  const kivo::Point2 offset{-std::sin(input.robotYaw) * input.lateralOffset,
                            std::cos(input.robotYaw) * input.lateralOffset};
  for (const kivo::Pose2& other : input.robots) {
    if (!comesTowards(input.robotX, input.robotY, input.robotYaw, other.x, other.y, other.theta,
                      input.maxDistance, input.maxAngle))
      continue;
    const float distance = std::hypot(other.x - input.robotX, other.y - input.robotY);
    Segment segment{{other.x + offset.x, other.y + offset.y},
                    {input.robotX + offset.x, input.robotY + offset.y}};
    if (input.maxSegmentLength > 0.0f && distance > input.maxSegmentLength) {
      // Keeps the part next to the other robot: at a distance of 10 with a limit of 4, keep is 0.4
      // and the robot's end moves to 40% of the way from the other's end. The test above also
      // ensures the divisor is above 0.
      const float keep = input.maxSegmentLength / distance;
      segment.to = {segment.from.x + (segment.to.x - segment.from.x) * keep,
                    segment.from.y + (segment.to.y - segment.from.y) * keep};
    }
    segments.push_back(segment);
  }
  return segments;
}

kivo::Point2 placeAnchor(float x, float y, float yaw, float anchorX, float anchorY) {
  // The frame's y axis points along the heading, hence the quarter turn: at yaw 0 the turn is
  // -pi/2 and an anchor of (0, 1) lands at (x + 1, y), one metre ahead.
  const float turn = yaw - kivo::kHalfPiF;
  const float c = std::cos(turn);
  const float s = std::sin(turn);
  return {x + anchorX * c - anchorY * s, y + anchorX * s + anchorY * c};
}

std::vector<Segment> bandsV2(const KeepSideCostmapInputV2& input) {
  std::vector<Segment> segments;
  const kivo::Point2 robotAnchor = placeAnchor(input.robotX, input.robotY, input.robotYaw,
                                               input.robotAnchorX, input.robotAnchorY);
  for (const KeepSideRobot& other : input.robots) {
    if (!comesTowards(input.robotX, input.robotY, input.robotYaw, other.x, other.y, other.yaw,
                      input.maxDistance, input.maxAngle))
      continue;
    const kivo::Point2 otherAnchor =
        placeAnchor(other.x, other.y, other.yaw, other.anchorX, other.anchorY);
    const kivo::Point2 along = otherAnchor - robotAnchor;
    const float length = along.length();
    // Anchors closer than 0.1 m give no dependable direction for the sideways shift and could make
    // the division below one by zero, so that robot gets no band.
    if (!(length >= 0.1f))
      continue;
    const float half = input.bandWidth / 2.0f;
    // The left normal of the direction from this robot to the other, half a band long: along = (4,
    // 0) with a width of 1 gives (0, 0.5). The segment is thus the band's centre line, and one
    // edge of the band falls on the line between the anchors.
    const kivo::Point2 shift{-along.y / length * half, along.x / length * half};
    segments.push_back({otherAnchor + shift, robotAnchor + shift});
  }
  return segments;
}

kivo::Box2 boxOf(const std::vector<Segment>& segments) {
  // Starts as the empty box, so callers turn away an empty segment list before asking for it.
  kivo::Box2 box;
  for (const Segment& segment : segments) {
    box.expand(segment.from);
    box.expand(segment.to);
  }
  return box;
}

// A grid over the box grown by margin metres on every side, plus `extra`
// cells beyond that.
std::shared_ptr<Costmap2D> gridAround(const kivo::Box2& box, float margin, float res,
                                      int64_t extra) {
  if (!builders::isFiniteBox(box))
    return nullptr;
  int64_t x0, y0, x1, y1;
  if (!builders::floorToCell((box.minX - margin) / res, &x0) ||
      !builders::floorToCell((box.minY - margin) / res, &y0) ||
      !builders::floorToCell((box.maxX + margin) / res, &x1) ||
      !builders::floorToCell((box.maxY + margin) / res, &y1))
    return nullptr;
  // Both end cells count, hence the + 1. With a box from 1 to 3, margin 0.5, resolution 0.5 and
  // extra 1, x0 = 1 and x1 = 7 give 9 cells starting at 0. The origin is a whole number of cells,
  // which keeps the grid aligned with the world's cell raster.
  return builders::makeBuiltGrid(x1 - x0 + 1 + 2 * extra, y1 - y0 + 1 + 2 * extra, res,
                                 float(x0 - extra) * res, float(y0 - extra) * res, kFreeCost);
}

void drawBandsV1(const std::vector<Segment>& segments, const KeepSideCostmapInput& input,
                 Costmap2D* grid) {
  for (const Segment& segment : segments)
    builders::writeClippedSegmentCells(grid, segment.from, segment.to, kBandCost);
  builders::inflateWholeGrid(grid, {grid->resolution(), input.costRadius, 0.0f, 2.0f},
                             decayingInflationCost, kBandCost);
}

void drawBandsV2(const std::vector<Segment>& segments, const KeepSideCostmapInputV2& input,
                 Costmap2D* grid) {
  for (const Segment& segment : segments)
    builders::writeClippedSegmentCells(grid, segment.from, segment.to, input.dangerCost);
  // Distances are measured from the centre line, so the full cost must reach half the width plus
  // the extra: width 1, extra 0.2 and inflateRadius 0.5 give an inner radius of 0.7 and an
  // inflation radius of 1.2.
  const float inner = input.bandWidth / 2.0f + input.bandExtraWidth;
  builders::inflateWholeGrid(grid, {grid->resolution(), inner + input.inflateRadius, inner, 7.0f},
                             KeepSideInflationFunctorV2(input.dangerCost), input.dangerCost);
}

}  // namespace

std::shared_ptr<Costmap2D> makeKeepSideCostmap(const KeepSideCostmapInput& input) {
  if (!(input.resolution > 0.0f))
    return nullptr;
  const std::vector<Segment> segments = bandsV1(input);
  if (segments.empty())
    return nullptr;
  std::shared_ptr<Costmap2D> grid = gridAround(boxOf(segments), kBandMargin, input.resolution, 0);
  if (grid)
    drawBandsV1(segments, input, grid.get());
  return grid;
}

std::shared_ptr<Costmap2D> makeKeepSideCostmapV2(const KeepSideCostmapInputV2& input) {
  if (!(input.resolution > 0.0f))
    return nullptr;
  const std::vector<Segment> segments = bandsV2(input);
  if (segments.empty())
    return nullptr;
  const float margin = input.bandWidth / 2.0f + input.inflateRadius;
  std::shared_ptr<Costmap2D> grid = gridAround(boxOf(segments), margin, input.resolution, 1);
  if (grid)
    drawBandsV2(segments, input, grid.get());
  return grid;
}

bool refillKeepSideCostmap(const KeepSideCostmapInput& input, Costmap2D* grid) {
  if (!grid || !(grid->resolution() > 0.0f))
    return false;
  const std::vector<Segment> segments = bandsV1(input);
  if (segments.empty())
    return false;
  // Reset only once there are bands to draw, so a false result leaves the old costs in place.
  // Without the reset, earlier bands would remain and act as inflation sources again.
  grid->resetMaps();
  drawBandsV1(segments, input, grid);
  return true;
}

bool refillKeepSideCostmapV2(const KeepSideCostmapInputV2& input, Costmap2D* grid) {
  if (!grid || !(grid->resolution() > 0.0f))
    return false;
  const std::vector<Segment> segments = bandsV2(input);
  if (segments.empty())
    return false;
  // As in the first version, the grid's own resolution is used and input.resolution is not read;
  // parts of a band outside the grid are clipped away.
  grid->resetMaps();
  drawBandsV2(segments, input, grid);
  return true;
}

}  // namespace quor
