#pragma once
// The four functions the planner library telvor_ros exports by plain,
// unmangled names, and the pointer types the program binds them to. Only
// these names are visible in the library's dynamic symbol table.

namespace quor {
class GlobalPlanner;
class MapCenter;
}  // namespace quor

#if defined(TELVOR_ROS_BUILDING_LIBRARY)
#define KORRUN_EXPORT __attribute__((visibility("default")))
#else
#define KORRUN_EXPORT
#endif

extern "C" {

// The planner registered under name (compared byte for byte: "nav_fn_dijkstra",
// "nav_fn_a_star", "theta_star"), or null for any other name, a null name
// or a name whose planner this build does not hold.
KORRUN_EXPORT quor::GlobalPlanner* Korrun_createGlobalPlanner(const char* name);
// Destroys a planner made by Korrun_createGlobalPlanner; null does nothing.
KORRUN_EXPORT void Korrun_destroyGlobalPlanner(quor::GlobalPlanner* planner);
// The process-wide map center (made when none is alive) with one strong
// reference for the caller.
KORRUN_EXPORT quor::MapCenter* Korrun_retainMapCenter();
// Drops one reference taken by Korrun_retainMapCenter; null does nothing.
KORRUN_EXPORT void Korrun_releaseMapCenter(quor::MapCenter* center);
}

namespace quor {

using CreateGlobalPlannerFunction = GlobalPlanner* (*)(const char* name);
using DestroyGlobalPlannerFunction = void (*)(GlobalPlanner* planner);
using RetainMapCenterFunction = MapCenter* (*)();
using ReleaseMapCenterFunction = void (*)(MapCenter* center);

constexpr const char* kCreateGlobalPlannerSymbol = "Korrun_createGlobalPlanner";
constexpr const char* kDestroyGlobalPlannerSymbol = "Korrun_destroyGlobalPlanner";
constexpr const char* kRetainMapCenterSymbol = "Korrun_retainMapCenter";
constexpr const char* kReleaseMapCenterSymbol = "Korrun_releaseMapCenter";

}  // namespace quor
