#pragma once
// CellGridOverlay: the cell borders and the one-metre grid drawn over a
// grid item. It is a member of the pixmap map items and draws in their item
// coordinates, which are cells (cell (i, j) covers the rectangle
// (i, j, 1, 1)); only what lies in the painter's visible window is drawn.
//
// Cell borders appear from 10 screen pixels per cell and fade in up to 100;
// the metre grid is drawn at every zoom. Lines use a cosmetic copy of the
// painter's pen in `color`. A resolution that is not above 0 means there is
// no grid and nothing is drawn.
//
// GUI thread only.

#include <QColor>
#include <QRectF>
#include <cstdint>

#include "graphics/grid_geometry.h"

class QPainter;

namespace quor {
class Costmap2D;
}  // namespace quor

struct CellGridOverlay {
  int32_t width = 0;
  int32_t height = 0;
  float originX = 0.0f;
  float originY = 0.0f;
  float resolution = 0.0f;
  QColor color = Qt::black;
  QRectF gridRect;
  bool showMeterGrid = false;

  // All geometry 0 for a null costmap or one whose resolution is not above
  // 0.
  void setFromCostmap(const quor::Costmap2D* costmap);
  // The same from a geometry record (null allowed).
  void setGeometry(const GridGeometry* geometry);

  // The cell borders, then the metre grid when showMeterGrid is set, over
  // the part of the grid that the painter's window shows.
  void draw(QPainter* painter) const;
  // `visible` in cells, already clipped to gridRect.
  void drawCellBorders(QPainter* painter, const QRectF& visible) const;
  void drawMeterGrid(QPainter* painter, const QRectF& visible) const;

  // The painter's window mapped back into item coordinates, clipped to
  // `bounds`; empty when the world transform cannot be inverted.
  static QRectF visibleRect(const QPainter* painter, const QRectF& bounds);
};
