/*
 * Makes the record through kivo::makeObject, the friend that can reach the private constructor.
 */
#include "planner_api/planner_debug_info.h"

namespace quor {

sp<PlannerDebugInfo> PlannerDebugInfo::make() {
  return kivo::makeObject<PlannerDebugInfo>();
}

}  // namespace quor
