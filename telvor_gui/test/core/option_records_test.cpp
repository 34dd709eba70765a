/*
 * Pins the values that PlanningOptions and DisplayOptions have right after construction, and
 * checks that copies compare equal to their source. Router entries are compared one by one with a
 * local table. For the jack fields the test goes through the setter and getter that handle all
 * three at once.
 */
#include <gtest/gtest.h>

#include "core/display_options.h"
#include "core/planning_options.h"

namespace {

TEST(PlanningOptions, ConstructionValuesDifferFromTheSettingsDefaultsWhereStated) {
  const PlanningOptions options;
  EXPECT_FALSE(options.fovInflationEnabled);
  EXPECT_EQ(options.primaryPlannerName, "all_enabled");
  EXPECT_EQ(options.secondaryPlannerName, "all_enabled");
  EXPECT_EQ(options.secondaryTargetRule, SecondaryTargetRule::normal);
  EXPECT_EQ(options.costmapScalingFactor, 7.0f);
  // The f suffix matters in these exact comparisons: 0.352 as a double is not equal to the float
  // nearest to it.
  EXPECT_EQ(options.costmapPotentialRadius, 0.352f);
  EXPECT_EQ(options.tunnelRadius, 1.5f);
  EXPECT_EQ(options.givenRouteMaxObstacleDistanceToAvoid, 4.0f);
  EXPECT_EQ(options.givenRouteFreeDistanceAfterObstacle, 0.8f);

  struct Router {
    const char* name;
    bool enabled;
    const char* color;
    const char* id;
  };
  const Router expected[] = {{"NavFn A*", false, "#008080", "nav_fn_a_star"},
                             {"NavFn Dijkstra", true, "#808000", "nav_fn_dijkstra"},
                             {"Theta*", false, "#800000", "theta_star"}};
  // Must stop the test on failure, because the loop below indexes three routers.
  ASSERT_EQ(options.routers.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(options.routers[i].name, expected[i].name);
    EXPECT_EQ(options.routers[i].enabled, expected[i].enabled);
    // QColor::name() gives "#rrggbb" in lower case, so the expected colours must be written that
    // way.
    EXPECT_EQ(options.routers[i].resultColor.name(), expected[i].color);
    EXPECT_STREQ(options.routers[i].id, expected[i].id);
  }
}

TEST(PlanningOptions, CopyCarriesTheRoutersAndSharesTheStaticIds) {
  PlanningOptions options;
  // Each value set here differs from its construction value, so a copy that merely built fresh
  // defaults would fail. Router 2 starts disabled with "#800000", and the tunnel radius starts at
  // 1.5.
  options.routers[2].enabled = true;
  options.routers[2].resultColor = QColor("#123456");
  options.tunnelRadius = 0.25f;
  const PlanningOptions copy = options;
  EXPECT_EQ(copy, options);
  ASSERT_EQ(copy.routers.size(), 3u);
  EXPECT_TRUE(copy.routers[2].enabled);
  EXPECT_EQ(copy.routers[2].resultColor.name(), "#123456");
  // Compares the pointers, not the characters: a copy must point to the same id text as its
  // source.
  for (size_t i = 0; i < 3; ++i)
    EXPECT_EQ(copy.routers[i].id, options.routers[i].id);

  // Assignment is checked apart from the copy construction above. The first comparison makes sure
  // the two really differ beforehand.
  PlanningOptions other;
  EXPECT_NE(other, options);
  other = options;
  EXPECT_EQ(other, options);
}

TEST(DisplayOptions, ConstructionValuesDifferFromTheSettingsDefaultsWhereStated) {
  const DisplayOptions options;
  EXPECT_FALSE(options.showMeterGridOfStaticMap);
  EXPECT_EQ(options.fovKind, FovKind::normal);
  EXPECT_TRUE(options.hiddenToolBoxPages.isEmpty());
  EXPECT_TRUE(options.currentToolBoxPage.isEmpty());
  EXPECT_EQ(options.staticMapStyle, StaticMapStyle::webColorRaw);
  EXPECT_EQ(options.footprintSource, FootprintSource::snInBagFileName);
  EXPECT_EQ(options.footprintKind, FootprintKind::fremo);
  EXPECT_EQ(options.prePlacedFootprintKind, PrePlacedFootprintKind::none);
  EXPECT_EQ(options.connectingCurvePointInterval, 0.02f);
  EXPECT_TRUE(options.useFootprintFromRobotModelTopic);
  EXPECT_TRUE(options.showStaticMapCellBorder);
  EXPECT_FALSE(options.showHorizontalLaser2dPoints2);
}

TEST(DisplayOptions, JackParamsMoveTheThreeJackFieldsTogether) {
  DisplayOptions options;
  const JackParams defaults = options.jackParams();
  // Compared with a default JackParams instead of numbers, so the two sets of defaults have to
  // change together.
  EXPECT_EQ(defaults.jackWidth, JackParams().jackWidth);
  EXPECT_EQ(defaults.jackLength, JackParams().jackLength);
  EXPECT_EQ(defaults.jackOffsetToRobot, JackParams().jackOffsetToRobot);

  // The order is width, length, offset. Three different values reveal swapped fields, and all of
  // them are exact in binary, so plain equality holds.
  options.setJackParams({0.5f, 0.75f, -0.125f});
  EXPECT_EQ(options.jackWidth, 0.5f);
  EXPECT_EQ(options.jackLength, 0.75f);
  EXPECT_EQ(options.jackOffsetToRobot, -0.125f);
  const DisplayOptions copy = options;
  EXPECT_EQ(copy, options);
  EXPECT_NE(copy, DisplayOptions());
}

}  // namespace
