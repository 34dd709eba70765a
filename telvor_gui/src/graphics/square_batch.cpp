/*
 * begin() picks one of two modes from the painter's transform, and add() then queues either
 * item-unit rectangles or device-pixel blocks. _flush() hands each queue to the painter in one
 * call; add() triggers it at kBatch entries and end() for the remainder. The order must be begin,
 * add, end, because begin() saves the painter's state and end() restores it.
 */
#include "graphics/square_batch.h"

#include <QPainter>
#include <cmath>

#include "graphics/pose_item_support.h"

namespace {

// Squares go to the painter in batches of this many.
constexpr size_t kBatch = 4096;

}  // namespace

void SquareBatch::begin(QPainter* painter, qreal side, const QPen& outline, const QBrush& fill) {
  _painter = painter;
  _outline = outline.color();
  _fill = fill;
  _transform = painter->worldTransform();
  // QTransform's types are ordered by complexity, so this takes in identity, translation and
  // scaling but not rotation, shear or projection.
  _inPixels = _transform.type() <= QTransform::TxScale;
  _squares.clear();
  _fills.clear();
  _blocks.clear();
  painter->save();
  if (_inPixels) {
    _half = side * levelOfDetail(painter) / 2.0;
    painter->resetTransform();
    painter->setPen(Qt::NoPen);
    return;
  }
  _half = side / 2.0;
  painter->setPen(outline);
  painter->setBrush(fill);
}

void SquareBatch::add(qreal x, qreal y) {
  if (!_inPixels) {
    _squares.emplace_back(x - _half, y - _half, 2.0 * _half, 2.0 * _half);
    if (_squares.size() >= kBatch)
      _flush();
    return;
  }
  const QPointF centre = _transform.map(QPointF(x, y));
  // First and last pixel column and row of the block.
  const int x0 = int(std::floor(centre.x() - _half));
  const int y0 = int(std::floor(centre.y() - _half));
  const int x1 = int(std::floor(centre.x() + _half));
  const int y1 = int(std::floor(centre.y() + _half));
  const int width = x1 - x0 + 1;
  const int height = y1 - y0 + 1;
  if (width <= 2 || height <= 2) {
    _blocks.emplace_back(x0, y0, width, height);
  } else {
    // With a centre of (10.5, 10.5) and _half 2, x0 is 8 and x1 is 12: the fill is 3 by 3 from 9,
    // and the border takes columns and rows 8 and 12.
    if (_fill.style() != Qt::NoBrush)
      _fills.emplace_back(x0 + 1, y0 + 1, width - 2, height - 2);
    _blocks.emplace_back(x0, y0, width, 1);
    _blocks.emplace_back(x0, y1, width, 1);
    _blocks.emplace_back(x0, y0 + 1, 1, height - 2);
    _blocks.emplace_back(x1, y0 + 1, 1, height - 2);
  }
  if (_blocks.size() >= kBatch)
    _flush();
}

void SquareBatch::end() {
  _flush();
  _painter->restore();
  _painter = nullptr;
}

void SquareBatch::_flush() {
  if (!_squares.empty()) {
    _painter->drawRects(_squares.data(), int(_squares.size()));
    _squares.clear();
  }
  if (!_fills.empty()) {
    _painter->setBrush(_fill);
    _painter->drawRects(_fills.data(), int(_fills.size()));
    _fills.clear();
  }
  if (!_blocks.empty()) {
    _painter->setBrush(_outline);
    _painter->drawRects(_blocks.data(), int(_blocks.size()));
    _blocks.clear();
  }
}
