#pragma once
// Footprint helpers. A footprint is a polygon in the robot's own frame
// (metres, the origin at the robot's reference point, y along the heading);
// it is placed at a pose by turning it by yaw - pi/2 and moving it to the
// pose (transformFootprint does the turn and move for a given angle).

#include <vector>

#include "geometry/box2.h"
#include "geometry/point2.h"

namespace quor {

struct FootprintDimensions {
  // Smallest distance from the origin to an edge.
  float inscribedRadius = 0.0f;
  // Largest distance from the origin to a vertex.
  float circumscribedRadius = 0.0f;
  // maxX - minX and maxY - minY.
  float extentX = 0.0f;
  float extentY = 0.0f;
  // How far the footprint reaches ahead of (maxY) and behind (-minY) the
  // origin.
  float maxY = 0.0f;
  float minusMinY = 0.0f;
};

// Radii over every vertex and edge, the closing edge included. False below
// 3 points; either output may be null.
bool calcFootprintRadii(const std::vector<kivo::Point2>& footprint, float* inscribed,
                        float* circumscribed);

// False below 3 points, or unless the origin lies inside the bounding box
// (minX <= 0 < maxX and minY <= 0 < maxY); out is written only on success.
bool calcFootprintDimensions(const std::vector<kivo::Point2>& footprint, FootprintDimensions* out);

// out[i] = the footprint point turned by yaw and moved to (x, y); out is
// resized to the footprint's size and may be the footprint itself.
void transformFootprint(float x, float y, float yaw, const std::vector<kivo::Point2>& footprint,
                        std::vector<kivo::Point2>* out);

// {minX, minY, maxX, maxY} of the points; the empty box
// {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX} for none (or a null array).
kivo::Box2 polygonBoundingBox(const kivo::Point2* points, int count);

}  // namespace quor
