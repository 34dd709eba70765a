#pragma once
// The cells a wavefront has queued under one key, and the cell they are
// handed back as.
//
// A site's map queues millions of cells at once, so a queued cell is kept in
// eight bytes where the grid allows: x and y in 20 bits each, and the offset
// to its source in 12 bits each (every wavefront here reaches a few hundred
// cells from its sources at most). A grid wider or taller than that, or a
// reach beyond it, keeps the four coordinates whole in sixteen bytes.

#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace quor {

// A queued cell and the source cell it was reached from.
struct WavefrontCell {
  int32_t x = 0;
  int32_t y = 0;
  int32_t sourceX = 0;
  int32_t sourceY = 0;
};

class WavefrontCellLayout {
 public:
  static constexpr int32_t kPackedSideLimit = int32_t(1) << 20;
  static constexpr int64_t kPackedReachLimit = (int64_t(1) << 11) - 1;

  // For a grid of width x height cells whose cells are reached at most
  // `reach` cells from their sources, in x and in y.
  WavefrontCellLayout(int32_t width, int32_t height, int64_t reach)
      : _packed(width <= kPackedSideLimit && height <= kPackedSideLimit && reach >= 0 &&
                reach <= kPackedReachLimit) {}

  bool packed() const { return _packed; }
  size_t wordsPerCell() const { return _packed ? 1 : 2; }

  // Coordinates lie inside the grid, so they are never negative.
  void write(const WavefrontCell& cell, uint64_t* words) const {
    if (_packed) {
      assert(std::abs(cell.sourceX - cell.x) <= kPackedReachLimit &&
             std::abs(cell.sourceY - cell.y) <= kPackedReachLimit);
      words[0] = uint64_t(cell.x) | uint64_t(cell.y) << 20 |
                 uint64_t(cell.sourceX - cell.x + kOffsetBias) << 40 |
                 uint64_t(cell.sourceY - cell.y + kOffsetBias) << 52;
      return;
    }
    words[0] = uint64_t(uint32_t(cell.x)) | uint64_t(uint32_t(cell.y)) << 32;
    words[1] = uint64_t(uint32_t(cell.sourceX)) | uint64_t(uint32_t(cell.sourceY)) << 32;
  }
  WavefrontCell read(const uint64_t* words) const {
    WavefrontCell cell;
    if (_packed) {
      const uint64_t word = words[0];
      cell.x = int32_t(word & kSideMask);
      cell.y = int32_t((word >> 20) & kSideMask);
      cell.sourceX = cell.x + int32_t((word >> 40) & kOffsetMask) - kOffsetBias;
      cell.sourceY = cell.y + int32_t(word >> 52) - kOffsetBias;
      return cell;
    }
    cell.x = int32_t(uint32_t(words[0]));
    cell.y = int32_t(uint32_t(words[0] >> 32));
    cell.sourceX = int32_t(uint32_t(words[1]));
    cell.sourceY = int32_t(uint32_t(words[1] >> 32));
    return cell;
  }

 private:
  static constexpr uint64_t kSideMask = (uint64_t(1) << 20) - 1;
  static constexpr uint64_t kOffsetMask = (uint64_t(1) << 12) - 1;
  static constexpr int32_t kOffsetBias = int32_t(1) << 11;

  bool _packed;
};

// The cells of one key as the words of their layout, in blocks of a fixed
// size: a bin of tens of millions of cells grows without ever copying what
// it holds (a vector that doubles a gigabyte stalls for a second and holds
// both copies meanwhile). A block holds an even number of words, so a
// cell's words never straddle two blocks.
//
// Kept as small as it is on purpose: the wavefront's inner loop is only as
// fast as the compiler keeps it inlined.
class WavefrontBin {
 public:
  size_t wordCount() const { return _wordCount; }
  const uint64_t* words(size_t first) const {
    return _blocks[first >> kBlockShift].get() + (first & kBlockMask);
  }
  // Room for `count` (1 or 2) more words, at an even word for 2.
  uint64_t* append(size_t count) {
    if (_wordCount == _blocks.size() << kBlockShift)
      _blocks.emplace_back(new uint64_t[size_t(1) << kBlockShift]);
    uint64_t* at = _blocks.back().get() + (_wordCount & kBlockMask);
    _wordCount += count;
    return at;
  }

 private:
  static constexpr int kBlockShift = 14;
  static constexpr size_t kBlockMask = (size_t(1) << kBlockShift) - 1;

  std::vector<std::unique_ptr<uint64_t[]>> _blocks;
  size_t _wordCount = 0;
};

}  // namespace quor
