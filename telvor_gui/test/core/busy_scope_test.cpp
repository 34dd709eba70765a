/*
 * Checks that nested scopes count as one busy span, with an indicator that logs its calls in
 * gCalls.
 */
#include "core/busy_scope.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<bool> gCalls;

void record(bool busy) {
  gCalls.push_back(busy);
}

TEST(BusyScope, IndicatorHearsTheFirstBeginAndTheLastEndOnly) {
  gCalls.clear();
  BusyScope::setIndicator(&record);
  EXPECT_FALSE(BusyScope::busy());
  {
    const BusyScope outer;
    EXPECT_TRUE(BusyScope::busy());
    {
      // The depth rises to three and falls back to one, so the indicator must stay silent.
      const BusyScope inner;
      const BusyScope another;
    }
    EXPECT_TRUE(BusyScope::busy());
  }
  EXPECT_FALSE(BusyScope::busy());
  EXPECT_EQ(gCalls, (std::vector<bool>{true, false}));

  // Without an indicator a scope only counts.
  BusyScope::setIndicator(nullptr);
  {
    const BusyScope scope;
    EXPECT_TRUE(BusyScope::busy());
  }
  // Still two: the removed indicator heard nothing.
  EXPECT_EQ(gCalls.size(), 2u);
}

}  // namespace
