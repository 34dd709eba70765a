#include "planners/huge_page_allocator.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace quor {

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

}  // namespace

void* allocateHugePages(size_t bytes) {
  if (bytes < kHugePage) {
    void* block = std::malloc(bytes ? bytes : 1);
    if (!block)
      throw std::bad_alloc();
    return block;
  }
  if (bytes > std::numeric_limits<size_t>::max() - kHugePage)
    throw std::bad_alloc();
  const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* block = std::aligned_alloc(kHugePage, rounded);
  if (!block)
    throw std::bad_alloc();
  // Only a hint: without transparent huge pages the block works the same.
  madvise(block, rounded, MADV_HUGEPAGE);
  return block;
}

void freeHugePages(void* block) noexcept {
  std::free(block);
}

void releaseHugePagesWithin(const void* block, size_t from, size_t length) noexcept {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t start = uintptr_t(block) + from;
  // The block's first page is never given back: the allocator keeps its
  // own record of the block just before it.
  const uintptr_t first =
      std::max((start + page - 1) / page * page, (uintptr_t(block) / page + 1) * page);
  const uintptr_t end = (start + length) / page * page;
  if (end > first)
    madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
}

}  // namespace quor
