#pragma once
// NarrowPassageMarkItem: the result of the narrow-passage search over a
// costmap: passage cells in translucent olive, the ridge cells (the middle
// lines the search grew the passages from) in opaque olive, and from 20
// pixels per cell the ramp value of every visible cell as a number.
//
// Item coordinates are cells of the searched costmap. Created hidden, with
// the values shown; the narrow-passage dialog sets each search's result or
// clears it.
//
// A whole site's result is a picture of tens of megabytes, so it is drawn
// only when it can be seen: a result set while the item is hidden waits
// until the item is shown (the picture is empty until then).
//
// The ramp values come with the result, or from the searched costmap: the
// item then reads the ramp of the cells in sight a block at a time, built
// on the part of the costmap in their reach, and keeps the costmap instead
// of a site's whole ramp.
//
// GUI thread only; owned by the scene.

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "graphics/grid_geometry.h"
#include "graphics/grid_pixmap_item.h"

namespace quor {
class Costmap2D;
struct NarrowPassageDetails;
}  // namespace quor

class NarrowPassageMarkItem : public GridPixmapItem {
 public:
  explicit NarrowPassageMarkItem(QGraphicsItem* parent = nullptr);

  // `geometry` is the searched costmap's (null: nothing shown), `result`
  // one bit per cell and `occupancy` the ramp values and ridge bits, row
  // after row. Cells beyond the shorter of the lists stay unmarked; a grid
  // of more than 2^28 cells (larger than any costmap) shows nothing.
  // Both are taken over, never copied; ramp values that all fit a byte (as
  // they do for any width below 25 m on 5 cm cells) are kept a byte a cell,
  // so a whole site's result holds a quarter of what the search made. A
  // grid of more than maxPixmapCells() is drawn from its bits, which the
  // item then keeps, instead of pictures of four bytes a cell.
  void setResult(const GridGeometry* geometry, std::vector<bool>&& result,
                 quor::NarrowPassageDetails&& occupancy);
  // The searched costmap and the ramp's cell counts (dilation A, ramp B),
  // for the values of a result that came without them; a null costmap
  // leaves the cells without values.
  void setRampSource(std::shared_ptr<const quor::Costmap2D> costmap, int dilationCells,
                     int rampCells);
  void clear();
  // Whether a result waits for the item to be shown.
  bool hasPendingResult() const { return _pending; }

  bool showOccupancyValues() const { return _showOccupancyValues; }
  // The ramp value the item writes in the cell (column, row); empty outside
  // the values.
  QString occupancyValueText(int x, int y) const;
  void setShowOccupancyValues(bool show);

  void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

 protected:
  QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

 private:
  void _showResult();
  // The ramp value of a cell from the costmap, its block of cells read
  // when first asked for; empty when there is no costmap.
  QString _rampSourceText(int x, int y) const;

  std::vector<bool> _result;
  std::vector<bool> _ridgeCells;
  bool _pending = false;
  // One of the two holds the ramp values: bytes when they all fit.
  std::vector<uint8_t> _byteOccupancyValues;
  std::vector<int32_t> _occupancyValues;
  std::shared_ptr<const quor::Costmap2D> _rampCostmap;
  int _dilationCells = 0;
  int _rampCells = 0;
  // Blocks of ramp values read from the costmap, by block column and row.
  mutable std::map<std::pair<int, int>, std::vector<int32_t>> _rampBlocks;
  int32_t _width = 0;
  int32_t _height = 0;
  bool _showOccupancyValues = true;
};
