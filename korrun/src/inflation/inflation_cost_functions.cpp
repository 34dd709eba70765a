/*
 * Pure, stateless cost rules: each scales a cell distance to metres, picks a case by radius and
 * passes any exponential through costFromFloat, which makes the narrowing to a cost well defined.
 */
#include "inflation/inflation_cost_functions.h"

#include <cmath>

namespace quor {

CostValue costFromFloat(float value) {
  // Negated so that NaN also lands here; the cast below is undefined for NaN or out-of-range
  // values.
  if (!(value > 0.0f))
    return 0;
  if (value >= 255.0f)
    return 255;
  return CostValue(value);
}

CostValue builtInInflationCost(float distanceInCells, const CostmapInflatorParams& params) {
  // Must precede the inscribed test, which distance 0 would normally pass too.
  if (distanceInCells == 0.0f)
    return kLethalCost;
  const float d = distanceInCells * params.resolution;
  if (d <= params.inscribedRadius)
    return kInscribedCost;
  // With resolution 0.05, inscribed radius 0.2 and factor 10, distance 6 gives 252 * exp(-1) =
  // 92.7, so 92.
  return costFromFloat(252.0f * std::exp(-params.costScalingFactor * (d - params.inscribedRadius)));
}

CostValue decayingInflationCost(float distanceInCells, const CostmapInflatorParams& params) {
  const float d = distanceInCells * params.resolution;
  if (d > params.inflationRadius)
    return 0;
  // Inside a nonzero inscribed radius the exponent turns positive, so the value exceeds 250 and
  // may clamp to 255.
  return costFromFloat(250.0f * std::exp(-params.costScalingFactor * (d - params.inscribedRadius)));
}

namespace {

CostValue risingCost(float distanceInCells, const CostmapInflatorParams& params, float top) {
  const float d = distanceInCells * params.resolution;
  if (d <= params.inscribedRadius)
    return 0;
  return costFromFloat((1.0f - std::exp(-params.costScalingFactor * (d - params.inscribedRadius))) *
                       top);
}

}  // namespace

CostValue risingInflationCost252(float distanceInCells, const CostmapInflatorParams& params) {
  return risingCost(distanceInCells, params, 252.0f);
}

CostValue risingInflationCost253(float distanceInCells, const CostmapInflatorParams& params) {
  return risingCost(distanceInCells, params, 253.0f);
}

CostValue KeepSideInflationFunctorV2::operator()(float distanceInCells,
                                                 const CostmapInflatorParams& params) const {
  const float d = distanceInCells * params.resolution;
  if (d > params.inflationRadius)
    return 0;
  // Equality may fall through: exp(0) yields the same lethal value.
  if (d < params.inscribedRadius)
    return _lethalValue;
  return costFromFloat(float(_lethalValue) *
                       std::exp(-params.costScalingFactor * (d - params.inscribedRadius)));
}

}  // namespace quor
