#include "planners/planner_factory.h"

#include <cstring>

#include "planner_api/global_planner.h"
#include "planners/navfn/navfn_planner.h"
#include "planners/theta_star/theta_star_planner.h"

namespace quor {

namespace {

using PlannerMaker = GlobalPlanner* (*)();

struct PlannerEntry {
  const char* name;
  // Null while the planner of that name is not part of this build.
  PlannerMaker make;
};

GlobalPlanner* makeNavFnDijkstra() {
  return new NavFnPlanner(false);
}

GlobalPlanner* makeNavFnAStar() {
  return new NavFnPlanner(true);
}

GlobalPlanner* makeThetaStar() {
  return new ThetaStarPlanner();
}

// Every planner the program may ask for, in the order names are compared.
// A planner family registers by putting its maker beside its name.
constexpr PlannerEntry kPlanners[] = {
    {"nav_fn_dijkstra", makeNavFnDijkstra},
    {"nav_fn_a_star", makeNavFnAStar},
    {"theta_star", makeThetaStar},
};

}  // namespace

GlobalPlanner* createPlannerByName(const char* name) {
  if (!name)
    return nullptr;
  for (const PlannerEntry& entry : kPlanners) {
    if (std::strcmp(name, entry.name) == 0)
      return entry.make ? entry.make() : nullptr;
  }
  return nullptr;
}

}  // namespace quor
