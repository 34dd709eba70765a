#include "image/png_chunk_overrun.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "support/png_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
using kivo::PngChunkOverrun;

const char* nameOf(PngChunkOverrun overrun) {
  switch (overrun) {
    case PngChunkOverrun::None:
      return "none";
    case PngChunkOverrun::BeforeImageData:
      return "before the image data";
    case PngChunkOverrun::FromImageData:
      return "from the image data on";
  }
  return "?";
}

// The walk over a file, through a stdio stream that has read nothing yet
// and must read the whole file afterwards as if nothing had been walked.
PngChunkOverrun walkFile(const Bytes& bytes) {
  kivo_test::writeFile("walked.png", bytes);
  FILE* file = std::fopen("walked.png", "rb");
  if (!file)
    return PngChunkOverrun::None;
  const PngChunkOverrun overrun = kivo::pngFileChunkOverrun(fileno(file));
  Bytes read(bytes.size() + 1);
  EXPECT_EQ(std::fread(read.data(), 1, read.size(), file), bytes.size());
  read.pop_back();
  EXPECT_EQ(read, bytes) << "the stream reads the file from its start";
  std::fclose(file);
  return overrun;
}

// A chunk's data runs past the bytes when its length claims more than
// they hold, a length above 2^31 - 1 always; where the first such chunk
// lies is told by whether a reader's header reading comes to it. Only the
// data counts, up to IEND: bytes that end in a CRC, in a chunk's header or
// between chunks are left to the reader, and so are bytes that are no PNG.
// A file reads the same and is left as it was.
TEST(PngChunkOverrun, TellsWhereTheFirstChunkRunsPastTheBytes) {
  const Bytes png =
      kivo_test::makePng(5, 3, PNG_COLOR_TYPE_GRAY, 8, std::vector<Bytes>(3, Bytes(5, 1)));
  const Bytes held(100, 'x');
  const auto claiming = [&](const Bytes& withChunk, const char* type, uint32_t length) {
    return kivo_test::withClaimedLength(withChunk, type, length);
  };
  const auto cut = [](Bytes bytes, size_t count) {
    bytes.resize(bytes.size() - count);
    return bytes;
  };
  const Bytes textFirst = kivo_test::withChunkAfterHeader(png, "tEXt", held);
  const Bytes textLast = kivo_test::withChunkBeforeEnd(png, "tEXt", held);
  // A thousand small chunks of many lengths after the header, so that a
  // walk through a window of the file meets headers across its edges.
  const auto afterSmallChunks = [](Bytes bytes) {
    for (int i = 0; i < 1000; ++i)
      bytes = kivo_test::withChunkAfterHeader(bytes, "prVt", Bytes(size_t(i % 37), 'z'));
    return bytes;
  };
  // The image data of `png`, a 5 x 3 picture, in one chunk right after the
  // header: its length field.
  const uint32_t dataLength =
      uint32_t(png[33]) << 24 | uint32_t(png[34]) << 16 | uint32_t(png[35]) << 8 | png[36];
  ASSERT_EQ(std::string(png.begin() + 37, png.begin() + 41), "IDAT");
  Bytes notPng = claiming(textFirst, "tEXt", 0x7FFFFFF0);
  notPng[1] = 'Q';
  Bytes endClaiming = png;
  endClaiming[endClaiming.size() - 12] = 0x40;  // IEND's length: 2^30, past the bytes
  struct Case {
    const char* why;
    Bytes bytes;
    PngChunkOverrun overrun;
  };
  const Case cases[] = {
      {"sound", png, PngChunkOverrun::None},
      {"sound, with text chunks", kivo_test::withChunkBeforeEnd(textFirst, "tEXt", held),
       PngChunkOverrun::None},
      {"a text chunk after the header claiming 0x7FFFFFF0", claiming(textFirst, "tEXt", 0x7FFFFFF0),
       PngChunkOverrun::BeforeImageData},
      {"a text chunk before IEND claiming 0x7FFFFFF0", claiming(textLast, "tEXt", 0x7FFFFFF0),
       PngChunkOverrun::FromImageData},
      {"a text chunk claiming a byte more than it holds", claiming(textFirst, "tEXt", 101),
       PngChunkOverrun::BeforeImageData},
      {"the image data claiming a byte more than it holds", claiming(png, "IDAT", dataLength + 1),
       PngChunkOverrun::FromImageData},
      {"a length of 2^31 before the image data",
       [&] {
         Bytes bytes = textFirst;
         bytes[33] = 0x80;  // the text chunk's length
         bytes[34] = bytes[35] = bytes[36] = 0;
         return bytes;
       }(),
       PngChunkOverrun::BeforeImageData},
      {"sound, with a thousand small chunks", afterSmallChunks(png), PngChunkOverrun::None},
      {"a text chunk claiming 0x7FFFFFF0 after a thousand small chunks",
       claiming(afterSmallChunks(textLast), "tEXt", 0x7FFFFFF0), PngChunkOverrun::FromImageData},
      {"a text chunk holding what it claims, its CRC cut", claiming(textLast, "tEXt", 100),
       PngChunkOverrun::None},
      {"IEND's CRC cut by a byte", cut(png, 1), PngChunkOverrun::None},
      {"IEND's CRC cut whole", cut(png, 4), PngChunkOverrun::None},
      {"cut in IEND's header", cut(png, 9), PngChunkOverrun::None},
      {"cut between chunks", Bytes(png.begin(), png.begin() + 33), PngChunkOverrun::None},
      {"IEND claiming 2^30 bytes", endClaiming, PngChunkOverrun::None},
      {"a chunk after IEND claiming 0x7FFFFFF0",
       [&] {
         Bytes bytes = png;
         const Bytes after = claiming(textFirst, "tEXt", 0x7FFFFFF0);
         bytes.insert(bytes.end(), after.begin() + 33, after.end());
         return bytes;
       }(),
       PngChunkOverrun::None},
      {"no PNG signature", notPng, PngChunkOverrun::None},
      {"the signature alone", Bytes(png.begin(), png.begin() + 8), PngChunkOverrun::None},
      {"no bytes", Bytes(), PngChunkOverrun::None},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_STREQ(nameOf(kivo::pngChunkOverrun(c.bytes.data(), c.bytes.size())), nameOf(c.overrun));
    EXPECT_STREQ(nameOf(walkFile(c.bytes)), nameOf(c.overrun)) << "as a file";
  }
  EXPECT_STREQ(nameOf(kivo::pngChunkOverrun(nullptr, 0)), "none");
  EXPECT_STREQ(nameOf(kivo::pngFileChunkOverrun(-1)), "none");

  // A length above 2^31 - 1 is refused even where the bytes would hold it:
  // a sparse file that ends with the CRC of a chunk of 2^31 bytes.
  Bytes longest = textFirst;
  longest[33] = 0x80;  // the text chunk's length: 2^31
  longest[34] = longest[35] = longest[36] = 0;
  kivo_test::writeFile("sparse.png", longest);
  ASSERT_EQ(truncate("sparse.png", 33 + 8 + (off_t(1) << 31) + 4), 0);
  const int descriptor = open("sparse.png", O_RDWR);
  ASSERT_GE(descriptor, 0);
  EXPECT_STREQ(nameOf(kivo::pngFileChunkOverrun(descriptor)), "before the image data");
  const uint8_t longestLength[4] = {0x7F, 0xFF, 0xFF, 0xFF};
  ASSERT_EQ(pwrite(descriptor, longestLength, 4, 33), 4);
  EXPECT_STREQ(nameOf(kivo::pngFileChunkOverrun(descriptor)), "none");
  close(descriptor);
}

}  // namespace
