#pragma once
// The cost rules that inflations use. Each takes a distance in cells;
// with d = distanceInCells * resolution (m), s = costScalingFactor,
// r_i = inscribedRadius and r = inflationRadius, the real value is computed
// in single precision, truncated towards zero and clamped to [0, 255].

#include <cstdint>

#include "inflation/costmap_inflator_params.h"

namespace quor {

// The built-in rule: 254 at the source itself, 253 within the inscribed
// radius, 252 * exp(-s (d - r_i)) beyond it.
CostValue builtInInflationCost(float distanceInCells, const CostmapInflatorParams& params);

// 0 beyond r, else 250 * exp(-s (d - r_i)): a band that fades away from its
// sources (the first keep-side costmap, with r_i = 0).
CostValue decayingInflationCost(float distanceInCells, const CostmapInflatorParams& params);

// 0 within r_i, else (1 - exp(-s (d - r_i))) * 252: low near the sources,
// approaching 252 with distance (pathway corridors).
CostValue risingInflationCost252(float distanceInCells, const CostmapInflatorParams& params);

// The same approaching 253 (route tunnels).
CostValue risingInflationCost253(float distanceInCells, const CostmapInflatorParams& params);

// The second keep-side rule around a band of lethal value L: 0 beyond r,
// L within r_i, else L * exp(-s (d - r_i)).
class KeepSideInflationFunctorV2 {
 public:
  explicit KeepSideInflationFunctorV2(uint8_t lethalValue) : _lethalValue(lethalValue) {}

  CostValue operator()(float distanceInCells, const CostmapInflatorParams& params) const;

  uint8_t lethalValue() const { return _lethalValue; }

 private:
  uint8_t _lethalValue;
};

// A real cost truncated towards zero and clamped to [0, 255]; not a number
// gives 0.
CostValue costFromFloat(float value);

}  // namespace quor
