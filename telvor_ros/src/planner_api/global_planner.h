#pragma once
// quor::GlobalPlanner: the planner interface of the planner library, used by
// the program through its virtual operations only. Planners are made and
// destroyed inside the library (Korrun_createGlobalPlanner and
// Korrun_destroyGlobalPlanner); the caller never deletes one itself.
//
// Every run resets the error code to 0 and the message to "No error." first,
// so both always describe the last run. A planner is used by one thread at a
// time.

#include <cstdint>
#include <string>
#include <vector>

#include "geometry/point2.h"
#include "object/sp.h"
#include "planner_api/planner_records.h"

class StringSlice;

namespace quor {

class PlannerDebugInfo;

class GlobalPlanner {
 public:
  virtual ~GlobalPlanner() = default;

  // First stage, start to goal. Returns > 0 on success (the path is filled),
  // <= 0 on failure with errorCode and errorMessage set.
  virtual int32_t plan(const PlanRequest& request, std::vector<PathPoint>* path) = 0;
  // Second stage, along a reference route; returns as plan.
  virtual int32_t planAlongReference(const ReferencePlanRequest& request,
                                     ReferencePlanResult* result) = 0;
  // The fail-reason code of the last run; 0 after success.
  virtual int32_t errorCode() const = 0;
  // The robot footprint (robot frame, metres).
  virtual void setFootprint(const std::vector<kivo::Point2>& footprint) = 0;
  // The message of the last run; valid until the next run on this planner.
  virtual const std::string& errorMessage() const = 0;
  // The record to fill with the potential field; null detaches it.
  virtual void setDebugInfo(sp<PlannerDebugInfo> debugInfo) = 0;
  virtual void setParamsJson(const StringSlice& json) = 0;
  // The planner's parameters as JSON; valid for the library's lifetime.
  virtual StringSlice paramsJson() const = 0;
};

}  // namespace quor
