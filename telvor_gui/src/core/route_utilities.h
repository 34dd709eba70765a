#pragma once
// Small route helpers shared by the planning run, the planning and route
// pages and the field tree. Routes are in map coordinates: metres, headings
// in radians.

#include <memory>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"

namespace quor {
class Costmap2D;
struct PathPoint;
}  // namespace quor

// A corridor costmap along the route's positions (headings ignored): 0.05 m
// cells, free within `radius` - 0.6 m of the route (the value is not
// clamped, so a radius below 0.6 m has no free core), rising with a scaling
// factor of 2.0 out to `radius`, 253 beyond. Null for an empty route or a
// radius not above 0.
std::shared_ptr<quor::Costmap2D> makeTunnelCostmap(const std::vector<kivo::Pose2>& route,
                                                   float radius);

// Clears `poses`, then one pose per point in order, each heading toward the
// next point; the last pose repeats the heading before it, and a single
// point gets a NaN heading.
void posesFromPoints(std::vector<kivo::Pose2>& poses, const std::vector<kivo::Point2>& points);

// Clears `poses`, then x, y and theta of every path point in order.
void posesFromPathPoints(std::vector<kivo::Pose2>& poses,
                         const std::vector<quor::PathPoint>& pathPoints);

// The index of the point nearest to `point` (squared distance; the first on
// ties), or -1 for an empty list.
int nearestPointIndex(const std::vector<kivo::Point2>& points, const kivo::Point2& point);
