#pragma once
// LidarMessageGroup: the item group of one lidar message shown on the
// "Lidar" page, holding a square (LidarPointSquare) for each point shown
// and, once they are asked for, the lines from the sensor to the points
// (QGraphicsLineItem), in map coordinates (metres).
//
// The squares and lines stay items of their own, with their pens and
// brushes (and the squares with their points' rows and keys), so that the map view finds them under the cursor or in a
// rubber band; but they carry ItemHasNoContents and the group paints them,
// in a few batched painter calls per look (outline colour and fill) instead
// of one item paint each: a lidar message may hold a hundred thousand
// points. Whoever changes a square's or line's look (a fog mark turning a
// square hollow) tells the group with updateItem(): the group keeps what
// it painted as a picture of the view's pixels (DeviceCoordinateCache),
// painted anew only where it learns of a change. Showing or hiding a
// square or line tells it by itself.
//
// The group is built detached and handed to the scene at once. GUI thread
// only.

#include <QGraphicsItemGroup>
#include <QRectF>
#include <cstdint>
#include <vector>

#include "graphics/square_batch.h"

class QGraphicsLineItem;
class LidarPointSquare;
class QLineF;

class LidarMessageGroup : public QGraphicsItemGroup {
 public:
  LidarMessageGroup();
  ~LidarMessageGroup() override;

  // A square child that the group paints, in point order: after restart()
  // one of the group's squares moved to `rect`, else a new one. Its pen,
  // brush, row and fog mark key are the caller's to set.
  LidarPointSquare* makeSquare(const QRectF& rect);
  // Starts the group over for another message's points: its lines go, and
  // its squares are handed out again by makeSquare, in order, before any
  // new one is made. Moving a square costs a fraction of deleting it and
  // making another in the scene.
  void restart();
  // Deletes the squares that makeSquare did not hand out since restart().
  void dropUnusedSquares();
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

  std::vector<LidarPointSquare*> _squares;
  // Squares handed out since restart(); those past it wait to be reused.
  size_t _usedSquares = 0;
  std::vector<QGraphicsLineItem*> _lines;
  QRectF _bounds;
  // Between restart() and dropUnusedSquares(): the scene was told once
  // that the bounds change.
  bool _growing = false;
  // updateItem calls since the group was last painted.
  int _updatesSincePaint = 0;
  // Paint scratch, kept so that repaints allocate little.
  std::vector<Look> _looks;
  std::vector<QLineF> _lineBatch;
  SquareBatch _batch;
};
