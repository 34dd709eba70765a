/*
 * Checks that variable-length integers of one to four bytes read and write alike, and that a
 * number cut short is refused.
 */
#include "v2x/var_uint.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "bits/bit_reader.h"
#include "bits/bit_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(VarUInt32, ReadsEachByteCountUpToItsBoundary) {
  struct Case {
    Bytes bytes;
    uint32_t value;
  };
  // Three 7-bit groups with a continuation flag, then a fourth byte of 8
  // bits that ends the number whatever its top bit.
  const Case cases[] = {
      {{0x00}, 0},
      {{0x7F}, 127},
      {{0x80, 0x01}, 128},
      {{0xFF, 0x7F}, 16383},
      {{0x80, 0x80, 0x01}, 16384},
      {{0xFF, 0xFF, 0x7F}, 2097151},
      {{0x80, 0x80, 0x80, 0x01}, 2097152},
      {{0x80, 0x80, 0x80, 0x80}, 0x80u << 21},
      {{0xFF, 0xFF, 0xFF, 0xFF}, 0x1FFFFFFF},
  };
  // Each value goes both ways. For FF 7F the groups give 127 + (127 << 7) = 16383, and the writer
  // must pick that same shortest form.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Bytes bytes = c.bytes;
    bytes.push_back(0xA5);  // the next field, left unread
    BitReader reader(bytes.data(), bytes.size());
    uint32_t value = 0;
    ASSERT_TRUE(quor::readVarUInt32(reader, &value));
    EXPECT_EQ(value, c.value);
    // Exactly the extra byte is left, so the reader stopped at the number's end.
    EXPECT_EQ(reader.bitsRemaining(), 8);

    BitWriter writer;
    ASSERT_TRUE(writer.writeVarUInt32(c.value));
    EXPECT_EQ(Bytes(writer.data(), writer.data() + writer.byteLength()), c.bytes);
  }
}

TEST(VarUInt32, MissingAnnouncedByteFails) {
  for (const Bytes& bytes : {Bytes{}, Bytes{0x80}, Bytes{0xFF, 0x80}, Bytes{0x80, 0x80, 0x80}}) {
    SCOPED_TRACE(bytes.size());
    BitReader reader(bytes.data(), bytes.size());
    // The 7 is a marker: a failed read must leave the caller's value untouched.
    uint32_t value = 7;
    EXPECT_FALSE(quor::readVarUInt32(reader, &value));
    EXPECT_EQ(value, 7u);
  }
}

}  // namespace
