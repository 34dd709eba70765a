#include "memory/page_release.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

// How many pages of [begin, begin + bytes) are resident.
size_t residentPages(const void* begin, size_t bytes) {
  const uintptr_t page = uintptr_t(sysconf(_SC_PAGESIZE));
  const uintptr_t first = uintptr_t(begin) / page * page;
  const size_t count = (uintptr_t(begin) + bytes - first + page - 1) / page;
  std::vector<unsigned char> states(count);
  if (mincore(reinterpret_cast<void*>(first), count * page, states.data()) != 0)
    return count;
  size_t resident = 0;
  for (unsigned char state : states)
    resident += state & 1u;
  return resident;
}

// Values of several parts, converted, in order; the source's pages but its
// first and its last (which it shares with the heap's records) go back to
// the system as they are copied, also those that two parts share.
TEST(PageRelease, ADrainedArrayIsCopiedAndItsPagesGivenBack) {
  struct Case {
    const char* why;
    size_t count;
  };
  for (const Case& c : {Case{"less than a page", 100}, Case{"one part", size_t(1) << 20},
                        Case{"two parts and a piece", (size_t(2) << 23) + 1000}}) {
    SCOPED_TRACE(c.why);
    std::unique_ptr<int32_t[]> source(new int32_t[c.count]);
    for (size_t i = 0; i < c.count; ++i)
      source[i] = int32_t(i % 251);
    std::vector<uint8_t> out = {7};
    kivo::drainInto(source.get(), c.count, &out);
    ASSERT_EQ(out.size(), c.count + 1);
    EXPECT_EQ(out[0], 7) << "appended, not replaced";
    size_t wrong = 0;
    for (size_t i = 0; i < c.count; ++i)
      wrong += out[i + 1] != uint8_t(i % 251);
    EXPECT_EQ(wrong, 0u);
    EXPECT_LE(residentPages(source.get(), c.count * sizeof(int32_t)), 2u);
  }
}

TEST(PageRelease, OnlyPagesWhollyInsideTheRangeAreGivenBack) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  void* mapped =
      mmap(nullptr, 8 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  auto* bytes = static_cast<unsigned char*>(mapped);
  for (size_t i = 0; i < 8 * page; ++i)
    bytes[i] = 1;
  // From the middle of page 0 (the block's first, kept regardless) to the
  // middle of page 6: pages 1 to 5 go.
  EXPECT_EQ(kivo::releasePagesWithin(bytes, page / 2, 6 * page), 6 * page);
  EXPECT_EQ(kivo::releasePagesWithin(bytes, 6 * page + 1, page), 6 * page + 1) << "none";
  EXPECT_EQ(bytes[page - 1], 1);
  for (size_t p = 1; p <= 5; ++p)
    EXPECT_EQ(bytes[p * page], 0) << "page " << p;
  EXPECT_EQ(bytes[6 * page], 1);
  EXPECT_EQ(bytes[7 * page], 1);
  munmap(mapped, 8 * page);
}

}  // namespace
