/*
 * Checks how a grid of 16-bit columns becomes coloured squares in world metres. The helper builds
 * messages of 0.5 m cells at (1, 2), the item turns non-zero columns into rectangles up to a fixed
 * bound, and the tests compare those rectangles, their bounds and rendered pixels. Grids that
 * cannot be drawn must also clear what an earlier grid left.
 */
#include "graphics/voxel_grid_item.h"

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>

#include "graphics/item_render.h"
#include "quor_msgs/voxel_grid_msg.h"

namespace {

using telvor_test::renderItem;
using telvor_test::yUpView;

// Does not match the data length to width times height, so callers can build short or
// negative-sized grids on purpose.
boost::shared_ptr<quor_msgs::VoxelGridMsg> voxelGrid(int width, int height,
                                                     std::vector<uint16_t> columns) {
  auto grid = boost::make_shared<quor_msgs::VoxelGridMsg>();
  grid->resolution = 0.5f;
  grid->width = width;
  grid->height = height;
  grid->origin.position.x = 1.0;
  grid->origin.position.y = 2.0;
  grid->data = std::move(columns);
  return grid;
}

TEST(VoxelGridItem, OccupiedColumnsBecomeSquaresInMetres) {
  VoxelGridItem item;
  // Columns run row by row: index 1 is column 1 of row 0, at x 1 + 0.5 and y 2; index 5 is column
  // 2 of row 1, at (2, 2.5). The value 0x8000 has only its top bit set and still counts as
  // occupied.
  const quor_msgs::VoxelGridMsgConstPtr grid = voxelGrid(3, 2, {0, 1, 0, 0, 0, 0x8000});
  item.setVoxelGrid(grid);
  item.setVoxelGrid(grid);
  EXPECT_EQ(item.conversionCount(), 1);
  ASSERT_EQ(item.rects().size(), 2u);
  EXPECT_EQ(item.rects()[0], QRectF(1.5, 2.0, 0.5, 0.5));
  EXPECT_EQ(item.rects()[1], QRectF(2.0, 2.5, 0.5, 0.5));
  EXPECT_EQ(item.boundingRect(), QRectF(1.5, 2.0, 1.0, 1.0));

  item.setColor(Qt::magenta);
  // 20 px per metre, world (0, 4) at the top-left pixel: the second square
  // (x 2..2.5, y 2.5..3) covers pixels x 40..50, y 20..30.
  const QImage image = renderItem(&item, yUpView(20, QPointF(0, 4)), QSize(80, 80));
  EXPECT_EQ(image.pixel(45, 25), qRgb(255, 0, 255));
  EXPECT_EQ(image.pixel(35, 25), qRgb(255, 255, 255));
}

// A grid as large as a message can be shows its first occupied columns,
// row after row, up to the bound, and counts them all.
TEST(VoxelGridItem, OfMoreOccupiedColumnsThanTheBoundTheFirstOnesShow) {
  const size_t bound = VoxelGridItem::kMaxShownColumns;
  struct Case {
    const char* why;
    size_t occupied;
    size_t shown;
  };
  const Case cases[] = {
      {"at the bound: every column", bound, bound},
      {"one past it: the first ones", bound + 1, bound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Rows of 1000 columns, every other one occupied, after an empty row.
    const int width = 1000;
    // Twice the occupied count, rounded up to whole rows, plus the empty first row: 1500 occupied
    // columns would give 3999 / 1000 = 3 rows and so a height of 4.
    const int height = int((2 * c.occupied + width - 1) / width) + 1;
    std::vector<uint16_t> columns(size_t(width) * size_t(height), 0);
    for (size_t k = 0; k < c.occupied; ++k)
      columns[size_t(width) + 2 * k] = 1;
    VoxelGridItem item;
    item.setVoxelGrid(voxelGrid(width, height, std::move(columns)));
    EXPECT_EQ(item.occupiedColumnCount(), c.occupied);
    ASSERT_EQ(item.rects().size(), c.shown);
    // Column k of the pattern lies at index width + 2k: 0.5 m cells from
    // (1, 2).
    const size_t last = size_t(width) + 2 * (c.shown - 1);
    EXPECT_EQ(item.rects().front(), QRectF(1.0, 2.5, 0.5, 0.5));
    EXPECT_EQ(item.rects().back(), QRectF(1.0 + 0.5 * double(last % size_t(width)),
                                          2.0 + 0.5 * double(last / size_t(width)), 0.5, 0.5));
    // Bounds follow the squares shown, not the occupied columns left out.
    EXPECT_EQ(item.boundingRect().bottom(), item.rects().back().bottom());
  }
}

TEST(VoxelGridItem, ShortNegativeOrEmptyGridsShowNothing) {
  struct Case {
    const char* why;
    boost::shared_ptr<quor_msgs::VoxelGridMsg> grid;
  };
  // The product of -3 and -2 is 6, equal to the data length, so a check of the product alone would
  // let the negative size through.
  const Case cases[] = {
      {"short data", voxelGrid(3, 2, {1, 1, 1, 1, 1})},
      {"negative size", voxelGrid(-3, -2, {1, 1, 1, 1, 1, 1})},
      {"all columns empty", voxelGrid(3, 2, {0, 0, 0, 0, 0, 0})},
      {"null message", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    VoxelGridItem item;
    // A drawable grid goes in first, so that an item left unchanged would fail the checks.
    item.setVoxelGrid(voxelGrid(1, 1, {1}));
    item.setVoxelGrid(c.grid);
    EXPECT_TRUE(item.rects().empty());
    EXPECT_TRUE(item.boundingRect().isEmpty());
    const QImage image = renderItem(&item, yUpView(20, QPointF(0, 4)), QSize(80, 80));
    EXPECT_EQ(image.pixel(45, 25), qRgb(255, 255, 255));
  }
}

}  // namespace
