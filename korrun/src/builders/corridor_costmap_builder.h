#pragma once
// The corridor costmap along one open polyline (a route's tunnel): free
// within the inscribed radius of the line, rising towards 253 out to the
// inflation radius, 253 beyond it, and 255 outside the grid.

#include <cstdint>
#include <memory>

#include "costmap/costmap_2d.h"
#include "geometry/point2.h"
#include "inflation/costmap_inflator_params.h"

namespace quor {

struct PolylineCostmapInput {
  // Borrowed for the call; world metres.
  const kivo::Point2* points = nullptr;
  int32_t count = 0;
  // resolution, inflationRadius, inscribedRadius and costScalingFactor of
  // the rising rule (risingInflationCost253).
  CostmapInflatorParams params;
};

// Null for null points, a count not above 0, a resolution or an inflation
// radius not above 0, or geometry too large for a grid. The grid spans the
// points grown by the inflation radius, plus 2 cells on every side; the
// line joins the points' cells with one diagonal step allowed.
std::shared_ptr<Costmap2D> makePolylineCostmap(const PolylineCostmapInput& input);

}  // namespace quor
