/*
 * Stores a grid of one-byte costs, with an optional aux byte per cell, and does the work on it:
 * conversion between metres and cells, bounded reads and writes, window copies, merges, origin
 * shifts and rasterising of lines and polygons. Geometry is set first and the arrays are sized
 * from it, so sizes and arrays have to change together; an empty grid has null arrays, and the
 * bounds test is what keeps cell access away from them. World-coordinate access converts to a cell
 * and then goes through the cell version. Block operations clip their rectangle first and then
 * work on whole rows. The rasterisers produce cell lists, except for the polyline drawing, which
 * writes straight into the arrays.
 */
#include "costmap/costmap_2d.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "costmap/cell_math.h"
#include "polyline/kivo_polyline.h"

namespace quor {

using cellmath::clampToInt;
using cellmath::floorToInt;
using cellmath::truncToInt;

namespace {

// Widens before multiplying, so 50000 x 50000 gives 2500000000 where a 32-bit int product would
// overflow. Both sizes must already be non-negative, which _setGeometry and reallocate ensure by
// clamping.
size_t cellsOf(int sizeX, int sizeY) {
  return size_t(sizeX) * size_t(sizeY);
}

}  // namespace

Costmap2D::Costmap2D() = default;

Costmap2D::Costmap2D(int sizeX, int sizeY, float resolution, float originX, float originY,
                     uint8_t defaultCost)
    : _defaultCost(defaultCost) {
  // The order matters: _allocate reads the sizes set here, and resetMaps fills arrays that
  // _allocate leaves uninitialised.
  _setGeometry(sizeX, sizeY, resolution, originX, originY);
  _allocate();
  resetMaps();
}

std::shared_ptr<Costmap2D> Costmap2D::makeWithoutAux(int sizeX, int sizeY, float resolution,
                                                     float originX, float originY,
                                                     uint8_t defaultCost) {
  auto grid = std::make_shared<Costmap2D>();
  // Has to be cleared before _allocate, which would otherwise create the aux array, since a
  // default-constructed grid has the flag on.
  grid->_hasAuxLayer = false;
  grid->_defaultCost = defaultCost;
  grid->_setGeometry(sizeX, sizeY, resolution, originX, originY);
  grid->_allocate();
  grid->resetMaps();
  return grid;
}

Costmap2D::Costmap2D(const Costmap2D& source, int sizeX, int sizeY, float originX, float originY,
                     uint8_t defaultCost)
    : Costmap2D(Unfilled{}, source, sizeX, sizeY, originX, originY, defaultCost) {
  // The delegated constructor has allocated but written nothing; passing the full row range sets
  // each cell once to its default and then overlays what the source covers.
  fillWindowRows(source, 0, _sizeY);
}

Costmap2D::Costmap2D(Unfilled, const Costmap2D& source, int sizeX, int sizeY, float originX,
                     float originY, uint8_t defaultCost)
    : _defaultCost(defaultCost), _hasAuxLayer(source._hasAuxLayer) {
  _setGeometry(sizeX, sizeY, source._resolution, originX, originY);
  _allocate();
}

void Costmap2D::fillWindowRows(const Costmap2D& source, int row0, int row1) {
  row0 = std::max(row0, 0);
  row1 = std::min(row1, _sizeY);
  if (row1 <= row0)
    return;
  // Resetting first lets the copy below ignore cells the source does not reach: they simply keep
  // the default. The result of copyCellsFrom is not needed for the same reason.
  resetMapRegion(0, row0, _sizeX, row1);
  // Finds the source column under the centre of this grid's column 0. With resolution 1 and a
  // source origin of 0, an origin of 2.3 gives floor(2.8) = 2 and an origin of 2.6 gives
  // floor(3.1) = 3. Using the centre keeps a small rounding error in the origin from choosing the
  // neighbouring cell.
  const int32_t x0 =
      floorToInt((_resolution * 0.5f + _originX - source._originX) / source._resolution);
  const int32_t y0 =
      floorToInt((_resolution * 0.5f + _originY - source._originY) / source._resolution);
  // The band's first row is added to the window as well as to the destination, so filling in bands
  // gives the same cells as filling all rows at once.
  const CellWindow window{x0, clampToInt(int64_t(y0) + row0), clampToInt(int64_t(x0) + _sizeX),
                          clampToInt(int64_t(y0) + row1)};
  copyCellsFrom(source, window, kivo::Point2i{0, row0});
}

// Makes a deep copy. The shift record is left at its defaults because it is scratch data for
// updateOrigin, not part of the grid's state.
Costmap2D::Costmap2D(const Costmap2D& other)
    : _defaultCost(other._defaultCost), _hasAuxLayer(other._hasAuxLayer) {
  _setGeometry(other._sizeX, other._sizeY, other._resolution, other._originX, other._originY);
  _allocate();
  const size_t cells = cellsOf(_sizeX, _sizeY);
  if (cells > 0) {
    std::memcpy(_costs.get(), other._costs.get(), cells);
    if (_aux && other._aux)
      std::memcpy(_aux.get(), other._aux.get(), cells);
  }
}

Costmap2D& Costmap2D::operator=(const Costmap2D& other) {
  if (this == &other)
    return *this;
  // The copy is made before any member changes, so a failed allocation leaves this grid as it was.
  // Its arrays are then moved over, which avoids copying the bytes twice.
  Costmap2D copy(other);
  _sizeX = copy._sizeX;
  _sizeY = copy._sizeY;
  _resolution = copy._resolution;
  _originX = copy._originX;
  _originY = copy._originY;
  _defaultCost = copy._defaultCost;
  _costs = std::move(copy._costs);
  _hasAuxLayer = copy._hasAuxLayer;
  _aux = std::move(copy._aux);
  _originOffsetX = copy._originOffsetX;
  _originOffsetY = copy._originOffsetY;
  return *this;
}

Costmap2D::~Costmap2D() = default;

// Changes the numbers only. The arrays still have their old length afterwards, so a caller must
// compare cell counts or call _allocate before touching cells.
void Costmap2D::_setGeometry(int sizeX, int sizeY, float resolution, float originX, float originY) {
  _sizeX = std::max(sizeX, 0);
  _sizeY = std::max(sizeY, 0);
  _resolution = resolution;
  _originX = originX;
  _originY = originY;
  _computeOriginOffsets();
}

void Costmap2D::_computeOriginOffsets() {
  if (_resolution > 0.0f) {
    // Subtracts the nearest whole multiple of the resolution, so the offset can be negative and is
    // about half a cell at most. At resolution 0.5, origin 1.23 gives 1.23 - 2 * 0.5 = 0.23, and
    // origin 1.4 gives 1.4 - 3 * 0.5 = -0.1.
    _originOffsetX = _originX - std::floor(_originX / _resolution + 0.5f) * _resolution;
    _originOffsetY = _originY - std::floor(_originY / _resolution + 0.5f) * _resolution;
  } else {
    _originOffsetX = 0.0f;
    _originOffsetY = 0.0f;
  }
}

void Costmap2D::_allocate() {
  const size_t cells = cellsOf(_sizeX, _sizeY);
  if (cells == 0) {
    _costs.reset();
    _aux.reset();
    return;
  }
  // The bytes are deliberately not initialised here: the memory of a huge grid stays untouched
  // until rows are filled. Whoever calls this must fill the arrays before they are read.
  _costs.reset(new uint8_t[cells]);
  if (_hasAuxLayer)
    _aux.reset(new uint8_t[cells]);
  else
    _aux.reset();
}

bool Costmap2D::worldToMap(float wx, float wy, int* mx, int* my) const {
  // Written as a negated >= so that a coordinate that is not a number is rejected too; a plain <
  // would let it through.
  if (!(wx >= _originX) || !(wy >= _originY))
    return false;
  *mx = truncToInt((wx - _originX) / _resolution);
  *my = truncToInt((wy - _originY) / _resolution);
  // Lower bounds need no test, because both differences are known to be non-negative here. With
  // resolution 0 the quotient is infinite or not a number, which truncToInt turns into INT32_MAX,
  // so the point counts as outside.
  return *mx < _sizeX && *my < _sizeY;
}

void Costmap2D::worldToMapEnforceBounds(float wx, float wy, int* mx, int* my) const {
  // A coordinate that is not a number takes this branch and ends up at cell 0. The upper edge is
  // tested in metres before dividing, so a distant point never reaches the conversion.
  if (!(wx >= _originX))
    *mx = 0;
  else if (wx >= float(_sizeX) * _resolution + _originX)
    *mx = _sizeX - 1;
  else
    *mx = truncToInt((wx - _originX) / _resolution);
  if (!(wy >= _originY))
    *my = 0;
  else if (wy >= float(_sizeY) * _resolution + _originY)
    *my = _sizeY - 1;
  else
    *my = truncToInt((wy - _originY) / _resolution);
}

// Whole numbers are cell edges in this scale and a cell's centre lies at its index plus 0.5, so
// 3.5 is the middle of cell 3.
bool Costmap2D::worldToMapContinuous(float wx, float wy, float* mx, float* my) const {
  if (!(wx >= _originX) || !(wy >= _originY))
    return false;
  *mx = (wx - _originX) / _resolution;
  *my = (wy - _originY) / _resolution;
  return *mx < float(_sizeX) && *my < float(_sizeY);
}

// Floors instead of truncating, so a point 0.3 cells below the origin becomes cell -1; truncation
// would place it in cell 0, inside the grid.
void Costmap2D::worldToMapNoBounds(float wx, float wy, int* mx, int* my) const {
  *mx = floorToInt((wx - _originX) / _resolution);
  *my = floorToInt((wy - _originY) / _resolution);
}

void Costmap2D::mapToWorld(int mx, int my, float* wx, float* wy) const {
  *wx = (float(mx) + 0.5f) * _resolution + _originX;
  *wy = (float(my) + 0.5f) * _resolution + _originY;
}

// The inverse of worldToMapContinuous: a whole-number input gives the lower-left corner of that
// cell, half a cell away from what mapToWorld returns.
void Costmap2D::mapToWorldContinuous(float mx, float my, float* wx, float* wy) const {
  *wx = mx * _resolution + _originX;
  *wy = my * _resolution + _originY;
}

uint32_t Costmap2D::cellDistance(float metres) const {
  const float cells = std::ceil(metres / _resolution);
  // Also catches a quotient that is not a number, such as 0 metres at resolution 0. A positive
  // distance is rounded up: 0.3 m at 0.25 m per cell is 1.2 and becomes 2.
  if (!(cells > 0.0f))
    return 0;
  // Converting a float of 2^32 or more to uint32_t is undefined, so the result is saturated first.
  if (cells >= 4294967296.0f)
    return UINT32_MAX;
  return uint32_t(cells);
}

uint8_t Costmap2D::getCost(int mx, int my) const {
  // This test also guards the null array of an empty grid, since no cell lies inside 0 columns or
  // rows.
  if (!contains(mx, my))
    return _defaultCost;
  return _costs[size_t(mx) + size_t(my) * size_t(_sizeX)];
}

uint8_t Costmap2D::getCostAtWorld(float wx, float wy) const {
  int mx = 0;
  int my = 0;
  if (!worldToMap(wx, wy, &mx, &my))
    return _defaultCost;
  return getCost(mx, my);
}

uint8_t Costmap2D::getAuxValue(int mx, int my) const {
  // The array is null both when the layer is off and when the grid is empty, so the pointer is
  // tested, not the flag.
  if (!_aux || !contains(mx, my))
    return 0;
  return _aux[size_t(mx) + size_t(my) * size_t(_sizeX)];
}

uint8_t Costmap2D::getAuxValueAtWorld(float wx, float wy) const {
  int mx = 0;
  int my = 0;
  if (!worldToMap(wx, wy, &mx, &my))
    return 0;
  return getAuxValue(mx, my);
}

bool Costmap2D::setCost(int mx, int my, uint8_t value) {
  if (!contains(mx, my))
    return false;
  _costs[size_t(mx) + size_t(my) * size_t(_sizeX)] = value;
  return true;
}

bool Costmap2D::setCostAtWorld(float wx, float wy, uint8_t value) {
  int mx = 0;
  int my = 0;
  if (!worldToMap(wx, wy, &mx, &my))
    return false;
  return setCost(mx, my, value);
}

bool Costmap2D::setAuxValue(int mx, int my, uint8_t value) {
  if (!_aux || !contains(mx, my))
    return false;
  _aux[size_t(mx) + size_t(my) * size_t(_sizeX)] = value;
  return true;
}

bool Costmap2D::setAuxValueAtWorld(float wx, float wy, uint8_t value) {
  int mx = 0;
  int my = 0;
  if (!worldToMap(wx, wy, &mx, &my))
    return false;
  return setAuxValue(mx, my, value);
}

void Costmap2D::setHasAuxLayer(bool hasAuxLayer) {
  if (hasAuxLayer == _hasAuxLayer)
    return;
  _hasAuxLayer = hasAuxLayer;
  const size_t cells = cellsOf(_sizeX, _sizeY);
  // On an empty grid just the flag changes; the array appears when a later resize or reallocation
  // gives the grid cells.
  if (hasAuxLayer && cells > 0) {
    _aux.reset(new uint8_t[cells]);
    std::memset(_aux.get(), 0, cells);
  } else {
    _aux.reset();
  }
}

void Costmap2D::resizeMap(int sizeX, int sizeY, float resolution, float originX, float originY) {
  // Has to be read before _setGeometry overwrites the sizes. Going from 4 x 6 to 6 x 4 keeps 24
  // cells, so the arrays are reused and resetMaps rewrites them under the new row length.
  const size_t oldCells = cellsOf(_sizeX, _sizeY);
  _setGeometry(sizeX, sizeY, resolution, originX, originY);
  if (cellsOf(_sizeX, _sizeY) != oldCells || !_costs || (_hasAuxLayer && !_aux))
    _allocate();
  resetMaps();
}

void Costmap2D::resetMaps() {
  const size_t cells = cellsOf(_sizeX, _sizeY);
  if (cells == 0)
    return;
  std::memset(_costs.get(), _defaultCost, cells);
  if (_aux)
    std::memset(_aux.get(), 0, cells);
}

void Costmap2D::resetMapRegion(int x0, int y0, int x1, int y1) {
  // Clipped so that a window reaching past the grid cannot write outside it.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, _sizeX);
  y1 = std::min(y1, _sizeY);
  if (x1 <= x0 || y1 <= y0)
    return;
  const size_t length = size_t(x1 - x0);
  // Works row by row because the cells of a row outside the window must keep their values.
  for (int y = y0; y < y1; ++y) {
    const size_t start = size_t(x0) + size_t(y) * size_t(_sizeX);
    std::memset(_costs.get() + start, _defaultCost, length);
    if (_aux)
      std::memset(_aux.get() + start, 0, length);
  }
}

// Resolution, origin and default cost stay as they are. Both old arrays are freed before the new
// ones are requested, so old and new are not held at the same time.
void Costmap2D::reallocate(int sizeX, int sizeY) {
  _sizeX = std::max(sizeX, 0);
  _sizeY = std::max(sizeY, 0);
  _costs.reset();
  _aux.reset();
  _allocate();
  const size_t cells = cellsOf(_sizeX, _sizeY);
  if (cells > 0) {
    std::memset(_costs.get(), 0, cells);
    if (_aux)
      std::memset(_aux.get(), 0, cells);
  }
}

void Costmap2D::deleteMaps() {
  _costs.reset();
  _aux.reset();
  // The sizes must drop to 0 together with the arrays, because contains() is what stops later
  // access to the freed memory. The aux flag survives, so a later resizeMap brings the layer back
  // if it was on.
  _sizeX = 0;
  _sizeY = 0;
}

bool Costmap2D::copyCellsFrom(const Costmap2D& source, CellWindow window,
                              kivo::Point2i destination) {
  if (&source == this) {
    // Rows of one grid may overlap in any direction; copy from a snapshot.
    const Costmap2D snapshot(*this);
    // The snapshot is a different object, so this call takes the normal path and the recursion
    // ends after one level.
    return copyCellsFrom(snapshot, window, destination);
  }
  // Source rectangle clipped to the source grid.
  int64_t sx0 = std::max<int64_t>(window.x0, 0);
  int64_t sy0 = std::max<int64_t>(window.y0, 0);
  int64_t sx1 = std::min<int64_t>(window.x1, source._sizeX);
  int64_t sy1 = std::min<int64_t>(window.y1, source._sizeY);
  if (sx1 <= sx0 || sy1 <= sy0)
    return false;
  // The same rectangle in this grid, clipped to it.
  const int64_t offsetX = int64_t(destination.x) - window.x0;
  const int64_t offsetY = int64_t(destination.y) - window.y0;
  // Clips the destination limits in source cells; the offset comes from the unclipped window, so
  // clipping never moves a cell. Window columns -2 to 4 sent to column 0 have offset 2. With a
  // 10-column source and 4 columns here, the range 0 to 4 shrinks to 0 to 1, and those cells land
  // on columns 2 and 3.
  sx0 = std::max(sx0, -offsetX);
  sy0 = std::max(sy0, -offsetY);
  sx1 = std::min(sx1, int64_t(_sizeX) - offsetX);
  sy1 = std::min(sy1, int64_t(_sizeY) - offsetY);
  if (sx1 <= sx0 || sy1 <= sy0)
    return false;

  const size_t length = size_t(sx1 - sx0);
  const bool withAux = _aux && source._aux;
  for (int64_t sy = sy0; sy < sy1; ++sy) {
    const size_t from = size_t(sx0) + size_t(sy) * size_t(source._sizeX);
    const size_t to = size_t(sx0 + offsetX) + size_t(sy + offsetY) * size_t(_sizeX);
    std::memcpy(_costs.get() + to, source._costs.get() + from, length);
    if (withAux)
      std::memcpy(_aux.get() + to, source._aux.get() + from, length);
  }
  return true;
}

void Costmap2D::mergeInto(Costmap2D& destination, CellWindow window, int mode) const {
  // Cells are paired one to one through a whole-cell offset, which works only when both grids have
  // the same cell size.
  if (!(_resolution == destination._resolution))
    return;
  if (mode != kMergeKnownOverUnknown && mode != kMergeObstaclesOverUnknown)
    return;
  // The destination column holding the centre of this grid's column 0. It is 64-bit so that adding
  // the size below cannot overflow.
  const int64_t offX =
      floorToInt((_resolution * 0.5f + _originX - destination._originX) / destination._resolution);
  const int64_t offY =
      floorToInt((_resolution * 0.5f + _originY - destination._originY) / destination._resolution);
  // The visited cells are also kept inside the destination: a window that
  // reaches past it must not write outside its arrays.
  const int64_t x0 = std::max<int64_t>({window.x0, offX, 0});
  const int64_t y0 = std::max<int64_t>({window.y0, offY, 0});
  const int64_t x1 = std::min<int64_t>({window.x1, offX + _sizeX, destination._sizeX});
  const int64_t y1 = std::min<int64_t>({window.y1, offY + _sizeY, destination._sizeY});
  if (x1 <= x0 || y1 <= y0)
    return;

  const bool withAux = _aux && destination._aux;
  const size_t length = size_t(x1 - x0);
  for (int64_t y = y0; y < y1; ++y) {
    const size_t from = size_t(x0 - offX) + size_t(y - offY) * size_t(_sizeX);
    const size_t to = size_t(x0) + size_t(y) * size_t(destination._sizeX);
    const uint8_t* src = _costs.get() + from;
    uint8_t* dst = destination._costs.get() + to;
    const uint8_t* srcAux = withAux ? _aux.get() + from : nullptr;
    uint8_t* dstAux = withAux ? destination._aux.get() + to : nullptr;
    for (size_t i = 0; i < length; ++i) {
      const uint8_t s = src[i];
      const uint8_t d = dst[i];
      // Unknown is numerically the highest cost, so s >= d alone can never replace it and each
      // mode treats it separately. A source of 10 over 255 is taken in mode 1 but not in mode 2,
      // while 254 over 255 is taken in both. Equal costs are taken as well, which changes no cost
      // but still merges the aux bits.
      bool take;
      if (mode == kMergeKnownOverUnknown)
        take = s != kUnknownCost && (d == kUnknownCost || s >= d);
      else
        take = s < kUnknownCost &&
               (s >= d || (d == kUnknownCost && (s == kInscribedCost || s == kLethalCost)));
      if (!take)
        continue;
      dst[i] = s;
      if (withAux)
        dstAux[i] |= srcAux[i];
    }
  }
}

void Costmap2D::updateOrigin(float newOriginX, float newOriginY) {
  if (!(_resolution > 0.0f) || !std::isfinite(newOriginX) || !std::isfinite(newOriginY))
    return;
  if (std::fabs(newOriginX - _originX) < _resolution &&
      std::fabs(newOriginY - _originY) < _resolution) {
    _shift.shiftX = 0;
    _shift.shiftY = 0;
    return;
  }
  // Rounds to the nearest corner of the grid's own lattice. At resolution 0.5 with offset 0.23, a
  // requested origin of 2.0 gives floor(3.54 + 0.5) = 4, so the grid moves to 4 * 0.5 + 0.23 =
  // 2.23.
  const int32_t cellX = floorToInt((newOriginX - _originOffsetX) / _resolution + 0.5f);
  const int32_t cellY = floorToInt((newOriginY - _originOffsetY) / _resolution + 0.5f);
  _shift.newOriginX = float(cellX) * _resolution + _originOffsetX;
  _shift.newOriginY = float(cellY) * _resolution + _originOffsetY;
  // Gives the shift in cells, since _originX and _originY still hold the old origin. Adding half a
  // cell puts the point in the middle of a cell, where rounding cannot tip it into the next one.
  worldToMapNoBounds(_shift.newOriginX + _resolution * 0.5f, _shift.newOriginY + _resolution * 0.5f,
                     &_shift.shiftX, &_shift.shiftY);
  _shift.sizeX = _sizeX;
  _shift.sizeY = _sizeY;
  // The overlap is the part of the old grid that stays covered, in old cells. With 10 columns, a
  // shift of 3 keeps columns 3 to 9 and moves them to column 0; a shift of -3 keeps 0 to 6 and
  // moves them to column 3; a shift of 12 leaves a width of 0.
  _shift.overlapX0 = clampToInt(std::clamp<int64_t>(_shift.shiftX, 0, _sizeX));
  _shift.overlapY0 = clampToInt(std::clamp<int64_t>(_shift.shiftY, 0, _sizeY));
  _shift.overlapX1 = clampToInt(std::clamp<int64_t>(int64_t(_sizeX) + _shift.shiftX, 0, _sizeX));
  _shift.overlapY1 = clampToInt(std::clamp<int64_t>(int64_t(_sizeY) + _shift.shiftY, 0, _sizeY));
  _shift.overlapWidth = std::max(_shift.overlapX1 - _shift.overlapX0, 0);
  _shift.overlapHeight = std::max(_shift.overlapY1 - _shift.overlapY0, 0);
  _shift.overlapCells = _shift.overlapWidth * _shift.overlapHeight;
  _shift.destinationX = clampToInt(int64_t(_shift.overlapX0) - _shift.shiftX);
  _shift.destinationY = clampToInt(int64_t(_shift.overlapY0) - _shift.shiftY);

  if (_shift.shiftX != 0 || _shift.shiftY != 0) {
    const size_t width = size_t(_shift.overlapWidth);
    const size_t height = size_t(_shift.overlapHeight);
    auto shiftLayer = [&](uint8_t* layer, uint8_t resetValue) {
      if (width * height == 0) {
        std::memset(layer, resetValue, cellsOf(_sizeX, _sizeY));
        return;
      }
      // The old and new positions can overlap in the same array, so the kept block is set aside,
      // the whole layer reset, and the block written back at its destination.
      std::vector<uint8_t> kept(width * height);
      for (size_t row = 0; row < height; ++row)
        std::memcpy(
            kept.data() + row * width,
            layer + size_t(_shift.overlapX0) + (size_t(_shift.overlapY0) + row) * size_t(_sizeX),
            width);
      std::memset(layer, resetValue, cellsOf(_sizeX, _sizeY));
      for (size_t row = 0; row < height; ++row)
        std::memcpy(layer + size_t(_shift.destinationX) +
                        (size_t(_shift.destinationY) + row) * size_t(_sizeX),
                    kept.data() + row * width, width);
    };
    if (_costs)
      shiftLayer(_costs.get(), _defaultCost);
    if (_aux)
      shiftLayer(_aux.get(), 0);
  }
  // Set last because the shift above is measured from the old origin. The origin offsets need no
  // update: the new origin is a whole number of cells away from them.
  _originX = _shift.newOriginX;
  _originY = _shift.newOriginY;
}

bool Costmap2D::interpolateGradient(float wx, float wy, float out[2]) const {
  out[0] = 0.0f;
  out[1] = 0.0f;
  if (!(wx >= _originX) || !(wy >= _originY))
    return false;
  const float fx = (wx - _originX) / _resolution;
  const float fy = (wy - _originY) / _resolution;
  if (!(fx < float(_sizeX)) || !(fy < float(_sizeY)))
    return false;
  int64_t cx = floorToInt(fx);
  int64_t cy = floorToInt(fy);
  // Measures from the cell's centre, because the gradients being blended belong to centres. For fx
  // = 4.3 this gives -0.2, so the step below moves to cell 3 with weight 0.8: the point lies 0.8
  // of the way from centre 3 to centre 4.
  float tx = fx - float(cx) - 0.5f;
  float ty = fy - float(cy) - 0.5f;
  if (tx < 0.0f) {
    cx -= 1;
    tx += 1.0f;
  }
  if (ty < 0.0f) {
    cy -= 1;
    ty += 1.0f;
  }
  // The four cells cx to cx + 1 by cy to cy + 1 each read their direct neighbours, so cx - 1 and
  // cx + 2 must also lie in the grid, and the same holds for rows.
  if (!(1 <= cx && cx + 2 < _sizeX && 1 <= cy && cy + 2 < _sizeY))
    return false;

  // Each neighbour adds its own difference unless it is lethal or unknown.
  auto cellGradient = [&](int x, int y, float g[2]) {
    const int c = getCost(x, y);
    if (c >= kLethalCost)
      return false;
    auto known = [](int cost) { return cost < kLethalCost; };
    const int left = getCost(x - 1, y);
    const int right = getCost(x + 1, y);
    const int below = getCost(x, y - 1);
    const int above = getCost(x, y + 1);
    // The two one-sided differences are added, not averaged. With 80 on the left, 50 here and 20
    // on the right the sum is 30 + 30 = 60, positive because the cost falls towards higher x. If
    // the right cell is unknown, the left one alone contributes 30.
    const int termsX = (known(left) ? left - c : 0) + (known(right) ? c - right : 0);
    const int termsY = (known(below) ? below - c : 0) + (known(above) ? c - above : 0);
    g[0] = float(termsX) / _resolution;
    g[1] = float(termsY) / _resolution;
    return true;
  };
  float g00[2], g10[2], g01[2], g11[2];
  const int x = int(cx);
  const int y = int(cy);
  // One blocked corner is enough to give up; out still holds the zeros written at the start.
  if (!cellGradient(x, y, g00) || !cellGradient(x + 1, y, g10) || !cellGradient(x, y + 1, g01) ||
      !cellGradient(x + 1, y + 1, g11))
    return false;
  const float ax = 1.0f - tx;
  const float ay = 1.0f - ty;
  for (int k = 0; k < 2; ++k)
    out[k] = (ax * g00[k] + tx * g10[k]) * ay + (ax * g01[k] + tx * g11[k]) * ty;
  return true;
}

void Costmap2D::removeIsolatedLethalCells() {
  // A lethal cell that turns unknown had no lethal neighbour, so no later
  // decision depends on it: one pass in place gives the same result as
  // deciding on a snapshot.
  for (int y = 0; y < _sizeY; ++y) {
    for (int x = 0; x < _sizeX; ++x) {
      if (getCost(x, y) != kLethalCost)
        continue;
      // The edge tests are needed because getCost returns the default cost outside the grid; a
      // default of 254 would otherwise count as a lethal neighbour.
      const bool connected = (x > 0 && getCost(x - 1, y) == kLethalCost) ||
                             (x + 1 < _sizeX && getCost(x + 1, y) == kLethalCost) ||
                             (y > 0 && getCost(x, y - 1) == kLethalCost) ||
                             (y + 1 < _sizeY && getCost(x, y + 1) == kLethalCost);
      if (!connected)
        setCost(x, y, kUnknownCost);
    }
  }
}

void Costmap2D::fillEnclosedCells() {
  // Cells are collected first and changed afterwards, so a newly filled cell cannot push its
  // neighbour over the limit and spread across the grid.
  std::vector<size_t> enclosed;
  for (int y = 1; y + 1 < _sizeY; ++y) {
    for (int x = 1; x + 1 < _sizeX; ++x) {
      // Unknown cells are skipped here too, as 255 is above 253, and they do not count as blocked
      // neighbours either.
      if (getCost(x, y) >= kInscribedCost)
        continue;
      int blocked = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if ((dx != 0 || dy != 0) &&
              (getCost(x + dx, y + dy) == kInscribedCost || getCost(x + dx, y + dy) == kLethalCost))
            ++blocked;
      if (blocked > 5)
        enclosed.push_back(size_t(x) + size_t(y) * size_t(_sizeX));
    }
  }
  for (size_t index : enclosed)
    _costs[index] = kInscribedCost;
}

// From (0, 0) to (2, 1) this appends (0, 0), (1, 0), (1, 1) and (2, 1). Nothing is clipped to a
// grid, and cells already in out are kept.
void Costmap2D::raytraceLine(int x0, int y0, int x1, int y1, std::vector<kivo::Point2i>* out) {
  cellmath::walkLine4(x0, y0, x1, y1, [out](int32_t x, int32_t y) { out->push_back({x, y}); });
}

void Costmap2D::raytracePolyline(const std::vector<kivo::Point2i>& cells,
                                 std::vector<kivo::Point2i>* out, bool closed) {
  if (cells.empty())
    return;
  // A vertex between two lines is appended twice, as the end of one and the start of the next. A
  // single cell gives nothing when open and itself once when closed.
  for (size_t i = 1; i < cells.size(); ++i)
    raytraceLine(cells[i - 1].x, cells[i - 1].y, cells[i].x, cells[i].y, out);
  if (closed)
    raytraceLine(cells.back().x, cells.back().y, cells.front().x, cells.front().y, out);
}

void Costmap2D::polygonOutlineCells(const std::vector<kivo::Point2i>& polygon,
                                    std::vector<kivo::Point2i>* out, bool closed) const {
  if (_sizeX <= 0 || polygon.empty())
    return;
  const int64_t width = _sizeX;
  // A Bresenham walk over the linear cell index, one diagonal step allowed.
  auto edge = [&](kivo::Point2i a, kivo::Point2i b) {
    const int64_t dx = int64_t(b.x) - a.x;
    const int64_t dy = int64_t(b.y) - a.y;
    const int64_t adx = std::llabs(dx);
    const int64_t ady = std::llabs(dy);
    const int64_t incX = dx > 0 ? 1 : -1;
    const int64_t incY = dy > 0 ? width : -width;
    const bool alongX = adx >= ady;
    const int64_t dominant = alongX ? adx : ady;
    const int64_t minor = alongX ? ady : adx;
    const int64_t dominantInc = alongX ? incX : incY;
    const int64_t minorInc = alongX ? incY : incX;
    int64_t index = int64_t(a.x) + int64_t(a.y) * width;
    // Starting at half the dominant length centres the minor steps. From (0, 0) to (3, 1) the
    // error runs 1, 2, 3, and on reaching 3 the row advances, giving (0, 0), (1, 0), (2, 1), (3,
    // 1): dominant + 1 cells.
    int64_t error = dominant / 2;
    // Turns the linear index back into a cell. This holds only for columns from 0 to width - 1 and
    // non-negative rows, so vertices should lie within the grid's columns.
    auto append = [&](int64_t i) { out->push_back({int32_t(i % width), int32_t(i / width)}); };
    for (int64_t step = 0; step < dominant; ++step) {
      append(index);
      index += dominantInc;
      error += minor;
      if (error >= dominant) {
        index += minorInc;
        error -= dominant;
      }
    }
    append(index);
  };
  for (size_t i = 1; i < polygon.size(); ++i)
    edge(polygon[i - 1], polygon[i]);
  if (closed)
    edge(polygon.back(), polygon.front());
}

void Costmap2D::polygonFillCells(const std::vector<kivo::Point2i>& polygon,
                                 std::vector<kivo::Point2i>* out) const {
  if (polygon.size() < 3)
    return;
  std::vector<kivo::Point2i> outline;
  polygonOutlineCells(polygon, &outline, true);
  // An exchange sort that swaps only strictly greater columns keeps cells of
  // one column in their order; a stable sort gives the same order.
  std::stable_sort(outline.begin(), outline.end(),
                   [](kivo::Point2i a, kivo::Point2i b) { return a.x < b.x; });
  out->insert(out->end(), outline.begin(), outline.end());

  size_t i = 0;
  // Each pass handles one column and starts by taking two entries as its range. That relies on a
  // closed outline having at least two entries per column: either two edges cross it, or a vertex
  // is there twice as the end of one edge and the start of the next.
  while (i + 1 < outline.size()) {
    kivo::Point2i lower = outline[i];
    kivo::Point2i upper = outline[i + 1];
    if (upper.y < lower.y)
      std::swap(lower, upper);
    i += 2;
    while (i < outline.size() && outline[i].x == lower.x) {
      if (outline[i].y < lower.y)
        lower = outline[i];
      else if (outline[i].y > upper.y)
        upper = outline[i];
      ++i;
    }
    // Rows 2 and 5 as limits append 2, 3 and 4. The outline is already in out, so cells such as
    // row 2 appear twice and callers must tolerate duplicates.
    for (int y = lower.y; y < upper.y; ++y)
      out->push_back({lower.x, y});
  }
}

void Costmap2D::worldPolygonInteriorCells(const std::vector<kivo::Point2>& polygon,
                                          std::vector<kivo::Point2i>* out) const {
  // Cleared before any test, so each early return leaves an empty list and not a previous result.
  out->clear();
  if (polygon.size() < 3)
    return;
  std::vector<kivo::Point2> cells(polygon.size());
  for (size_t i = 0; i < polygon.size(); ++i)
    if (!worldToMapContinuous(polygon[i].x, polygon[i].y, &cells[i].x, &cells[i].y))
      return;

  std::vector<kivo::Point2i> outline;
  for (size_t i = 0; i < cells.size(); ++i) {
    const kivo::Point2 a = cells[i];
    // The modulo joins the last vertex to the first, so the outline is closed whether or not the
    // caller repeats the first point.
    const kivo::Point2 b = cells[(i + 1) % cells.size()];
    cellmath::walkSegmentCells(a.x, a.y, b.x, b.y, [&](int32_t x, int32_t y) {
      outline.push_back({x, y});
    });
  }
  std::sort(outline.begin(), outline.end(), [](kivo::Point2i a, kivo::Point2i b) {
    return a.y < b.y || (a.y == b.y && a.x < b.x);
  });
  // After sorting, cells of one row are adjacent, and the gaps between them are the interior.
  // Outline columns 2, 3 and 7 give 4, 5 and 6; touching or repeated cells give nothing.
  for (size_t i = 1; i < outline.size(); ++i) {
    const kivo::Point2i a = outline[i - 1];
    const kivo::Point2i b = outline[i];
    if (a.y != b.y)
      continue;
    for (int x = a.x + 1; x < b.x; ++x)
      out->push_back({x, a.y});
  }
}

bool Costmap2D::drawPolyline(const KivoPolyline& polyline, uint8_t cost, uint8_t auxBits) {
  const kivo::Box2 box = polyline.boundingBox();
  const float maxX = _originX + float(_sizeX) * _resolution;
  const float maxY = _originY + float(_sizeY) * _resolution;
  // Skips the line walk when the bounding box misses the grid altogether. A box that merely
  // touches an edge goes on, and the cell test in write decides.
  if (box.isEmpty() || box.maxX < _originX || box.minX > maxX || box.maxY < _originY ||
      box.minY > maxY)
    return true;

  const int count = polyline.count();
  const kivo::Point2* points = polyline.points();
  std::vector<kivo::Point2i> vertices(static_cast<size_t>(std::max(count, 0)));
  // The conversion without bounds keeps vertices outside the grid at their real cells, so a line
  // entering from outside crosses the border at the right place.
  for (int i = 0; i < count; ++i)
    worldToMapNoBounds(points[i].x, points[i].y, &vertices[i].x, &vertices[i].y);
  // Cells are written as the lines are walked, so a vertex far outside the
  // grid costs time along its line but no memory.
  auto write = [&](int32_t x, int32_t y) {
    if (!contains(x, y))
      return;
    // Cells where two lines meet are written more than once, which changes nothing: the cost is
    // the same and OR-ing the same bits again has no effect.
    const size_t index = size_t(x) + size_t(y) * size_t(_sizeX);
    _costs[index] = cost;
    if (_aux)
      _aux[index] |= auxBits;
  };
  for (size_t i = 1; i < vertices.size(); ++i)
    cellmath::walkLine4(vertices[i - 1].x, vertices[i - 1].y, vertices[i].x, vertices[i].y, write);
  // Adds the line from the last vertex back to the first. An open polyline with a single vertex
  // has no line and writes no cell, while a closed one writes that vertex's cell here.
  if (polyline.isClosed() && !vertices.empty())
    cellmath::walkLine4(vertices.back().x, vertices.back().y, vertices.front().x,
                        vertices.front().y, write);
  return true;
}

}  // namespace quor
