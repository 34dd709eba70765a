#pragma once
// ReusedAddress: gives the memory of one object, once it is deleted, to the
// next object of the same size that is made, as an allocator may do by
// chance. For tests of code that must not take a new object for an old one
// because it has the old one's address.
//
// Replaces the global allocation functions of the test program that
// includes this header (include it in exactly one source of a program):
// single objects are allocated with malloc and freed with free, as the
// default functions do, apart from the one block a ReusedAddress watches.
// Arrays and over-aligned objects keep the runtime's own functions, which
// pair with theirs.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <mutex>
#include <new>

namespace telvor_test {
namespace reused_address {

enum class State { Off, Watching, Kept, Reused };

// Checked without the lock on every allocation while no block is watched.
inline std::atomic<bool> gActive{false};
inline std::mutex gMutex;
inline State gState = State::Off;
inline void* gBlock = nullptr;
inline size_t gSize = 0;

inline void* allocate(size_t size) {
  if (gActive.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gState == State::Kept && size == gSize) {
      gState = State::Reused;
      return gBlock;
    }
  }
  return std::malloc(size != 0 ? size : 1);
}

inline void release(void* block) {
  if (block != nullptr && gActive.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(gMutex);
    if (gState == State::Watching && block == gBlock) {
      gState = State::Kept;
      return;
    }
  }
  std::free(block);
}

}  // namespace reused_address

class ReusedAddress {
 public:
  // Watches `object`, made by `new` with `size` bytes: when it is deleted
  // its memory is kept, and the next allocation of `size` bytes (from any
  // thread) gets it. One at a time.
  ReusedAddress(const void* object, size_t size) {
    using namespace reused_address;
    std::lock_guard<std::mutex> lock(gMutex);
    gBlock = const_cast<void*>(object);
    gSize = size;
    gState = State::Watching;
    gActive.store(true, std::memory_order_release);
  }
  // Frees the kept memory when no allocation took it.
  ~ReusedAddress() {
    using namespace reused_address;
    std::lock_guard<std::mutex> lock(gMutex);
    gActive.store(false, std::memory_order_release);
    if (gState == State::Kept) {
      std::free(gBlock);
    }
    gState = State::Off;
    gBlock = nullptr;
  }
  ReusedAddress(const ReusedAddress&) = delete;
  ReusedAddress& operator=(const ReusedAddress&) = delete;

  // Whether a new object was made at the watched object's address.
  bool reused() const {
    std::lock_guard<std::mutex> lock(reused_address::gMutex);
    return reused_address::gState == reused_address::State::Reused;
  }
};

}  // namespace telvor_test

void* operator new(size_t size) {
  void* block = telvor_test::reused_address::allocate(size);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  return block;
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return telvor_test::reused_address::allocate(size);
}
void operator delete(void* block) noexcept {
  telvor_test::reused_address::release(block);
}
void operator delete(void* block, size_t) noexcept {
  telvor_test::reused_address::release(block);
}
void operator delete(void* block, const std::nothrow_t&) noexcept {
  telvor_test::reused_address::release(block);
}
