/*
 * Checks how polygons in world units become grid cells: as an outline, as one span per row, and as
 * cells written by Costmap2D::fillPolygon. With a resolution of 1 a vertex at 3.5 lies at the
 * centre of cell 3, so expected cells can be read off the coordinates. Output vectors are reused
 * from call to call, so leftovers of an earlier result would show.
 */
#include "collision/span_rasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "costmap/costmap_2d.h"
#include "support/collision_print.h"
#include "support/grid_rows.h"

namespace quor {
namespace {

using Spans = std::vector<CellSpan>;

std::vector<kivo::Point2> square(float lo, float hi) {
  return {{lo, lo}, {hi, lo}, {hi, hi}, {lo, hi}};
}

TEST(SpanRasterizer, OutlineListsEachVertexCellOnce) {
  const std::vector<kivo::Point2> polygon = square(0.5f, 3.5f);
  std::vector<kivo::Point2i> outline;
  tracePolygonOutline(0.0f, 0.0f, 1.0f, polygon.data(), 4, &outline);
  // Each side covers 4 cells and shares its end cells with the next side, so 4 * 4 - 4 = 12 remain
  // when corners count once.
  ASSERT_EQ(outline.size(), 12u);  // the ring of a 4 x 4 block
  EXPECT_EQ(outline.front(), (kivo::Point2i{0, 0}));
  std::set<std::pair<int, int>> distinct;
  for (const kivo::Point2i& c : outline) {
    distinct.insert({c.x, c.y});
    EXPECT_TRUE(c.x == 0 || c.x == 3 || c.y == 0 || c.y == 3);
  }
  EXPECT_EQ(distinct.size(), 12u);

  const kivo::Point2 point{1.5f, 1.5f};
  // The outline still holds the 12 ring cells here, so an empty result means that the call clears
  // its output even when it has nothing to trace.
  tracePolygonOutline(0.0f, 0.0f, 1.0f, &point, 1, &outline);
  EXPECT_TRUE(outline.empty());
  tracePolygonOutline(0.0f, 0.0f, 0.0f, polygon.data(), 4, &outline);
  EXPECT_TRUE(outline.empty());
  const std::vector<kivo::Point2> broken = {{0.5f, 0.5f}, {NAN, 1.0f}, {2.5f, 2.5f}};
  tracePolygonOutline(0.0f, 0.0f, 1.0f, broken.data(), 3, &outline);
  EXPECT_TRUE(outline.empty());
}

TEST(SpanRasterizer, RowSpanCoversConcaveNotch) {
  // A V whose notch comes down to row 1: rows 2 to 4 meet the outline on
  // both arms, and each span still reaches from the left arm to the right.
  const std::vector<kivo::Point2> vee = {
      {0.5f, 0.5f}, {8.5f, 0.5f}, {8.5f, 4.5f}, {4.5f, 1.5f}, {0.5f, 4.5f}};
  const Costmap2D grid(10, 10, 1.0f, 0.0f, 0.0f, 0);
  std::vector<kivo::Point2i> scratch;
  Spans spans;
  rasterizeFootprintSpans(&scratch, grid, vee.data(), int(vee.size()), &spans);
  const Spans expected = {{0, 0, 9}, {1, 0, 9}, {2, 0, 9}, {3, 0, 9}, {4, 0, 9}};
  EXPECT_EQ(spans, expected);
}

TEST(SpanRasterizer, ClipsToGridUnlessUnclipped) {
  const std::vector<kivo::Point2> polygon = square(-2.5f, 2.5f);
  const Costmap2D grid(4, 4, 1.0f, 0.0f, 0.0f, 0);
  std::vector<kivo::Point2i> scratch;
  Spans spans = {{9, 9, 9}};
  rasterizeFootprintSpans(&scratch, grid, polygon.data(), 4, &spans);
  // A span is row, first column and number of cells. The coordinate -2.5 lies in cell -3, so the
  // square covers cells -3 to 2, and clipping leaves columns 0 to 2, a count of 3.
  EXPECT_EQ(spans, (Spans{{0, 0, 3}, {1, 0, 3}, {2, 0, 3}}));

  rasterizeSpansUnclipped(&scratch, 0.0f, 0.0f, 1.0f, polygon.data(), 4, &spans);
  ASSERT_EQ(spans.size(), 6u);
  for (int i = 0; i < 6; ++i)
    EXPECT_EQ(spans[size_t(i)], (CellSpan{i - 3, -3, 6}));

  const std::vector<kivo::Point2> away = square(10.5f, 12.5f);
  // With the polygon wholly off the grid, the six spans of the call before must be gone.
  rasterizeFootprintSpans(&scratch, grid, away.data(), 4, &spans);
  EXPECT_TRUE(spans.empty());
}

TEST(SpanRasterizer, FillPolygonWritesSpanCellsAndOrsAux) {
  Costmap2D grid = test::gridFromRows({
      "......",
      "......",
      "......",
      "......",
  });
  grid.setAuxValue(2, 1, 0x10);
  const std::vector<kivo::Point2> polygon = square(1.5f, 3.5f);
  grid.fillPolygon(polygon.data(), 4, 254, 0x01);
  EXPECT_EQ(test::rowsOfGrid(grid), (std::vector<std::string>{
                                        ".###..",
                                        ".###..",
                                        ".###..",
                                        "......",
                                    }));
  // Aux bits are combined, 0x10 | 0x01 = 0x11, while the cost of the cell is overwritten.
  EXPECT_EQ(grid.getAuxValue(2, 1), 0x11);
  EXPECT_EQ(grid.getAuxValue(1, 3), 0x01);
  EXPECT_EQ(grid.getAuxValue(4, 1), 0x00);
}

}  // namespace
}  // namespace quor
