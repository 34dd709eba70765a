/*
 * Checks that the factory accepts only exact planner names, and that the two NavFn names give
 * planners with different searches, told apart by the cycle count each returns for the same free
 * grid and poses.
 */
#include "planners/planner_factory.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "costmap/costmap_2d.h"
#include "planner_api/global_planner.h"
#include "planners/telvor_planner.h"
#include "support/planner_grids.h"

namespace quor {
namespace {

TEST(PlannerFactory, UnknownNamesGiveNull) {
  // Near misses: a changed case, a trailing space, a bare prefix and an extra digit must each fail
  // to match.
  const char* const names[] = {"",       "Theta_star",       "theta_star ",
                               "nav_fn", "nav_fn_dijkstra2", "NAV_FN_A_STAR"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(createPlannerByName(name), nullptr);
  }
  EXPECT_EQ(createPlannerByName(nullptr), nullptr);
}

TEST(PlannerFactory, NavFnNamesChooseTheirSearch) {
  // On a free map A* stops when the goal is first reached, after 6 cycles;
  // Dijkstra waits until the goal's region has settled, after 11.
  const Costmap2D grid = test::uniformGrid(12, 11, 0);
  struct Case {
    const char* name;
    int32_t cycles;
  };
  const Case cases[] = {{"nav_fn_a_star", 6}, {"nav_fn_dijkstra", 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<GlobalPlanner> planner(createPlannerByName(c.name));
    // The cast yields null for a null or differently typed planner, so the assertion must precede
    // the call; the unique_ptr keeps ownership.
    auto* telvorPlanner = dynamic_cast<TelvorPlanner*>(planner.get());
    ASSERT_NE(telvorPlanner, nullptr);
    std::vector<PathPoint> path;
    EXPECT_EQ(telvorPlanner->generatePath(&grid, {2.5f, 5.5f, 0.0f}, {8.5f, 5.5f, 0.0f}, &path),
              c.cycles);
    EXPECT_FALSE(path.empty());
  }
}

}  // namespace
}  // namespace quor
