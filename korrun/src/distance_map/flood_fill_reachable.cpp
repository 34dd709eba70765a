#include "distance_map/flood_fill_reachable.h"

#include <algorithm>

#include "costmap/cost_values.h"
#include "costmap/costmap_2d.h"
#include "progress/assign_in_spans.h"
#include "progress/progress_counter.h"

namespace quor {

namespace {

constexpr uint8_t kUntouched = 0;
constexpr uint8_t kReachable = 1;
constexpr uint8_t kBlocking = 2;
constexpr uint8_t kReachableAtEdge = 3;

// The fill's reports count rows: the result's rows set to "not met", the
// fill by a row's worth of cells filled, and the rows of the edge pass.
constexpr uint64_t kRowPasses = 3;

class RegionFill {
 public:
  RegionFill(const Costmap2D& costmap, uint8_t* out, kivo::ProgressCounter* rows)
      : _sizeX(costmap.sizeX()),
        _sizeY(costmap.sizeY()),
        _costs(costmap.costs()),
        _out(out),
        _rows(rows) {}

  // False when the progress asked the fill to stop.
  bool run(int32_t startX, int32_t startY) {
    if (!_enterable(startX, startY)) {
      _out[_index(startX, startY)] = kBlocking;
      return true;
    }
    _stack.push_back({startX, startY});
    int64_t filledSinceStep = 0;
    while (!_stack.empty()) {
      const kivo::Point2i seed = _stack.back();
      _stack.pop_back();
      if (_out[_index(seed.x, seed.y)] != kUntouched)
        continue;
      filledSinceStep += _fillRun(seed.x, seed.y);
      if (filledSinceStep >= _sizeX) {
        filledSinceStep = 0;
        if (!_rows->step())
          return false;
      }
    }
    return _markEdges();
  }

 private:
  int64_t _index(int32_t x, int32_t y) const { return int64_t(y) * _sizeX + x; }
  bool _enterable(int32_t x, int32_t y) const {
    return x > 0 && y > 0 && x < _sizeX - 1 && y < _sizeY - 1 &&
           _costs[_index(x, y)] < kInscribedCost;
  }

  // Fills the run of enterable cells through (x, y), marks the blocking
  // cells around it and queues one seed per untouched run in the rows
  // below and above. Every neighbour of an enterable cell lies in the grid.
  // The cells of the run.
  int64_t _fillRun(int32_t x, int32_t y) {
    int32_t left = x;
    while (_enterable(left - 1, y))
      --left;
    int32_t right = x;
    while (_enterable(right + 1, y))
      ++right;
    uint8_t* row = _out + _index(0, y);
    for (int32_t i = left; i <= right; ++i)
      row[i] = kReachable;
    row[left - 1] = kBlocking;
    row[right + 1] = kBlocking;
    _visitNeighbourRow(left, right, y - 1);
    _visitNeighbourRow(left, right, y + 1);
    return int64_t(right) - left + 1;
  }

  void _visitNeighbourRow(int32_t left, int32_t right, int32_t y) {
    uint8_t* row = _out + _index(0, y);
    bool inRun = false;
    for (int32_t x = left; x <= right; ++x) {
      if (row[x] != kUntouched) {
        inRun = false;
      } else if (_enterable(x, y)) {
        if (!inRun)
          _stack.push_back({x, y});
        inRun = true;
      } else {
        row[x] = kBlocking;
        inRun = false;
      }
    }
  }

  // Reachable cells next to a blocking one. Reachable cells are inner
  // cells, so all four neighbours exist.
  bool _markEdges() {
    for (int32_t y = 1; y < _sizeY - 1; ++y) {
      if (!_rows->step())
        return false;
      uint8_t* row = _out + _index(0, y);
      for (int32_t x = 1; x < _sizeX - 1; ++x) {
        if (row[x] != kReachable)
          continue;
        if (row[x - 1] == kBlocking || row[x + 1] == kBlocking || row[x - _sizeX] == kBlocking ||
            row[x + _sizeX] == kBlocking)
          row[x] = kReachableAtEdge;
      }
    }
    return true;
  }

  int32_t _sizeX;
  int32_t _sizeY;
  const uint8_t* _costs;
  uint8_t* _out;
  kivo::ProgressCounter* _rows;
  std::vector<kivo::Point2i> _stack;
};

}  // namespace

bool floodFillReachable(kivo::Point2i start, const Costmap2D& costmap, std::vector<uint8_t>* out,
                        kivo::WorkProgress* progress) {
  const int64_t cellCount = costmap.cellCount();
  kivo::ProgressCounter rows(progress, kRowPasses * uint64_t(std::max(costmap.sizeY(), 0)));
  if (!kivo::assignInSpans(out, size_t(cellCount > 0 ? cellCount : 0), kUntouched,
                           size_t(std::max(costmap.sizeX(), 1)), [&rows] { return rows.step(); }))
    return false;
  if (!costmap.contains(start.x, start.y) || !costmap.costs())
    return true;
  return RegionFill(costmap, out->data(), &rows).run(start.x, start.y);
}

}  // namespace quor
