#pragma once
// The parameters of one inflation, and the form of a cost rule.

#include <functional>

#include "costmap/cost_values.h"

namespace quor {

struct CostmapInflatorParams {
  // Metres per cell: converts cell distances to metres.
  float resolution = 0.0f;
  // Metres; cells farther than this from every source are not touched.
  float inflationRadius = 0.0f;
  // Metres; the robot's inscribed radius.
  float inscribedRadius = 0.0f;
  // Per metre; the decay rate of the exponential costs.
  float costScalingFactor = 0.0f;
};

// A cost rule: the cost of a cell at a distance (in cells) from its source.
// An empty function selects the built-in rule of CostmapInflator.
using InflationCostFunction =
    std::function<CostValue(float distanceInCells, const CostmapInflatorParams& params)>;

}  // namespace quor
