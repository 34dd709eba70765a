/*
 * Finds the range of the reached potentials, then gives the base class two callbacks that colour
 * cells on demand, one for whole windows and one for picked columns of a row. paint chooses
 * between that picture and cell texts by zoom. A null _values means nothing is shown, so each
 * early exit of setPotentials resets it together with clearGrid.
 */
#include "graphics/potential_map_item.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <cmath>

#include "graphics/grid_cell_texts.h"
#include "graphics/grid_image_converter.h"

namespace {

// What NavFn leaves in a cell it never reached.
constexpr float kUnreached = 1e10f;
constexpr qreal kValuesLevelOfDetail = 80;

// The marker 1e10 is itself finite, so it needs its own test; counted as reached, it would stretch
// the range and turn ordinary values almost pure blue.
bool reached(float value) {
  return value != kUnreached && std::isfinite(value);
}

}  // namespace

PotentialMapItem::PotentialMapItem(QGraphicsItem* parent) : GridPixmapItem(parent) {}

QRgb PotentialMapItem::colorOf(float value, float minimum, float maximum) {
  // A range of one value would divide by zero below.
  if (minimum == maximum)
    return qRgba(128, 0, 128, 255);
  // For a range of 0 to 100, value 25 gives ratio 0.25 and g = 63, so red 63 and blue 192. The
  // clamp matters because shared values can change after the range was taken.
  const double ratio = (double(value) - minimum) / (double(maximum) - minimum);
  const int g = int(int64_t(std::clamp(ratio, 0.0, 1.0) * 255.0) & 0xff);
  return qRgba(g, 0, 255 - g, 255);
}

bool PotentialMapItem::_isReached(size_t index) const {
  // The size is checked at each read, as the owner may have shortened the shared vector since
  // setPotentials.
  return _values && index < _values->size() && reached((*_values)[index]);
}

void PotentialMapItem::setPotentials(Values values, const GridGeometry& geometry) {
  // A minimum above the maximum marks an empty range, which paint also tests.
  _minimum = 0.0f;
  _maximum = -1.0f;
  if (!geometry.isValid()) {
    // The old values go too: at high zoom they would still be written.
    _values.reset();
    clearGrid();
    return;
  }
  _width = std::max(geometry.width, 0);
  _height = std::max(geometry.height, 0);
  // The product needs 64 bits: 70000 by 70000 cells is 4.9 billion, beyond int32_t.
  const int64_t cells = int64_t(_width) * int64_t(_height);
  if (!values || cells == 0 || int64_t(values->size()) < cells) {
    _values.reset();
    clearGrid();
    return;
  }
  _values = std::move(values);
  const std::vector<float>& shown = *_values;
  bool any = false;
  float minimum = 0.0f;
  float maximum = 0.0f;
  for (int64_t i = 0; i < cells; ++i) {
    const float value = shown[size_t(i)];
    if (!reached(value))
      continue;
    // The first reached value seeds both ends; otherwise the starting 0 would stay the minimum of
    // a field that lies wholly above it.
    minimum = any ? std::min(minimum, value) : value;
    maximum = any ? std::max(maximum, value) : value;
    any = true;
  }
  if (!any) {
    _values.reset();
    clearGrid();
    return;
  }
  _minimum = minimum;
  _maximum = maximum;
  // One item unit is one cell, so the resolution as scale brings cells to scene size.
  setPos(geometry.originX, geometry.originY);
  setScale(geometry.resolution);
  // Both are called again when a field larger than a pixmap is painted:
  // they hold what they read.
  const Values shownValues = _values;
  // Copied to locals so that the callbacks capture values and not this item; the 64-bit width also
  // keeps row * width from overflowing.
  const int64_t width = _width;
  const auto colorAt = [shownValues, width, minimum, maximum](int64_t row, int64_t column) {
    const float value = (*shownValues)[size_t(row * width + column)];
    return reached(value) ? colorOf(value, minimum, maximum) : qRgba(0, 0, 0, 0);
  };
  showGrid(
      _width, _height,
      [colorAt](const QRect& window) {
        QImage image(window.size(), QImage::Format_ARGB32);
        if (image.isNull())
          return image;
        // Image pixels count from the window's corner: pixel 0 of a window starting at column 4096
        // shows column 4096.
        for (int row = 0; row < window.height(); ++row) {
          QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(row));
          for (int column = 0; column < window.width(); ++column)
            line[column] = colorAt(window.y() + row, window.x() + column);
        }
        return image;
      },
      [colorAt](int32_t row, const int32_t* columns, int count, QRgb* out) {
        // Every colour is opaque or clear: premultiplied as it is.
        for (int i = 0; i < count; ++i)
          out[i] = colorAt(row, columns[i]);
      });
}

void PotentialMapItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  if (!_values || _minimum > _maximum)
    return;
  // The world transform includes the item's scale, so this level of detail is pixels per cell, not
  // per metre.
  if (QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()) <
      kValuesLevelOfDetail) {
    paintGrid(painter);
    return;
  }
  const int width = _width;
  drawGridCellTexts(painter, _width, _height, [&](int x, int y, QColor* color) {
    const size_t index = size_t(int64_t(y) * width + x);
    if (!_isReached(index))
      return QString();
    const float value = (*_values)[index];
    *color = QColor::fromRgba(colorOf(value, _minimum, _maximum));
    return QString::number(double(value), 'f', 2);
  });
}
