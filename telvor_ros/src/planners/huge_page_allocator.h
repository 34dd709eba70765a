#pragma once
// Storage for the searches' per-cell arrays (tens to hundreds of megabytes
// on large maps). Blocks of 2 MiB and more are aligned to 2 MiB and marked
// for transparent huge pages, so first touching them costs one page fault
// per 2 MiB instead of one per 4 KiB: the planners free and remake these
// arrays for every run, and on a 4000 x 4000 map the small-page faults
// alone cost more than the search.
//
// Failure to allocate throws std::bad_alloc. Memory is not initialised.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>

namespace quor {

void* allocateHugePages(size_t bytes);
void freeHugePages(void* block) noexcept;

template <class T>
struct HugePageAllocator {
  using value_type = T;

  HugePageAllocator() = default;
  template <class U>
  HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

  T* allocate(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T))
      throw std::bad_alloc();
    return static_cast<T*>(allocateHugePages(n * sizeof(T)));
  }
  void deallocate(T* block, size_t) noexcept { freeHugePages(block); }

  template <class U>
  bool operator==(const HugePageAllocator<U>&) const noexcept {
    return true;
  }
  template <class U>
  bool operator!=(const HugePageAllocator<U>&) const noexcept {
    return false;
  }
};

struct HugePageDeleter {
  void operator()(void* block) const noexcept { freeHugePages(block); }
};

// An uninitialised array of n elements of a trivial type.
template <class T>
using HugePageArray = std::unique_ptr<T[], HugePageDeleter>;

template <class T>
HugePageArray<T> makeHugePageArray(size_t n) {
  if (n > std::numeric_limits<size_t>::max() / sizeof(T))
    throw std::bad_alloc();
  return HugePageArray<T>(static_cast<T*>(allocateHugePages(n * sizeof(T))));
}

}  // namespace quor
