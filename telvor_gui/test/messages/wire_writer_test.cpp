/*
 * Compares the bytes that WireWriter produces with literal arrays, then checks how truncated()
 * shortens them. The field table builds its writers by chained calls, and one loop compares the
 * data() of each writer with the expected vector.
 */
#include "support/wire_writer.h"

#include <gtest/gtest.h>

#include <vector>

namespace telvor_test {
namespace {

// Byte arrays written out by hand from the wire rules, so the writer that
// builds every test record cannot share a misreading with the readers.
TEST(WireWriter, WritesLittleEndianFieldsAsHandWrittenBytes) {
  struct Case {
    const char* why;
    WireWriter written;
    std::vector<uint8_t> expected;
  };
  // Multi-byte values put the low byte first, and strings carry a 4-byte length without a
  // terminator. The header row adds up to 17 bytes: three 4-byte numbers, the length 1 in 4 bytes,
  // then 'm'.
  const Case cases[] = {
      {"bool true and false", WireWriter().boolean(true).boolean(false), {0x01, 0x00}},
      {"int8 -1", WireWriter().i8(-1), {0xff}},
      {"uint16", WireWriter().u16(0x1234), {0x34, 0x12}},
      {"int16 -32768", WireWriter().i16(-32768), {0x00, 0x80}},
      {"uint32", WireWriter().u32(0x01020304), {0x04, 0x03, 0x02, 0x01}},
      {"int32 -2", WireWriter().i32(-2), {0xfe, 0xff, 0xff, 0xff}},
      {"uint64",
       WireWriter().u64(0x0102030405060708ull),
       {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
      {"float32 1.0", WireWriter().f32(1.0f), {0x00, 0x00, 0x80, 0x3f}},
      {"float32 -0.5", WireWriter().f32(-0.5f), {0x00, 0x00, 0x00, 0xbf}},
      {"float64 -2.0", WireWriter().f64(-2.0), {0, 0, 0, 0, 0, 0, 0x00, 0xc0}},
      {"string", WireWriter().string("ab"), {0x02, 0x00, 0x00, 0x00, 'a', 'b'}},
      {"empty string", WireWriter().string(""), {0x00, 0x00, 0x00, 0x00}},
      {"header",
       WireWriter().header(7, 1, 2, "m"),
       {7, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 'm'}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(c.written.data(), c.expected);
  }
}

TEST(WireWriter, TruncatedDropsTrailingBytes) {
  WireWriter writer;
  writer.u32(0x01020304);
  EXPECT_EQ(writer.truncated(1), (std::vector<uint8_t>{0x04, 0x03, 0x02}));
  // Cutting 9 bytes from a 4-byte record must give an empty vector, not a size that wraps below
  // zero.
  EXPECT_TRUE(writer.truncated(9).empty());
}

}  // namespace
}  // namespace telvor_test
