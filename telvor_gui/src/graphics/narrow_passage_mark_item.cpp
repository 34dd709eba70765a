/*
 * Turns the bits and numbers of a narrow-passage search into a picture over the map, with numbers
 * on its cells at high zoom. setResult() takes the lists over and marks them pending;
 * _showResult() then builds the picture at once if the item is visible, else itemChange() calls it
 * when the item is shown. Numbers are looked up apart from the picture: in the byte list, then the
 * 32-bit list, then in blocks computed from a costmap. setResult() drops that costmap, so
 * setRampSource() has to come after it.
 */
#include "graphics/narrow_passage_mark_item.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <algorithm>
#include <utility>

#include "costmap/costmap_2d.h"
#include "distance_map/narrow_passage_occupancy_grid_map.h"
#include "graphics/grid_cell_texts.h"
#include "memory/page_release.h"
#include "narrow_passage/narrow_passage_finder.h"

namespace {

// Translucent olive for passage cells, opaque for ridge cells.
const QRgb kEmptyPixel = qRgba(0, 0, 0, 0);
// Premultiplied as the image format wants: 128 * 128 / 255 gives (64, 64, 0) at alpha 128. The
// opaque ridge pixel is the same in both forms.
const QRgb kPassagePixel = qPremultiply(qRgba(128, 128, 0, 128));
const QRgb kRidgePixel = qRgba(128, 128, 0, 255);
// Indexed by ridge bit * 2 + passage bit.
const QRgb kPixels[4] = {kEmptyPixel, kPassagePixel, kRidgePixel, kRidgePixel};

constexpr qreal kValuesLevelOfDetail = 20;
// Ramp values read from a costmap: a block of cells at a time, and so many
// blocks kept (about a screen of cells at the zoom where values show).
constexpr int kRampBlockSide = 64;
// A full cache holds 64 blocks of 64 * 64 four-byte values, 1 MiB.
constexpr size_t kMaxRampBlocks = 64;
// No searched costmap is larger (the costmap builders refuse more cells).
constexpr int64_t kMaxCells = int64_t(1) << 28;

}  // namespace

NarrowPassageMarkItem::NarrowPassageMarkItem(QGraphicsItem* parent) : GridPixmapItem(parent) {
  setVisible(false);
}

void NarrowPassageMarkItem::clear() {
  _width = _height = 0;
  _occupancyValues.clear();
  _byteOccupancyValues.clear();
  setRampSource(nullptr, 0, 0);
  _result.clear();
  _ridgeCells.clear();
  // Keeps a later show from building a picture of the emptied lists.
  _pending = false;
  clearGrid();
}

void NarrowPassageMarkItem::setResult(const GridGeometry* geometry, std::vector<bool>&& result,
                                      quor::NarrowPassageDetails&& occupancy) {
  // The product is taken in 64 bits, since two 32-bit sides could overflow before the limit is
  // tested.
  if (geometry == nullptr || geometry->width <= 0 || geometry->height <= 0 ||
      int64_t(geometry->width) * int64_t(geometry->height) > kMaxCells) {
    clear();
    return;
  }
  _width = geometry->width;
  _height = geometry->height;
  if (geometry->isValid()) {
    setPos(geometry->originX, geometry->originY);
    setScale(geometry->resolution);
  }
  _occupancyValues = std::move(occupancy.occupancyValues);
  _byteOccupancyValues = std::vector<uint8_t>();
  const auto [lowest, highest] =
      std::minmax_element(_occupancyValues.cbegin(), _occupancyValues.cend());
  // An empty list yields cend(), which must not be dereferenced. Values of 0 to 255 go to bytes; a
  // single 256 or -1 keeps the whole list at 32 bits.
  if (lowest != _occupancyValues.cend() && *lowest >= 0 && *highest <= UINT8_MAX) {
    // A site's ramp is hundreds of megabytes: never held twice.
    kivo::drainInto(_occupancyValues.data(), _occupancyValues.size(), &_byteOccupancyValues);
    _occupancyValues = std::vector<int32_t>();
  }
  // Otherwise the last search's costmap would supply numbers for cells this result has no values
  // for.
  setRampSource(nullptr, 0, 0);
  _ridgeCells = std::move(occupancy.ridgeCells);
  _result = std::move(result);
  // A moved-from vector has unspecified contents, so the caller's lists are emptied explicitly.
  occupancy.occupancyValues.clear();
  occupancy.ridgeCells.clear();
  result.clear();
  clearGrid();
  _pending = true;
  if (isVisible())
    _showResult();
}

QVariant NarrowPassageMarkItem::itemChange(GraphicsItemChange change, const QVariant& value) {
  // _pending limits this to one build per result: hiding and showing again finds it false.
  if (change == ItemVisibleHasChanged && value.toBool() && _pending)
    _showResult();
  return GridPixmapItem::itemChange(change, value);
}

void NarrowPassageMarkItem::_showResult() {
  _pending = false;
  const int64_t cells = int64_t(_width) * int64_t(_height);
  const int64_t marked = std::min<int64_t>(int64_t(_result.size()), cells);
  // Ridge bits past the passage bits are ignored: with 100 cells, 80 passage bits and 90 ridge
  // bits, both counts are 80 and cells 80 to 99 stay empty.
  const int64_t ridgeCount = std::min<int64_t>(int64_t(_ridgeCells.size()), marked);
  const int width = _width;
  const std::vector<bool>* result = &_result;
  const std::vector<bool>* ridgeCells = &_ridgeCells;
  const auto pixelAt = [result, ridgeCells, marked, ridgeCount](int64_t i) {
    if (i >= marked)
      return kEmptyPixel;
    const bool ridge = i < ridgeCount && (*ridgeCells)[size_t(i)];
    return kPixels[(unsigned(ridge) << 1) | unsigned(bool((*result)[size_t(i)]))];
  };
  // The first callable fills the image of a window of cells, the second gives the pixels of chosen
  // columns in one row. Both follow the same ridge-over-passage rule and read the member lists in
  // place.
  showGrid(
      _width, _height,
      [result, ridgeCells, marked, ridgeCount, width](const QRect& window) {
        // Premultiplied pixels are what the pixmap keeps, so the picture is
        // written once and handed over without another conversion.
        QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
          return image;
        for (int row = 0; row < window.height(); ++row) {
          auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
          const int64_t first = (int64_t(window.y()) + row) * width + window.x();
          const int64_t last = first + window.width();
          // Splits the row into three runs without a test per cell. For cells 310 to 329 with
          // marked 320 and ridgeCount 315, both bits are read up to 314, the passage bit alone up
          // to 319, and the rest is empty.
          const int64_t markedEnd = std::clamp<int64_t>(marked, first, last);
          const int64_t ridgeEnd = std::clamp<int64_t>(ridgeCount, first, last);
          // Two bits per cell pick the pixel: the ridge bit wins over the
          // passage bit.
          auto bit = result->cbegin() + std::min(first, marked);
          // A row may start beyond the list; the iterator then stops at its end, as moving past it
          // is undefined even if never read.
          auto ridgeBit = ridgeCells->cbegin() + std::min(first, ridgeCount);
          int64_t i = first;
          for (; i < ridgeEnd; ++i, ++bit, ++ridgeBit, ++line)
            *line = kPixels[(unsigned(bool(*ridgeBit)) << 1) | unsigned(bool(*bit))];
          for (; i < markedEnd; ++i, ++bit, ++line)
            *line = kPixels[unsigned(bool(*bit))];
          for (; i < last; ++i, ++line)
            *line = kEmptyPixel;
        }
        return image;
      },
      [pixelAt, width](int32_t row, const int32_t* columns, int count, QRgb* out) {
        const int64_t first = int64_t(row) * width;
        for (int i = 0; i < count; ++i)
          out[i] = pixelAt(first + columns[i]);
      });
  // A picture holds what the bits said; a grid too large for pictures is
  // drawn from them (two bits a cell where a picture takes four bytes).
  if (!drawsFromCells()) {
    // A fresh vector gives the memory back, where clear() would keep the capacity.
    _result = std::vector<bool>();
    _ridgeCells = std::vector<bool>();
  }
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
  // An item unit is a cell, so this is pixels per cell: 0.05 m cells at 400 pixels per metre give
  // exactly 20, and the numbers show.
  if (QStyleOptionGraphicsItem::levelOfDetailFromTransform(painter->worldTransform()) <
      kValuesLevelOfDetail)
    return;
  drawGridCellTexts(painter, _width, _height, [&](int x, int y, QColor* color) {
    *color = Qt::black;
    return occupancyValueText(x, y);
  });
}

void NarrowPassageMarkItem::setRampSource(std::shared_ptr<const quor::Costmap2D> costmap,
                                          int dilationCells, int rampCells) {
  _rampCostmap = std::move(costmap);
  _dilationCells = dilationCells;
  _rampCells = rampCells;
  // The kept blocks were computed from the former costmap and cell counts.
  _rampBlocks.clear();
  update();
}

QString NarrowPassageMarkItem::occupancyValueText(int x, int y) const {
  if (x < 0 || y < 0 || x >= _width || y >= _height)
    return QString();
  const size_t index = size_t(int64_t(y) * _width + x);
  if (index < _byteOccupancyValues.size())
    return QString::number(_byteOccupancyValues[index]);
  if (index < _occupancyValues.size())
    return QString::number(_occupancyValues[index]);
  return _rampSourceText(x, y);
}

QString NarrowPassageMarkItem::_rampSourceText(int x, int y) const {
  if (!_rampCostmap || x >= _rampCostmap->sizeX() || y >= _rampCostmap->sizeY())
    return QString();
  // Cell (130, 70) lies in block (2, 1), at column 2 and row 6 of it, so its value is at 6 * 64 +
  // 2 = 386.
  const std::pair<int, int> block(x / kRampBlockSide, y / kRampBlockSide);
  auto found = _rampBlocks.find(block);
  if (found == _rampBlocks.end()) {
    // A full cache is emptied whole; the blocks still in sight are computed again as their cells
    // are asked for.
    if (_rampBlocks.size() >= kMaxRampBlocks)
      _rampBlocks.clear();
    found = _rampBlocks
                .emplace(block, quor::narrowPassageRampWithin(
                                    *_rampCostmap, _dilationCells, _rampCells,
                                    block.first * kRampBlockSide, block.second * kRampBlockSide,
                                    kRampBlockSide, kRampBlockSide))
                .first;
  }
  const int column = x - block.first * kRampBlockSide;
  const int row = y - block.second * kRampBlockSide;
  return QString::number(found->second[size_t(row * kRampBlockSide + column)]);
}
