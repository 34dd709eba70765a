#pragma once
// SquareBatch: paints many small axis-aligned squares of one look (a
// cosmetic outline pen and a fill, Qt::NoBrush for hollow ones) in a few
// painter calls instead of one item paint each. Items that draw thousands
// of points (clouds, lidar scans) feed it the centres of the squares inside
// the exposed area.
//
// Under a scale-only transform (the map view's) each square covers a block
// of whole device pixels: its outline is the block's border, its fill the
// inside (a block of one or two pixels across is all outline). Filling
// those pixel rectangles looks the same as stroking and filling each square
// and costs a fraction of it. Under any other transform the squares are
// stroked and filled as rectangles. Within a batch the fills go first, then
// the outlines.
//
// The scratch buffers are kept between paints, so repaints allocate
// nothing. GUI thread only.

#include <QBrush>
#include <QColor>
#include <QPen>
#include <QRect>
#include <QRectF>
#include <QTransform>
#include <vector>

class QPainter;

class SquareBatch {
 public:
  // Starts squares `side` wide (item units) with the painter's current
  // transform; the painter's state is restored by end().
  void begin(QPainter* painter, qreal side, const QPen& outline, const QBrush& fill);
  // A square centred on (x, y), item coordinates.
  void add(qreal x, qreal y);
  // Paints what is left and restores the painter.
  void end();

 private:
  void _flush();

  QPainter* _painter = nullptr;
  bool _inPixels = false;
  QTransform _transform;
  qreal _half = 0.0;  // half the side: item units, or pixels in pixel mode
  QColor _outline;
  QBrush _fill;
  std::vector<QRectF> _squares;
  std::vector<QRect> _fills;
  std::vector<QRect> _blocks;
};
