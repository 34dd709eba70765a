#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "planners/huge_page_allocator.h"

namespace quor {
namespace {

// Bytes of [begin, begin + bytes) that are in memory, by whole pages.
size_t residentBytes(const void* begin, size_t bytes) {
  const size_t page = size_t(sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((bytes + page - 1) / page);
  EXPECT_EQ(mincore(const_cast<void*>(begin), bytes, pages.data()), 0);
  size_t resident = 0;
  for (unsigned char state : pages)
    resident += (state & 1) ? page : 0;
  return resident;
}

TEST(ZeroedPageArray, ReadsZerosAndKeepsWhatIsWritten) {
  for (size_t count : {size_t(2), size_t(1000), size_t(1) << 20, (size_t(3) << 20) + 7}) {
    SCOPED_TRACE(count);
    ZeroedPageArray<uint32_t> values(count);
    ASSERT_TRUE(values);
    for (size_t i : {size_t(0), count / 2, count - 1})
      EXPECT_EQ(values[i], 0u);
    values[0] = 1;
    values[count - 1] = 2;
    ZeroedPageArray<uint32_t> moved(std::move(values));
    EXPECT_FALSE(values);
    EXPECT_EQ(moved[0], 1u);
    EXPECT_EQ(moved[count - 1], 2u);
    values = std::move(moved);
    EXPECT_EQ(values[count - 1], 2u);
    values.reset();
    EXPECT_FALSE(values);
  }
}

// A search that reaches a corner of a large grid takes that corner's pages:
// an array of 256 MiB written in one place holds at most a huge page.
TEST(ZeroedPageArray, TakesMemoryOnlyWhereWritten) {
  const size_t bytes = size_t(256) << 20;
  ZeroedPageArray<uint8_t> array(bytes);
  EXPECT_EQ(residentBytes(array.get(), bytes), 0u);
  array[bytes / 2] = 1;
  const size_t resident = residentBytes(array.get(), bytes);
  EXPECT_GT(resident, 0u);
  EXPECT_LE(resident, size_t(2) << 20);
  EXPECT_EQ(array[bytes / 3], 0);
}

}  // namespace
}  // namespace quor
