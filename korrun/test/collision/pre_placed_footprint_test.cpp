#include "collision/pre_placed_footprint.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "builders/footprint_geometry.h"
#include "collision/span_rasterizer.h"
#include "costmap/costmap_2d.h"
#include "log/logger.h"
#include "support/collision_print.h"

namespace quor {
namespace {

using Spans = std::vector<CellSpan>;

// A robot 0.47 m long (along its heading, its y axis) and 0.33 m wide, its
// centre a little behind the middle: odd sizes keep vertices off cell edges.
const std::vector<kivo::Point2> kFootprint = {
    {-0.165f, -0.2f}, {0.165f, -0.2f}, {0.165f, 0.27f}, {-0.165f, 0.27f}};

class LogCapture {
 public:
  LogCapture() { kivo::setLogSink(&LogCapture::_sink, this); }
  ~LogCapture() { kivo::setLogSink(nullptr, nullptr); }
  const std::vector<std::string>& lines() const { return _lines; }

 private:
  static void _sink(const char* line, void* context) {
    static_cast<LogCapture*>(context)->_lines.push_back(line);
  }
  std::vector<std::string> _lines;
};

TEST(PrePlacedFootprint, SubCellsAndHeadingBins) {
  const PrePlacedFootprint placed(kFootprint, 0.05f);
  EXPECT_EQ(placed.entryCount(), 720);
  struct Case {
    const char* why;
    kivo::Pose2 pose;
    int cellX, subX, bin;
    float snappedX, snappedYaw;
  };
  const Case cases[] = {
      {"below the middle of cell 1", {0.074f, 0.0f, 0.0f}, 1, 0, 0, 0.0625f, 0.017453292f},
      {"above the middle of cell 1", {0.076f, 0.0f, 0.0f}, 1, 1, 0, 0.0875f, 0.017453292f},
      {"a hair below a full turn", {0.01f, 0.0f, -0.01f}, 0, 0, 179, 0.0125f, 6.265732f},
      {"negative cells", {-0.01f, 0.0f, 1.0f}, -1, 1, 28, -0.0125f, 0.994838f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    int cell[2];
    const PrePlacedFootprint::Index index = placed.indexOf(c.pose, cell);
    EXPECT_EQ(cell[0], c.cellX);
    EXPECT_EQ(cell[1], 0);
    EXPECT_EQ(index.subX, c.subX);
    EXPECT_EQ(index.subY, 0);
    EXPECT_EQ(index.bin, c.bin);
    const kivo::Pose2 snapped = placed.toPrePlacedPose(c.pose);
    EXPECT_FLOAT_EQ(snapped.x, c.snappedX);
    EXPECT_FLOAT_EQ(snapped.y, 0.0125f);
    EXPECT_NEAR(snapped.theta, c.snappedYaw, 1e-5f);
  }
}

TEST(PrePlacedFootprint, CalcMatchesRasterisingTheSnappedPose) {
  const float r = 0.05f;
  const PrePlacedFootprint placed(kFootprint, r);
  const Costmap2D grid(60, 60, r, -1.0f, -1.0f, 0);
  const kivo::Pose2 poses[] = {{0.31f, 0.42f, 0.3f}, {0.33f, 0.44f, 2.0f},  {-0.2f, 0.1f, -1.3f},
                               {0.0f, 0.0f, 0.0f},   {1.02f, 0.77f, 4.71f}, {0.5f, -0.5f, 3.14f}};
  std::vector<kivo::Point2> moved;
  std::vector<kivo::Point2i> scratch;
  for (const kivo::Pose2& pose : poses) {
    SCOPED_TRACE(pose.theta);
    Spans fromTable;
    ASSERT_TRUE(placed.calc(&grid, pose, &fromTable));
    const kivo::Pose2 snapped = placed.toPrePlacedPose(pose);
    transformFootprint(snapped.x, snapped.y, snapped.theta - 1.5707964f, kFootprint, &moved);
    Spans precise;
    rasterizeFootprintSpans(&scratch, grid, moved.data(), int(moved.size()), &precise);
    EXPECT_FALSE(fromTable.empty());
    EXPECT_EQ(fromTable, precise);
  }
}

TEST(PrePlacedFootprint, CalcClipsAtTheGridBorder) {
  const float r = 0.05f;
  const PrePlacedFootprint placed(kFootprint, r);
  const Costmap2D grid(10, 10, r, 0.0f, 0.0f, 0);
  Spans spans;
  // Centred on the lower-left cell: half the footprint lies off the grid.
  ASSERT_TRUE(placed.calc(&grid, {0.01f, 0.01f, 1.5707964f}, &spans));
  ASSERT_FALSE(spans.empty());
  for (const CellSpan& span : spans) {
    EXPECT_GE(span.row, 0);
    EXPECT_LT(span.row, 10);
    EXPECT_EQ(span.firstColumn, 0);
    EXPECT_GT(span.length, 0);
  }
  // The robot reaches 0.27 m ahead (up) and 0.2 m behind: rows 0 to 5.
  EXPECT_EQ(spans.front().row, 0);
  EXPECT_EQ(spans.back().row, 5);
  // Entirely off the grid: true and no spans.
  ASSERT_TRUE(placed.calc(&grid, {5.0f, 5.0f, 0.0f}, &spans));
  EXPECT_TRUE(spans.empty());
}

TEST(PrePlacedFootprint, CalcRefusesOtherResolutionAndNullInputs) {
  const PrePlacedFootprint placed(kFootprint, 0.05f);
  const Costmap2D coarse(10, 10, 0.1f, 0.0f, 0.0f, 0);
  Spans spans = {{1, 1, 1}};
  EXPECT_FALSE(placed.calc(&coarse, {0.2f, 0.2f, 0.0f}, &spans));
  EXPECT_TRUE(spans.empty());
  spans = {{1, 1, 1}};
  EXPECT_FALSE(placed.calc(nullptr, {0.2f, 0.2f, 0.0f}, &spans));
  EXPECT_TRUE(spans.empty());
  const Costmap2D grid(10, 10, 0.05f, 0.0f, 0.0f, 0);
  EXPECT_FALSE(placed.calc(&grid, {0.2f, 0.2f, 0.0f}, nullptr));
}

// All out-of-range calls of this file live in this one test: the time of
// the last report is shared by the whole process. ctest runs every test in
// a process of its own; run together with other tests that make reports,
// the first report may already have been spent.
TEST(PrePlacedFootprint, OutOfRangeSubCellIsReportedOnceAndRefused) {
  const PrePlacedFootprint placed(kFootprint, 0.05f);
  const Costmap2D grid(40, 40, 0.05f, -1.0f, -1.0f, 0);
  LogCapture log;
  Spans spans = {{1, 1, 1}};

  // The fraction of a cell a hair below 0 rounds up to a whole cell.
  int cell[2];
  const PrePlacedFootprint::Index index = placed.indexOf({-1e-10f, 0.01f, 0.0f}, cell);
  EXPECT_EQ(cell[0], -1);
  EXPECT_EQ(index.subX, 2);
  EXPECT_FALSE(placed.calc(&grid, {-1e-10f, 0.01f, 0.0f}, &spans));
  EXPECT_TRUE(spans.empty());
  const bool reported = !log.lines().empty();
  if (reported) {
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_EQ(log.lines()[0],
              "korrun/src/collision/pre_placed_footprint(49): error: index(720) is out-of-range "
              "[0, 720), pose=(-0.000000,0.010000,0.000000), m_costmapResolution=0.050000\n");
  }

  // Within 10 s: refused again without a report.
  EXPECT_FALSE(placed.calc(&grid, {-1e-10f, 0.01f, 0.0f}, &spans));
  EXPECT_EQ(log.lines().size(), reported ? 1u : 0u);

  // Sub-cell 2 in y alone makes an entry index inside the table (that of
  // sub-cell x 1); the lookup refuses it rather than answer for another
  // sub-cell.
  const PrePlacedFootprint::Index yIndex = placed.indexOf({0.01f, -1e-10f, 0.0f}, cell);
  EXPECT_EQ(yIndex.subX, 0);
  EXPECT_EQ(yIndex.subY, 2);
  EXPECT_LT(PrePlacedFootprint::entryIndexOf(yIndex), placed.entryCount());
  spans = {{1, 1, 1}};
  EXPECT_FALSE(placed.calc(&grid, {0.01f, -1e-10f, 0.0f}, &spans));
  EXPECT_TRUE(spans.empty());
  EXPECT_EQ(log.lines().size(), reported ? 1u : 0u);
  if (!reported)
    GTEST_SKIP() << "report text unchecked: another test of this process reported within 10 s";
}

}  // namespace
}  // namespace quor
