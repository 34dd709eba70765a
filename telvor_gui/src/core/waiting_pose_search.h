#pragma once
// The dynamic waiting pose of the Tools menu: where the robot of the
// current frame could stand aside for others, found on the obstacle
// costmap aligned with the static map (see quor::DynamicWaitingPoseFinder).
// The narrow passages it keeps out of are those a robot twice as wide as
// this one plus 0.3 m cannot pass comfortably, with half the robot's width
// as the safety margin. Metres and radians, map frame.

#include "geometry/pose2.h"
#include "object/some.h"
#include "progress/work_progress.h"

namespace quor {
class Costmap2D;
}  // namespace quor

// The narrow-passage width the search uses for a robot `robotWidth` wide:
// 4 · (w / 2) + 0.3 in single precision.
float waitingPosePassageWidth(float robotWidth);

// The waiting position with a NaN yaw (no heading); absent when there is no
// costmap or the search finds no place, or when `progress` (given) asked
// the search to stop.
Some<kivo::Pose2> findDynamicWaitingPose(const kivo::Pose2& robot, float robotWidth,
                                         const quor::Costmap2D* costmap,
                                         kivo::WorkProgress* progress = nullptr);
