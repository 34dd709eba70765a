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
// A grid with more cells than maxPixmapCells() is not turned into pixmaps
// at all when its cells can be read again (a grid of bytes, or one whose
// owner gives the colours of its cells): a pixmap takes four bytes a cell,
// a site's costmap can have hundreds of millions of cells. The item keeps
// the grid's cells instead (shared with their owner, or copied when the
// owner keeps nothing) and each paint converts only the part in view
// (grid_cell_painter.h).
//
// conversionCount() counts the grids shown since creation, so tests and
// benchmarks can see that an unchanged input is not converted again.
//
// GUI thread only.

#include <QGraphicsPixmapItem>
#include <QPixmap>
#include <QPoint>
#include <QRgb>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "graphics/grid_cell_painter.h"

namespace quor {
class Costmap2D;
}  // namespace quor

class GridPixmapItem : public QGraphicsPixmapItem {
 public:
  // Makes the image of a window of cells (x, y, width, height); a null
  // image leaves that window empty.
  using TileMaker = std::function<QImage(const QRect& cells)>;
  // Writes the premultiplied colours of the cells (columns[i], row),
  // i < count.
  using RowColors = std::function<void(int32_t row, const int32_t* columns, int count, QRgb* out)>;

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
  // Grids with more cells than this are drawn from their cells.
  // Up to 4096 x 4096 cells, the pixmaps of a grid take at most 64 MiB.
  static constexpr int64_t kDefaultMaxPixmapCells = int64_t(1) << 24;
  int64_t maxPixmapCells() const { return _maxPixmapCells; }
  void setMaxPixmapCells(int64_t cells);
  // Whether the grid shown is drawn from its cells.
  bool drawsFromCells() const { return !_pixels.isEmpty(); }

 protected:
  // Shows a width × height grid, made one window at a time by `makeTile`;
  // counts one conversion. A width or height not above 0 shows nothing.
  // With `rowColors` a grid above maxPixmapCells() is drawn from its cells:
  // both functions are then kept, and called when the item is painted.
  void showGrid(int width, int height, TileMaker makeTile, RowColors rowColors = nullptr);
  // Shows `size` bytes as a width × height grid in the palette `kind`
  // (grid_image_converter.h); nothing for a short or empty grid. `owner`
  // keeps the bytes alive for as long as the item draws from them (a grid
  // above maxPixmapCells()); without one such a grid is copied.
  void showCells(const uint8_t* data, size_t size, int width, int height, int32_t kind,
                 std::shared_ptr<const void> owner = nullptr);
  // Moves the item to the costmap's origin scaled by its resolution (when
  // above 0) and shows its costs in the palette `kind`; nothing for null.
  // `owner` as for showCells, usually the costmap's own shared pointer.
  void showCostmap(const quor::Costmap2D* costmap, int32_t kind,
                   std::shared_ptr<const void> owner = nullptr);
  // Shows nothing (empty pixmap, no tiles); not a conversion.
  void clearGrid();
  // Draws the pixmap, the tiles or the cells that the painter's window
  // shows.
  void paintGrid(QPainter* painter) const;

 private:
  struct Tile {
    QPoint cell;
    QPixmap pixmap;
  };

  void _showPixels(GridPixels pixels);

  std::vector<Tile> _tiles;
  // The grid's size while it is drawn in tiles or from its cells; empty
  // while it is drawn from pixmap().
  QSize _gridSize;
  int _maxTileSide = 8192;
  int64_t _maxPixmapCells = kDefaultMaxPixmapCells;
  GridPixels _pixels;
  int _conversionCount = 0;
};
