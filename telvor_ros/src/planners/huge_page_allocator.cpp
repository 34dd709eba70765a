#include "planners/huge_page_allocator.h"

#include <sys/mman.h>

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

}  // namespace quor
