#include "graphics/lidar_message_group.h"

#include <QGraphicsLineItem>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

#include "graphics/group_painted_child.h"
#include "graphics/lidar_point_square.h"

namespace {

// Lines go to the painter in batches of this many.
constexpr size_t kLineBatch = 4096;

// The box of a segment, which is flat for a level or upright one.
QRectF boxOf(const QLineF& segment) {
  return QRectF(segment.p1(), segment.p2()).normalized();
}

// Whether `box` touches `area`, flat boxes included (QRectF::intersects
// wants an overlap of some area).
bool touches(const QRectF& area, const QRectF& box) {
  return box.right() >= area.left() && box.left() <= area.right() && box.bottom() >= area.top() &&
         box.top() <= area.bottom();
}

}  // namespace

LidarMessageGroup::LidarMessageGroup() {
  // The exposed area is the real one, so a repaint of one square walks
  // every square but paints only those in it.
  setFlag(QGraphicsItem::ItemUsesExtendedStyleOption, true);
  // The group paints its children itself. Were its opacity passed on to
  // them, each update of the group would first ask every child whether it
  // ignores it: marking all the points of a large message as fog would
  // take minutes.
  setFlag(QGraphicsItem::ItemDoesntPropagateOpacityToChildren, true);
  // The bounds hold every square and line, so the scene need not index
  // them one by one: it finds them through the group. Adding, moving and
  // dropping a hundred thousand squares then leaves its index alone.
  setFlag(QGraphicsItem::ItemContainsChildrenInShape, true);
  // The view repaints while a long work reports (an export of the message
  // redraws it every few tens of milliseconds): the squares drawn once are
  // kept as a picture of the view's pixels until something of them changes.
  setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

LidarMessageGroup::~LidarMessageGroup() = default;

LidarPointSquare* LidarMessageGroup::makeSquare(const QRectF& rect) {
  _include(rect);
  if (_usedSquares < _squares.size()) {
    LidarPointSquare* square = _squares[_usedSquares++];
    square->setRect(rect);
    return square;
  }
  auto* square = new LidarPointSquare(rect);
  // Set first: a change of look of an item with contents costs more, and
  // the caller gives it its pen and brush next.
  square->setFlag(QGraphicsItem::ItemHasNoContents, true);
  square->setParentItem(this);
  _squares.push_back(square);
  ++_usedSquares;
  return square;
}

void LidarMessageGroup::restart() {
  for (QGraphicsLineItem* line : _lines) {
    delete line;
  }
  _lines.clear();
  // Once for all the squares moved before the scene looks again, not once
  // each time the bounds grow.
  prepareGeometryChange();
  _growing = true;
  _bounds = QRectF();
  _usedSquares = 0;
}

void LidarMessageGroup::dropUnusedSquares() {
  // In the order they were made: the scene keeps the squares in a list of
  // items it does not index, which it searches from the front for each
  // item that goes, so squares deleted from the last cost a walk of the
  // whole list each (seconds for a cloud of a hundred thousand points).
  for (size_t i = _usedSquares; i < _squares.size(); ++i) {
    delete _squares[i];
  }
  _squares.resize(_usedSquares);
  _growing = false;
  // The squares moved since restart() are painted anew.
  update();
}

QGraphicsLineItem* LidarMessageGroup::makeLine(const QLineF& segment) {
  // The kept picture is drawn anew: the first update says so, the others
  // of the same paint cost next to nothing.
  update();
  auto* line = new GroupPaintedChild<QGraphicsLineItem>(segment);
  line->setFlag(QGraphicsItem::ItemHasNoContents, true);
  line->setParentItem(this);
  _lines.push_back(line);
  _include(boxOf(segment));
  return line;
}

void LidarMessageGroup::_include(const QRectF& rect) {
  const QRectF grown = _bounds.isNull() ? rect : _bounds.united(rect);
  if (grown != _bounds) {
    if (!_growing) {
      prepareGeometryChange();
    }
    _bounds = grown;
  }
}

void LidarMessageGroup::updateItem(const QGraphicsItem* item) {
  // Children sit at the group's origin untransformed; a cosmetic outline
  // reaches a pixel beyond the rectangle, which the view's own margin
  // covers. The kept picture is painted anew over each rectangle; past a
  // few of them (all the points marked at once) it is painted anew whole,
  // which costs less than gathering their rectangles.
  constexpr int kMostRectangles = 64;
  if (++_updatesSincePaint > kMostRectangles) {
    update();
    return;
  }
  update(item->boundingRect());
}

QRectF LidarMessageGroup::boundingRect() const {
  return _bounds;
}

LidarMessageGroup::Look& LidarMessageGroup::_lookOf(const QPen& outline, const QBrush& fill) {
  for (Look& look : _looks) {
    if (look.outline == outline && look.fill == fill)
      return look;
  }
  _looks.push_back({outline, fill, {}});
  return _looks.back();
}

void LidarMessageGroup::paint(QPainter* painter, const QStyleOptionGraphicsItem* option,
                              QWidget* widget) {
  Q_UNUSED(widget);
  _updatesSincePaint = 0;
  const QRectF area = option->exposedRect;
  for (Look& look : _looks)
    look.squares.clear();
  // Squares of one look are painted together; a square of the same look
  // as the one before finds its look at once.
  Look* last = nullptr;
  for (uint32_t i = 0; i < _squares.size(); ++i) {
    const QGraphicsRectItem* square = _squares[i];
    if (!square->isVisible() || !touches(area, square->rect()))
      continue;
    const QPen outline = square->pen();
    const QBrush fill = square->brush();
    if (last == nullptr || last->outline != outline || last->fill != fill)
      last = &_lookOf(outline, fill);
    last->squares.push_back(i);
  }
  for (const Look& look : _looks) {
    if (look.squares.empty())
      continue;
    const qreal side = _squares[look.squares.front()]->rect().width();
    _batch.begin(painter, side, look.outline, look.fill);
    for (uint32_t i : look.squares) {
      const QPointF centre = _squares[i]->rect().center();
      _batch.add(centre.x(), centre.y());
    }
    _batch.end();
  }
  _paintLines(painter, area);
}

void LidarMessageGroup::_paintLines(QPainter* painter, const QRectF& area) {
  const QGraphicsLineItem* first = nullptr;
  for (const QGraphicsLineItem* line : _lines) {
    if (line->isVisible()) {
      first = line;
      break;
    }
  }
  if (first == nullptr)
    return;
  painter->save();
  painter->setPen(first->pen());
  _lineBatch.clear();
  for (const QGraphicsLineItem* line : _lines) {
    const QLineF segment = line->line();
    if (!line->isVisible() || !touches(area, boxOf(segment)))
      continue;
    _lineBatch.push_back(segment);
    if (_lineBatch.size() >= kLineBatch) {
      painter->drawLines(_lineBatch.data(), int(_lineBatch.size()));
      _lineBatch.clear();
    }
  }
  if (!_lineBatch.empty())
    painter->drawLines(_lineBatch.data(), int(_lineBatch.size()));
  painter->restore();
}
