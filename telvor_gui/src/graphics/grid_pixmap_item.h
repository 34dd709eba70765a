#pragma once
// GridPixmapItem: the common base of the map items that show a grid as a
// picture, one pixmap pixel per cell. Item coordinates are cells; the owner
// places the item at the grid origin and scales it by the resolution.
//
// Picking uses the bounding rectangle, never a mask computed from the
// pixmap's alpha (that would scan every cell of a whole site's map).
//
// A grid is turned into pixmaps once, when it is shown; painting only draws
// them. A grid larger than one pixmap can hold is cut into tiles of at most
// maxTileSide() cells a side, drawn side by side; the item then has an empty
// pixmap() and its bounding rectangle is the whole grid.
//
// conversionCount() counts the grids turned into pixmaps since creation, so
// tests and benchmarks can see that an unchanged input is not converted
// again.
//
// GUI thread only.

#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QPoint>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace quor {
class Costmap2D;
}  // namespace quor

class GridPixmapItem : public QGraphicsPixmapItem {
 public:
  // Makes the image of a window of cells (x, y, width, height); a null
  // image leaves that window empty.
  using TileMaker = std::function<QImage(const QRect& cells)>;

  explicit GridPixmapItem(QGraphicsItem* parent = nullptr);

  QRectF boundingRect() const override;
  QPainterPath shape() const override;
  bool contains(const QPointF& point) const override;

  int conversionCount() const { return _conversionCount; }
  // The largest tile edge in cells (default 8192); at least 1. Grids that
  // fit one pixmap within that edge are drawn from pixmap().
  int maxTileSide() const { return _maxTileSide; }
  void setMaxTileSide(int cells);
  // The number of tiles of the grid shown; 0 while it fits one pixmap or
  // nothing is shown.
  int tileCount() const { return int(_tiles.size()); }

 protected:
  // Shows a width × height grid, made one window at a time by `makeTile`;
  // counts one conversion. A width or height not above 0 shows nothing.
  void showGrid(int width, int height, const TileMaker& makeTile);
  // Shows `size` bytes as a width × height grid in the palette `kind`
  // (grid_image_converter.h); nothing for a short or empty grid.
  void showCells(const uint8_t* data, size_t size, int width, int height, int32_t kind);
  // Moves the item to the costmap's origin scaled by its resolution (when
  // above 0) and shows its costs in the palette `kind`; nothing for null.
  void showCostmap(const quor::Costmap2D* costmap, int32_t kind);
  // Shows nothing (empty pixmap, no tiles); not a conversion.
  void clearGrid();
  // Draws the pixmap or the tiles that the painter's window shows.
  void paintGrid(QPainter* painter) const;

 private:
  struct Tile {
    QPoint cell;
    QPixmap pixmap;
  };

  std::vector<Tile> _tiles;
  QSize _tiledSize;
  int _maxTileSide = 8192;
  int _conversionCount = 0;
};
