#pragma once
// The codes a planner reports through GlobalPlanner::errorCode: the values
// of the robot's planning fail reasons that the planner library produces.
// The program shows them with the fail reason's name.

#include <cstdint>

namespace quor {

enum PlannerErrorCode : int32_t {
  kPlannerErrorNone = 0,
  kPlannerErrorGetMapFailed = 2,
  kPlannerErrorStartingPointOutOfMap = 3,
  kPlannerErrorEndingPointOutOfMap = 4,
  kPlannerErrorStartingPointNotInGround = 5,
  kPlannerErrorEndingPointNotInGround = 6,
  kPlannerErrorCalculationFailed = 9,
  kPlannerErrorNoGlobalPath = 11,
  kPlannerErrorNotGrabStartIndexOnGlobalPath = 12,
  kPlannerErrorNotGrabEndIndexOnGlobalPath = 13,
  kPlannerErrorControlCostmapError = 16,
};

// The message of a run that did not fail.
constexpr const char* kPlannerNoErrorMessage = "No error.";

}  // namespace quor
