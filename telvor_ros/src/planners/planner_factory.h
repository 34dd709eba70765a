#pragma once
// The planners of the library by name. Names are compared byte for byte in
// the order of the registry; an unknown name gives null and allocates
// nothing.

namespace quor {

class GlobalPlanner;

// A new planner (owned by the caller, destroyed with delete inside this
// library), or null for an unknown or null name, or for a known name whose
// planner this build does not hold. Throws only what allocation throws.
GlobalPlanner* createPlannerByName(const char* name);

}  // namespace quor
