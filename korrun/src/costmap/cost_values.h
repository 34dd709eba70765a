#pragma once
// The one-byte cost of a grid cell, shared by every costmap, inflation rule
// and planner: 0 free, 1 to 252 graded costs, 253 within the robot's
// inscribed radius of an obstacle, 254 lethal (an obstacle cell), 255
// unknown. The grid itself gives 253 to 255 a meaning only where an
// operation says so.

#include <cstdint>

namespace quor {

using CostValue = uint8_t;

constexpr CostValue kFreeCost = 0;
// The highest graded cost; the rising corridor rules approach it.
constexpr CostValue kMaxGradedCost = 252;
constexpr CostValue kInscribedCost = 253;
constexpr CostValue kLethalCost = 254;
constexpr CostValue kUnknownCost = 255;

// Inscribed or lethal: what the Manhattan distances to an obstacle count from.
constexpr bool isInscribedOrLethal(CostValue cost) {
  return cost == kInscribedCost || cost == kLethalCost;
}

}  // namespace quor
