#include "planners/planner_factory.h"

#include <gtest/gtest.h>

#include "planner_api/global_planner.h"

namespace quor {
namespace {

TEST(PlannerFactory, UnknownNamesGiveNull) {
  const char* const names[] = {"",       "Theta_star",       "theta_star ",
                               "nav_fn", "nav_fn_dijkstra2", "NAV_FN_A_STAR"};
  for (const char* name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(createPlannerByName(name), nullptr);
  }
  EXPECT_EQ(createPlannerByName(nullptr), nullptr);
}

}  // namespace
}  // namespace quor
