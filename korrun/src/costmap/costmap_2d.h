#pragma once
// quor::Costmap2D: a rectangle of one-byte costs (see cost_values.h) in
// row-major order, the grid every map, costmap and planner of the system
// works on.
//
// Cell (x, y) is stored at index x + y * sizeX; row 0 is the lowest world y.
// The grid lies in the map frame: originX/originY (metres) is the world
// position of the lower-left corner of cell (0, 0) and resolution the cell
// edge in metres. Every cell outside the rectangle reads as defaultCost.
// An optional second byte per cell, the aux layer, travels with the costs
// through copies, windows, merges and shifts.
//
// All metre/cell arithmetic is done in single precision exactly as written
// in each operation: other deliverables compare cells computed the same way,
// and double arithmetic truncates some distances one cell lower (0.35 m at
// 0.05 m/cell is cell 7 in float and cell 6 in double).
//
// Operations outside the grid never fail loudly: reads give defaultCost (0
// for the aux layer), writes return false, conversions return false. A
// coordinate that is not a number counts as outside.
//
// The grid owns its arrays; copies are deep. No locking: one thread at a
// time.

#include <cstdint>
#include <memory>
#include <vector>

#include "costmap/cell_window.h"
#include "costmap/cost_values.h"
#include "geometry/point2.h"

class KivoPolyline;

namespace quor {

class Costmap2D {
 public:
  // Merge modes of mergeInto.
  static constexpr int kMergeKnownOverUnknown = 1;
  static constexpr int kMergeObstaclesOverUnknown = 2;

  // 0 x 0 cells, resolution, origin and default cost 0, aux layer on but
  // no arrays.
  Costmap2D();
  // Costs filled with defaultCost, aux layer present and zeroed. A negative
  // size counts as 0.
  Costmap2D(int sizeX, int sizeY, float resolution, float originX, float originY,
            uint8_t defaultCost);
  // The same grid without aux layer, which is never allocated: a grid of
  // hundreds of millions of cells takes one byte a cell, not for a moment
  // two.
  static std::shared_ptr<Costmap2D> makeWithoutAux(int sizeX, int sizeY, float resolution,
                                                   float originX, float originY,
                                                   uint8_t defaultCost);
  // A sizeX x sizeY window of source at the given origin, with source's
  // resolution and aux layer presence, filled with defaultCost (aux 0) where
  // the source does not reach. The window starts at the source cell holding
  // the centre of the new cell (0, 0); the origin is kept exactly as given,
  // not snapped to the source's cell corners.
  Costmap2D(const Costmap2D& source, int sizeX, int sizeY, float originX, float originY,
            uint8_t defaultCost);
  // The same window with no cell set yet, its memory not even touched: for
  // a grid of hundreds of millions of cells that its maker fills a band of
  // rows at a time (fillWindowRows), with a report between bands. Every row
  // must be filled before the grid is read.
  struct Unfilled {};
  Costmap2D(Unfilled, const Costmap2D& source, int sizeX, int sizeY, float originX, float originY,
            uint8_t defaultCost);
  Costmap2D(const Costmap2D& other);
  Costmap2D& operator=(const Costmap2D& other);
  virtual ~Costmap2D();

  int sizeX() const { return _sizeX; }
  int sizeY() const { return _sizeY; }
  float resolution() const { return _resolution; }
  float originX() const { return _originX; }
  float originY() const { return _originY; }
  uint8_t defaultCost() const { return _defaultCost; }
  // The part of the origin that is not a whole multiple of the resolution;
  // 0 when the resolution is not positive.
  float originOffsetX() const { return _originOffsetX; }
  float originOffsetY() const { return _originOffsetY; }
  // The world extent of the grid in metres.
  float sizeInMetersX() const { return float(_sizeX) * _resolution; }
  float sizeInMetersY() const { return float(_sizeY) * _resolution; }
  // sizeX * sizeY bytes, or null for an empty grid.
  uint8_t* costs() { return _costs.get(); }
  const uint8_t* costs() const { return _costs.get(); }
  bool hasAuxLayer() const { return _hasAuxLayer; }
  // The aux bytes (same indexing as the costs); null without aux layer.
  uint8_t* auxValues() { return _aux.get(); }
  const uint8_t* auxValues() const { return _aux.get(); }
  int64_t cellCount() const { return int64_t(_sizeX) * int64_t(_sizeY); }
  int cellIndex(int mx, int my) const { return mx + my * _sizeX; }
  bool contains(int mx, int my) const { return mx >= 0 && my >= 0 && mx < _sizeX && my < _sizeY; }

  // World (metres) to cell by truncation. False, outputs untouched, when the
  // point lies below the origin; otherwise the cell is written and the
  // result tells whether it lies inside the grid.
  bool worldToMap(float wx, float wy, int* mx, int* my) const;
  // Per axis: 0 below the origin, size - 1 at or beyond the upper edge.
  void worldToMapEnforceBounds(float wx, float wy, int* mx, int* my) const;
  // Fractional cells; false, outputs untouched, below the origin, else
  // whether both lie below the sizes.
  bool worldToMapContinuous(float wx, float wy, float* mx, float* my) const;
  // floor((w - origin) / resolution), no bounds test.
  void worldToMapNoBounds(float wx, float wy, int* mx, int* my) const;
  // The centre of a cell.
  void mapToWorld(int mx, int my, float* wx, float* wy) const;
  void mapToWorldContinuous(float mx, float my, float* wx, float* wy) const;
  // ceil(metres / resolution); 0 when that is not greater than 0.
  uint32_t cellDistance(float metres) const;

  uint8_t getCost(int mx, int my) const;
  uint8_t getCostAtWorld(float wx, float wy) const;
  // 0 without aux layer or outside.
  uint8_t getAuxValue(int mx, int my) const;
  uint8_t getAuxValueAtWorld(float wx, float wy) const;
  bool setCost(int mx, int my, uint8_t value);
  bool setCostAtWorld(float wx, float wy, uint8_t value);
  // False without aux layer or outside.
  bool setAuxValue(int mx, int my, uint8_t value);
  bool setAuxValueAtWorld(float wx, float wy, uint8_t value);
  // Turning the layer on allocates it zeroed, turning it off frees it.
  void setHasAuxLayer(bool hasAuxLayer);

  // New geometry; costs to defaultCost and aux to 0. The arrays are
  // reallocated only when the cell count changes.
  void resizeMap(int sizeX, int sizeY, float resolution, float originX, float originY);
  void resetMaps();
  // Resets columns x0..x1-1 of rows y0..y1-1; the window is clipped to the
  // grid.
  void resetMapRegion(int x0, int y0, int x1, int y1);
  // New arrays for the new size (the aux array only with aux layer). The
  // contents are zero rather than left undefined.
  void reallocate(int sizeX, int sizeY);
  // Frees both arrays and leaves an empty 0 x 0 grid.
  void deleteMaps();

  // Sets rows row0..row1-1 (clipped to the grid) as the window constructor
  // sets them: defaultCost and aux 0, then the cells of `source` that the
  // window at this grid's origin reaches.
  void fillWindowRows(const Costmap2D& source, int row0, int row1);
  // Copies the source cells of window (in source cells) so that its first
  // cell lands on destination (in this grid's cells), clipped to both grids;
  // aux bytes too when both grids have an aux layer. False when the clipped
  // rectangle holds no cell.
  bool copyCellsFrom(const Costmap2D& source, CellWindow window, kivo::Point2i destination);
  // Merges this grid into destination over the destination cells of window,
  // when both resolutions are exactly equal. Mode 1 takes every known source
  // cost that is not lower; mode 2 takes source costs that are not lower but
  // leaves unknown destination cells unknown unless the source cell is 253
  // or 254. A source cell of 255 never changes the destination. Where a
  // cost is taken and both grids have an aux layer, the aux bytes are OR-ed.
  void mergeInto(Costmap2D& destination, CellWindow window, int mode) const;
  // Moves the grid in the world to the new origin (snapped to the grid's own
  // cell corners), keeping the cells that stay covered and resetting the
  // rest. A move shorter than one cell in both axes does nothing.
  void updateOrigin(float newOriginX, float newOriginY);
  // The cost gradient at a world point, bilinear over the four cells around
  // it, pointing from higher towards lower cost (cost per metre). False and
  // (0, 0) outside the grid, within one cell of its border, or when one of
  // the four cells is lethal or unknown.
  bool interpolateGradient(float wx, float wy, float out[2]) const;
  // Lethal cells without a lethal edge neighbour become unknown.
  void removeIsolatedLethalCells();
  // Inner cells below 253 with six or more of their eight neighbours at 253
  // or 254 become 253 (decided on the costs before the change).
  void fillEnclosedCells();

  // Appends the cells of a four-connected line, both ends included.
  static void raytraceLine(int x0, int y0, int x1, int y1, std::vector<kivo::Point2i>* out);
  // raytraceLine between consecutive cells, and back to the first when
  // closed.
  static void raytracePolyline(const std::vector<kivo::Point2i>& cells,
                               std::vector<kivo::Point2i>* out, bool closed);
  // Appends the outline cells of a polygon given in cells (lines with one
  // diagonal step allowed). Nothing for a grid without columns.
  void polygonOutlineCells(const std::vector<kivo::Point2i>& polygon,
                           std::vector<kivo::Point2i>* out, bool closed) const;
  // Appends the outline of a convex polygon given in cells, sorted by column,
  // followed by the cells between the outline's lowest and highest row in
  // each column. Nothing below 3 vertices.
  void polygonFillCells(const std::vector<kivo::Point2i>& polygon,
                        std::vector<kivo::Point2i>* out) const;
  // Replaces out by the cells strictly inside the outline of a world
  // polygon; empty below 3 vertices or when a vertex lies outside the grid.
  void worldPolygonInteriorCells(const std::vector<kivo::Point2>& polygon,
                                 std::vector<kivo::Point2i>* out) const;
  // Writes cost into every cell of the world polyline that lies in the grid
  // and ORs auxBits into its aux byte. Always true.
  bool drawPolyline(const KivoPolyline& polyline, uint8_t cost, uint8_t auxBits);
  // Writes cost into every cell of the row spans of a world polygon (the
  // span rasteriser of the collision code: each row from its leftmost to its
  // rightmost outline cell, clipped to the grid) and ORs auxBits into their
  // aux bytes.
  void fillPolygon(const kivo::Point2* points, int count, uint8_t cost, uint8_t auxBits);

 private:
  // Working state of updateOrigin, written in full before it is read.
  struct ShiftRecord {
    int32_t shiftX = 0;
    int32_t shiftY = 0;
    float newOriginX = 0.0f;
    float newOriginY = 0.0f;
    int32_t sizeX = 0;
    int32_t sizeY = 0;
    int32_t overlapX0 = 0;
    int32_t overlapY0 = 0;
    int32_t overlapX1 = 0;
    int32_t overlapY1 = 0;
    int32_t overlapWidth = 0;
    int32_t overlapHeight = 0;
    int32_t overlapCells = 0;
    int32_t destinationX = 0;
    int32_t destinationY = 0;
  };

  void _setGeometry(int sizeX, int sizeY, float resolution, float originX, float originY);
  void _allocate();
  void _computeOriginOffsets();

  int32_t _sizeX = 0;
  int32_t _sizeY = 0;
  float _resolution = 0.0f;
  float _originX = 0.0f;
  float _originY = 0.0f;
  uint8_t _defaultCost = 0;
  std::unique_ptr<uint8_t[]> _costs;
  bool _hasAuxLayer = true;
  std::unique_ptr<uint8_t[]> _aux;
  float _originOffsetX = 0.0f;
  float _originOffsetY = 0.0f;
  ShiftRecord _shift;
};

}  // namespace quor
