/*
 * Exercises KivoFile on real files in the working directory: which flag combinations open, create,
 * cut or refuse a file, and how reading, writing, seeking and closing behave. The helpers set up
 * and inspect contents without going through KivoFile, so a fault in it cannot hide itself. A file
 * object is closed or released before its result is inspected, because buffered writes may not
 * have reached the disk earlier.
 */
#include "file/kivo_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/png_fixture.h"

namespace {

std::string contentsOf(const char* path) {
  std::vector<uint8_t> bytes = kivo_test::readFile(path);
  return std::string(bytes.begin(), bytes.end());
}

void makeFile(const char* path, const std::string& text) {
  kivo_test::writeFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

TEST(KivoFile, FlagsSelectTheStdioMode) {
  using F = KivoFile;
  struct Case {
    const char* why;
    unsigned flags;
    bool existing;
    bool opens;
    const char* contentsAfter;  // null: the file must not exist afterwards
  };
  // Write alone needs an existing file and keeps its contents; adding truncate creates or empties
  // it. Must-exist together with truncate is refused before the file is touched. Either of those
  // two flags without read or write is refused as well, while no flags at all means reading.
  const Case cases[] = {
      {"write alone never creates", F::kWrite, false, false, nullptr},
      {"write alone keeps contents", F::kWrite, true, true, "abcdef"},
      {"write and truncate creates", F::kWrite | F::kTruncate, false, true, ""},
      {"write and truncate cuts", F::kWrite | F::kTruncate, true, true, ""},
      {"read and truncate cuts", F::kRead | F::kTruncate, true, true, ""},
      {"must exist and truncate is refused untouched", F::kMustExist | F::kTruncate | F::kWrite,
       true, false, "abcdef"},
      {"must exist on a missing file", F::kMustExist | F::kRead, false, false, nullptr},
      {"must exist read", F::kMustExist | F::kRead, true, true, "abcdef"},
      {"must exist without read or write", F::kMustExist, true, false, "abcdef"},
      {"truncate without read or write", F::kTruncate, true, false, "abcdef"},
      {"read of a missing file", F::kRead, false, false, nullptr},
      {"no flags read an existing file", 0, true, true, "abcdef"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Removes what the previous row left, so that existing alone decides whether the file is
    // there.
    std::remove("flags.bin");
    if (c.existing)
      makeFile("flags.bin", "abcdef");
    sp<KivoFile> file = KivoFile::open("flags.bin", c.flags);
    EXPECT_EQ(bool(file), c.opens);
    file.reset();
    FILE* probe = std::fopen("flags.bin", "rb");
    EXPECT_EQ(probe != nullptr, c.contentsAfter != nullptr);
    if (probe) {
      std::fclose(probe);
      // The mismatch above does not end the test, so a file that should be absent can get here
      // with a null expectation.
      if (c.contentsAfter) {
        EXPECT_EQ(contentsOf("flags.bin"), c.contentsAfter);
      }
    }
  }
}

TEST(KivoFile, ReadsWritesSeeksAndMeasures) {
  makeFile("data.bin", "0123456789");
  sp<KivoFile> file = KivoFile::open("data.bin", KivoFile::kMustExist | KivoFile::kWrite);
  ASSERT_TRUE(file);
  // Measuring must not move the position, which is why tell() follows.
  EXPECT_EQ(file->size(), 10);
  EXPECT_EQ(file->tell(), 0);

  char buffer[4] = {};
  ASSERT_TRUE(file->seek(KivoFile::kSeekFromEnd, -3));
  // Only 3 bytes remain from offset 7, so the count is short and the fourth buffer byte is not
  // used.
  EXPECT_EQ(file->read(buffer, 4), 3);
  EXPECT_EQ(std::string(buffer, 3), "789");
  // 2 is not one of the named origins: it seeks from the start.
  ASSERT_TRUE(file->seek(2, 4));
  EXPECT_EQ(file->tell(), 4);
  ASSERT_TRUE(file->seek(KivoFile::kSeekFromCurrent, 2));
  EXPECT_EQ(file->read(buffer, 1), 1);
  EXPECT_EQ(buffer[0], '6');
  // Besides moving to the start, this satisfies stdio, which wants a positioning call between
  // reading and writing on one stream.
  ASSERT_TRUE(file->seek(KivoFile::kSeekFromStart, 0));
  EXPECT_EQ(file->write("ab", 2), 2);
  EXPECT_EQ(file->size(), 10);
  EXPECT_EQ(file->tell(), 2);
  EXPECT_FALSE(file->seek(KivoFile::kSeekFromStart, -1));

  EXPECT_TRUE(file->close());
  EXPECT_EQ(contentsOf("data.bin"), "ab23456789");
  // After the close, calls return false or 0 instead of reaching the stream.
  EXPECT_FALSE(file->close());
  EXPECT_EQ(file->size(), 0);
  EXPECT_EQ(file->read(buffer, 4), 0);
  EXPECT_EQ(file->write("x", 1), 0);
  EXPECT_FALSE(file->seek(KivoFile::kSeekFromStart, 0));
  EXPECT_EQ(file->tell(), 0);
}

TEST(KivoFile, AppendPositionsAtTheEnd) {
  makeFile("log.txt", "one");
  sp<KivoFile> file = KivoFile::open("log.txt", KivoFile::kWrite | KivoFile::kAppend);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->tell(), 3);
  EXPECT_EQ(file->write("two", 3), 3);
  file.reset();  // the destructor closes and flushes
  EXPECT_EQ(contentsOf("log.txt"), "onetwo");

  // Append without write is just a read at the start.
  file = KivoFile::open("log.txt", KivoFile::kRead | KivoFile::kAppend);
  ASSERT_TRUE(file);
  EXPECT_EQ(file->tell(), 0);
}

}  // namespace
