/*
 * Shows a grid in one of three ways: as the base class's pixmap, as tiles, or from its cells at
 * each paint. showCostmap places the item and passes its bytes to showCells, which either keeps
 * them for painting or has showGrid make pixmaps. _gridSize is set for tiles and cells and empty
 * otherwise, and the geometry methods go by it. A new grid is shown after clearGrid, so at most
 * one of the three holds a picture.
 */
#include "graphics/grid_pixmap_item.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "costmap/costmap_2d.h"
#include "graphics/cell_grid_overlay.h"
#include "graphics/grid_image_converter.h"

GridPixmapItem::GridPixmapItem(QGraphicsItem* parent) : QGraphicsPixmapItem(parent) {
  setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
}

QRectF GridPixmapItem::boundingRect() const {
  if (_gridSize.isEmpty())
    return QGraphicsPixmapItem::boundingRect();
  return QRectF(QPointF(0, 0), QSizeF(_gridSize));
}

QPainterPath GridPixmapItem::shape() const {
  if (_gridSize.isEmpty())
    return QGraphicsPixmapItem::shape();
  QPainterPath path;
  path.addRect(boundingRect());
  return path;
}

bool GridPixmapItem::contains(const QPointF& point) const {
  return boundingRect().contains(point);
}

void GridPixmapItem::setMaxTileSide(int cells) {
  _maxTileSide = std::max(cells, 1);
}

void GridPixmapItem::setMaxPixmapCells(int64_t cells) {
  _maxPixmapCells = std::max<int64_t>(cells, 0);
}

void GridPixmapItem::clearGrid() {
  if (!_gridSize.isEmpty()) {
    // Must come before _gridSize changes, as the scene still needs the old bounding rectangle.
    // setPixmap announces its own change.
    prepareGeometryChange();
    _tiles.clear();
    _pixels = GridPixels();
    _gridSize = QSize();
  }
  setPixmap(QPixmap());
}

void GridPixmapItem::showGrid(int width, int height, TileMaker makeTile, RowColors rowColors) {
  clearGrid();
  if (width <= 0 || height <= 0)
    return;
  ++_conversionCount;
  if (rowColors && int64_t(width) * int64_t(height) > _maxPixmapCells) {
    _showPixels(GridPixels{width, height, std::move(makeTile), std::move(rowColors)});
    return;
  }
  if (width <= _maxTileSide && height <= _maxTileSide &&
      GridImageConverter::fitsOneImage(width, height)) {
    setPixmap(QPixmap::fromImage(makeTile(QRect(0, 0, width, height))));
    return;
  }
  // Too large for one pixmap: tiles that each fit one.
  int side = std::min(_maxTileSide, 8192);
  std::vector<Tile> tiles;
  for (int y = 0; y < height; y += side) {
    for (int x = 0; x < width; x += side) {
      // The last column and row take what is left: a width of 20000 with a side of 8192 gives
      // tiles of 8192, 8192 and 3616 cells.
      const QRect cells(x, y, std::min(side, width - x), std::min(side, height - y));
      QPixmap pixmap = QPixmap::fromImage(makeTile(cells));
      if (!pixmap.isNull())
        tiles.push_back(Tile{cells.topLeft(), std::move(pixmap)});
    }
  }
  // If no window gave an image the item stays cleared, though the conversion has been counted.
  if (tiles.empty())
    return;
  prepareGeometryChange();
  _tiles = std::move(tiles);
  _gridSize = QSize(width, height);
}

void GridPixmapItem::_showPixels(GridPixels pixels) {
  prepareGeometryChange();
  // The size is read before pixels is moved from. Callers have already cleared the item, so no
  // tiles or pixmap remain.
  _gridSize = QSize(pixels.width, pixels.height);
  _pixels = std::move(pixels);
  update();
}

void GridPixmapItem::showCells(const uint8_t* data, size_t size, int width, int height,
                               int32_t kind, std::shared_ptr<const void> owner) {
  if (data == nullptr || !GridImageConverter::holdsGrid(size, width, height)) {
    clearGrid();
    return;
  }
  if (int64_t(width) * int64_t(height) > _maxPixmapCells) {
    clearGrid();
    ++_conversionCount;
    if (!owner) {
      auto copy =
          std::make_shared<std::vector<uint8_t>>(data, data + size_t(width) * size_t(height));
      // The address is taken before the copy is moved into owner, which then keeps the vector
      // alive.
      data = copy->data();
      owner = std::move(copy);
    }
    _showPixels(bytePixels(std::move(owner), data, width, height, kind));
    return;
  }
  const GridImageConverter converter(kind);
  // Capturing by reference is fine here: without row colours showGrid calls the function before it
  // returns and doesn't keep it.
  showGrid(width, height, [&](const QRect& cells) {
    return converter.convertRegion(data, size, width, height, cells);
  });
}

void GridPixmapItem::showCostmap(const quor::Costmap2D* costmap, int32_t kind,
                                 std::shared_ptr<const void> owner) {
  if (costmap == nullptr) {
    clearGrid();
    return;
  }
  // Without a usable resolution the item keeps its earlier position and scale.
  if (costmap->resolution() > 0.0f) {
    setPos(costmap->originX(), costmap->originY());
    setScale(costmap->resolution());
  }
  showCells(costmap->costs(), costmap->costs() ? size_t(costmap->cellCount()) : 0, costmap->sizeX(),
            costmap->sizeY(), kind, std::move(owner));
}

void GridPixmapItem::paintGrid(QPainter* painter) const {
  if (!_pixels.isEmpty()) {
    paintGridPixels(painter, _pixels);
    return;
  }
  if (_tiles.empty()) {
    const QPixmap& whole = pixmap();
    if (!whole.isNull())
      painter->drawPixmap(offset(), whole);
    return;
  }
  const QRectF visible = CellGridOverlay::visibleRect(painter, boundingRect());
  for (const Tile& tile : _tiles) {
    // One pixmap pixel is one cell, so the pixmap's size gives the tile's area in item
    // coordinates, and tiles out of view are skipped.
    const QRectF area(QPointF(tile.cell), QSizeF(tile.pixmap.size()));
    if (area.intersects(visible))
      painter->drawPixmap(tile.cell, tile.pixmap);
  }
}
