#pragma once
// CellBits: one bit per grid cell, indexed like the cells (y * sizeX + x).
// The distance maps keep their processed flags in it, so a flag costs an
// eighth of a byte per cell.

#include <cstdint>
#include <cstring>
#include <memory>

namespace quor {

class CellBits {
 public:
  CellBits() = default;
  // count bits, all clear; a negative count gives none.
  explicit CellBits(int64_t count) { reset(count); }

  // count bits, all clear.
  void reset(int64_t count) {
    _count = count > 0 ? count : 0;
    const size_t words = size_t((_count + 63) / 64);
    _words.reset(new uint64_t[words]);
    std::memset(_words.get(), 0, words * sizeof(uint64_t));
  }
  void clearAll() { std::memset(_words.get(), 0, size_t((_count + 63) / 64) * sizeof(uint64_t)); }
  int64_t count() const { return _count; }

  bool test(int64_t i) const { return (_words[size_t(i >> 6)] >> (i & 63)) & 1u; }
  void set(int64_t i) { _words[size_t(i >> 6)] |= uint64_t(1) << (i & 63); }

 private:
  std::unique_ptr<uint64_t[]> _words;
  int64_t _count = 0;
};

}  // namespace quor
