#pragma once
// NavFn: the navigation-function path search behind the NavFn planners.
//
// A potential field grows from the start cell (potential 0) over the grid by
// a wavefront: each cell takes the quadratic interpolation of its two
// lowest neighbour potentials plus its transformed cost. Cells wait in three
// fixed-size priority buffers (current, next, overflow) sorted coarsely by a
// rising threshold. The Dijkstra variant runs until the 3 x 3 region around
// the goal has settled, the A* variant (a distance-to-goal term on the
// queueing decisions) until the goal cell is first reached. The path is then
// found by descending the field's gradient from the goal back to the start.
//
// Costs are transformed from the one-byte grid costs: below 253 a cost c
// becomes trunc(c * 0.8 + 50), so free cells cost the neutral 50 and the
// highest graded cost 251; inscribed, lethal and unknown cells become the
// obstacle cost 254. The grid's border cells are always obstacles.
//
// Positions handed in and out are world metres in the costmap's frame;
// internally the path lives in fractional cell coordinates. The grid arrays
// exist only during a run (between setCostmap(grid) and setCostmap(null));
// the three priority buffers live as long as the object. The grid arrays
// take memory only where the search reaches: they are left as allocated,
// and a block of cells gets its transformed costs, unreached potentials
// and cleared pending flags when the wave first offers a cell in it or in
// a row beside it (the pages of a site's map that a short search never
// reaches are never touched). One thread at a time; no locking.

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "planners/huge_page_allocator.h"

namespace quor {

class Costmap2D;

class NavFn {
 public:
  static constexpr int32_t kNeutralCost = 50;
  static constexpr float kCostFactor = 0.8f;
  static constexpr uint8_t kObstacleCost = 254;
  static constexpr float kUnreached = 1e10f;
  // Cells per buffer; a full buffer drops further offers.
  static constexpr int32_t kBufferSize = 10000;
  static constexpr float kInitialThreshold = 254.0f;
  static constexpr float kThresholdStep = 100.0f;
  static constexpr float kDiagonalFactor = 0.70710677f;
  // Weight of the distance to the goal (cells) in the A* queueing decisions:
  // one neutral cell cost per cell.
  static constexpr float kHeuristicFactor = 50.0f;
  // The gradient of an unreached cell points to a reached neighbour with
  // this strength (the obstacle cost).
  static constexpr float kUnreachedGradient = 254.0f;

  NavFn();
  ~NavFn();
  NavFn(const NavFn&) = delete;
  NavFn& operator=(const NavFn&) = delete;

  // Adopts a grid for the next run: makes its grid arrays (costs are
  // transformed as the run reaches them). Null releases the arrays and
  // returns true. False when the grid has no cells (no arrays exist then).
  // The grid is not owned and must outlive the run.
  bool setCostmap(const Costmap2D* costmap);
  // World poses of the next run.
  void setStartPose(const kivo::Pose2& pose) { _startPose = pose; }
  void setGoalPose(const kivo::Pose2& pose) { _goalPose = pose; }

  // One run on the adopted grid from the start pose to the goal pose.
  // Returns the number of propagation cycles (>= 1) and the path's world
  // positions from start to goal in *points; -1 and no points on failure: no
  // grid, no usable cell within 1.0 m of the start or goal, the cycle limit
  // reached, the goal never reached or the descent lost.
  int32_t generatePath(bool useAStar, std::vector<kivo::Point2>* points);

  // True between setCostmap(grid) and the end of the run.
  bool hasGridArrays() const { return bool(_potentials); }
  // The potential of cell n (index y * nx + x) in the last run, kUnreached
  // where the wavefront never came. Only with grid arrays, 0 <= n < nx * ny.
  float potential(int32_t n) const { return _potentialAt(n); }
  // Ends a run: *out receives the potential field, nx * ny values row by
  // row as potential() gives them, and the grid arrays are released, as
  // setCostmap(null) does. The field is copied while its copied part is
  // given back, so the two are never held whole together. Without grid
  // arrays *out is emptied.
  void movePotentialsInto(std::vector<float>* out);
  int32_t nx() const { return _nx; }
  int32_t ny() const { return _ny; }
  // The transformed cost of cell n, the grid's border cells obstacles.
  // Only with grid arrays, 0 <= n < nx * ny.
  uint8_t cost(int32_t n) const;
  // The last extracted path in fractional cell coordinates, start to goal.
  const std::vector<kivo::Point2>& cellPath() const { return _path; }

  // The steps of a run, in the order generatePath calls them.

  // Sizes the grid arrays for nx by ny cells (reallocating only when the
  // cell count changes) and marks every block unfilled: no cost transformed
  // yet, nothing pending, every potential unreached. A size without cells,
  // or with more than the int32 index range, leaves no arrays.
  void resize(int32_t nx, int32_t ny);
  // All potentials unreached, buffers emptied, threshold to its initial
  // value, nothing pending, then the origin cell seeded.
  void resetPropagation();
  // Sets potentials[n] and offers its four neighbours to the current buffer.
  void seedCell(int32_t n, float value);
  // Dijkstra update of an interior cell; returns the new potential, or
  // kUnreached when the cell kept its potential.
  float updateCell(int32_t n);
  // A* update: as updateCell, but queueing decisions add the distance term.
  void updateCellAStar(int32_t n);
  // Lists the cells four-connected to the target cell within its 3 x 3
  // window (obstacles excluded, the target itself always listed).
  void collectTargetCells();
  // Drops listed target cells from the back while their potential is below
  // m; true when the list is empty.
  bool popSettledTargetCells(float m);
  // Both return the cycle count (>= 1), or -1 at the cycle limit or, for
  // A*, when the goal was not reached. Dijkstra returns its count also when
  // its buffers ran dry before the goal region settled.
  int32_t propagateDijkstra(int32_t cycles);
  int32_t propagateAStar(int32_t cycles);
  // The unit gradient of the field at cell n, pointing downhill; (0, 0) on
  // a flat spot.
  kivo::Point2 cellGradient(int32_t n) const;
  // Descends from the target position to the origin position in at most
  // steps steps; the number of path points, 0 on failure.
  int32_t extractPath(int32_t steps);

 private:
  // Appends cell k to a buffer unless it is outside the grid, already
  // pending, an obstacle, or the buffer is full.
  void _offer(int32_t* buffer, int32_t* count, int32_t k);
  // The shared body of updateCell and updateCellAStar.
  template <bool kAStar>
  float _update(int32_t n);
  // Clears pending flags of the current buffer, runs update on each of its
  // cells and rotates the buffers.
  template <class Update>
  void _cycle(Update&& update);
  // Potential of cell k, kUnreached outside the arrays or in a block not
  // yet filled.
  float _potentialAt(int64_t k) const;
  // Fills the blocks around cell k (its own, and those holding the cells a
  // row above and below it) unless done: an update of a cell the wave
  // offered then reads its own and its four neighbours' values unchecked.
  void _prepareAround(int32_t k) {
    if (__builtin_expect(!(_blockStates[size_t(k) >> kBlockShift] & kAroundFilled), 0))
      _fillAround(k);
  }
  void _fillAround(int32_t k);
  // Transformed costs, unreached potentials and no pending flag into one
  // block.
  void _fillBlock(size_t block);
  bool _isFilled(int64_t k) const {
    return _blockStates[size_t(k) >> kBlockShift] & kFilled;
  }
  // Every block unfilled: the field reads wholly unreached again.
  void _forgetBlocks();

  const Costmap2D* _costmap = nullptr;
  kivo::Pose2 _startPose;
  kivo::Pose2 _goalPose;
  int32_t _nx = 0;
  int32_t _ny = 0;
  int32_t _ns = 0;
  double _inverseNx = 0.0;
  // Cells of a block: a page of potentials.
  static constexpr int kBlockShift = 10;
  static constexpr uint8_t kFilled = 1;
  static constexpr uint8_t kAroundFilled = 2;

  // The three hold values only in filled blocks.
  HugePageArray<uint8_t> _costs;
  HugePageArray<float> _potentials;
  HugePageArray<bool> _pending;
  // kFilled and kAroundFilled of each block.
  std::vector<uint8_t> _blockStates;
  std::unique_ptr<int32_t[]> _buffer1;
  std::unique_ptr<int32_t[]> _buffer2;
  std::unique_ptr<int32_t[]> _buffer3;
  int32_t* _currentBuffer = nullptr;
  int32_t* _nextBuffer = nullptr;
  int32_t* _overflowBuffer = nullptr;
  int32_t _currentCount = 0;
  int32_t _nextCount = 0;
  int32_t _overflowCount = 0;
  float _threshold = 0.0f;
  float _thresholdStep = kThresholdStep;
  kivo::Point2i _targetCell;
  kivo::Point2i _originCell;
  kivo::Point2 _targetPosition;
  kivo::Point2 _originPosition;
  std::vector<int32_t> _targetCells;
  std::vector<kivo::Point2> _path;
  float _pathStep = 0.5f;
};

}  // namespace quor
