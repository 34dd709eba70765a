#include "distance_map/costmap_collision_marker.h"

#include <gtest/gtest.h>

#include "costmap/costmap_2d.h"
#include "image/kivo_image.h"
#include "string/string_slice.h"
#include "support/grid_rows.h"
#include "support/resident_peak.h"

namespace quor {
namespace {

// Inscribed 0.25 m and circumscribed 0.35 m at 0.05 m: 5 and 7 cells.
const MarkerParams kParams{0.05f, 0.25f, 0.35f};

TEST(CostmapCollisionMarker, KernelMarksByDistance) {
  const Costmap2D grid(30, 30, 0.05f, 0.0f, 0.0f, 0);
  const CostmapCollisionMarker marker(kParams, grid);
  EXPECT_EQ(marker.kernelSize(), 10);
  struct Case {
    int dx, dy;
    uint8_t mark;
  };
  const Case cases[] = {
      {0, 0, 3}, {4, 0, 2}, {3, 3, 2},
      {4, 3, 1},  // exactly 5 cells: not closer than the inscribed radius
      {8, 1, 1},  // its nearest corner is 7 cells away
      {9, 0, 0}, {5, 5, 1}, {6, 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    EXPECT_EQ(marker.kernelAt(c.dy, c.dx).mark, c.mark);
    EXPECT_EQ(marker.kernelAt(c.dx, c.dy).mark, c.mark);
    EXPECT_EQ(marker.kernelClass(c.dx, -c.dy), c.mark);
  }
  EXPECT_FLOAT_EQ(marker.kernelAt(3, 4).distance, 5.0f);
}

TEST(CostmapCollisionMarker, MarksTheBoxAroundOneLethalCell) {
  Costmap2D grid(30, 30, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(10, 10, 254);
  grid.setCost(20, 20, 253);  // only 254 counts
  const CostmapCollisionMarker marker(kParams, grid);
  ASSERT_EQ(marker.lethalCellCount(), 1);
  EXPECT_EQ(marker.minX(), 1);
  EXPECT_EQ(marker.minY(), 1);
  EXPECT_EQ(marker.maxX(), 20);
  EXPECT_EQ(marker.maxY(), 20);
  EXPECT_EQ(marker.valueAt(10, 10), 3);
  EXPECT_EQ(marker.valueAt(14, 10), 2);
  EXPECT_EQ(marker.valueAt(14, 13), 1);
  EXPECT_EQ(marker.valueAt(10, 2), 1);  // 8 cells down
  EXPECT_EQ(marker.valueAt(10, 1), 0);
  EXPECT_EQ(marker.valueAt(0, 10), 0);  // outside the box
  EXPECT_EQ(marker.valueAt(20, 20), 0);
}

TEST(CostmapCollisionMarker, NearerObstacleDecides) {
  // Two lethal cells: a cell 2 cells from one and 8 from the other is
  // marked 2, whichever reached it.
  Costmap2D grid(40, 20, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(10, 10, 254);
  grid.setCost(20, 10, 254);
  const CostmapCollisionMarker marker(kParams, grid);
  EXPECT_EQ(marker.valueAt(18, 10), 2);
  EXPECT_EQ(marker.valueAt(12, 10), 2);
  EXPECT_EQ(marker.valueAt(15, 10), 1);  // 5 cells from both
  EXPECT_EQ(marker.valueAt(15, 15), 1);
  EXPECT_EQ(marker.valueAt(15, 18), 0);
}

// A grid that is nearly all lethal (a map image whose free grey reads as
// cost 254) is marked holding little beyond its marks: neither a list of
// its lethal cells nor a queue entry per cell.
TEST(CostmapCollisionMarker, NearlyLethalGridHoldsLittleBesideItsMarks) {
  constexpr int kSide = 2048;
  Costmap2D grid(kSide, kSide, 0.05f, 0.0f, 0.0f, 254);
  for (int y = 0; y < kSide; y += 50)
    for (int x = 0; x < kSide; x += 50)
      grid.setCost(x, y, 0);
  ASSERT_TRUE(test::restartResidentPeak());
  const uint64_t before = test::residentNowBytes();
  const CostmapCollisionMarker marker(kParams, grid);
  const uint64_t peak = test::residentPeakBytes();

  EXPECT_EQ(marker.lethalCellCount(), int64_t(kSide) * kSide - 41 * 41);
  const uint64_t boxCells =
      uint64_t(marker.maxX() - marker.minX()) * uint64_t(marker.maxY() - marker.minY());
  EXPECT_EQ(boxCells, uint64_t(kSide + 18) * uint64_t(kSide + 18));
  // The marks, a bit per cell and what a sanitizer adds: a list of the
  // lethal cells alone would take 8 bytes a cell, a queued offer 16.
  EXPECT_LT(peak - before, 3 * boxCells + (uint64_t(8) << 20));
  const struct {
    int x, y;
    uint8_t mark;
  } cells[] = {{1, 1, 3}, {50, 50, 2}, {2000, 2000, 2}, {kSide - 1, 0, 3}, {-9, -9, 0}};
  for (const auto& c : cells) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    EXPECT_EQ(marker.valueAt(c.x, c.y), c.mark);
  }
}

TEST(CostmapCollisionMarker, EmptyWithoutLethalCells) {
  const Costmap2D grid = test::gridFromRows({
      "?i.",
      "...",
  });
  const CostmapCollisionMarker marker(kParams, grid);
  EXPECT_EQ(marker.minX(), 0);
  EXPECT_EQ(marker.maxX(), 0);
  EXPECT_EQ(marker.valueAt(0, 0), 0);
  EXPECT_FALSE(marker.saveDebugImage("empty.png"));
}

TEST(CostmapCollisionMarker, DebugImageShowsMarksUpward) {
  Costmap2D grid(30, 30, 0.05f, 0.0f, 0.0f, 0);
  grid.setCost(10, 10, 254);
  const CostmapCollisionMarker marker(kParams, grid);
  ASSERT_TRUE(marker.saveDebugImage("marker.png"));
  const sp<KivoImage> image = KivoImage::makeWithContentsOfFile("marker.png");
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width(), 19);
  ASSERT_EQ(image->height(), 19);
  // Box cell (9, 9) is the lethal cell, image row 18 - 9.
  const uint8_t* lethal = image->row(9) + 9 * 4;
  EXPECT_EQ(lethal[0], 255);
  EXPECT_EQ(lethal[1], 0);
  EXPECT_EQ(lethal[2], 0);
  // Box row 1 (costmap row 2, 8 cells below) is marked 1; box row 0, 9
  // cells below and the image's last row, is not marked.
  const uint8_t* near = image->row(17) + 9 * 4;
  EXPECT_EQ(near[0], 128);
  EXPECT_EQ(near[1], 255);
  EXPECT_EQ(near[2], 128);
  const uint8_t* far = image->row(18) + 9 * 4;
  EXPECT_EQ(far[0], 255);
  EXPECT_EQ(far[1], 255);
  EXPECT_EQ(far[2], 255);
}

}  // namespace
}  // namespace quor
