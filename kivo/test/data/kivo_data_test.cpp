/*
 * Covers how KivoData obtains its bytes, by copying, by adopting a block or by reading a file, and
 * how a text file becomes a StringSlice. Files are written to the working directory first and then
 * loaded by relative name.
 */
#include "data/kivo_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/png_fixture.h"

namespace {

TEST(KivoData, CopiedAndAdoptedBlobsHoldTheirBytes) {
  char source[] = "blob\0bytes";
  sp<KivoData> copy = KivoData::makeWithBytes(source, sizeof source);
  // Changing the source afterwards shows that the blob has its own copy. sizeof counts the inner
  // and the final NUL, 11 bytes in all.
  source[0] = 'X';
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->length(), int64_t(sizeof source));
  EXPECT_EQ(std::memcmp(copy->bytes(), "blob\0bytes", sizeof source), 0);

  void* block = std::malloc(3);
  std::memcpy(block, "abc", 3);
  sp<KivoData> adopted = KivoData::makeWithBytesNoCopy(block, 3);
  EXPECT_EQ(adopted->bytes(), block);  // freed by the blob (ASan checks)

  EXPECT_EQ(KivoData::makeWithBytes(nullptr, 0)->length(), 0);
}

TEST(KivoData, ReadsWholeFiles) {
  std::vector<uint8_t> bytes = {0, 1, 2, 0xFF, '\n', 0};
  kivo_test::writeFile("whole.bin", bytes);
  sp<KivoData> data = KivoData::makeWithContentsOfFile("whole.bin");
  ASSERT_TRUE(data);
  EXPECT_EQ(std::vector<uint8_t>(data->bytes(), data->bytes() + data->length()), bytes);

  kivo_test::writeFile("empty.bin", {});
  // An empty file gives a blob of length 0, whereas a file that cannot be read gives null.
  data = KivoData::makeWithContentsOfFile("empty.bin");
  ASSERT_TRUE(data);
  EXPECT_EQ(data->length(), 0);

  EXPECT_FALSE(KivoData::makeWithContentsOfFile("absent.bin"));
  // A folder opens for reading on Linux but has no readable contents.
  ASSERT_EQ(mkdir("folder", 0755), 0);
  EXPECT_FALSE(KivoData::makeWithContentsOfFile("folder"));
}

TEST(KivoData, TextFileBecomesATerminatedSlice) {
  kivo_test::writeFile("text.txt", {'h', 'i', '\n'});
  Some<StringSlice> text = StringSlice::makeWithContentsOfFile("text.txt");
  ASSERT_TRUE(text);
  // The length leaves out the terminator that c_str() relies on.
  EXPECT_EQ(text.value.length(), 3);
  EXPECT_TRUE(text.value.nulTerminated());
  EXPECT_STREQ(text.value.c_str(), "hi\n");
  EXPECT_FALSE(StringSlice::makeWithContentsOfFile("absent.txt"));
}

}  // namespace
