#include "graphics/narrow_passage_mark_item.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>

#include "graphics/grid_cell_texts.h"
#include "graphics/grid_image_converter.h"
#include "narrow_passage/narrow_passage_finder.h"

namespace {

// Cell values of the mark image: 1 passage, 2 ridge.
QVector<QRgb> markColorTable() {
  QVector<QRgb> table(256, qRgba(0, 0, 0, 0));
  table[1] = qRgba(128, 128, 0, 128);
  table[2] = qRgba(128, 128, 0, 255);
  return table;
}

constexpr qreal kValuesLevelOfDetail = 20;
// No searched costmap is larger (the costmap builders refuse more cells).
constexpr int64_t kMaxCells = int64_t(1) << 28;

}  // namespace

NarrowPassageMarkItem::NarrowPassageMarkItem(QGraphicsItem* parent) : GridPixmapItem(parent) {
  setVisible(false);
}

void NarrowPassageMarkItem::clear() {
  _width = _height = 0;
  _occupancyValues.clear();
  clearGrid();
}

void NarrowPassageMarkItem::setResult(const GridGeometry* geometry, const std::vector<bool>& result,
                                      const quor::NarrowPassageDetails& occupancy) {
  if (geometry == nullptr || geometry->width <= 0 || geometry->height <= 0) {
    clear();
    return;
  }
  _width = geometry->width;
  _height = geometry->height;
  if (geometry->isValid()) {
    setPos(geometry->originX, geometry->originY);
    setScale(geometry->resolution);
  }
  _occupancyValues = occupancy.occupancyValues;

  const int64_t cells = int64_t(_width) * int64_t(_height);
  if (cells > kMaxCells) {
    clear();
    return;
  }
  const int64_t marked = std::min<int64_t>(int64_t(result.size()), cells);
  const std::vector<bool>& ridge = occupancy.ridgeCells;
  std::vector<uint8_t> marks(size_t(cells), 0);
  for (int64_t i = 0; i < marked; ++i) {
    if (i < int64_t(ridge.size()) && ridge[size_t(i)])
      marks[size_t(i)] = 2;
    else if (result[size_t(i)])
      marks[size_t(i)] = 1;
  }
  const int width = _width;
  const int height = _height;
  showGrid(width, height, [&](const QRect& window) {
    // The grey-level conversion copies the bytes; the mark colours replace
    // its format afterwards.
    QImage image = GridImageConverter(kImageKindGrey)
                       .convertRegion(marks.data(), marks.size(), width, height, window);
    if (image.isNull())
      return image;
    image.reinterpretAsFormat(QImage::Format_Indexed8);
    image.setColorTable(markColorTable());
    return image;
  });
}

void NarrowPassageMarkItem::setShowOccupancyValues(bool show) {
  if (show == _showOccupancyValues)
    return;
  _showOccupancyValues = show;
  update();
}

void NarrowPassageMarkItem::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
  paintGrid(painter);
  if (!_showOccupancyValues || _width <= 0 || _height <= 0)
    return;
  if (QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()) <
      kValuesLevelOfDetail)
    return;
  const int width = _width;
  drawGridCellTexts(painter, _width, _height, [&](int x, int y, QColor* color) {
    const size_t index = size_t(int64_t(y) * width + x);
    if (index >= _occupancyValues.size())
      return QString();
    *color = Qt::black;
    return QString::number(_occupancyValues[index]);
  });
}
