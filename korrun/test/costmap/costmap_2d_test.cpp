/*
 * Pins down the cell arithmetic of Costmap2D: conversions between world and cells, copying and
 * merging between grids, moving the origin, and drawing and filling shapes. Small grids are
 * written and compared as text, where the first string is the row with the highest y and the last
 * is row 0, so a picture reads like a map. Within a test, later checks often start from the state
 * that earlier calls left, so their order matters.
 */
#include "costmap/costmap_2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "polyline/kivo_polyline.h"
#include "support/grid_rows.h"

namespace quor {
namespace {

using test::gridFromRows;
using test::rowsOfGrid;
using Rows = std::vector<std::string>;
using Cells = std::vector<kivo::Point2i>;

// Keeps order and repeats, so a comparison checks the exact sequence of cells, and gtest can print
// both lists when they differ.
std::vector<std::pair<int, int>> pairs(const Cells& cells) {
  std::vector<std::pair<int, int>> out;
  for (kivo::Point2i c : cells)
    out.emplace_back(c.x, c.y);
  return out;
}

TEST(Costmap2D, NewGridHoldsDefaultCostAndZeroAux) {
  Costmap2D grid(4, 3, 0.05f, 1.0f, 2.0f, 7);
  EXPECT_EQ(grid.sizeX(), 4);
  EXPECT_EQ(grid.sizeY(), 3);
  EXPECT_TRUE(grid.hasAuxLayer());
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      EXPECT_EQ(grid.getCost(x, y), 7);
      EXPECT_EQ(grid.getAuxValue(x, y), 0);
    }

  // A default-constructed grid has no cells and a null cost pointer, yet it reports an aux layer.
  // Reads fall back to a default cost of 0 and writes return false.
  Costmap2D empty;
  EXPECT_EQ(empty.sizeX(), 0);
  EXPECT_EQ(empty.costs(), nullptr);
  EXPECT_TRUE(empty.hasAuxLayer());
  EXPECT_EQ(empty.getCost(0, 0), 0);
  EXPECT_FALSE(empty.setCost(0, 0, 1));

  // A negative width gives an empty grid instead of a huge allocation, and the default cost of 9
  // still answers reads.
  Costmap2D negative(-3, 5, 1.0f, 0.0f, 0.0f, 9);
  EXPECT_EQ(negative.sizeX(), 0);
  EXPECT_EQ(negative.getCost(0, 0), 9);
}

TEST(Costmap2D, AccessOutsideTheGridGivesDefaultsAndFalse) {
  Costmap2D grid(3, 2, 1.0f, 0.0f, 0.0f, 200);
  EXPECT_EQ(grid.getCost(-1, 0), 200);
  EXPECT_EQ(grid.getCost(3, 0), 200);
  EXPECT_EQ(grid.getCost(0, 2), 200);
  EXPECT_FALSE(grid.setCost(3, 0, 1));
  EXPECT_FALSE(grid.setCost(0, -1, 1));
  EXPECT_FALSE(grid.setAuxValue(-1, 0, 1));
  EXPECT_EQ(grid.getAuxValue(5, 5), 0);
  EXPECT_EQ(grid.getCostAtWorld(-0.5f, 0.5f), 200);
  // NaN belongs to no cell, so the read falls back to the default cost and the write below is
  // refused.
  EXPECT_EQ(grid.getCostAtWorld(NAN, 0.5f), 200);
  EXPECT_FALSE(grid.setCostAtWorld(0.5f, NAN, 1));

  EXPECT_TRUE(grid.setCostAtWorld(2.5f, 1.5f, 42));
  EXPECT_EQ(grid.getCost(2, 1), 42);
  EXPECT_TRUE(grid.setAuxValueAtWorld(2.5f, 1.5f, 3));
  EXPECT_EQ(grid.getAuxValueAtWorld(2.5f, 1.5f), 3);

  grid.setHasAuxLayer(false);
  EXPECT_EQ(grid.auxValues(), nullptr);
  EXPECT_EQ(grid.getAuxValue(2, 1), 0);
  EXPECT_FALSE(grid.setAuxValue(2, 1, 3));
  // Dropping the layer discards its values: turned on again, it starts at zero, and the 3 stored
  // at (2, 1) does not come back.
  grid.setHasAuxLayer(true);
  EXPECT_EQ(grid.getAuxValue(2, 1), 0);
  EXPECT_TRUE(grid.setAuxValue(2, 1, 3));
}

// A grid made without aux layer reads and writes as one that dropped it.
TEST(Costmap2D, AGridMadeWithoutAuxHasItsCostsOnly) {
  const std::shared_ptr<Costmap2D> grid = Costmap2D::makeWithoutAux(3, 2, 0.5f, 1.0f, 2.0f, 200);
  ASSERT_TRUE(grid);
  EXPECT_FALSE(grid->hasAuxLayer());
  EXPECT_EQ(grid->auxValues(), nullptr);
  EXPECT_EQ(grid->sizeX(), 3);
  EXPECT_EQ(grid->sizeY(), 2);
  EXPECT_FLOAT_EQ(grid->resolution(), 0.5f);
  EXPECT_FLOAT_EQ(grid->originX(), 1.0f);
  EXPECT_FLOAT_EQ(grid->originY(), 2.0f);
  EXPECT_EQ(grid->defaultCost(), 200);
  // All six costs must be filled with the default, as in a grid made by the ordinary constructor.
  EXPECT_EQ(std::vector<uint8_t>(grid->costs(), grid->costs() + 6), std::vector<uint8_t>(6, 200));
  EXPECT_FALSE(grid->setAuxValue(1, 1, 3));
  EXPECT_EQ(grid->getAuxValue(1, 1), 0);
  // Its copies have none either.
  EXPECT_FALSE(Costmap2D(*grid).hasAuxLayer());
  // The window constructor takes the lack of an aux layer from its source as well, not just the
  // plain copy.
  EXPECT_FALSE(Costmap2D(*grid, 2, 2, 1.0f, 2.0f, 0).hasAuxLayer());
}

TEST(Costmap2D, WorldToMapTruncatesInSinglePrecision) {
  Costmap2D grid(10, 8, 0.05f, 0.0f, 0.0f, 0);
  struct Case {
    const char* why;
    float wx, wy;
    bool inside;
    int mx, my;
  };
  const Case cases[] = {
      {"origin", 0.0f, 0.0f, true, 0, 0},
      {"half a cell below the upper x edge", 0.475f, 0.1f, true, 9, 2},
      {"beyond the upper x edge keeps the cell", 0.6f, 0.1f, false, 12, 2},
      {"beyond the upper y edge", 0.1f, 0.4f, false, 2, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // The -7 is a value no case expects, so a call that leaves the outputs alone cannot pass for
    // one that wrote them.
    int mx = -7, my = -7;
    EXPECT_EQ(grid.worldToMap(c.wx, c.wy, &mx, &my), c.inside);
    EXPECT_EQ(mx, c.mx);
    EXPECT_EQ(my, c.my);
  }

  int mx = -7, my = -7;
  // Failure has two forms. Past the upper edge the cell is still written, as in the table above,
  // but below the origin or for NaN the outputs stay untouched. A caller that ignores the result
  // must not rely on them.
  EXPECT_FALSE(grid.worldToMap(-0.01f, 0.1f, &mx, &my));
  EXPECT_FALSE(grid.worldToMap(0.1f, -0.01f, &mx, &my));
  EXPECT_FALSE(grid.worldToMap(NAN, 0.1f, &mx, &my));
  EXPECT_EQ(mx, -7);
  EXPECT_EQ(my, -7);

  // The cases where double arithmetic on the same floats gives one cell
  // less (6 and 19): cells must match what the other deliverable computes.
  Costmap2D large(40, 40, 0.05f, 0.0f, 0.0f, 0);
  EXPECT_EQ(int((double)0.35f / (double)0.05f), 6);
  EXPECT_EQ(int((double)1.0f / (double)0.05f), 19);
  EXPECT_TRUE(large.worldToMap(0.35f, 1.0f, &mx, &my));
  EXPECT_EQ(mx, 7);
  EXPECT_EQ(my, 20);
  // The clamping conversion has to divide in the same precision as worldToMap, or the two would
  // name different cells for the same point.
  large.worldToMapEnforceBounds(0.35f, 1.0f, &mx, &my);
  EXPECT_EQ(mx, 7);
  EXPECT_EQ(my, 20);
}

TEST(Costmap2D, OtherConversions) {
  Costmap2D grid(10, 8, 0.05f, 0.0f, 0.0f, 0);
  int mx = 0, my = 0;
  grid.worldToMapEnforceBounds(-5.0f, -5.0f, &mx, &my);
  EXPECT_EQ(mx, 0);
  EXPECT_EQ(my, 0);
  grid.worldToMapEnforceBounds(5.0f, 5.0f, &mx, &my);
  EXPECT_EQ(mx, 9);
  EXPECT_EQ(my, 7);
  // The upper edge itself is already outside: 0.5 / 0.05 gives cell 10, which is clamped to 9, and
  // 0.4 gives 8, clamped to 7.
  grid.worldToMapEnforceBounds(0.5f, 0.4f, &mx, &my);
  EXPECT_EQ(mx, 9);
  EXPECT_EQ(my, 7);

  // Without bounds the conversion rounds down: -0.01 / 0.05 = -0.2 becomes cell -1, where
  // truncation would give 0 and mix it up with the first cell.
  grid.worldToMapNoBounds(-0.01f, 0.12f, &mx, &my);
  EXPECT_EQ(mx, -1);
  EXPECT_EQ(my, 2);

  float fx = -1.0f, fy = -1.0f;
  EXPECT_TRUE(grid.worldToMapContinuous(0.075f, 0.0f, &fx, &fy));
  EXPECT_FLOAT_EQ(fx, 1.5f);
  EXPECT_FLOAT_EQ(fy, 0.0f);
  // Same two forms of failure as worldToMap: 0.6 m still writes 12, while a point below the origin
  // leaves fx alone.
  EXPECT_FALSE(grid.worldToMapContinuous(0.6f, 0.0f, &fx, &fy));
  EXPECT_FLOAT_EQ(fx, 12.0f);
  fx = -1.0f;
  EXPECT_FALSE(grid.worldToMapContinuous(-0.1f, 0.0f, &fx, &fy));
  EXPECT_EQ(fx, -1.0f);

  float wx = 0.0f, wy = 0.0f;
  // Whole cells map to their centres, (3 + 0.5) * 0.05 = 0.175. The continuous form adds no half
  // cell, so 2.0 maps to the cell corner at 0.1.
  grid.mapToWorld(0, 3, &wx, &wy);
  EXPECT_FLOAT_EQ(wx, 0.025f);
  EXPECT_FLOAT_EQ(wy, 0.175f);
  grid.mapToWorldContinuous(2.0f, 0.5f, &wx, &wy);
  EXPECT_FLOAT_EQ(wx, 0.1f);
  EXPECT_FLOAT_EQ(wy, 0.025f);

  // Distances round up to whole cells: 0.12 / 0.05 = 2.4 gives 3. Negative distances give 0, since
  // the unsigned result cannot hold them.
  EXPECT_EQ(grid.cellDistance(0.12f), 3u);
  EXPECT_EQ(grid.cellDistance(0.1f), 2u);
  EXPECT_EQ(grid.cellDistance(-0.3f), 0u);
  EXPECT_EQ(grid.cellDistance(0.0f), 0u);
}

TEST(Costmap2D, OriginOffsetsAreTheFractionOfACell) {
  Costmap2D grid(2, 2, 0.5f, 1.2f, -0.7f, 0);
  // The offset is in world units, measured from the nearest multiple of the resolution: 1.2 - 2 *
  // 0.5 = 0.2 and -0.7 + 0.5 = -0.2.
  EXPECT_NEAR(grid.originOffsetX(), 0.2f, 1e-6f);
  EXPECT_NEAR(grid.originOffsetY(), -0.2f, 1e-6f);
  // With a resolution of 0 there is no cell to measure against, and the offset is 0 rather than
  // NaN.
  Costmap2D flat(2, 2, 0.0f, 1.2f, -0.7f, 0);
  EXPECT_EQ(flat.originOffsetX(), 0.0f);
  EXPECT_EQ(flat.originOffsetY(), 0.0f);
}

TEST(Costmap2D, CopiesAreDeep) {
  Costmap2D grid = gridFromRows({"12", "34"});
  grid.setAuxValue(1, 1, 5);
  Costmap2D copy(grid);
  copy.setCost(0, 0, 0);
  copy.setAuxValue(1, 1, 6);
  EXPECT_EQ(rowsOfGrid(grid), (Rows{"12", "34"}));
  EXPECT_EQ(grid.getAuxValue(1, 1), 5);
  EXPECT_EQ(rowsOfGrid(copy), (Rows{"12", ".4"}));

  // The target differs in size, resolution and aux layer, so the checks show that assignment
  // replaces all three and not just the costs.
  Costmap2D assigned(1, 1, 2.0f, 0.0f, 0.0f, 0);
  assigned.setHasAuxLayer(false);
  assigned = grid;
  EXPECT_TRUE(assigned.hasAuxLayer());
  EXPECT_EQ(assigned.getAuxValue(1, 1), 5);
  EXPECT_EQ(assigned.resolution(), 1.0f);
  EXPECT_EQ(rowsOfGrid(assigned), (Rows{"12", "34"}));
  Costmap2D& self = assigned;
  // Self-assignment must keep the cells; freeing the old storage before copying would lose them.
  assigned = self;
  EXPECT_EQ(rowsOfGrid(assigned), (Rows{"12", "34"}));
}

TEST(Costmap2D, ResizeResetAndDelete) {
  Costmap2D grid = gridFromRows({"12", "34"}, 1.0f, 0.0f, 0.0f, 9);
  grid.setAuxValue(0, 0, 1);
  grid.resizeMap(3, 1, 0.5f, 1.25f, 0.0f);
  EXPECT_EQ(grid.sizeX(), 3);
  EXPECT_EQ(grid.resolution(), 0.5f);
  // 1.25 / 0.5 = 2.5 rounds to 3, so the offset is 1.25 - 1.5 = -0.25: a half goes away from zero.
  EXPECT_NEAR(grid.originOffsetX(), -0.25f, 1e-6f);
  EXPECT_EQ(rowsOfGrid(grid), (Rows{"***"}));
  // Resizing drops the old costs and fills with the default of 9 given at construction, which the
  // text form shows as '*'.
  EXPECT_EQ(grid.getCost(2, 0), 9);
  EXPECT_EQ(grid.getAuxValue(0, 0), 0);

  Costmap2D region = gridFromRows({"1111", "1111", "1111"}, 1.0f, 0.0f, 0.0f, 0);
  // The upper bounds are exclusive: columns 1 and 2 of rows 0 and 1 are reset, which are the two
  // lower lines of the picture.
  region.resetMapRegion(1, 0, 3, 2);
  EXPECT_EQ(rowsOfGrid(region), (Rows{"1111", "1..1", "1..1"}));
  region.resetMapRegion(-5, 2, 10, 10);
  EXPECT_EQ(rowsOfGrid(region), (Rows{"....", "1..1", "1..1"}));

  region.deleteMaps();
  EXPECT_EQ(region.sizeX(), 0);
  EXPECT_EQ(region.costs(), nullptr);
  EXPECT_EQ(region.getCost(0, 0), 0);
}

TEST(Costmap2D, WindowConstructorCopiesOnlyTheOverlap) {
  const Costmap2D source = gridFromRows({"123456", "234567", "345678", "456789"});
  struct Case {
    const char* why;
    float originX, originY;
    Rows rows;
  };
  const Case cases[] = {
      {"window past the upper corner", 3.0f, 2.0f, {"????", "456?", "567?"}},
      {"origin not on a cell corner", 3.3f, 2.0f, {"????", "456?", "567?"}},
      {"window below the lower corner", -1.0f, -1.0f, {"?345", "?456", "????"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // For an origin of (3, 2), window row 0 is source row 2, "234567", from column 3 on: "567" and
    // then one default cell. An origin of 3.3 picks the same cells.
    const Costmap2D window(source, 4, 3, c.originX, c.originY, 255);
    EXPECT_EQ(rowsOfGrid(window), c.rows);
    // The requested origin is kept as given, 3.3 included, even though the copied cells start at
    // column 3. updateOrigin differs: it moves by whole cells.
    EXPECT_EQ(window.originX(), c.originX);
    EXPECT_EQ(window.resolution(), 1.0f);
    EXPECT_TRUE(window.hasAuxLayer());
    // The same window filled a band of rows at a time, bands past the grid
    // included.
    Costmap2D banded(Costmap2D::Unfilled{}, source, 4, 3, c.originX, c.originY, 255);
    // Bands are half-open and together cover rows 0, 1 and 2. The Unfilled constructor leaves the
    // filling to these calls, so a row that no band covers would have no defined content to
    // compare.
    banded.fillWindowRows(source, -1, 1);
    banded.fillWindowRows(source, 1, 2);
    banded.fillWindowRows(source, 2, 9);
    EXPECT_EQ(rowsOfGrid(banded), c.rows);
    EXPECT_TRUE(std::equal(banded.auxValues(), banded.auxValues() + 12, window.auxValues()));
  }

  Costmap2D withoutAux(source);
  withoutAux.setHasAuxLayer(false);
  EXPECT_FALSE(Costmap2D(withoutAux, 2, 2, 0.0f, 0.0f, 0).hasAuxLayer());
}

TEST(Costmap2D, CopyCellsFromClipsToBothGrids) {
  const Costmap2D source = gridFromRows({"1234", "2345", "3456", "4567"});
  struct Case {
    const char* why;
    CellWindow window;
    kivo::Point2i destination;
    bool copied;
    Rows rows;
  };
  const Case cases[] = {
      {"larger than the destination", {0, 0, 4, 4}, {0, 0}, true, {"234", "345", "456"}},
      {"upper corner to the lower corner", {2, 2, 4, 4}, {-1, -1}, true, {"...", "...", "4.."}},
      {"window reaching below the source", {-2, -2, 1, 1}, {0, 0}, true, {"..4", "...", "..."}},
      {"window outside the source", {5, 5, 7, 7}, {0, 0}, false, {"...", "...", "..."}},
      {"destination outside", {0, 0, 2, 2}, {3, 0}, false, {"...", "...", "..."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    Costmap2D destination(3, 3, 1.0f, 0.0f, 0.0f, 0);
    // Clipping on one side moves the other side along. With the window starting at (-2, -2),
    // source cell (0, 0) still lands on (2, 2) and does not slide to (0, 0). The result is false
    // when no cell is left to copy.
    EXPECT_EQ(destination.copyCellsFrom(source, c.window, c.destination), c.copied);
    EXPECT_EQ(rowsOfGrid(destination), c.rows);
  }
}

TEST(Costmap2D, CopyCellsFromItselfUsesTheOldCells) {
  Costmap2D grid = gridFromRows({"1234", "5678"});
  // Source and destination overlap by one column of shift. A plain forward copy would read cells
  // it had just written and turn "1234" into "1111".
  EXPECT_TRUE(grid.copyCellsFrom(grid, {0, 0, 4, 2}, {1, 0}));
  EXPECT_EQ(rowsOfGrid(grid), (Rows{"1123", "5567"}));
}

TEST(Costmap2D, MergeModesTable) {
  struct Case {
    int mode;
    uint8_t source, destination, result;
  };
  const Case cases[] = {
      {2, 200, 255, 255}, {2, 253, 255, 253}, {2, 254, 255, 254}, {2, 100, 120, 120},
      {2, 120, 100, 120}, {2, 255, 0, 0},     {2, 255, 255, 255}, {2, 0, 0, 0},
      {1, 10, 255, 10},   {1, 10, 20, 20},    {1, 30, 20, 30},    {1, 255, 20, 20},
      {1, 254, 255, 254}, {3, 200, 0, 0},     {0, 200, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.mode << " source " << int(c.source)
                                    << " destination " << int(c.destination));
    Costmap2D source(1, 1, 0.05f, 0.0f, 0.0f, 0);
    Costmap2D destination(1, 1, 0.05f, 0.0f, 0.0f, 0);
    source.setCost(0, 0, c.source);
    source.setAuxValue(0, 0, 2);
    destination.setCost(0, 0, c.destination);
    destination.setAuxValue(0, 0, 1);
    source.mergeInto(destination, {0, 0, 1, 1}, c.mode);
    EXPECT_EQ(destination.getCost(0, 0), c.result);
    // Equal costs count as taken. For mode 2 with 0 over 0 the cost cannot show this, but the aux
    // bits do: 2 | 1 = 3. In mode 2 an unknown destination (255) yields only to 253 and 254, while
    // mode 1 lets any known cost replace it. Modes 0 and 3 change nothing.
    const bool taken =
        (c.mode == 1 && c.source != 255 && (c.destination == 255 || c.source >= c.destination)) ||
        (c.mode == 2 && c.source < 255 &&
         (c.source >= c.destination ||
          (c.destination == 255 && (c.source == 253 || c.source == 254))));
    EXPECT_EQ(destination.getAuxValue(0, 0), taken ? 3 : 1);
  }
}

TEST(Costmap2D, MergePlacesTheSourceByItsOriginAndClipsTheWindow) {
  const Costmap2D source = gridFromRows({"12", "34"}, 1.0f, 3.0f, 1.0f);
  Costmap2D destination(5, 3, 1.0f, 0.0f, 0.0f, 0);
  source.mergeInto(destination, {0, 0, 100, 100}, 2);
  EXPECT_EQ(rowsOfGrid(destination), (Rows{"...12", "...34", "....."}));

  const Costmap2D offEdge = gridFromRows({"12", "34"}, 1.0f, 4.0f, 2.0f);
  Costmap2D clipped(5, 3, 1.0f, 0.0f, 0.0f, 0);
  // Source cell (0, 0) lands on (4, 2), the last cell of the destination, so the other three fall
  // outside and are dropped.
  offEdge.mergeInto(clipped, {-10, -10, 100, 100}, 1);
  EXPECT_EQ(rowsOfGrid(clipped), (Rows{"....3", ".....", "....."}));

  Costmap2D windowed(5, 3, 1.0f, 0.0f, 0.0f, 0);
  // The window is in destination cells with exclusive upper bounds. Only column 4 of rows 0 and 1
  // is open, so just the 4 at (4, 1) gets through.
  source.mergeInto(windowed, {4, 0, 5, 2}, 2);
  EXPECT_EQ(rowsOfGrid(windowed), (Rows{".....", "....4", "....."}));

  Costmap2D coarse(5, 3, 2.0f, 0.0f, 0.0f, 0);
  source.mergeInto(coarse, {0, 0, 5, 3}, 1);
  EXPECT_EQ(rowsOfGrid(coarse), (Rows{".....", ".....", "....."}));
  const Costmap2D fine = gridFromRows({"##"}, 0.05f);
  // Grids of different resolution are not merged. Here the difference is only 0.05, so a generous
  // absolute tolerance would wrongly accept the pair.
  Costmap2D notFine(2, 1, 0.1f, 0.0f, 0.0f, 0);
  fine.mergeInto(notFine, {0, 0, 2, 1}, 2);
  EXPECT_EQ(rowsOfGrid(notFine), (Rows{".."}));
}

TEST(Costmap2D, UpdateOriginKeepsTheCellsThatStayCovered) {
  Costmap2D grid = gridFromRows({"12345", "23456", "34567", "45678"});
  grid.setAuxValue(2, 0, 7);

  // The shift is cut to whole cells: 0.6 and -0.3 both become 0, so neither origin nor cells move.
  // Rounding would have moved the grid by one column.
  grid.updateOrigin(0.6f, -0.3f);
  EXPECT_EQ(grid.originX(), 0.0f);
  EXPECT_EQ(rowsOfGrid(grid), (Rows{"12345", "23456", "34567", "45678"}));

  // The shift is 2 columns and -1 row, and the origin becomes 2.0, not 2.2, so that kept cells
  // stay at their world positions. Aux moves along: the 7 goes from (2, 0) to (0, 1).
  grid.updateOrigin(2.2f, -1.0f);
  EXPECT_EQ(grid.originX(), 2.0f);
  EXPECT_EQ(grid.originY(), -1.0f);
  EXPECT_EQ(rowsOfGrid(grid), (Rows{"456..", "567..", "678..", "....."}));
  EXPECT_EQ(grid.getAuxValue(0, 1), 7);
  EXPECT_EQ(grid.getAuxValue(2, 0), 0);

  // A shift of 5 columns equals the width, so no cell stays covered and both layers are cleared.
  grid.updateOrigin(7.0f, -1.0f);
  EXPECT_EQ(grid.originX(), 7.0f);
  EXPECT_EQ(rowsOfGrid(grid), (Rows{".....", ".....", ".....", "....."}));
  EXPECT_EQ(grid.getAuxValue(0, 1), 0);
}

TEST(Costmap2D, InterpolateGradientPointsDownhill) {
  Costmap2D ramp(6, 6, 0.5f, 0.0f, 0.0f, 0);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 6; ++x)
      ramp.setCost(x, y, uint8_t(10 * x));

  float g[2] = {9.0f, 9.0f};
  EXPECT_TRUE(ramp.interpolateGradient(1.5f, 1.5f, g));
  // Costs rise by 10 per cell of 0.5 m, a slope of 20 per metre. The expected value is twice that,
  // negative because it points towards lower cost.
  EXPECT_FLOAT_EQ(g[0], -40.0f);
  EXPECT_FLOAT_EQ(g[1], 0.0f);

  // A lethal neighbour contributes nothing for its own term.
  Costmap2D blocked(ramp);
  blocked.setCost(1, 2, 254);
  EXPECT_TRUE(blocked.interpolateGradient(1.5f, 1.5f, g));
  EXPECT_FLOAT_EQ(g[0], -35.0f);

  struct Case {
    const char* why;
    float wx, wy;
  };
  const Case refused[] = {
      {"within one cell of the border", 0.3f, 1.5f},
      {"below the origin", -0.1f, 1.5f},
      {"beyond the grid", 3.1f, 1.5f},
      {"near the upper border", 2.6f, 1.5f},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.why);
    // Filled with 9 before each call, so a refusal must write zeros and not merely leave the
    // gradient alone.
    g[0] = g[1] = 9.0f;
    EXPECT_FALSE(ramp.interpolateGradient(c.wx, c.wy, g));
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(g[1], 0.0f);
  }
  Costmap2D lethal(ramp);
  // A lethal cell at (3, 3), where the point itself lies, refuses the gradient, unlike the lethal
  // neighbour above, which only weakens it from 40 to 35.
  lethal.setCost(3, 3, 254);
  g[0] = g[1] = 9.0f;
  EXPECT_FALSE(lethal.interpolateGradient(1.5f, 1.5f, g));
  EXPECT_EQ(g[0], 0.0f);
  EXPECT_EQ(g[1], 0.0f);
}

TEST(Costmap2D, RaytraceLineIsFourConnected) {
  Cells cells;
  Costmap2D::raytraceLine(0, 0, 1, 1, &cells);
  // A diagonal step is split in two, with y first on a tie, so a line has dx + dy + 1 cells and no
  // diagonal gaps.
  EXPECT_EQ(pairs(cells), (std::vector<std::pair<int, int>>{{0, 0}, {0, 1}, {1, 1}}));
  cells.clear();
  Costmap2D::raytraceLine(0, 0, 3, 1, &cells);
  EXPECT_EQ(pairs(cells),
            (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {3, 1}}));
  cells.clear();
  Costmap2D::raytraceLine(2, 2, 2, 2, &cells);
  EXPECT_EQ(pairs(cells), (std::vector<std::pair<int, int>>{{2, 2}}));

  cells.clear();
  // Each segment adds both of its ends, so joints appear twice. The closing segment returns to the
  // start, which is therefore both first and last.
  Costmap2D::raytracePolyline({{0, 0}, {1, 0}, {1, -1}}, &cells, true);
  EXPECT_EQ(pairs(cells), (std::vector<std::pair<int, int>>{
                              {0, 0}, {1, 0}, {1, 0}, {1, -1}, {1, -1}, {1, 0}, {0, 0}}));
  cells.clear();
  Costmap2D::raytracePolyline({}, &cells, true);
  EXPECT_TRUE(cells.empty());
}

TEST(Costmap2D, PolygonOutlineAndFillCells) {
  const Costmap2D grid(10, 10, 1.0f, 0.0f, 0.0f, 0);
  Cells outline;
  grid.polygonOutlineCells({{0, 0}, {3, 2}}, &outline, false);
  // This outline may step diagonally, giving 4 cells where raytraceLine would need 3 + 2 + 1 = 6.
  EXPECT_EQ(pairs(outline), (std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 1}, {3, 2}}));

  const Cells square{{1, 1}, {4, 1}, {4, 3}, {1, 3}};
  outline.clear();
  grid.polygonOutlineCells(square, &outline, true);
  // The sides have 4, 3, 4 and 3 cells with both ends counted, so the four corners are listed
  // twice.
  EXPECT_EQ(outline.size(), 14u);

  Cells filled{{9, 9}};
  grid.polygonFillCells(square, &filled);
  // The fill appends: the old cell stays in front, then come the 14 outline cells sorted by x,
  // then 8 more. These 22 entries name only 12 distinct cells, so users of the list must cope with
  // repeats.
  ASSERT_EQ(filled.size(), 1u + 14u + 8u);
  EXPECT_TRUE(std::is_sorted(filled.begin() + 1, filled.begin() + 15,
                             [](kivo::Point2i a, kivo::Point2i b) { return a.x < b.x; }));
  std::set<std::pair<int, int>> distinct;
  for (size_t i = 1; i < filled.size(); ++i)
    distinct.insert({filled[i].x, filled[i].y});
  std::set<std::pair<int, int>> rectangle;
  for (int y = 1; y <= 3; ++y)
    for (int x = 1; x <= 4; ++x)
      rectangle.insert({x, y});
  EXPECT_EQ(distinct, rectangle);

  Cells none;
  grid.polygonFillCells({{1, 1}, {4, 1}}, &none);
  EXPECT_TRUE(none.empty());
}

TEST(Costmap2D, WorldPolygonInteriorCells) {
  const Costmap2D grid(10, 10, 1.0f, 0.0f, 0.0f, 0);
  Cells interior{{7, 7}};
  grid.worldPolygonInteriorCells({{1.5f, 1.5f}, {5.5f, 1.5f}, {5.5f, 4.5f}, {1.5f, 4.5f}},
                                 &interior);
  // The cells under the outline are left out: the polygon spans columns 1 to 5 and rows 1 to 4,
  // leaving 2 to 4 and 2 to 3. Unlike polygonFillCells, this replaces the old list.
  EXPECT_EQ(pairs(interior),
            (std::vector<std::pair<int, int>>{{2, 2}, {3, 2}, {4, 2}, {2, 3}, {3, 3}, {4, 3}}));

  // One vertex beyond the grid empties the whole result; the polygon is not clipped.
  grid.worldPolygonInteriorCells({{1.5f, 1.5f}, {15.5f, 1.5f}, {5.5f, 4.5f}}, &interior);
  EXPECT_TRUE(interior.empty());
  // A cell is put back so that the call with two vertices is seen to clear the list.
  interior.push_back({1, 1});
  grid.worldPolygonInteriorCells({{1.5f, 1.5f}, {5.5f, 1.5f}}, &interior);
  EXPECT_TRUE(interior.empty());
}

TEST(Costmap2D, DrawPolylineWritesCellsInsideTheGrid) {
  Costmap2D grid(6, 4, 1.0f, 0.0f, 0.0f, 0);
  grid.setAuxValue(0, 0, 1);
  const kivo::Point2 square[] = {{0.5f, 0.5f}, {3.5f, 0.5f}, {3.5f, 2.5f}, {0.5f, 2.5f}};
  EXPECT_TRUE(grid.drawPolyline(*KivoPolyline::make(square, 4, true), 254, 4));
  EXPECT_EQ(rowsOfGrid(grid), (Rows{"......", "####..", "#..#..", "####.."}));
  // The aux value is ORed in, 1 | 4 = 5, and only along the line: cell (1, 1) inside the square
  // keeps cost and aux.
  EXPECT_EQ(grid.getAuxValue(0, 0), 5);
  EXPECT_EQ(grid.getAuxValue(1, 1), 0);
  EXPECT_EQ(grid.getAuxValue(3, 2), 4);

  Costmap2D open(6, 4, 1.0f, 0.0f, 0.0f, 0);
  const kivo::Point2 line[] = {{-2.5f, 3.5f}, {2.5f, 3.5f}, {2.5f, 2.5f}};
  EXPECT_TRUE(open.drawPolyline(*KivoPolyline::make(line, 3, false), 50, 0));
  EXPECT_EQ(rowsOfGrid(open), (Rows{"555...", "..5...", "......", "......"}));

  const kivo::Point2 far[] = {{10.5f, 0.5f}, {12.5f, 3.5f}};
  // The result is true even when nothing lands on the grid, so it does not tell whether cells were
  // written.
  EXPECT_TRUE(open.drawPolyline(*KivoPolyline::make(far, 2, false), 90, 0));
  EXPECT_EQ(rowsOfGrid(open), (Rows{"555...", "..5...", "......", "......"}));
}

TEST(Costmap2D, RemoveIsolatedLethalCells) {
  Costmap2D grid = gridFromRows({"#..##", ".....", "..#..", "#...."});
  grid.removeIsolatedLethalCells();
  // Isolated cells become unknown (255), not free. The two in the left corners show that the grid
  // border does not count as a neighbour, while the adjacent pair stays lethal.
  EXPECT_EQ(rowsOfGrid(grid), (Rows{"?..##", ".....", "..?..", "?...."}));
}

TEST(Costmap2D, FillEnclosedCellsDecidesOnTheOldCosts) {
  Costmap2D grid = gridFromRows({"###..", "#.#..", "#....", "....."});
  grid.fillEnclosedCells();
  // Cell (1, 2) is filled although the cell below it is free, so lethal cells on three sides are
  // enough.
  EXPECT_EQ(rowsOfGrid(grid), (Rows{"###..", "#i#..", "#....", "....."}));

  Costmap2D ring = gridFromRows({"#####", "#.i.#", "#####"});
  ring.fillEnclosedCells();
  EXPECT_EQ(rowsOfGrid(ring), (Rows{"#####", "#iii#", "#####"}));
}

}  // namespace
}  // namespace quor
