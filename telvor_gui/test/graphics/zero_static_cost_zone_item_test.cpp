/*
 * Checks that cells of cost zero are tinted cyan, other cells stay clear, and the same costmap is
 * converted once.
 */
#include "graphics/zero_static_cost_zone_item.h"

#include <gtest/gtest.h>

#include <memory>

#include "costmap/costmap_2d.h"
#include "graphics/item_render.h"

namespace {

using telvor_test::renderItem;
using telvor_test::yUpView;

TEST(ZeroStaticCostZoneItem, ZeroCostCellsInTranslucentCyanOnce) {
  auto costmap = std::make_shared<quor::Costmap2D>(2, 1, 1.0f, 0.0f, 0.0f, 0);
  costmap->setCost(1, 0, 1);
  ZeroStaticCostZoneItem item;
  item.setCostmap(costmap);
  item.setCostmap(costmap);
  EXPECT_EQ(item.conversionCount(), 1);

  const QImage image = renderItem(&item, yUpView(10, QPointF(0, 1)), QSize(20, 10));
  const QRgb zone = image.pixel(5, 5);
  // Cyan takes red away from the white background: 255 * 0.75 is about 191, which is a quarter
  // opacity, with 1 allowed for rounding.
  EXPECT_NEAR(qRed(zone), 191, 1);
  EXPECT_EQ(qGreen(zone), 255);
  EXPECT_EQ(qBlue(zone), 255);
  EXPECT_EQ(image.pixel(15, 5), qRgb(255, 255, 255));

  item.setCostmap(nullptr);
  EXPECT_TRUE(item.pixmap().isNull());
}

}  // namespace
