#include "planners/navfn/navfn.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/planner_grids.h"

namespace quor {
namespace {

using test::plannerGrid;
using test::uniformGrid;
using Points = std::vector<kivo::Point2>;
using Rows = std::vector<std::string>;

struct Outcome {
  int32_t result = 0;
  Points points;
};

Outcome runNavFn(NavFn* navfn, const Costmap2D& grid, kivo::Pose2 start, kivo::Pose2 goal,
                 bool useAStar) {
  Outcome run;
  EXPECT_TRUE(navfn->setCostmap(&grid));
  navfn->setStartPose(start);
  navfn->setGoalPose(goal);
  run.result = navfn->generatePath(useAStar, &run.points);
  return run;
}

float potentialAt(const NavFn& navfn, int x, int y) {
  return navfn.potential(y * navfn.nx() + x);
}

std::vector<float> fieldOf(const NavFn& navfn) {
  std::vector<float> field;
  for (int32_t i = 0; i < navfn.nx() * navfn.ny(); ++i)
    field.push_back(navfn.potential(i));
  return field;
}

// The world position the search uses for a pose that lies on a free cell.
kivo::Point2 roundTrip(const Costmap2D& grid, kivo::Pose2 pose) {
  float mx = 0.0f;
  float my = 0.0f;
  grid.worldToMapContinuous(pose.x, pose.y, &mx, &my);
  kivo::Point2 world;
  grid.mapToWorldContinuous(mx, my, &world.x, &world.y);
  return world;
}

TEST(NavFn, TransformsCostsIntoPlanningCosts) {
  struct Case {
    uint8_t cost;
    uint8_t planning;
  };
  const Case cases[] = {{0, 50},    {1, 50},    {10, 58},   {100, 130}, {125, 150},
                        {252, 251}, {253, 254}, {254, 254}, {255, 254}};
  // The cases along the middle row, inside a border of free cells.
  const int width = int(std::size(cases)) + 2;
  Costmap2D grid(width, 3, 1.0f, 0.0f, 0.0f, 0);
  for (size_t i = 0; i < std::size(cases); ++i)
    grid.setCost(int(i) + 1, 1, cases[i].cost);
  NavFn navfn;
  ASSERT_TRUE(navfn.setCostmap(&grid));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(int(cases[i].cost));
    EXPECT_EQ(navfn.cost(width + 1 + int(i)), cases[i].planning);
  }
  // The border is an obstacle whatever the grid says.
  for (int32_t i : {0, width / 2, width - 1, width, 2 * width - 1, 2 * width, 3 * width - 1})
    EXPECT_EQ(navfn.cost(i), NavFn::kObstacleCost) << "cell " << i;
}

TEST(NavFn, RefusesGridWithoutCellsAndRunsWithoutGrid) {
  NavFn navfn;
  Costmap2D empty;
  EXPECT_FALSE(navfn.setCostmap(&empty));
  EXPECT_FALSE(navfn.hasGridArrays());
  Points points{{1.0f, 1.0f}};
  EXPECT_EQ(navfn.generatePath(false, &points), -1);
  EXPECT_TRUE(points.empty());

  EXPECT_TRUE(navfn.setCostmap(nullptr));
  EXPECT_EQ(navfn.generatePath(true, &points), -1);
}

TEST(NavFn, PotentialsBesideStartOnFreeMap) {
  const Costmap2D grid = uniformGrid(12, 12, 0);
  NavFn navfn;
  const Outcome run = runNavFn(&navfn, grid, {5.5f, 5.5f, 0.0f}, {8.5f, 8.5f, 0.0f}, false);
  ASSERT_GT(run.result, 0);
  EXPECT_EQ(potentialAt(navfn, 5, 5), 0.0f);
  for (auto [x, y] : {std::pair{4, 5}, {6, 5}, {5, 4}, {5, 6}})
    EXPECT_EQ(potentialAt(navfn, x, y), 50.0f);
  for (auto [x, y] : {std::pair{4, 4}, {6, 4}, {4, 6}, {6, 6}})
    EXPECT_NEAR(potentialAt(navfn, x, y), 85.2f, 1e-4f);
  // The border rows and columns are walls whatever the grid holds.
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(potentialAt(navfn, i, 0), NavFn::kUnreached);
    EXPECT_EQ(potentialAt(navfn, i, 11), NavFn::kUnreached);
    EXPECT_EQ(potentialAt(navfn, 0, i), NavFn::kUnreached);
    EXPECT_EQ(potentialAt(navfn, 11, i), NavFn::kUnreached);
  }
}

TEST(NavFn, StraightRunOnFreeMap) {
  const Costmap2D grid = uniformGrid(12, 11, 0);
  NavFn navfn;
  const Outcome dijkstra = runNavFn(&navfn, grid, {2.5f, 5.5f, 0.0f}, {8.5f, 5.5f, 0.0f}, false);
  EXPECT_EQ(dijkstra.result, 11);
  Points expected;
  for (float x = 2.5f; x <= 8.5f; x += 0.5f)
    expected.push_back({x, 5.5f});
  EXPECT_EQ(dijkstra.points, expected);

  // A* stops when the goal is first reached, so the descent first steps
  // over the unsettled cells beside the goal one cell at a time.
  const Outcome aStar = runNavFn(&navfn, grid, {2.5f, 5.5f, 0.0f}, {8.5f, 5.5f, 0.0f}, true);
  EXPECT_EQ(aStar.result, 6);
  const Points expectedAStar = {{2.5f, 5.5f}, {3.0f, 5.5f}, {3.5f, 5.5f}, {4.0f, 5.5f},
                                {4.5f, 5.5f}, {5.0f, 5.5f}, {5.5f, 5.5f}, {6.0f, 5.5f},
                                {6.5f, 5.5f}, {7.5f, 5.5f}, {8.5f, 5.5f}};
  EXPECT_EQ(aStar.points, expectedAStar);
}

TEST(NavFn, PathsAroundAWall) {
  // A wall of 25 cells at x = 20 from y = 10 to y = 34 on a 40 x 40 free
  // map; start and goal on either side of it.
  Rows rows(40, std::string(40, '.'));
  for (int row = 5; row < 30; ++row)
    rows[size_t(row)][20] = '#';
  const Costmap2D grid = plannerGrid(rows);
  const kivo::Pose2 start{10.5f, 20.5f, 0.0f};
  const kivo::Pose2 goal{30.5f, 20.5f, 0.0f};
  NavFn navfn;

  const Outcome dijkstra = runNavFn(&navfn, grid, start, goal, false);
  EXPECT_EQ(dijkstra.result, 52);
  const Points expectedDijkstra = {{10.5f, 20.5f},
                                   {10.9735985f, 19.9007149f},
                                   {11.447197f, 19.3014278f},
                                   {11.7840252f, 18.9319057f},
                                   {12.1186686f, 18.5604038f},
                                   {12.4570093f, 18.1922665f},
                                   {12.7946949f, 17.8235264f},
                                   {13.1314659f, 17.4539528f},
                                   {13.4702044f, 17.0861797f},
                                   {13.8081236f, 16.7176552f},
                                   {14.1459713f, 16.3490658f},
                                   {14.4847126f, 15.9812965f},
                                   {14.8226509f, 15.6127892f},
                                   {15.1608858f, 15.2445536f},
                                   {15.4994774f, 14.876646f},
                                   {15.8373175f, 14.5080481f},
                                   {16.1756363f, 14.1398907f},
                                   {16.5139771f, 13.7717533f},
                                   {16.8519669f, 13.4032936f},
                                   {17.1902256f, 13.035079f},
                                   {17.5283031f, 12.6666985f},
                                   {17.8663635f, 12.2983036f},
                                   {18.2045441f, 11.9300194f},
                                   {18.537672f, 11.5571575f},
                                   {18.8321877f, 11.1531019f},
                                   {19.8321877f, 10.1531019f},
                                   {20.8321877f, 9.15310192f},
                                   {21.8321877f, 10.1531019f},
                                   {22.1173859f, 10.5637865f},
                                   {22.4340763f, 10.9507065f},
                                   {22.7525024f, 11.3361998f},
                                   {23.0713634f, 11.7213326f},
                                   {23.3932724f, 12.1039228f},
                                   {23.7140217f, 12.487484f},
                                   {24.0360355f, 12.8699856f},
                                   {24.358696f, 13.2519426f},
                                   {24.6812458f, 13.6339912f},
                                   {25.0042686f, 14.0156403f},
                                   {25.3271217f, 14.3974333f},
                                   {25.6504402f, 14.7788324f},
                                   {25.9737759f, 15.1602163f},
                                   {26.2967701f, 15.5418901f},
                                   {26.6203537f, 15.9230642f},
                                   {26.9436951f, 16.3044434f},
                                   {27.2670212f, 16.6858368f},
                                   {27.5906219f, 17.0669975f},
                                   {27.9138165f, 17.4484997f},
                                   {28.2372341f, 17.8298149f},
                                   {28.5607071f, 18.2110825f},
                                   {28.8839073f, 18.5925827f},
                                   {29.2072735f, 18.9739399f},
                                   {29.5305347f, 19.3553867f},
                                   {29.853754f, 19.7368717f},
                                   {30.1769886f, 20.1183414f},
                                   {30.5f, 20.5f}};
  EXPECT_EQ(dijkstra.points, expectedDijkstra);

  const Outcome aStar = runNavFn(&navfn, grid, start, goal, true);
  EXPECT_EQ(aStar.result, 43);
  const Points expectedAStar = {{10.5f, 20.5f},
                                {10.9596691f, 19.9954815f},
                                {11.4193382f, 19.490963f},
                                {11.7670126f, 19.1316261f},
                                {12.1139145f, 18.7715435f},
                                {12.4616842f, 18.4123001f},
                                {12.8096132f, 18.0532112f},
                                {13.1570435f, 17.6936378f},
                                {13.505415f, 17.3349781f},
                                {13.8534164f, 16.9759598f},
                                {14.2010374f, 16.6165714f},
                                {14.5492783f, 16.2577839f},
                                {14.897151f, 15.8986387f},
                                {15.244669f, 15.5391512f},
                                {15.590271f, 15.1778221f},
                                {15.9336014f, 14.814333f},
                                {16.275116f, 14.4491377f},
                                {16.6135693f, 14.0811024f},
                                {16.948988f, 13.7103014f},
                                {17.2819366f, 13.3372793f},
                                {17.6123695f, 12.9620266f},
                                {17.9398575f, 12.5842018f},
                                {18.2636089f, 12.2031708f},
                                {18.5748711f, 11.8118706f},
                                {18.8453617f, 11.3913536f},
                                {19.8453617f, 10.3913536f},
                                {20.8453617f, 9.39135361f},
                                {21.8453617f, 10.3913536f},
                                {22.1172962f, 10.8109388f},
                                {22.4148788f, 11.2127409f},
                                {22.7159462f, 11.6119375f},
                                {23.0192623f, 12.009429f},
                                {23.3237038f, 12.4060583f},
                                {23.6313324f, 12.8002214f},
                                {23.940897f, 13.1928663f},
                                {24.2516155f, 13.5845985f},
                                {24.5651588f, 13.9740744f},
                                {24.8800964f, 14.362422f},
                                {25.1967373f, 14.749382f},
                                {25.5150356f, 15.1349812f},
                                {25.834341f, 15.5197458f},
                                {26.1554832f, 15.9029789f},
                                {26.4774513f, 16.2855167f},
                                {26.8034821f, 16.6646023f},
                                {27.1328297f, 17.0408058f},
                                {27.4635143f, 17.4158363f},
                                {27.8034554f, 17.7824974f},
                                {28.1503143f, 18.1426201f},
                                {28.5f, 18.5f},
                                {29.5f, 19.5f},
                                {30.5f, 20.5f}};
  EXPECT_EQ(aStar.points, expectedAStar);
}

// A winding corridor: 24 cells of path from the top left to the bottom
// left.
const Rows kSerpentine = {
    "##########",  //
    "#........#",  //
    "#######..#",  //
    "#........#",  //
    "#..#######",  //
    "#........#",  //
    "#######..#",  //
    "#........#",  //
    "#........#",  //
    "##########",  //
};

TEST(NavFn, CycleLimitStopsLongDetourOnSmallMap) {
  // On 10 x 10 cells the limit is max(100 / 20, 10 + 10) = 20 cycles.
  const Costmap2D grid = plannerGrid(kSerpentine);
  NavFn navfn;
  for (bool useAStar : {false, true}) {
    SCOPED_TRACE(useAStar);
    const Outcome run = runNavFn(&navfn, grid, {1.5f, 8.5f, 0.0f}, {1.5f, 1.5f, 0.0f}, useAStar);
    EXPECT_EQ(run.result, -1);
    EXPECT_TRUE(run.points.empty());
  }
}

TEST(NavFn, CycleLimitIsExclusive) {
  // The corridor above rows of lethal cells: on 10 x h cells the limit is
  // 10 + h cycles. A* reaches the goal in its 29th cycle, Dijkstra's goal
  // region settles in its 30th (see the larger map below); a run succeeds
  // only when that cycle lies below the limit.
  struct Case {
    bool useAStar;
    int height;
    bool succeeds;
  };
  const Case cases[] = {{true, 19, false}, {true, 20, true}, {false, 20, false}, {false, 21, true}};
  NavFn navfn;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "A*: " << c.useAStar << ", height " << c.height);
    Rows rows = kSerpentine;
    rows.resize(size_t(c.height), std::string(10, '#'));
    const Costmap2D grid = plannerGrid(rows);
    const float top = float(c.height);
    const Outcome run =
        runNavFn(&navfn, grid, {1.5f, top - 1.5f, 0.0f}, {1.5f, top - 8.5f, 0.0f}, c.useAStar);
    EXPECT_EQ(run.result, c.succeeds ? (c.useAStar ? 29 : 30) : -1);
    EXPECT_EQ(run.points.size(), c.succeeds ? 24u : 0u);
  }
}

TEST(NavFn, SameDetourSucceedsOnLargerMap) {
  // The corridor in the corner of a 40 x 40 lethal map: limit 80 cycles.
  Rows rows(40, std::string(40, '#'));
  for (size_t row = 0; row < kSerpentine.size(); ++row)
    rows[row].replace(0, 10, kSerpentine[row]);
  const Costmap2D grid = plannerGrid(rows);
  const Points expected = {
      {1.5f, 38.5f}, {2.0f, 38.5f}, {2.5f, 38.5f}, {3.5f, 38.5f}, {4.5f, 38.5f}, {5.5f, 38.5f},
      {6.5f, 38.5f}, {7.5f, 37.5f}, {6.5f, 36.5f}, {5.5f, 36.5f}, {4.5f, 36.5f}, {3.5f, 36.5f},
      {2.5f, 35.5f}, {3.5f, 34.5f}, {4.5f, 34.5f}, {5.5f, 34.5f}, {6.5f, 34.5f}, {7.5f, 33.5f},
      {6.5f, 32.5f}, {5.5f, 32.5f}, {4.5f, 32.5f}, {3.5f, 32.5f}, {2.5f, 32.5f}, {1.5f, 31.5f}};
  NavFn navfn;
  const Outcome dijkstra = runNavFn(&navfn, grid, {1.5f, 38.5f, 0.0f}, {1.5f, 31.5f, 0.0f}, false);
  EXPECT_EQ(dijkstra.result, 30);
  EXPECT_EQ(dijkstra.points, expected);
  const Outcome aStar = runNavFn(&navfn, grid, {1.5f, 38.5f, 0.0f}, {1.5f, 31.5f, 0.0f}, true);
  EXPECT_EQ(aStar.result, 29);
  EXPECT_EQ(aStar.points, expected);
}

TEST(NavFn, DescentEndsWithTheMidpointToTheStart) {
  // The descent stops within one cell of the start; the last point it took
  // lies more than half a cell away, so the midpoint between it and the
  // start closes the path rather than one more gradient step.
  const Costmap2D grid = uniformGrid(20, 20, 0);
  const kivo::Point2 start{3.5f, 4.5f};
  NavFn navfn;
  for (bool useAStar : {false, true}) {
    SCOPED_TRACE(useAStar);
    const Outcome run =
        runNavFn(&navfn, grid, {start.x, start.y, 0.0f}, {15.2f, 11.7f, 0.0f}, useAStar);
    ASSERT_GE(run.points.size(), 3u);
    EXPECT_EQ(run.points[0], start);
    const kivo::Point2 last = run.points[2];
    EXPECT_GT(std::fabs(last.x - start.x), 0.5f);
    EXPECT_EQ(run.points[1], (kivo::Point2{(last.x + start.x) * 0.5f, (last.y + start.y) * 0.5f}));
    EXPECT_GT(std::hypot(last.x - run.points[1].x, last.y - run.points[1].y), 0.6f);
  }
}

TEST(NavFn, OscillatingDescentStepsToTheLowestNeighbour) {
  // On this graded map Dijkstra's descent swings between two points near
  // (6.76, 9.6) and (7.26, 9.62); where a point repeats the one two steps
  // before it exactly, the descent moves to the lowest neighbouring cell and
  // goes on from there to the start.
  const Rows rows = {
      "..........59.",  //
      ".....8....3..",  //
      ".7..a.773...6",  //
      "8...1....2...",  //
      ".....a......5",  //
      "..5..........",  //
      "6......4.....",  //
      "....8........",  //
      "..367.#......",  //
      "...8........9",  //
      "........8....",  //
      "a..4.4..7a...",  //
      ".....29...1..",  //
      "..3...#...#39",  //
  };
  const Costmap2D grid = plannerGrid(rows);
  NavFn navfn;
  const Outcome run = runNavFn(&navfn, grid, {2.5f, 9.5f, 0.0f}, {11.7f, 11.4f, 0.0f}, false);
  EXPECT_EQ(run.result, 22);
  ASSERT_EQ(run.points.size(), 42u);
  EXPECT_EQ(run.points.front(), (kivo::Point2{2.5f, 9.5f}));
  EXPECT_EQ(run.points.back(), roundTrip(grid, {11.7f, 11.4f, 0.0f}));
  // The step to the lowest neighbour keeps the offsets inside the cell: a
  // jump of one whole cell on each axis.
  EXPECT_EQ(run.points[9], (kivo::Point2{7.25932407f, 9.61738491f}));
  EXPECT_EQ(run.points[8], (kivo::Point2{6.25932407f, 10.6173849f}));
}

TEST(NavFn, StartAndGoalInOneCell) {
  const Costmap2D grid = uniformGrid(10, 10, 0, 0.05f, -1.0f, 2.0f);
  const kivo::Pose2 start{-0.78f, 2.21f, 0.0f};
  const kivo::Pose2 goal{-0.76f, 2.24f, 1.0f};
  NavFn navfn;
  const Outcome aStar = runNavFn(&navfn, grid, start, goal, true);
  EXPECT_EQ(aStar.result, 1);
  const Points expected = {roundTrip(grid, start), roundTrip(grid, goal)};
  EXPECT_EQ(aStar.points, expected);

  const Outcome dijkstra = runNavFn(&navfn, grid, start, goal, false);
  EXPECT_GE(dijkstra.result, 1);
  EXPECT_EQ(dijkstra.points, expected);
}

TEST(NavFn, MovesStartOffObstacleToNearbyFreeCell) {
  const Rows rows = {
      "..........",  //
      "..........",  //
      "..........",  //
      "..........",  //
      "..........",  //
      "..........",  //
      ".....###..",  //
      ".....###..",  //
      ".....###..",  //
      "..........",  //
  };
  const Costmap2D grid = plannerGrid(rows, 0.5f);
  NavFn navfn;
  // (3.25, 1.25) lies in the lethal cell (6, 2); nothing free lies nearer
  // than 1.0 m, and of the cells at exactly 1.0 m the search window holds
  // (4, 2) but not (6, 4).
  const Outcome moved = runNavFn(&navfn, grid, {3.25f, 1.25f, 0.0f}, {1.25f, 3.75f, 0.0f}, true);
  ASSERT_GT(moved.result, 0);
  EXPECT_EQ(moved.points.front(), (kivo::Point2{2.25f, 1.25f}));
  EXPECT_EQ(moved.points.back(), (kivo::Point2{1.25f, 3.75f}));

  const Rows walled = {
      "..........",  //
      "..........",  //
      "..........",  //
      "..#######.",  //
      "..#######.",  //
      "..#######.",  //
      "..#######.",  //
      "..#######.",  //
      "..........",  //
      "..........",  //
  };
  const Costmap2D blocked = plannerGrid(walled, 0.5f);
  const Outcome failed =
      runNavFn(&navfn, blocked, {2.75f, 2.25f, 0.0f}, {0.75f, 4.25f, 0.0f}, false);
  EXPECT_EQ(failed.result, -1);
  EXPECT_TRUE(failed.points.empty());
  // Nothing propagated: the whole field reads unreached.
  for (int i = 0; i < navfn.nx() * navfn.ny(); ++i)
    ASSERT_EQ(navfn.potential(i), NavFn::kUnreached);
}

TEST(NavFn, EnclosedGoalExhaustsBuffersAndFails) {
  const Rows rows = {
      "..........",  //
      "..........",  //
      "......###.",  //
      "......#.#.",  //
      "......###.",  //
      "..........",  //
      "..........",  //
      "..........",  //
      "..........",  //
      "..........",  //
  };
  const Costmap2D grid = plannerGrid(rows);
  NavFn navfn;
  ASSERT_TRUE(navfn.setCostmap(&grid));
  navfn.setStartPose({2.5f, 2.5f, 0.0f});
  navfn.setGoalPose({7.5f, 6.5f, 0.0f});
  // The propagation itself returns its cycle count; the descent then fails.
  Points points;
  EXPECT_EQ(navfn.generatePath(false, &points), -1);
  EXPECT_TRUE(points.empty());
  EXPECT_EQ(potentialAt(navfn, 7, 6), NavFn::kUnreached);
  EXPECT_EQ(potentialAt(navfn, 6, 6), NavFn::kUnreached);
  EXPECT_LT(potentialAt(navfn, 8, 8), NavFn::kUnreached);
  EXPECT_LT(potentialAt(navfn, 5, 6), NavFn::kUnreached);

  EXPECT_EQ(navfn.generatePath(true, &points), -1);
  EXPECT_TRUE(points.empty());
}

TEST(NavFn, DijkstraTargetRegionIsFourConnectedWithinItsWindow) {
  // The goal at (5, 5); of its 3 x 3 window (4..6, 4..6) the cells behind
  // the lethal ones are cut off.
  const Rows rows = {
      "..........",  //
      "..........",  //
      "..........",  //
      "....#.....",  //
      "....#.....",  //
      "....###...",  //
      "..........",  //
      "..........",  //
      "..........",  //
      "..........",  //
  };
  const Costmap2D grid = plannerGrid(rows);
  NavFn navfn;
  ASSERT_TRUE(navfn.setCostmap(&grid));
  navfn.setStartPose({1.5f, 1.5f, 0.0f});
  navfn.setGoalPose({5.5f, 5.5f, 0.0f});
  Points points;
  ASSERT_GT(navfn.generatePath(false, &points), 0);
  // Once propagation stopped every reachable cell of the region has its
  // final potential: a further cycle cannot lower it.
  const std::vector<float> settled = fieldOf(navfn);
  navfn.collectTargetCells();
  EXPECT_FALSE(navfn.popSettledTargetCells(0.0f));
  EXPECT_TRUE(navfn.popSettledTargetCells(NavFn::kUnreached));
  EXPECT_EQ(settled[5 * 10 + 5], potentialAt(navfn, 5, 5));
}

// Obstacle blobs with a graded fringe that falls with the distance, like an
// inflated costmap.
Costmap2D gradedMap(uint32_t seed) {
  std::mt19937 random(seed);
  Costmap2D grid(60, 60, 0.05f, 1.0f, -2.0f, 0);
  std::uniform_int_distribution<int> cell(5, 54);
  for (int blob = 0; blob < 14; ++blob) {
    const int cx = cell(random);
    const int cy = cell(random);
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const float d = std::hypot(float(x - cx), float(y - cy));
        uint8_t cost = 0;
        if (d <= 2.0f)
          cost = 254;
        else if (d <= 3.0f)
          cost = 253;
        else if (d < 9.0f)
          cost = uint8_t(252.0f * std::exp(-0.6f * (d - 3.0f)));
        grid.setCost(x, y, std::max(grid.getCost(x, y), cost));
      }
  }
  return grid;
}

TEST(NavFn, GradedMapsKeepEndsExactAndPathsOffObstacles) {
  int checked = 0;
  for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    const Costmap2D grid = gradedMap(seed);
    // Start and goal on free cells near opposite corners.
    kivo::Pose2 start{1.0f + 3.3f * 0.05f, -2.0f + 3.6f * 0.05f, 0.0f};
    kivo::Pose2 goal{1.0f + 56.2f * 0.05f, -2.0f + 55.7f * 0.05f, 0.0f};
    if (grid.getCostAtWorld(start.x, start.y) >= 253 || grid.getCostAtWorld(goal.x, goal.y) >= 253)
      continue;
    for (bool useAStar : {false, true}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " A* " << useAStar);
      NavFn navfn;
      const Outcome run = runNavFn(&navfn, grid, start, goal, useAStar);
      if (run.result < 0)
        continue;  // a blob layout that walls the goal off
      ASSERT_GE(run.points.size(), 2u);
      ++checked;
      EXPECT_EQ(run.points.front(), roundTrip(grid, start));
      EXPECT_EQ(run.points.back(), roundTrip(grid, goal));
      for (const kivo::Point2& p : run.points)
        EXPECT_LT(grid.getCostAtWorld(p.x, p.y), 253) << p.x << ", " << p.y;
      const float straight = (run.points.back() - run.points.front()).length();
      const float length = test::pathLength(run.points);
      EXPECT_GE(length, straight * 0.999f);
      EXPECT_LE(length, straight * 1.6f);
    }
  }
  EXPECT_GE(checked, 6);
}

TEST(NavFn, RunsOnSuccessiveGridsOfDifferentSizes) {
  NavFn navfn;
  const Costmap2D small = uniformGrid(8, 6, 0);
  const Costmap2D large = uniformGrid(50, 45, 0);
  const Outcome first = runNavFn(&navfn, small, {1.5f, 1.5f, 0.0f}, {6.5f, 4.5f, 0.0f}, false);
  EXPECT_GT(first.result, 0);
  const Outcome second = runNavFn(&navfn, large, {1.5f, 1.5f, 0.0f}, {48.5f, 43.5f, 0.0f}, true);
  EXPECT_GT(second.result, 0);
  EXPECT_EQ(second.points.back(), (kivo::Point2{48.5f, 43.5f}));
  EXPECT_TRUE(navfn.setCostmap(nullptr));
  EXPECT_FALSE(navfn.hasGridArrays());
}

// A run on a grid adopted once already starts from a clear field: the same
// path and field as a search that never ran before, also after a run that
// failed; and a run that fails before propagating leaves the field wholly
// unreached, whatever ran before it.
TEST(NavFn, RunsOnTheSameGridStartFromAClearField) {
  const Rows rows = {
      "..........",  //
      "..........",  //
      "...####...",  //
      "...#..#...",  //
      "...#..#...",  //
      "...####...",  //
      "..........",  //
      "..........",  //
  };
  const Costmap2D grid = plannerGrid(rows, 1.0f);
  const kivo::Pose2 start{1.5f, 1.5f, 0.0f};
  const kivo::Pose2 goal{8.5f, 6.5f, 0.0f};
  const kivo::Pose2 enclosed{4.5f, 3.5f, 0.0f};
  for (bool useAStar : {false, true}) {
    SCOPED_TRACE(useAStar ? "A*" : "Dijkstra");
    NavFn fresh;
    const Outcome expected = runNavFn(&fresh, grid, goal, start, useAStar);
    ASSERT_GT(expected.result, 0);
    const std::vector<float> expectedField = fieldOf(fresh);

    NavFn navfn;
    ASSERT_TRUE(navfn.setCostmap(&grid));
    Points points;
    for (const auto& [from, to] : {std::pair{start, goal}, std::pair{goal, enclosed}}) {
      navfn.setStartPose(from);
      navfn.setGoalPose(to);
      navfn.generatePath(!useAStar, &points);
      navfn.setStartPose(goal);
      navfn.setGoalPose(start);
      EXPECT_EQ(navfn.generatePath(useAStar, &points), expected.result);
      EXPECT_EQ(points, expected.points);
      EXPECT_TRUE(fieldOf(navfn) == expectedField);
    }
    // A start more than a metre inside obstacles fails before propagating.
    const Costmap2D walled = plannerGrid(
        {".......", ".......", "#######", "#######", "#######", "#######", "......."}, 1.0f);
    ASSERT_TRUE(navfn.setCostmap(&walled));
    navfn.setStartPose({1.5f, 5.5f, 0.0f});
    navfn.setGoalPose({5.5f, 5.5f, 0.0f});
    ASSERT_GT(navfn.generatePath(useAStar, &points), 0);
    navfn.setStartPose({3.5f, 2.5f, 0.0f});
    navfn.setGoalPose({3.5f, 5.5f, 0.0f});
    EXPECT_EQ(navfn.generatePath(useAStar, &points), -1);
    const std::vector<float> field = fieldOf(navfn);
    EXPECT_EQ(std::count(field.begin(), field.end(), NavFn::kUnreached),
              std::ptrdiff_t(field.size()));
  }
}

// The field handed out at a run's end is the run's own, cell for cell, on a
// grid of more cells than are copied at a time (the copied parts are given
// back as the copy goes on); the run's arrays are gone after it.
TEST(NavFn, TheFieldMovedOutIsTheRunsOwnAndEndsTheRun) {
  const int side = 3000;
  const Costmap2D grid = uniformGrid(side, side, 0);
  NavFn navfn;
  const Outcome run =
      runNavFn(&navfn, grid, {100.5f, 2900.5f, 0.0f}, {130.5f, 2950.5f, 0.0f}, true);
  ASSERT_GT(run.result, 0);
  const size_t cells = size_t(side) * size_t(side);
  const std::vector<float> expected = fieldOf(navfn);
  std::vector<float> moved{1.0f, 2.0f};
  navfn.movePotentialsInto(&moved);
  ASSERT_EQ(moved.size(), cells);
  EXPECT_TRUE(moved == expected);
  EXPECT_EQ(moved[0], NavFn::kUnreached);
  EXPECT_LT(moved[size_t(2900) * side + 100], 1.0f);
  EXPECT_FALSE(navfn.hasGridArrays());
  // Without arrays there is no field to hand out.
  navfn.movePotentialsInto(&moved);
  EXPECT_TRUE(moved.empty());
}

}  // namespace
}  // namespace quor
