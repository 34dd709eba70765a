#pragma once
// quor::DynamicWaitingPoseFinder: finds a cell where a robot can wait out
// of the way of others: reachable from the robot's cell, not next to an
// obstacle or the grid border, outside every narrow passage, and as close
// as possible (Manhattan cells) to an obstacle, so that it stands against
// a wall rather than in the middle of a corridor. Holds no state.

#include "geometry/pose2.h"
#include "progress/work_progress.h"

namespace quor {

class Costmap2D;

struct WaitingPoseInput {
  float x = 0.0f;  // the robot's pose, metres and radians
  float y = 0.0f;
  float yaw = 0.0f;
  const Costmap2D* costmap = nullptr;
  // The narrow-passage parameters: robot width and margin, metres.
  float passageWidth = 0.0f;
  float margin = 0.0f;
};

class DynamicWaitingPoseFinder {
 public:
  // The chosen cell's centre with a NaN heading (the waiting robot keeps
  // its own). Among the candidates the smallest distance to an obstacle
  // wins, then the smaller squared cell distance to the robot's cell, then
  // the earlier cell in row-major order. False, out untouched, without
  // costmap, when the robot's point lies outside the grid, when the
  // narrow-passage finder refuses its parameters, or when no cell
  // qualifies. `progress`, when given, hears how far the search has come
  // and may stop it: false then too.
  static bool find(const WaitingPoseInput& input, kivo::Pose2* out,
                   kivo::WorkProgress* progress = nullptr);
  // The same search with the narrow passages of the whole grid at once,
  // where find() first looks around the robot (a few metres of a site's
  // map) and goes on to the whole grid only when that does not settle the
  // answer. Both give the same pose on every grid.
  static bool findOnWholeGrid(const WaitingPoseInput& input, kivo::Pose2* out,
                              kivo::WorkProgress* progress = nullptr);
};

}  // namespace quor
