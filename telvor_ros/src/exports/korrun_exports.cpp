// The library's only exported functions. Everything else in the library is
// hidden; these are compiled into the shared library alone, never into the
// static core, so no program that links the core carries them.
#include "planner_api/korrun_exports.h"

#include <exception>

#include "map_center/quor_map_center.h"
#include "planner_api/global_planner.h"
#include "planners/planner_factory.h"

// No exception may cross into the program: a failure to allocate becomes
// the null result of a missing planner or center.
extern "C" quor::GlobalPlanner* Korrun_createGlobalPlanner(const char* name) {
  try {
    return quor::createPlannerByName(name);
  } catch (const std::exception&) {
    return nullptr;
  }
}

extern "C" void Korrun_destroyGlobalPlanner(quor::GlobalPlanner* planner) {
  delete planner;
}

extern "C" quor::MapCenter* Korrun_retainMapCenter() {
  try {
    return quor::QuorMapCenter::sharedInstance().detach();
  } catch (const std::exception&) {
    return nullptr;
  }
}

extern "C" void Korrun_releaseMapCenter(quor::MapCenter* center) {
  if (center)
    center->release();
}
