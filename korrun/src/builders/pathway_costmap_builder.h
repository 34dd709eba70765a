#pragma once
// The pathway costmap: free along the given pathways (open polylines in
// world metres) and within the inscribed radius of them, rising towards 252
// out to the inflation radius, and 252 everywhere else. It has no aux layer:
// nothing it marks goes there, and over a site's map the layer would double
// what it holds.

#include <cstdint>
#include <memory>
#include <vector>

#include "costmap/costmap_2d.h"
#include "geometry/point2.h"

namespace quor {

struct PathwayCostmapInput {
  struct Pathway {
    // Borrowed for the call.
    const kivo::Point2* points = nullptr;
    int32_t count = 0;
  };
  std::vector<Pathway> pathways;
  // When set, the new grid takes its size, resolution and origin, and the
  // resolution below is ignored. Borrowed for the call.
  const Costmap2D* reference = nullptr;
  float resolution = 0.0f;
  float inscribedRadius = 0.0f;
  float inflationRadius = 0.0f;
};

// Null when no pathway has a point, or without reference when the
// resolution is not above 0 (also for a reference without cells or with
// such a resolution, and for geometry too large for a grid). Without a
// reference the grid spans the pathways' cells grown by the inflation
// radius on every side. Pathways of fewer than 2 points add no cells.
std::shared_ptr<Costmap2D> makePathwayCostmap(const PathwayCostmapInput& input);

}  // namespace quor
