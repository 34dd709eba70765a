/*
 * Holds the static distance collector to the answers of CollisionDetector: both get the same
 * RouteLateralInput, made from a route and a cluttered grid, and their vectors must be equal. A
 * second test covers input that is refused and runs that a progress object stops or merely
 * watches. The input is built from a raw grid pointer, so the shared_ptr that owns the grid has to
 * stay in scope through the calls.
 */
#include "collision/route_lateral_distance_collector.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "collision/collision_detector.h"
#include "costmap/costmap_2d.h"
#include "support/lateral_input.h"
#include "support/recorded_progress.h"

namespace quor {
namespace {

const std::vector<kivo::Point2> kRobot = {
    {-0.25f, -0.3f}, {0.25f, -0.3f}, {0.25f, 0.4f}, {-0.25f, 0.4f}};

RouteLateralInput inputFor(const std::vector<kivo::Point2>& points, const Costmap2D* grid) {
  return test::lateralInputFor(points, grid);
}

// 120 x 80 cells of 0.05 m: a wall along row 10, a column of lethal cells
// at x = 70 from row 30 up and a scatter of single obstacles.
std::shared_ptr<Costmap2D> clutteredGrid() {
  auto grid = std::make_shared<Costmap2D>(120, 80, 0.05f, 0.0f, 0.0f, 0);
  for (int x = 0; x < 120; ++x)
    grid->setCost(x, 10, 254);
  for (int y = 30; y < 80; ++y)
    grid->setCost(70, y, 254);
  // The steps 37 and 53 share no factor with 120 and 68, so the 40 obstacles get distinct columns
  // and distinct rows. The rows stay within 12 to 79, above the wall; i = 1 gives cell (37, 65).
  for (int i = 0; i < 40; ++i)
    grid->setCost((i * 37) % 120, 12 + (i * 53) % 68, 254);
  return grid;
}

// The collector reads the same distances as a detector made for a
// footprint, on routes that run along, across and off the grid.
TEST(RouteLateralDistanceCollector, AnswersAsTheDetectorDoes) {
  const std::shared_ptr<Costmap2D> grid = clutteredGrid();
  CollisionDetector detector(kRobot);
  detector.setCostmap(grid);
  const struct {
    const char* why;
    std::vector<kivo::Point2> route;
  } cases[] = {
      {"along the wall", {{0.5f, 1.025f}, {0.8f, 1.025f}, {1.1f, 1.03f}, {1.6f, 1.05f}}},
      {"across the column", {{3.0f, 2.5f}, {3.3f, 2.6f}, {3.6f, 2.7f}, {3.9f, 2.8f}}},
      {"repeated points", {{2.0f, 1.5f}, {2.0f, 1.5f}, {2.2f, 1.6f}, {2.2f, 1.6f}}},
      {"far from everything", {{5.5f, 3.5f}, {5.7f, 3.5f}, {5.9f, 3.6f}}},
      {"leaving the grid", {{5.8f, 0.2f}, {6.1f, 0.1f}, {6.4f, -0.2f}}},
      {"one point", {{1.0f, 0.6f}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    const RouteLateralInput input = inputFor(c.route, grid.get());
    std::vector<float> expected;
    ASSERT_TRUE(detector.collectRouteLateralMaxObstacleDistance(input, &expected));
    // The 7 must vanish: a collector that appended would leave it in front and fail the
    // comparison.
    std::vector<float> collected = {7.0f};
    ASSERT_TRUE(RouteLateralDistanceCollector::collect(&collected, input));
    EXPECT_EQ(collected, expected);
    // Two empty vectors would also compare equal, so this rules out a match without values.
    EXPECT_FALSE(collected.empty());
  }
}

TEST(RouteLateralDistanceCollector, RefusesWithoutInputAndStopsWhenAsked) {
  const std::shared_ptr<Costmap2D> grid = clutteredGrid();
  const Costmap2D flat(10, 10, 0.0f, 0.0f, 0.0f, 254);
  const std::vector<kivo::Point2> route = {{0.5f, 1.025f}, {0.8f, 1.025f}};
  const std::vector<kivo::Point2> none;
  const struct {
    const char* why;
    RouteLateralInput input;
  } refused[] = {
      {"no points", inputFor(none, grid.get())},
      {"no costmap", inputFor(route, nullptr)},
      {"no positive resolution", inputFor(route, &flat)},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.why);
    std::vector<float> out = {7.0f};
    EXPECT_FALSE(RouteLateralDistanceCollector::collect(&out, c.input));
    EXPECT_TRUE(out.empty());
  }

  // Stopped at the distance map's first report: nothing is collected and
  // nothing more is reported.
  test::RecordedProgress stopping(1);
  std::vector<float> out = {7.0f};
  EXPECT_FALSE(
      RouteLateralDistanceCollector::collect(&out, inputFor(route, grid.get()), &stopping));
  EXPECT_TRUE(out.empty());
  EXPECT_EQ(stopping.reports.size(), 1u);

  test::RecordedProgress watching;
  EXPECT_TRUE(RouteLateralDistanceCollector::collect(&out, inputFor(route, grid.get()), &watching));
  // One value for each of the two route points: a progress object that does not stop the run
  // leaves the result complete.
  EXPECT_EQ(out.size(), 2u);
  EXPECT_FALSE(watching.reports.empty());
}

}  // namespace
}  // namespace quor
