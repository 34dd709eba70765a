#pragma once
// Storage for the searches' per-cell arrays (tens to hundreds of megabytes
// on large maps). Blocks of 2 MiB and more are aligned to 2 MiB and marked
// for transparent huge pages, so first touching them costs one page fault
// per 2 MiB instead of one per 4 KiB: the planners free and remake these
// arrays for every run, and on a 4000 x 4000 map the small-page faults
// alone cost more than the search.
//
// Failure to allocate throws std::bad_alloc. The allocator's memory is not
// initialised; ZeroedPageArray's reads as zeros.

#include <cstddef>
#include <limits>
#include <memory>
#include <new>
#include <utility>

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

// Memory for n elements of a trivial type that reads as zeros and takes
// pages only where it is written: fresh anonymous pages, aligned and marked
// as above. A search that reaches a corner of a site's map then holds that
// corner's pages, not the map's.
void* mapZeroedPages(size_t bytes, size_t* mapped);
void unmapPages(void* block, size_t mapped) noexcept;

template <class T>
class ZeroedPageArray {
 public:
  ZeroedPageArray() = default;
  explicit ZeroedPageArray(size_t n) {
    if (n > std::numeric_limits<size_t>::max() / sizeof(T))
      throw std::bad_alloc();
    _data = static_cast<T*>(mapZeroedPages(n * sizeof(T), &_mapped));
  }
  ZeroedPageArray(ZeroedPageArray&& other) noexcept
      : _data(std::exchange(other._data, nullptr)), _mapped(std::exchange(other._mapped, 0)) {}
  ZeroedPageArray& operator=(ZeroedPageArray&& other) noexcept {
    if (this != &other) {
      reset();
      _data = std::exchange(other._data, nullptr);
      _mapped = std::exchange(other._mapped, 0);
    }
    return *this;
  }
  ~ZeroedPageArray() { reset(); }

  T* get() const { return _data; }
  T& operator[](size_t i) const { return _data[i]; }
  explicit operator bool() const { return _data != nullptr; }
  void reset() noexcept {
    if (_data)
      unmapPages(_data, _mapped);
    _data = nullptr;
    _mapped = 0;
  }

 private:
  T* _data = nullptr;
  size_t _mapped = 0;
};

}  // namespace quor
