/*
 * Shrinks a byte range to the whole pages inside it and drops those with madvise.
 */
#include "memory/page_release.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace kivo {

size_t releasePagesWithin(const void* block, size_t from, size_t length) noexcept {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t start = uintptr_t(block) + from;
  // With 4096-byte pages, a block at address 4112, from 0 and length 10000 give pages 8192 to
  // 12288 and the result 8176.
  const uintptr_t first =
      std::max((start + page - 1) / page * page, (uintptr_t(block) / page + 1) * page);
  const uintptr_t end = (start + length) / page * page;
  if (end <= first)
    return from;
  madvise(reinterpret_cast<void*>(first), end - first, MADV_DONTNEED);
  return size_t(end - uintptr_t(block));
}

}  // namespace kivo
