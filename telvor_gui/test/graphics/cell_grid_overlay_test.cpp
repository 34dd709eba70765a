#include "graphics/cell_grid_overlay.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "costmap/costmap_2d.h"
#include "graphics/item_render.h"

namespace {

// Draws the overlay of a 10 x 10 grid of 0.5 m cells at (-1, -1) in item
// coordinates (cells) at `pixelsPerCell`, the grid's top-left cell at
// pixel (0, 0).
QImage drawOverlay(const CellGridOverlay& overlay, double pixelsPerCell) {
  QImage image(int(10 * pixelsPerCell), int(10 * pixelsPerCell), QImage::Format_ARGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.setWorldTransform(QTransform(pixelsPerCell, 0, 0, -pixelsPerCell, 0, 10 * pixelsPerCell));
  overlay.draw(&painter);
  return image;
}

CellGridOverlay halfMetreOverlay() {
  CellGridOverlay overlay;
  const GridGeometry geometry{10, 10, -1.0f, -1.0f, 0.5f};
  overlay.setGeometry(&geometry);
  overlay.showMeterGrid = true;
  return overlay;
}

TEST(CellGridOverlay, OnlyTheMeterGridBelowTenPixelsPerCell) {
  const QImage image = drawOverlay(halfMetreOverlay(), 5);
  // World x = 0 m is cell 2, pixel column 10; cell border 1 at column 5
  // is not drawn.
  EXPECT_NE(image.pixel(10, 22), qRgb(255, 255, 255));
  EXPECT_EQ(image.pixel(5, 22), qRgb(255, 255, 255));
  // World y = 0 m is cell row 2, 10 px above the bottom.
  EXPECT_NE(image.pixel(22, 40), qRgb(255, 255, 255));
}

TEST(CellGridOverlay, CellBordersJoinAtHighZoomButNotOnBoundaryZero) {
  const QImage image = drawOverlay(halfMetreOverlay(), 20);
  EXPECT_NE(image.pixel(20, 30), qRgb(255, 255, 255)) << "border between cells 0 and 1";
  EXPECT_EQ(image.pixel(0, 30), qRgb(255, 255, 255)) << "boundary 0 is never drawn";
  EXPECT_EQ(image.pixel(30, 30), qRgb(255, 255, 255)) << "inside a cell";
}

TEST(CellGridOverlay, NoGridWithoutAPositiveResolution) {
  CellGridOverlay overlay = halfMetreOverlay();
  const GridGeometry flat{10, 10, 0.0f, 0.0f, 0.0f};
  overlay.setGeometry(&flat);
  EXPECT_EQ(overlay.gridRect, QRectF(0, 0, 0, 0));
  QImage blank(200, 200, QImage::Format_ARGB32);
  blank.fill(Qt::white);
  EXPECT_EQ(drawOverlay(overlay, 20), blank);

  quor::Costmap2D costmap(3, 4, 0.1f, 2.0f, 1.0f, 0);
  overlay.setFromCostmap(&costmap);
  EXPECT_EQ(overlay.gridRect, QRectF(0, 0, 3, 4));
  EXPECT_FLOAT_EQ(overlay.originX, 2.0f);
  overlay.setFromCostmap(nullptr);
  EXPECT_EQ(overlay.width, 0);
}

TEST(CellGridOverlay, AbsurdResolutionsDrawNoFloodOfLines) {
  CellGridOverlay overlay;
  const GridGeometry huge{10, 10, 0.0f, 0.0f, 1e9f};
  overlay.setGeometry(&huge);
  overlay.showMeterGrid = true;
  // Ten billion metre lines would hang the view; none are drawn.
  const QImage image = drawOverlay(overlay, 5);
  EXPECT_EQ(image.pixel(22, 22), qRgb(255, 255, 255));
}

}  // namespace
