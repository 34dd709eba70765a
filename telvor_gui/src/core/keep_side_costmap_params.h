#pragma once
// KeepSideCostmapParams: the parameters of the keep-side costmap that the
// nearby robots raise around themselves, as the robot's planner reads them
// from its parameter server. A plain value; the keep-side dialog edits a
// copy. Distances in metres, angles in degrees.

#include <cstdint>
#include <string>

struct KeepSideCostmapParams {
  // The parameter set's own version text; empty when none was read.
  std::string version;
  float distanceRange = 20.0f;
  // Degrees.
  float angleRange = 45.0f;
  float lateralOffset = 0.5f;
  float costRadius = 1.0f;
  float pithMaxLength = 0.0f;
  float highPotentialAreaWidth = 1.0f;
  float highPotentialExtraWidth = 0.0f;
  // A costmap cost value.
  int32_t dangerCellCost = 62;
  float highPotentialInflateRadius = 0.5f;
};
