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

void* mapZeroedPages(size_t bytes, size_t* mapped) {
  if (bytes > std::numeric_limits<size_t>::max() - 2 * kHugePage)
    throw std::bad_alloc();
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  const size_t rounded = (std::max<size_t>(bytes, 1) + page - 1) / page * page;
  if (rounded < kHugePage) {
    void* block = mmap(nullptr, rounded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
      throw std::bad_alloc();
    *mapped = rounded;
    return block;
  }
  // Mapped a huge page longer, then trimmed to start on a huge page.
  const size_t wide = rounded + kHugePage;
  void* raw = mmap(nullptr, wide, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    throw std::bad_alloc();
  const uintptr_t begin = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
  if (aligned > begin)
    munmap(raw, aligned - begin);
  const size_t tail = begin + wide - (aligned + rounded);
  if (tail > 0)
    munmap(reinterpret_cast<void*>(aligned + rounded), tail);
  void* block = reinterpret_cast<void*>(aligned);
  madvise(block, rounded, MADV_HUGEPAGE);
  *mapped = rounded;
  return block;
}

void unmapPages(void* block, size_t mapped) noexcept {
  munmap(block, mapped);
}

}  // namespace quor
