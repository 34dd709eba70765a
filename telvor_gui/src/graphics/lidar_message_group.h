#pragma once
// LidarMessageGroup: the item group of one lidar message shown on the
// "Lidar" page, holding a square (QGraphicsRectItem) for each point shown
// and, once they are asked for, the lines from the sensor to the points
// (QGraphicsLineItem), in map coordinates (metres).
//
// The squares and lines stay items of their own, with their pens, brushes
// and item data, so that the map view finds them under the cursor or in a
// rubber band; but they carry ItemHasNoContents and the group paints them,
// in a few batched painter calls per look (outline colour and fill) instead
// of one item paint each: a lidar message may hold a hundred thousand
// points. Whoever changes a square's or line's look (a fog mark turning a
// square hollow) tells the group with updateItem().
//
// The group is built detached and handed to the scene at once. GUI thread
// only.

#include <QGraphicsItemGroup>
#include <QRectF>
#include <cstdint>
#include <vector>

#include "graphics/square_batch.h"

class QGraphicsLineItem;
class QGraphicsRectItem;
class QLineF;

class LidarMessageGroup : public QGraphicsItemGroup {
 public:
  LidarMessageGroup();
  ~LidarMessageGroup() override;

  // A new square child that the group paints, in point order; its pen and
  // brush are the caller's to set.
  QGraphicsRectItem* makeSquare(const QRectF& rect);
  // A new line child that the group paints, after the squares; its pen is
  // the caller's to set.
  QGraphicsLineItem* makeLine(const QLineF& line);
  // Repaints where `item` (a square or line of the group) lies.
  void updateItem(const QGraphicsItem* item);

  QRectF boundingRect() const override;
  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
             QWidget* widget = nullptr) override;

 private:
  // The squares of one look, by index.
  struct Look {
    QPen outline;
    QBrush fill;
    std::vector<uint32_t> squares;
  };

  void _include(const QRectF& rect);
  void _paintLines(QPainter* painter, const QRectF& area);
  Look& _lookOf(const QPen& outline, const QBrush& fill);

  std::vector<QGraphicsRectItem*> _squares;
  std::vector<QGraphicsLineItem*> _lines;
  QRectF _bounds;
  // Paint scratch, kept so that repaints allocate little.
  std::vector<Look> _looks;
  std::vector<QLineF> _lineBatch;
  SquareBatch _batch;
};
