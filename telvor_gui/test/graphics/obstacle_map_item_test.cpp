#include "graphics/obstacle_map_item.h"

#include <gtest/gtest.h>

#include <memory>

#include "costmap/costmap_2d.h"
#include "graphics/item_render.h"

namespace {

using telvor_test::renderItem;
using telvor_test::yUpView;

// 4 x 3 cells of 0.5 m at (1, 2); lethal at cell (0, 0), unknown at (3, 2).
std::shared_ptr<quor::Costmap2D> smallCostmap() {
  auto costmap = std::make_shared<quor::Costmap2D>(4, 3, 0.5f, 1.0f, 2.0f, 0);
  costmap->setCost(0, 0, 254);
  costmap->setCost(3, 2, 255);
  return costmap;
}

TEST(ObstacleMapItem, DrawsCellsAtTheirWorldPlaceWithWorldYUp) {
  ObstacleMapItem item;
  item.setCostmap(smallCostmap());
  EXPECT_EQ(item.pos(), QPointF(1, 2));
  EXPECT_DOUBLE_EQ(item.scale(), 0.5);

  // 20 px per metre, world (0, 5) at the top-left pixel.
  const QImage image = renderItem(&item, yUpView(20, QPointF(0, 5)));
  // Cell (0, 0): world x 1..1.5, y 2..2.5, so pixels x 20..30, y 50..60.
  EXPECT_EQ(image.pixel(25, 55), qRgb(255, 0, 0));
  // Cell (0, 2), the top row, is free and clear.
  EXPECT_EQ(image.pixel(25, 35), qRgb(255, 255, 255));
  // Cell (3, 2): x 2.5..3, y 3..3.5, unknown in faint magenta.
  const QRgb unknown = image.pixel(55, 35);
  EXPECT_EQ(qRed(unknown), 255);
  EXPECT_EQ(qBlue(unknown), 255);
  EXPECT_LT(qGreen(unknown), 215);
  EXPECT_GT(qGreen(unknown), 195);
  // Outside the grid nothing is drawn.
  EXPECT_EQ(image.pixel(70, 55), qRgb(255, 255, 255));
}

TEST(ObstacleMapItem, CellBordersShowFromTenPixelsPerCell) {
  ObstacleMapItem item;
  item.setCostmap(std::make_shared<quor::Costmap2D>(2, 2, 1.0f, 0.0f, 0.0f, 0));
  item.setShowCellBorder(true);
  struct Case {
    double pixelsPerCell;
    bool line;
  };
  for (const Case& c : {Case{5, false}, Case{50, true}, Case{200, true}}) {
    SCOPED_TRACE(c.pixelsPerCell);
    const double s = c.pixelsPerCell;
    const QImage image =
        renderItem(&item, yUpView(s, QPointF(0, 2)), QSize(int(2 * s), int(2 * s)));
    // The border between columns 0 and 1 lies at pixel x = s, in blue.
    const QRgb onLine = image.pixel(int(s), int(s / 2));
    const QRgb offLine = image.pixel(int(s / 2), int(s / 2));
    EXPECT_EQ(offLine, qRgb(255, 255, 255));
    if (c.line) {
      EXPECT_EQ(qBlue(onLine), 255);
      EXPECT_LT(qRed(onLine), 255);
    } else {
      EXPECT_EQ(onLine, qRgb(255, 255, 255));
    }
  }
}

TEST(ObstacleMapItem, NoCostmapShowsNothingEvenWithItsOutline) {
  ObstacleMapItem item;
  item.setShowOutline(true);
  item.setCostmap(smallCostmap());
  const QImage outlined = renderItem(&item, yUpView(20, QPointF(0, 5)));
  // The outline runs along the grid's left edge, x = 1 m = pixel 20.
  EXPECT_NE(outlined.pixel(20, 45), qRgb(255, 255, 255));

  item.setCostmap(nullptr);
  EXPECT_TRUE(item.pixmap().isNull());
  EXPECT_FALSE(item.outline().isValid());
  const QImage image = renderItem(&item, yUpView(20, QPointF(0, 5)));
  QImage blank(image.size(), image.format());
  blank.fill(Qt::white);
  EXPECT_EQ(image, blank);
}

TEST(ObstacleMapItem, SameCostmapObjectIsConvertedOnce) {
  ObstacleMapItem item;
  auto first = smallCostmap();
  item.setCostmap(first);
  item.setCostmap(first);
  EXPECT_EQ(item.conversionCount(), 1);
  // The item keeps the costmap it shows, so a costmap made after the
  // caller let go of the first can never pass for it.
  EXPECT_EQ(first.use_count(), 2);
  first.reset();
  auto second = std::make_shared<quor::Costmap2D>(4, 3, 0.5f, 1.0f, 2.0f, 254);
  item.setCostmap(second);
  EXPECT_EQ(item.conversionCount(), 2);
  const QImage image = renderItem(&item, yUpView(20, QPointF(0, 5)));
  EXPECT_EQ(image.pixel(25, 35), qRgb(255, 0, 0));

  // A plain pointer is converted every time.
  item.setCostmap(second.get());
  item.setCostmap(second.get());
  EXPECT_EQ(item.conversionCount(), 4);
}

TEST(ObstacleMapItem, LargeGridsAreDrawnInTilesLikeOnePixmap) {
  auto costmap = std::make_shared<quor::Costmap2D>(5, 3, 1.0f, 0.0f, 0.0f, 0);
  for (int x = 0; x < 5; ++x)
    for (int y = 0; y < 3; ++y)
      costmap->setCost(x, y, (x + y) % 2 ? 254 : 0);
  ObstacleMapItem whole;
  whole.setCostmap(costmap);
  ObstacleMapItem tiled;
  tiled.setMaxTileSide(2);
  tiled.setCostmap(costmap);
  EXPECT_EQ(whole.tileCount(), 0);
  EXPECT_EQ(tiled.tileCount(), 6);
  EXPECT_TRUE(tiled.pixmap().isNull());
  EXPECT_EQ(tiled.boundingRect(), QRectF(0, 0, 5, 3));
  EXPECT_TRUE(tiled.contains(QPointF(4.5, 2.5)));
  EXPECT_FALSE(tiled.contains(QPointF(5.5, 2.5)));
  const QTransform view = yUpView(10, QPointF(-1, 4));
  EXPECT_EQ(renderItem(&tiled, view), renderItem(&whole, view));
}

}  // namespace
