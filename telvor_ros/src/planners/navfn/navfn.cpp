/*
 * Plans a path on a costmap by spreading a wave of potentials from the start cell and then
 * descending that field from the goal back to the start. generatePath runs the whole sequence: it
 * moves both poses to free cells, resets the field, propagates with the Dijkstra or A* variant,
 * and traces and converts the path. The wave lives in three swapped index buffers (this round,
 * next round, and cells above the threshold). Per-cell arrays are filled block by block when the
 * wave first comes near, so a run pays only for the area it touches, and a cell in an unfilled
 * block counts as unreached.
 */
#include "planners/navfn/navfn.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "memory/page_release.h"
#include "planners/cell_distance.h"
#include "planners/telvor_planner.h"

namespace quor {

namespace {

// Start and goal are moved to a usable cell within this distance (metres).
constexpr float kFreePoseRadius = 1.0f;

// The planning cost of each grid cost. Inscribed, lethal and unknown cells
// are all obstacles: the robot may not plan through space it has not seen.
constexpr std::array<uint8_t, 256> planningCosts() {
  std::array<uint8_t, 256> costs{};
  for (int c = 0; c < 256; ++c) {
    costs[size_t(c)] = c < kInscribedCost ? uint8_t(float(c) * NavFn::kCostFactor +
                                                    float(NavFn::kNeutralCost))
                                          : NavFn::kObstacleCost;
  }
  return costs;
}
// Built at compile time with an entry for every uint8_t value, so a raw map cost can index it
// without a range check.
constexpr std::array<uint8_t, 256> kPlanningCosts = planningCosts();

}  // namespace

NavFn::NavFn()
    : _buffer1(new int32_t[kBufferSize]),
      _buffer2(new int32_t[kBufferSize]),
      _buffer3(new int32_t[kBufferSize]) {
  // These raw pointers trade places during a search, while the _buffer members keep ownership and
  // stay put.
  _currentBuffer = _buffer1.get();
  _nextBuffer = _buffer2.get();
  _overflowBuffer = _buffer3.get();
}

NavFn::~NavFn() = default;

// Keeps the bare pointer and reads the map lazily during later searches, so the costmap must
// outlive its use here. Null detaches the map, frees the arrays and counts as success; an empty
// grid gets no arrays and returns false.
bool NavFn::setCostmap(const Costmap2D* costmap) {
  _costmap = costmap;
  if (!costmap) {
    resize(0, 0);
    return true;
  }
  // A grid beyond the int32 cell index cannot be searched; it is refused like
  // a grid whose arrays could not be made.
  if (costmap->cellCount() > INT32_MAX) {
    resize(0, 0);
    return false;
  }
  resize(costmap->sizeX(), costmap->sizeY());
  return _costs && _potentials && _pending;
}

void NavFn::resize(int32_t nx, int32_t ny) {
  // Sizes whose cell count leaves the int32 index range make no arrays.
  const int64_t cells = int64_t(nx) * int64_t(ny);
  if (nx <= 0 || ny <= 0 || cells > INT32_MAX) {
    nx = 0;
    ny = 0;
  }
  _nx = nx;
  _ny = ny;
  _inverseNx = nx > 0 ? 1.0 / double(nx) : 0.0;
  const int32_t ns = nx * ny;
  // Arrays are reused when the cell count is unchanged, even if the shape differs, as from 200 x
  // 100 to 100 x 200. That works because _forgetBlocks below makes every block be filled again
  // with the new width.
  if (ns != _ns) {
    // The old arrays go first, so old and new are not held in memory together.
    _costs.reset();
    _potentials.reset();
    _pending.reset();
    std::vector<uint8_t>().swap(_blockStates);
    _ns = ns;
    if (ns > 0) {
      // Left as allocated: a block is filled before it is read.
      _costs = makeHugePageArray<uint8_t>(size_t(ns));
      _potentials = makeHugePageArray<float>(size_t(ns));
      _pending = makeHugePageArray<bool>(size_t(ns));
      // Rounds up, so a partly used last block also gets a state byte; resize sets the new bytes
      // to 0, meaning not filled.
      _blockStates.resize(((size_t(ns) - 1) >> kBlockShift) + 1);
    }
  }
  _forgetBlocks();
}

// Invalidates the whole field by clearing one byte per block, without touching the large arrays.
void NavFn::_forgetBlocks() {
  std::fill(_blockStates.begin(), _blockStates.end(), uint8_t(0));
}

// Fills every block that holds a cell of k's block or one of their left, right, upper or lower
// neighbours. The range reaches one row before and one row after the block, clamped to the grid.
// For example, if blocks held 4096 cells, k = 5000 on a grid 1000 wide would cover indices 3096 to
// 9191, which are blocks 0 to 2.
void NavFn::_fillAround(int32_t k) {
  const size_t block = size_t(k) >> kBlockShift;
  const size_t blockCells = size_t(1) << kBlockShift;
  const size_t begin = block << kBlockShift;
  const size_t first = (begin - std::min(begin, size_t(_nx))) >> kBlockShift;
  const size_t last =
      std::min((begin + blockCells - 1 + size_t(_nx)) >> kBlockShift, _blockStates.size() - 1);
  for (size_t b = first; b <= last; ++b) {
    if (!(_blockStates[b] & kFilled))
      _fillBlock(b);
  }
  // Remembered per block, since the range above was computed for the block's first and last cell
  // and so holds for each k in it.
  _blockStates[block] |= kAroundFilled;
}

void NavFn::_fillBlock(size_t block) {
  const int32_t begin = int32_t(block << kBlockShift);
  // Added in 64 bits because the end of the last block may pass the int32 range before it is cut
  // to _ns.
  const int32_t end = int32_t(std::min<int64_t>(int64_t(begin) + (int64_t(1) << kBlockShift), _ns));
  std::fill(_potentials.get() + begin, _potentials.get() + end, kUnreached);
  std::fill(_pending.get() + begin, _pending.get() + end, false);
  const uint8_t* source = _costmap->costs();
  uint8_t* costs = _costs.get();
  // A block may begin in the middle of a row, so only the first part has x above 0. With _nx = 10
  // and a block of cells 16 to 31, the parts are 16-19, 20-29 and 30-31.
  int32_t y = begin / _nx;
  int32_t x = begin - y * _nx;
  // A row's part at a time. The border is an obstacle, so the wave never
  // leaves the grid.
  for (int32_t i = begin; i < end; x = 0, ++y) {
    const int32_t rowEnd = std::min(end, i + (_nx - x));
    if (y == 0 || y == _ny - 1) {
      std::fill(costs + i, costs + rowEnd, kObstacleCost);
    } else {
      for (int32_t j = i; j < rowEnd; ++j)
        costs[j] = kPlanningCosts[source[j]];
      // Only a part that starts or ends its row contains a side border cell.
      if (x == 0)
        costs[i] = kObstacleCost;
      if (x + (rowEnd - i) == _nx)
        costs[rowEnd - 1] = kObstacleCost;
    }
    i = rowEnd;
  }
  _blockStates[block] |= kFilled;
}

// Gives the planning cost without filling anything. For unfilled cells it repeats the border and
// table rules of _fillBlock, and the two must stay in step or the result would depend on how far
// the wave has come. n must lie inside the grid.
uint8_t NavFn::cost(int32_t n) const {
  if (_isFilled(n))
    return _costs[size_t(n)];
  const int32_t y = n / _nx;
  const int32_t x = n - y * _nx;
  if (x == 0 || x == _nx - 1 || y == 0 || y == _ny - 1)
    return kObstacleCost;
  return kPlanningCosts[_costmap->costs()[n]];
}

// Writes one potential per cell in index order and leaves this object without a costmap or arrays,
// so setCostmap must be called before another search. Without a field, out ends up empty.
void NavFn::movePotentialsInto(std::vector<float>* out) {
  out->clear();
  if (_potentials) {
    // Not needed for the copy, so they are freed before out claims its memory.
    _costs.reset();
    _pending.reset();
    // A field of a whole site is gigabytes: each part copied is handed back
    // before the next is copied. Blocks never filled were never reached.
    out->reserve(size_t(_ns));
    const size_t blockCells = size_t(1) << kBlockShift;
    // A part is 32 MiB of floats, or 8,388,608 cells, expressed in blocks.
    const size_t partBlocks = (size_t(32) << 20) / sizeof(float) / blockCells;
    size_t released = 0;
    for (size_t block = 0; block < _blockStates.size(); ++block) {
      const size_t begin = block * blockCells;
      const size_t end = std::min(begin + blockCells, size_t(_ns));
      if (_blockStates[block] & kFilled)
        out->insert(out->end(), _potentials.get() + begin, _potentials.get() + end);
      else
        out->insert(out->end(), end - begin, kUnreached);
      // released is a byte offset into the potentials: each call starts where the previous one
      // stopped. Potentials before it must not be read again.
      if ((block + 1) % partBlocks == 0)
        released = kivo::releasePagesWithin(_potentials.get(), released,
                                            end * sizeof(float) - released);
    }
  }
  setCostmap(nullptr);
}

// Prepares a new search from _originCell, which must already be set. The blocks are forgotten
// before seeding, since seeding fills the first ones again, and the buffers return to their
// initial roles because earlier rounds swapped them.
void NavFn::resetPropagation() {
  _forgetBlocks();
  _currentBuffer = _buffer1.get();
  _nextBuffer = _buffer2.get();
  _overflowBuffer = _buffer3.get();
  _currentCount = 0;
  _nextCount = 0;
  _overflowCount = 0;
  _threshold = kInitialThreshold;
  seedCell(_originCell.y * _nx + _originCell.x, 0.0f);
}

// Queues cell k unless it is outside the grid, already queued, an obstacle, or the buffer is full.
// The surroundings are filled before the pending flag and cost are read, which also lets _update
// read the neighbours of any queued cell. A cell turned away by a full buffer stays unmarked, so a
// later update may offer it again.
inline __attribute__((always_inline)) void NavFn::_offer(int32_t* buffer, int32_t* count,
                                                         int32_t k) {
  if (k < 0 || k >= _ns)
    return;
  _prepareAround(k);
  if (!_pending[k] && _costs[k] < kObstacleCost && *count < kBufferSize) {
    buffer[(*count)++] = k;
    _pending[k] = true;
  }
}

// Fixes the value of n and queues its neighbours rather than n itself, so the first round computes
// outward from it.
void NavFn::seedCell(int32_t n, float value) {
  _prepareAround(n);
  _potentials[n] = value;
  _offer(_currentBuffer, &_currentCount, n + 1);
  _offer(_currentBuffer, &_currentCount, n - 1);
  _offer(_currentBuffer, &_currentCount, n - _nx);
  _offer(_currentBuffer, &_currentCount, n + _nx);
}

// Recomputes the potential of n from its four neighbours and queues those it may improve. Returns
// the new value, or kUnreached when n is an obstacle or did not get lower, which lets the Dijkstra
// loop take a minimum over the round.
template <bool kAStar>
inline __attribute__((always_inline)) float NavFn::_update(int32_t n) {
  const uint8_t* const costs = _costs.get();
  float* const pot = _potentials.get();
  const uint8_t cost = costs[n];
  // Border cells leave here too, which keeps the neighbour reads below inside the grid.
  if (cost >= kObstacleCost)
    return kUnreached;
  // Cell n was offered, so its values and its neighbours' are filled.
  assert(_isFilled(n - 1) && _isFilled(n + 1) && _isFilled(n - _nx) && _isFilled(n + _nx));
  const float l = pot[n - 1];
  const float r = pot[n + 1];
  const float u = pot[n - _nx];
  const float d = pot[n + _nx];
  const float tc = std::min(l, r);
  float ta = std::min(u, d);
  const float h = float(cost);
  // After the swap, ta is the lower of the two axis minima and dc their difference.
  float dc = tc - ta;
  if (dc < 0.0f) {
    dc = -dc;
    ta = tc;
  }
  float value = 0.0f;
  // When the axes differ by at least the cell's cost, the wave counts as coming from the lower
  // side alone. Otherwise both contribute: with h = 50, tc = 100 and ta = 120, dc becomes 20 and
  // ta 100, t is 0.4, and the value is about 100 + 50 * 0.879 = 144, less than the 150 of a
  // one-sided step.
  if (dc >= h) {
    value = ta + h;
  } else {
    // Quadratic fit of a planar wave arriving from two sides; the constants
    // are the navigation function's published interpolation coefficients.
    const float t = dc / h;
    value = ta + h * (-0.2301f * t * t + 0.5307f * t + 0.7040f);
  }
  // Only a strict improvement is stored, so potentials never rise during a search and unchanged
  // cells do not wake their neighbours.
  if (value >= pot[n])
    return kUnreached;
  pot[n] = value;

  // Queueing decisions: the A* variant adds the distance to the goal so the
  // wave runs ahead towards it; the stored potential stays the plain one.
  float key = value;
  if (kAStar) {
    // Row by a multiplication with the inverse width, corrected to the
    // exact integer quotient (the estimate is off by at most one).
    int32_t y = int32_t(double(n) * _inverseNx);
    if (int64_t(y) * _nx > n)
      --y;
    else if (int64_t(y + 1) * _nx <= n)
      ++y;
    const int32_t x = n - y * _nx;
    key = value + kHeuristicFactor * cellHypot(x - _targetCell.x, y - _targetCell.y);
  }
  // A neighbour is queued only if its potential exceeds the key by more than kDiagonalFactor times
  // its own cost; smaller gains are not worth another update.
  const float le = kDiagonalFactor * float(costs[n - 1]);
  const float re = kDiagonalFactor * float(costs[n + 1]);
  const float ue = kDiagonalFactor * float(costs[n - _nx]);
  const float de = kDiagonalFactor * float(costs[n + _nx]);
  int32_t* buffer = _nextBuffer;
  int32_t* count = &_nextCount;
  // Keys at or above the threshold wait in the overflow buffer, so cheaper cells are expanded
  // first.
  if (!(key < _threshold)) {
    buffer = _overflowBuffer;
    count = &_overflowCount;
  }
  if (l > key + le)
    _offer(buffer, count, n - 1);
  if (r > key + re)
    _offer(buffer, count, n + 1);
  if (u > key + ue)
    _offer(buffer, count, n - _nx);
  if (d > key + de)
    _offer(buffer, count, n + _nx);
  return value;
}

// Entry for a single cell that may never have been queued, so its surroundings are filled here;
// _cycle skips this because _offer has done it.
float NavFn::updateCell(int32_t n) {
  _prepareAround(n);
  return _update<false>(n);
}

void NavFn::updateCellAStar(int32_t n) {
  _prepareAround(n);
  _update<true>(n);
}

// Runs one round over the current buffer, then chooses the buffer for the next one.
template <class Update>
void NavFn::_cycle(Update&& update) {
  bool* pending = _pending.get();
  const int32_t* cells = _currentBuffer;
  const int32_t count = _currentCount;
  // All flags are cleared before the first update. Clearing each just before its own update would
  // stop an earlier cell of this round from queueing a later one again.
  for (int32_t i = 0; i < count; ++i)
    pending[cells[i]] = false;
  for (int32_t i = 0; i < count; ++i)
    update(cells[i]);

  _currentCount = _nextCount;
  _nextCount = 0;
  std::swap(_currentBuffer, _nextBuffer);
  // The threshold rises only when no cell below it is left; the cells set aside then become the
  // next round. If there are none either, the count stays 0 and the propagate loops stop.
  if (_currentCount == 0) {
    _threshold += _thresholdStep;
    _currentCount = _overflowCount;
    _overflowCount = 0;
    std::swap(_currentBuffer, _overflowBuffer);
  }
}

// Runs at most cycles - 1 rounds and stops as soon as the target has a potential, without waiting
// for it to settle. Returns the round number, or -1 if the target was not reached.
int32_t NavFn::propagateAStar(int32_t cycles) {
  // The keys of this variant include the distance to the target, so the threshold is raised by
  // that distance from the start. It adds to the value set by resetPropagation, which must
  // therefore run before each search.
  _threshold += kHeuristicFactor * std::hypot(float(_targetCell.x - _originCell.x),
                                              float(_targetCell.y - _originCell.y));
  const int32_t target = _targetCell.y * _nx + _targetCell.x;
  int32_t cycle = 1;
  while (cycle < cycles) {
    if (_currentCount == 0 && _nextCount == 0)
      break;
    _cycle([this](int32_t n) { _update<true>(n); });
    if (_potentialAt(target) < kUnreached)
      break;
    ++cycle;
  }
  return _potentialAt(target) < kUnreached ? cycle : -1;
}

// Continues until the target and the free cells around it are settled, so the descent starts on
// final values. A positive result does not prove the target was reached: a wave that dies out
// early also returns its round number, and extractPath then rejects the unreached target.
int32_t NavFn::propagateDijkstra(int32_t cycles) {
  collectTargetCells();
  int32_t cycle = 1;
  while (cycle < cycles) {
    if (_currentCount == 0 && _nextCount == 0)
      break;
    float lowest = kUnreached;
    _cycle([this, &lowest](int32_t n) { lowest = std::min(lowest, _update<false>(n)); });
    // A round that lowered nothing leaves lowest at kUnreached, which would make every reached
    // cell look settled.
    if (lowest < kUnreached && popSettledTargetCells(lowest))
      break;
    ++cycle;
  }
  return cycle < cycles ? cycle : -1;
}

// Flood fill from the target over non-obstacle cells of the 3 x 3 window around it, by side steps
// only. A free cell cut off inside the window is left out, since waiting for it could prolong the
// search. The target itself is listed whatever its cost.
void NavFn::collectTargetCells() {
  _targetCells.clear();
  const int32_t cx = _targetCell.x;
  const int32_t cy = _targetCell.y;
  auto inWindow = [&](int32_t x, int32_t y) {
    return x >= cx - 1 && x <= cx + 1 && y >= cy - 1 && y <= cy + 1 && x >= 0 && x < _nx &&
           y >= 0 && y < _ny;
  };
  std::vector<kivo::Point2i> stack{_targetCell};
  while (!stack.empty()) {
    const kivo::Point2i cell = stack.back();
    stack.pop_back();
    const int32_t index = cell.y * _nx + cell.x;
    // A cell can be pushed by several neighbours before it is popped, so duplicates are dropped
    // here; the list holds at most nine entries.
    if (std::find(_targetCells.begin(), _targetCells.end(), index) != _targetCells.end())
      continue;
    _targetCells.push_back(index);
    const kivo::Point2i neighbours[4] = {
        {cell.x - 1, cell.y}, {cell.x + 1, cell.y}, {cell.x, cell.y - 1}, {cell.x, cell.y + 1}};
    for (const kivo::Point2i& next : neighbours) {
      if (inWindow(next.x, next.y) && cost(next.y * _nx + next.x) != kObstacleCost)
        stack.push_back(next);
    }
  }
}

// Removes cells from the back while they lie below m, the lowest value written in the round, and
// reports whether none remain. With 90 in front, 110 at the back and m = 100, nothing is removed
// yet.
bool NavFn::popSettledTargetCells(float m) {
  while (!_targetCells.empty() && _potentialAt(_targetCells.back()) < m)
    _targetCells.pop_back();
  return _targetCells.empty();
}

// Takes a 64-bit index so callers can pass neighbour offsets unchecked; anything outside the grid
// or in an unfilled block reads as unreached.
float NavFn::_potentialAt(int64_t k) const {
  if (k < 0 || k >= _ns || !_isFilled(k))
    return kUnreached;
  return _potentials[size_t(k)];
}

// Unit vector pointing downhill, or zero when no neighbour gives a direction. With c = 100, l =
// 60, r = 140 and both vertical neighbours unreached, gx is -40 - 40 = -80 and the result is (-1,
// 0), towards the lower left-hand cell.
kivo::Point2 NavFn::cellGradient(int32_t n) const {
  const float c = _potentialAt(n);
  const float l = _potentialAt(int64_t(n) - 1);
  const float r = _potentialAt(int64_t(n) + 1);
  const float u = _potentialAt(int64_t(n) - _nx);
  const float d = _potentialAt(int64_t(n) + _nx);
  float gx = 0.0f;
  float gy = 0.0f;
  if (c >= kUnreached) {
    // An unreached cell points at a reached neighbour, so a descent that
    // strays onto one is pulled back into the field.
    if (l < kUnreached)
      gx = -kUnreachedGradient;
    else if (r < kUnreached)
      gx = kUnreachedGradient;
    if (u < kUnreached)
      gy = -kUnreachedGradient;
    else if (d < kUnreached)
      gy = kUnreachedGradient;
  } else {
    gx = (l < kUnreached ? l - c : 0.0f) + (r < kUnreached ? c - r : 0.0f);
    gy = (u < kUnreached ? u - c : 0.0f) + (d < kUnreached ? c - d : 0.0f);
  }
  const float norm = std::hypot(gx, gy);
  if (norm > 0.0f)
    return {gx / norm, gy / norm};
  return {0.0f, 0.0f};
}

// Walks from the target down the field to the origin in map cell units, then reverses the points
// so the path runs from start to goal. Returns the number of points or 0 on failure, when _path
// may still hold the partial walk.
int32_t NavFn::extractPath(int32_t steps) {
  _path.clear();
  const int64_t nx = _nx;
  const int64_t ns = _ns;
  int64_t c = int64_t(_targetCell.y) * nx + _targetCell.x;
  const int64_t origin = int64_t(_originCell.y) * nx + _originCell.x;
  if (_potentialAt(c) >= kUnreached)
    return 0;

  // Offsets inside the current cell, each kept in [0, 1].
  float dx = _targetPosition.x - float(_targetCell.x);
  float dy = _targetPosition.y - float(_targetCell.y);
  // The start's place inside its own cell: every cell's gradient is
  // anchored at the same fraction, so the descent ends on the start exactly.
  const float fx = _originPosition.x - float(_originCell.x);
  const float fy = _originPosition.y - float(_originCell.y);

  auto finish = [this]() {
    _path.push_back(_originPosition);
    std::reverse(_path.begin(), _path.end());
    return int32_t(_path.size());
  };

  for (int32_t step = 0; step < steps; ++step) {
    const kivo::Point2 p{float(c % nx) + dx, float(c / nx) + dy};
    // Within one cell of the start on both axes, the walk ends on the exact start position. A
    // midpoint closes a larger last gap: from (11.2, 10) to a start at (10, 10) it adds (10.6,
    // 10).
    if (std::fabs(p.x - _originPosition.x) < 1.0f && std::fabs(p.y - _originPosition.y) < 1.0f) {
      if (_path.empty()) {
        _path.push_back(p);
      } else {
        const kivo::Point2 last = _path.back();
        if (std::fabs(last.x - _originPosition.x) > 0.5f ||
            std::fabs(last.y - _originPosition.y) > 0.5f)
          _path.push_back(
              {(last.x + _originPosition.x) * 0.5f, (last.y + _originPosition.y) * 0.5f});
      }
      return finish();
    }
    // The first and last rows lack a full ring of neighbours.
    if (c < nx || c >= ns - nx)
      return 0;
    _path.push_back(p);
    if (c == origin)
      return finish();

    const size_t size = _path.size();
    // The same point two steps ago means the walk is jumping between two places.
    const bool oscillating = size > 2 && _path[size - 3] == p;
    const int64_t around[8] = {c - nx - 1, c - nx,     c - nx + 1, c - 1,
                               c + 1,      c + nx - 1, c + nx,     c + nx + 1};
    bool unreachedAround = _potentialAt(c) >= kUnreached;
    for (int64_t k : around)
      unreachedAround = unreachedAround || _potentialAt(k) >= kUnreached;

    if (unreachedAround || oscillating) {
      // Near unreached cells the interpolated gradient is unreliable: step
      // to the lowest neighbour instead, keeping the offsets.
      int64_t best = c;
      float bestPotential = _potentialAt(c);
      for (int64_t k : around) {
        const float potential = _potentialAt(k);
        if (potential < bestPotential) {
          best = k;
          bestPotential = potential;
        }
      }
      c = best;
      if (bestPotential >= kUnreached)
        return 0;
      continue;
    }

    // Finds the four cells whose anchors surround the point. With dx = 0.2 and fx = 0.5, tx is
    // -0.3, so the block moves one cell left and tx becomes 0.7: the left cell weighs 0.3 and the
    // current one 0.7.
    float tx = dx - fx;
    float ty = dy - fy;
    int64_t block = c;
    if (tx < 0.0f) {
      block -= 1;
      tx += 1.0f;
    }
    if (ty < 0.0f) {
      block -= nx;
      ty += 1.0f;
    }
    const kivo::Point2 g0 = cellGradient(int32_t(block));
    const kivo::Point2 g1 = cellGradient(int32_t(block + 1));
    const kivo::Point2 g2 = cellGradient(int32_t(block + nx));
    const kivo::Point2 g3 = cellGradient(int32_t(block + nx + 1));
    const float gx =
        (1.0f - ty) * ((1.0f - tx) * g0.x + tx * g1.x) + ty * ((1.0f - tx) * g2.x + tx * g3.x);
    const float gy =
        (1.0f - ty) * ((1.0f - tx) * g0.y + tx * g1.y) + ty * ((1.0f - tx) * g2.y + tx * g3.y);
    if (gx == 0.0f && gy == 0.0f)
      return 0;
    // The blended vector is shorter than a unit where gradients disagree, so it is normalised to
    // keep each step _pathStep cells long.
    const float norm = std::hypot(gx, gy);
    dx += _pathStep * gx / norm;
    dy += _pathStep * gy / norm;
    // Carries an offset that left the cell over into the neighbour: 1.4 becomes the next cell with
    // 0.4. One carry per axis suffices while _pathStep is at most 1.
    if (dx > 1.0f) {
      c += 1;
      dx -= 1.0f;
    }
    if (dx < 0.0f) {
      c -= 1;
      dx += 1.0f;
    }
    if (dy > 1.0f) {
      c += nx;
      dy -= 1.0f;
    }
    if (dy < 0.0f) {
      c -= nx;
      dy += 1.0f;
    }
  }
  // Running out of steps is a failure, which also ends a walk stuck at a cell with no lower
  // neighbour.
  return 0;
}

// Returns the number of propagation rounds, at least 1, with world points from start to goal, or
// -1 with points empty. The path joins the poses found by findNearbyFreePose, which may differ
// from the requested ones.
int32_t NavFn::generatePath(bool useAStar, std::vector<kivo::Point2>* points) {
  points->clear();
  _path.clear();
  if (!_costmap || !_costs || !_potentials || !_pending)
    return -1;

  kivo::Pose2 start;
  kivo::Pose2 goal;
  int sx = 0;
  int sy = 0;
  int gx = 0;
  int gy = 0;
  if (!TelvorPlanner::findNearbyFreePose(_costmap, _startPose, kFreePoseRadius, &start) ||
      !TelvorPlanner::findNearbyFreePose(_costmap, _goalPose, kFreePoseRadius, &goal) ||
      !_costmap->worldToMap(start.x, start.y, &sx, &sy) ||
      !_costmap->worldToMap(goal.x, goal.y, &gx, &gy)) {
    // The field was never written; show it as wholly unreached.
    _forgetBlocks();
    return -1;
  }
  _originCell = {sx, sy};
  _targetCell = {gx, gy};
  _costmap->worldToMapContinuous(start.x, start.y, &_originPosition.x, &_originPosition.y);
  _costmap->worldToMapContinuous(goal.x, goal.y, &_targetPosition.x, &_targetPosition.y);

  // The round limit grows with the area, with width plus height as a floor for small maps: 400 x
  // 300 gives 6000, while 20 x 20 gives 40 rather than 20.
  const int32_t cycleLimit = std::max(_ns / 20, _nx + _ny);
  resetPropagation();
  const int32_t cycles = useAStar ? propagateAStar(cycleLimit) : propagateDijkstra(cycleLimit);
  if (cycles < 1)
    return -1;

  // At least 10000 steps, and more once a side exceeds 2500 cells: 4000 x 4000 allows 16000.
  const int32_t stepLimit = std::max({4 * _nx, 4 * _ny, int32_t(10000)});
  if (extractPath(stepLimit) == 0) {
    _path.clear();
    return -1;
  }
  points->reserve(_path.size());
  for (const kivo::Point2& p : _path) {
    kivo::Point2 world;
    _costmap->mapToWorldContinuous(p.x, p.y, &world.x, &world.y);
    points->push_back(world);
  }
  return cycles;
}

}  // namespace quor
