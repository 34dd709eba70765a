/*
 * Checks the bag writer and reader that support other tests, by writing records and comparing what
 * comes back. The round trip runs once for each compression and compares both the record bytes and
 * the connection details. A second test looks at the finished files themselves, to show that the
 * requested compression was really applied. In both, the writer must go out of scope before its
 * file is opened for reading.
 */
#include "support/test_bag.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "support/wire_writer.h"

namespace telvor_test {
namespace {

std::vector<uint8_t> recordBytes(const rosbag::MessageInstance& record) {
  // The buffer is sized first because OStream writes into memory it does not own and throws if the
  // record does not fit.
  std::vector<uint8_t> bytes(record.size());
  ros::serialization::OStream stream(bytes.data(), uint32_t(bytes.size()));
  record.write(stream);
  return bytes;
}

class TestBagRoundTrip : public testing::TestWithParam<BagCompression> {};

// Two layouts on one topic and a third on another, spread over several
// chunks, come back with their own type, MD5 text, definition and bytes.
TEST_P(TestBagRoundTrip, RecordsComeBackAsWritten) {
  const LayoutId first{"test/First", "00000000000000000000000000000001", "uint32 a"};
  const LayoutId second{"test/Second", "0000000000000000000000000000000", "bool b"};
  const LayoutId third{"test/Third", "ABCDEF00000000000000000000000003", ""};
  std::vector<std::vector<uint8_t>> bodies;
  {
    // The 64 is far below the total size of the bodies, which makes the records spill over several
    // chunks.
    TestBagWriter writer("round_trip.bag", GetParam(), 64);
    for (int i = 0; i < 30; ++i) {
      bodies.push_back(WireWriter().u32(uint32_t(i)).string(std::string(size_t(i), 'x')).data());
      // Records cycle through the layouts: 0 is first, 1 is second, 2 is third, 3 is first again.
      // First and second share a topic, so the topic alone cannot identify a layout.
      const LayoutId& layout = i % 3 == 0 ? first : i % 3 == 1 ? second : third;
      writer.write(i % 3 == 2 ? "/other" : "/shared", layout, bodies.back());
    }
    // Record 30 has no body at all, which covers a message of zero length.
    writer.write("/shared", first, {});
  }
  TestBagReader reader("round_trip.bag");
  ASSERT_EQ(reader.records().size(), 31u);
  for (size_t i = 0; i < 30; ++i) {
    SCOPED_TRACE(i);
    const rosbag::MessageInstance& record = reader.records()[i];
    const LayoutId& layout = i % 3 == 0 ? first : i % 3 == 1 ? second : third;
    EXPECT_EQ(record.getTopic(), i % 3 == 2 ? "/other" : "/shared");
    EXPECT_EQ(record.getDataType(), layout.dataType);
    EXPECT_EQ(record.getMD5Sum(), layout.md5);
    EXPECT_EQ(record.getMessageDefinition(), layout.definition);
    EXPECT_EQ(record.getCallerId(), "/telvor_test");
    // No time is passed to write, so the stamps come from the writer: record 0 is at 1 s, record
    // 29 at 30 s.
    EXPECT_EQ(record.getTime(), ros::Time(uint32_t(i + 1), 0));
    EXPECT_EQ(recordBytes(record), bodies[i]);
  }
  EXPECT_EQ(reader.records()[30].size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Compressions, TestBagRoundTrip, kAllBagCompressions, bagCompressionName);

TEST(TestBag, WritesTheCompressionAsked) {
  struct Case {
    BagCompression compression;
    const char* name;
  };
  // The uncompressed case must stay first, because the size checks below use sizes[0] as their
  // baseline.
  const Case cases[] = {
      {BagCompression::None, "none"}, {BagCompression::Bz2, "bz2"}, {BagCompression::Lz4, "lz4"}};
  std::vector<size_t> sizes;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = std::string(c.name) + ".bag";
    {
      TestBagWriter writer(path, c.compression);
      writer.write("/t", {"test/T", "00000000000000000000000000000009", ""},
                   std::vector<uint8_t>(4000, 7));
    }
    // Each chunk record names its compression in its header.
    std::ifstream file(path, std::ios::binary);
    // The extra parentheses around the first iterator stop this line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find(std::string("compression=") + c.name), std::string::npos);
    sizes.push_back(bytes.size());
  }
  // 4000 repeated bytes shrink only in a compressed chunk.
  EXPECT_LT(sizes[1] + 3000, sizes[0]);
  EXPECT_LT(sizes[2] + 3000, sizes[0]);
}

}  // namespace
}  // namespace telvor_test
