#pragma once
// Counts the heap bytes in use and their peak, by replacing the global
// allocation functions of the benchmark program that includes this header
// (include it in exactly one source of a program).

#include <malloc.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace quor {
namespace bench {

inline std::atomic<int64_t> gBytesInUse{0};
inline std::atomic<int64_t> gPeakBytes{0};

inline void* meteredAllocate(size_t size) {
  void* block = std::malloc(size ? size : 1);
  if (!block)
    throw std::bad_alloc();
  const int64_t now = gBytesInUse += int64_t(malloc_usable_size(block));
  int64_t peak = gPeakBytes.load();
  while (now > peak && !gPeakBytes.compare_exchange_weak(peak, now)) {
  }
  return block;
}

inline void meteredFree(void* block) {
  if (!block)
    return;
  gBytesInUse -= int64_t(malloc_usable_size(block));
  std::free(block);
}

// Starts a measurement: the peak restarts from the bytes now in use.
inline int64_t startMeter() {
  const int64_t base = gBytesInUse.load();
  gPeakBytes = base;
  return base;
}

inline int64_t peakAbove(int64_t base) {
  return gPeakBytes.load() - base;
}

}  // namespace bench
}  // namespace quor

void* operator new(size_t size) {
  return quor::bench::meteredAllocate(size);
}
void* operator new[](size_t size) {
  return quor::bench::meteredAllocate(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return quor::bench::meteredAllocate(size);
  } catch (...) {
    return nullptr;
  }
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  try {
    return quor::bench::meteredAllocate(size);
  } catch (...) {
    return nullptr;
  }
}
void operator delete(void* block) noexcept {
  quor::bench::meteredFree(block);
}
void operator delete[](void* block) noexcept {
  quor::bench::meteredFree(block);
}
void operator delete(void* block, size_t) noexcept {
  quor::bench::meteredFree(block);
}
void operator delete[](void* block, size_t) noexcept {
  quor::bench::meteredFree(block);
}
