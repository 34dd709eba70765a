#pragma once
// The ground test of the path-search cores: moves a start or goal pose that
// does not lie on a usable cell to the nearest usable cell centre.
//
// A usable cell is an interior cell (not in the grid's first or last row or
// column, which the searches treat as walls) whose cost is below the
// inscribed cost 253. Positions are world metres in the map frame.

#include "costmap/costmap_2d.h"
#include "geometry/pose2.h"

namespace quor {

// When the pose's cell (floor conversion) is usable, *out = pose. Otherwise
// the usable cell whose centre lies nearest to the pose, at most radius
// metres away (inclusive), wins; among equal distances the first found with
// x in the outer and y in the inner loop, both upward. The window scanned
// runs from the cell of (x - radius, y - radius), raised to at least 1, up
// to but excluding the cell of (x + radius, y + radius), lowered to at most
// size - 1. The winner's centre keeps the pose's heading. False, *out
// untouched, when no usable cell is found.
bool findNearbyFreePose(const Costmap2D& costmap, const kivo::Pose2& pose, float radius,
                        kivo::Pose2* out);

}  // namespace quor
