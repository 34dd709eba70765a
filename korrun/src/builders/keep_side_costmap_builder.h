#pragma once
// Keep-side costmaps: bands of cost on one side of the line between the
// robot and each other robot that comes towards it, so that planned paths
// keep to the other side when robots meet. World metres, radians for yaws,
// degrees for the angle limits. Two versions: the first draws the band
// along the line between the robots' poses shifted sideways by a lateral
// offset and fades it out; the second draws it between anchor points of the
// two footprints, shifted by half the band width, and keeps it at the
// danger cost across the band before fading.

#include <cstdint>
#include <memory>
#include <vector>

#include "costmap/costmap_2d.h"
#include "geometry/pose2.h"

namespace quor {

struct KeepSideCostmapInput {
  float resolution = 0.0f;
  float robotX = 0.0f;
  float robotY = 0.0f;
  float robotYaw = 0.0f;
  // The other robots' poses.
  std::vector<kivo::Pose2> robots;
  // Robots farther than this (m) are ignored.
  float maxDistance = 0.0f;
  // Degrees: the other robot must lie ahead within this angle and face back
  // towards the robot within it.
  float maxAngle = 0.0f;
  // Metres to the robot's left of the line between the robots.
  float lateralOffset = 0.0f;
  // Metres over which the band's cost fades (250 exp(-2 d)).
  float costRadius = 0.0f;
  // Metres; a longer band is cut back from the robot's end. 0 for no limit.
  float maxSegmentLength = 0.0f;
};

struct KeepSideRobot {
  float x = 0.0f;
  float y = 0.0f;
  float yaw = 0.0f;
  // A point in the robot's own frame, placed by turning it by yaw - pi/2.
  float anchorX = 0.0f;
  float anchorY = 0.0f;
};

struct KeepSideCostmapInputV2 {
  float resolution = 0.0f;
  float robotX = 0.0f;
  float robotY = 0.0f;
  float robotYaw = 0.0f;
  // The robot's anchor in its own frame, placed by turning it by
  // robotYaw - pi/2.
  float robotAnchorX = 0.0f;
  float robotAnchorY = 0.0f;
  std::vector<KeepSideRobot> robots;
  float maxDistance = 0.0f;
  // Degrees.
  float maxAngle = 0.0f;
  // Metres: the band's width, and how far past it the danger cost reaches.
  float bandWidth = 0.0f;
  float bandExtraWidth = 0.0f;
  uint8_t dangerCost = 0;
  // Metres over which the cost fades past the band (dangerCost exp(-7 d)).
  float inflateRadius = 0.0f;
};

// Null when the resolution is not above 0, no robot qualifies, or the
// geometry is too large for a grid. The grid spans the bands with a fixed
// margin of 0.8 m.
std::shared_ptr<Costmap2D> makeKeepSideCostmap(const KeepSideCostmapInput& input);

// The same for the second version; the grid spans the bands with a margin
// of half the band width plus the fading radius, plus one cell.
std::shared_ptr<Costmap2D> makeKeepSideCostmapV2(const KeepSideCostmapInputV2& input);

// Recompute an existing grid in place (its geometry is kept): false, grid
// untouched, when the grid is null, its resolution is not above 0 or no
// robot qualifies; otherwise the grid is reset and the bands drawn and
// inflated into it.
bool refillKeepSideCostmap(const KeepSideCostmapInput& input, Costmap2D* grid);
bool refillKeepSideCostmapV2(const KeepSideCostmapInputV2& input, Costmap2D* grid);

}  // namespace quor
