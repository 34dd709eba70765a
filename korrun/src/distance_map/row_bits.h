#pragma once
// RowBits: one bit per grid cell, each row starting on a word of its own,
// so that a pass over a grid can take a cell's neighbours in whole words:
// left and right by shifting a row's words, below and above from the same
// word of the rows beside. Bits past a row's end stay clear.

#include <cstdint>
#include <cstring>
#include <memory>

namespace quor {

class RowBits {
 public:
  RowBits() = default;
  // sizeX x sizeY bits, all clear; negative sizes give none.
  RowBits(int32_t sizeX, int32_t sizeY)
      : _sizeX(sizeX > 0 && sizeY > 0 ? sizeX : 0),
        _sizeY(sizeX > 0 && sizeY > 0 ? sizeY : 0),
        _stride((int64_t(_sizeX) + 63) / 64),
        _words(new uint64_t[size_t(_stride * _sizeY)]) {
    std::memset(_words.get(), 0, size_t(_stride * _sizeY) * sizeof(uint64_t));
  }

  // The same bits in memory of their own (copies are made on purpose only:
  // a site's grid takes tens of megabytes).
  RowBits copy() const {
    RowBits bits(_sizeX, _sizeY);
    std::memcpy(bits._words.get(), _words.get(), size_t(_stride * _sizeY) * sizeof(uint64_t));
    return bits;
  }

  int32_t sizeX() const { return _sizeX; }
  int32_t sizeY() const { return _sizeY; }
  // Words a row takes.
  int64_t stride() const { return _stride; }
  // The mask of a row's last word: the bits that are cells.
  uint64_t lastWordMask() const {
    const int used = int(_sizeX % 64);
    return used == 0 ? ~uint64_t(0) : (uint64_t(1) << used) - 1;
  }

  uint64_t* row(int32_t y) { return _words.get() + int64_t(y) * _stride; }
  const uint64_t* row(int32_t y) const { return _words.get() + int64_t(y) * _stride; }
  bool test(int32_t x, int32_t y) const { return (row(y)[x >> 6] >> (x & 63)) & 1u; }
  void set(int32_t x, int32_t y) { row(y)[x >> 6] |= uint64_t(1) << (x & 63); }
  void reset(int32_t x, int32_t y) { row(y)[x >> 6] &= ~(uint64_t(1) << (x & 63)); }

  // Calls f(x) for every set bit of row y, left to right.
  template <class F>
  void forEachInRow(int32_t y, F&& f) const {
    const uint64_t* words = row(y);
    for (int64_t j = 0; j < _stride; ++j) {
      for (uint64_t w = words[j]; w != 0; w &= w - 1)
        f(int32_t(j * 64 + __builtin_ctzll(w)));
    }
  }

 private:
  int32_t _sizeX = 0;
  int32_t _sizeY = 0;
  int64_t _stride = 0;
  std::unique_ptr<uint64_t[]> _words;
};

}  // namespace quor
