#pragma once
// The cost rule of the polygon inflation of the map utilities: the polygon's
// own cost on its cells, then a linear fall from one below it just beside
// the polygon to 0 at the radius.

#include "costmap/cost_values.h"
#include "inflation/costmap_inflator_params.h"

namespace quor {

class InflateFunction {
 public:
  InflateFunction(CostValue maxCost, float radius) : _maxCost(maxCost), _radius(radius) {}

  // maxCost at distance 0, else trunc((1 - d * resolution / radius) *
  // (maxCost - 1)) computed in float; clamped to 0 beyond the radius.
  CostValue operator()(float distanceInCells, const CostmapInflatorParams& params) const;

 private:
  CostValue _maxCost;
  float _radius;  // metres
};

}  // namespace quor
