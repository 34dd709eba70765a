#pragma once
// The wavefront shared by the obstacle distance map, the collision marker
// and the narrow-passage finder's region growing: the scheme of
// CostmapInflator, a queue ordered by key in which every cell is processed
// once, at the smallest key under which a neighbour offered it, taking the
// source that neighbour was reached from.
//
// Order, which decides which source a cell takes when two reach it under
// one key:
// - Seeds come first, under key 0, each its own source, in the order the
//   seed walker hands them out (row by row in every caller).
// - Keys are walked from the smallest upward; the cells of one key in the
//   order they were offered.
// - A processed cell offers its neighbours left (x - 1), below (y - 1),
//   right (x + 1), above (y + 1), those inside the grid and not yet
//   processed, each under the key between the neighbour and the cell's own
//   source (not the cell), unless the grid's stopping rule drops it.
// - An offer under a key below the one being walked is never processed, as
//   in the inflator, whose walk has passed that key.
//
// Memory: seeds are not queued but handed out by the walker while key 0 is
// processed, and a key's cells are freed as soon as they are walked, so the
// queue holds only the live front. An offer that could never be processed
// is not queued at all (a seed offered during the seed pass, an offer under
// a passed key); the result is the same as if it had been queued and
// skipped.
//
// The policy type supplies, for its grid:
//   using Key = ...;  // an ordered number type; Key(0) is the seeds' key
//   // The key of a neighbour at offset (dx, dy) from its source; false
//   // drops the neighbour (the grid's stopping rule).
//   bool neighbourKey(int64_t dx, int64_t dy, Key* key) const;
//   // A bound on |dx| and |dy| for which neighbourKey can be true: how far
//   // from its source a cell can be reached, which decides how compactly
//   // queued cells are kept.
//   int64_t maxSourceOffset() const;
//   // Visits a cell at its key: kSkip leaves it unprocessed (it may be
//   // offered again; the decision must not depend on the key), kStop
//   // processes it without offering its neighbours, kSpread processes it
//   // and offers them.
//   WavefrontVisit visit(const WavefrontCell& cell, int64_t index, Key key);
//   // During the seed pass: whether a cell (at x, y and index) is one of
//   // the seeds.
//   bool isPendingSeed(int32_t x, int32_t y, int64_t index) const;
//   // Last say on an offer that passed every other test; false drops it.
//   // A policy that keeps each cell's smallest pending key may drop offers
//   // at or above it: the pending one is processed first (an earlier offer
//   // under an equal key comes first in its bin), so the dropped one would
//   // only have been skipped.
//   bool claim(int64_t index, Key key);
// The seed walker is called once with three functions and emits the seeds
// in order: emit(x, y) hands out the next seed; emitEnclosed(x, y, count)
// hands out the next `count` seeds, (x, y) to (x + count - 1, y), each of
// whose four neighbours is a seed inside the grid, so that none of them
// offers anything (the neighbours before are processed, those after still
// to come): they are visited and not spread; rowPassed() tells that the
// walker has looked through one more row of the grid, so that a walk over a
// large grid with few seeds still reports and can be stopped. All return
// false once the walk has been asked to stop; the walker then returns
// without handing out more.

#include <cstdint>
#include <map>

#include "distance_map/cell_bits.h"
#include "distance_map/wavefront_bin.h"
#include "progress/work_progress.h"

namespace quor {

enum class WavefrontVisit { kSkip, kStop, kSpread };

template <class Policy>
class Wavefront {
 public:
  using Key = typename Policy::Key;

  // The grid is width x height cells; processed holds one bit per cell and
  // is set for every processed cell (it may already hold cells that are to
  // count as processed from the start).
  Wavefront(int32_t width, int32_t height, CellBits* processed, Policy* policy)
      : _width(width),
        _height(height),
        _processed(processed),
        _policy(policy),
        _layout(width, height, policy->maxSourceOffset()) {}

  // Reports to `progress` every few tens of thousands of cells, as the
  // share of `lastKey` (the largest key the policy lets through) that the
  // walk has reached. When it asks to stop, the walk ends at once and
  // stopped() says so: what the policy wrote is then unfinished.
  void setProgress(kivo::WorkProgress* progress, Key lastKey) {
    _progress = progress;
    _progressLastKey = lastKey;
  }
  bool stopped() const { return _stopped; }

  template <class SeedWalker>
  void run(SeedWalker&& walkSeeds) {
    _seedPass = true;
    _currentKey = Key(0);
    const auto emit = [this](int32_t x, int32_t y) {
      if (!_stopped) {
        _process(WavefrontCell{x, y, x, y});
        _tick();
      }
      return !_stopped;
    };
    const auto emitEnclosed = [this](int32_t x, int32_t y, int32_t count) {
      if (_stopped)
        return false;
      for (int32_t i = 0; i < count; ++i)
        _visitOnly(WavefrontCell{x + i, y, x + i, y});
      // One report check for the run: a run is at most a row of the grid.
      _sinceReport += uint32_t(count) - 1;
      _tick();
      return !_stopped;
    };
    const auto rowPassed = [this] {
      // A row looked through costs about as much as a few cells processed.
      _sinceReport += uint32_t(_width) / 16 + 1;
      _tick();
      return !_stopped;
    };
    walkSeeds(emit, emitEnclosed, rowPassed);
    _seedPass = false;
    while (!_bins.empty() && !_stopped) {
      auto bin = _bins.begin();
      _currentKey = bin->first;
      // The bin grows while it is walked: neighbours under the same key are
      // appended to it.
      const size_t step = _layout.wordsPerCell();
      for (size_t i = 0; i < bin->second.wordCount() && !_stopped; i += step) {
        const WavefrontCell cell = _layout.read(bin->second.words(i));
        _process(cell);
        _tick();
      }
      _bins.erase(bin);
      _lastBin = nullptr;
    }
  }

 private:
  // Processes a cell none of whose neighbours can take an offer.
  void _visitOnly(const WavefrontCell& cell) {
    const int64_t index = int64_t(cell.y) * _width + cell.x;
    if (_processed->test(index))
      return;
    if (_policy->visit(cell, index, _currentKey) != WavefrontVisit::kSkip)
      _processed->set(index);
  }

  void _process(const WavefrontCell& cell) {
    const int64_t index = int64_t(cell.y) * _width + cell.x;
    if (_processed->test(index))
      return;
    const WavefrontVisit visit = _policy->visit(cell, index, _currentKey);
    if (visit == WavefrontVisit::kSkip)
      return;
    _processed->set(index);
    if (visit == WavefrontVisit::kStop)
      return;
    if (cell.x > 0)
      _offer(cell, cell.x - 1, cell.y, index - 1);
    if (cell.y > 0)
      _offer(cell, cell.x, cell.y - 1, index - _width);
    if (cell.x + 1 < _width)
      _offer(cell, cell.x + 1, cell.y, index + 1);
    if (cell.y + 1 < _height)
      _offer(cell, cell.x, cell.y + 1, index + _width);
  }

  void _tick() {
    if (_progress == nullptr || _stopped || ++_sinceReport < kCellsPerReport)
      return;
    _sinceReport = 0;
    constexpr uint64_t kScale = 1000;
    const double share =
        _progressLastKey > Key(0) ? double(_currentKey) / double(_progressLastKey) : 0.0;
    const uint64_t done = share >= 1.0 ? kScale : uint64_t(share * double(kScale));
    _stopped = !_progress->onWorkProgress(done, kScale);
  }

  void _offer(const WavefrontCell& from, int32_t x, int32_t y, int64_t index) {
    if (_processed->test(index))
      return;
    Key key;
    if (!_policy->neighbourKey(int64_t(x) - from.sourceX, int64_t(y) - from.sourceY, &key))
      return;
    if (key < _currentKey)
      return;
    if (_seedPass && _policy->isPendingSeed(x, y, index))
      return;
    if (!_policy->claim(index, key))
      return;
    if (!_lastBin || _lastKey != key) {
      _lastBin = &_bins[key];
      _lastKey = key;
    }
    _layout.write(WavefrontCell{x, y, from.sourceX, from.sourceY},
                  _lastBin->append(_layout.wordsPerCell()));
  }

  int32_t _width;
  int32_t _height;
  CellBits* _processed;
  Policy* _policy;
  WavefrontCellLayout _layout;
  std::map<Key, WavefrontBin> _bins;
  WavefrontBin* _lastBin = nullptr;
  Key _lastKey = Key(0);
  Key _currentKey = Key(0);
  bool _seedPass = false;
  static constexpr uint32_t kCellsPerReport = 1 << 16;
  kivo::WorkProgress* _progress = nullptr;
  Key _progressLastKey = Key(0);
  uint32_t _sinceReport = 0;
  bool _stopped = false;
};

}  // namespace quor
