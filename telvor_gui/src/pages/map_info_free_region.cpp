// MapInfoUiLogic::largestFreeRegion: the largest region of free cells of a
// costmap, counted a row at a time. Each row's free cells form stretches;
// a stretch joins the regions of the stretches of the row before that it
// touches edge to edge (not corner to corner), through a union-find over
// the regions of two rows only. A region no stretch of the new row
// touches is whole, and is measured then. Memory grows with the width,
// time with the cells: 16000 x 16000 cells take a fraction of a second
// where a flood fill of one byte and one stack entry per cell took seconds
// and a gigabyte.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "costmap/costmap_2d.h"
#include "pages/map_info_ui_logic.h"

namespace {

// Costs from this value up block a region (inscribed and lethal cells).
constexpr uint8_t kBlockingCost = 253;
constexpr uint64_t kOnes = 0x0101010101010101ull;
constexpr uint64_t kHighs = 0x8080808080808080ull;

bool blocked(uint8_t cost) {
  return cost >= kBlockingCost;
}

// The high bit of each of eight costs that blocks: at least 0x80 with low
// seven bits from 0x7D, which plus 3 reach the high bit without carrying
// into the next byte.
uint64_t blockedBits(const uint8_t* costs) {
  uint64_t word;
  std::memcpy(&word, costs, sizeof word);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  constexpr uint64_t kLowSevens = ~kHighs;
  constexpr uint64_t kToHigh = kOnes * (0x80 - (kBlockingCost & 0x7F));
  return ((word & kLowSevens) + kToHigh) & word & kHighs;
}

// The first x in [x, end) whose cell is free, or end.
int64_t firstFree(const uint8_t* row, int64_t x, int64_t end) {
  for (; x + 8 <= end; x += 8) {
    const uint64_t free = ~blockedBits(row + x) & kHighs;
    if (free != 0) {
      return x + __builtin_ctzll(free) / 8;
    }
  }
  while (x < end && blocked(row[x])) {
    ++x;
  }
  return x;
}

// The first x in [x, end) whose cell is blocked, or end.
int64_t firstBlocked(const uint8_t* row, int64_t x, int64_t end) {
  for (; x + 8 <= end; x += 8) {
    const uint64_t blockedHere = blockedBits(row + x);
    if (blockedHere != 0) {
      return x + __builtin_ctzll(blockedHere) / 8;
    }
  }
  while (x < end && !blocked(row[x])) {
    ++x;
  }
  return x;
}

// Free cells [begin, end) of a row, of the region `label`.
struct Stretch {
  int64_t begin;
  int64_t end;
  uint32_t label;
};

class RegionCounter {
 public:
  explicit RegionCounter(int64_t width) : _width(width) {}

  void addRow(const uint8_t* row) {
    _readStretches(row);
    const auto previousCount = uint32_t(_cells.size());
    _parents.resize(previousCount);
    for (uint32_t label = 0; label < previousCount; ++label) {
      _parents[label] = label;
    }
    for (Stretch& stretch : _current) {
      stretch.label = uint32_t(_parents.size());
      _parents.push_back(stretch.label);
      _cells.push_back(stretch.end - stretch.begin);
    }
    _joinTouching();
    _measureEnded(previousCount);
    _relabel();
    std::swap(_previous, _current);
  }

  // The largest region, once every row is in.
  int64_t largest() {
    for (const int64_t cells : _cells) {
      _largest = std::max(_largest, cells);
    }
    return _largest;
  }

 private:
  // The free stretches of the row, but for its first and last cells.
  void _readStretches(const uint8_t* row) {
    _current.clear();
    const int64_t end = _width - 1;
    for (int64_t x = firstFree(row, 1, end); x < end;) {
      const int64_t stretchEnd = firstBlocked(row, x, end);
      _current.push_back(Stretch{x, stretchEnd, 0});
      x = firstFree(row, stretchEnd, end);
    }
  }

  uint32_t _root(uint32_t label) {
    while (_parents[label] != label) {
      _parents[label] = _parents[_parents[label]];
      label = _parents[label];
    }
    return label;
  }

  void _join(uint32_t a, uint32_t b) {
    a = _root(a);
    b = _root(b);
    if (a == b) {
      return;
    }
    if (_cells[a] < _cells[b]) {
      std::swap(a, b);
    }
    _parents[b] = a;
    _cells[a] += _cells[b];
  }

  // Stretches of the two rows that share at least one column.
  void _joinTouching() {
    size_t first = 0;
    for (const Stretch& stretch : _current) {
      while (first < _previous.size() && _previous[first].end <= stretch.begin) {
        ++first;
      }
      for (size_t i = first; i < _previous.size() && _previous[i].begin < stretch.end; ++i) {
        _join(stretch.label, _previous[i].label);
      }
    }
  }

  // Regions of the row before that the new row does not reach are whole.
  void _measureEnded(uint32_t previousCount) {
    _seen.assign(_parents.size(), 0);
    for (const Stretch& stretch : _current) {
      _seen[_root(stretch.label)] = 1;
    }
    for (uint32_t label = 0; label < previousCount; ++label) {
      const uint32_t root = _root(label);
      if (!_seen[root]) {
        _seen[root] = 1;
        _largest = std::max(_largest, _cells[root]);
      }
    }
  }

  // The regions of the new row numbered from 0, so that the union-find
  // never holds more than two rows' worth.
  void _relabel() {
    _newLabels.assign(_parents.size(), UINT32_MAX);
    _newCells.clear();
    for (Stretch& stretch : _current) {
      const uint32_t root = _root(stretch.label);
      if (_newLabels[root] == UINT32_MAX) {
        _newLabels[root] = uint32_t(_newCells.size());
        _newCells.push_back(_cells[root]);
      }
      stretch.label = _newLabels[root];
    }
    std::swap(_cells, _newCells);
  }

  int64_t _width;
  std::vector<Stretch> _previous;
  std::vector<Stretch> _current;
  // The union-find: regions of the row before first, then the new row's.
  std::vector<uint32_t> _parents;
  std::vector<int64_t> _cells;  // of each root
  std::vector<uint8_t> _seen;
  std::vector<uint32_t> _newLabels;
  std::vector<int64_t> _newCells;
  int64_t _largest = 0;
};

}  // namespace

Some<int64_t> MapInfoUiLogic::largestFreeRegion(const quor::Costmap2D* costmap) {
  if (costmap == nullptr || !(costmap->resolution() > 0.0f)) {
    return Some<int64_t>();
  }
  const int64_t width = costmap->sizeX();
  const int64_t height = costmap->sizeY();
  const uint8_t* costs = costmap->costs();
  if (width < 3 || height < 3 || costs == nullptr) {
    // Every cell lies on the border.
    return Some<int64_t>(int64_t(0));
  }
  RegionCounter counter(width);
  for (int64_t y = 1; y < height - 1; ++y) {
    counter.addRow(costs + y * width);
  }
  return Some<int64_t>(counter.largest());
}
