#include "tools/bag_output_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>

#include "support/raw_message.h"
#include "support/static_map_files.h"

namespace quor {
namespace {

const telvor_test::LayoutId kBlob{"quor_msgs/Blob", "00112233445566778899aabbccddeeff",
                                  "uint8[] d\n"};

telvor_test::RawMessage blob(size_t bytes, uint8_t seed) {
  telvor_test::RawMessage message{kBlob, std::vector<uint8_t>(bytes)};
  for (size_t i = 0; i < bytes; ++i)
    message.body[i] = uint8_t(seed + i * 7 + (i >> 12));
  return message;
}

// Small messages in BZ2 chunks, then one of 40 MiB (several spans of the
// stream) in a chunk of its own stored as it is, then a small one again.
void writeBag(rosbag::Bag& bag) {
  bag.write("/small", ros::Time(1, 0), blob(1000, 1));
  bag.write("/small", ros::Time(2, 0), blob(3000, 2));
  bag.setCompression(rosbag::compression::Uncompressed);
  bag.write("/large", ros::Time(3, 0), blob(size_t(40) << 20, 3));
  bag.setCompression(rosbag::compression::BZ2);
  bag.write("/small", ros::Time(4, 0), blob(500, 4));
}

// Through the stream, rosbag writes the very bytes it writes through its own.
TEST(BagOutputStream, RosbagWritesTheBagItWritesThroughItsOwnStream) {
  for (const char* path : {"own.bag", "taken.bag"}) {
    rosbag::Bag bag;
    bag.setCompression(rosbag::compression::BZ2);
    bag.open(path, rosbag::bagmode::Write);
    std::unique_ptr<BagOutputStream> stream;
    if (std::string(path) == "taken.bag") {
      stream = BagOutputStream::takeOver(bag);
      ASSERT_TRUE(stream);
    }
    writeBag(bag);
    bag.close();
  }
  const std::string own = telvor_test::readTextFile("own.bag");
  EXPECT_GT(own.size(), size_t(40) << 20);
  EXPECT_TRUE(own == telvor_test::readTextFile("taken.bag"));
}

// Stopped, the stream fails rosbag's next write at once, with nothing of it
// written; abandoned, it lets rosbag's close (its index, its header) end
// without a write or a failure.
TEST(BagOutputStream, AStoppedStreamFailsTheNextWriteAndAnAbandonedOneClosesWithoutAWrite) {
  rosbag::Bag bag;
  bag.setCompression(rosbag::compression::Uncompressed);
  bag.open("out.bag", rosbag::bagmode::Write);
  std::unique_ptr<BagOutputStream> stream = BagOutputStream::takeOver(bag);
  ASSERT_TRUE(stream);
  bag.write("/small", ros::Time(1, 0), blob(1000, 1));
  const std::string before = telvor_test::readTextFile("out.bag");
  stream->stop();
  EXPECT_THROW(bag.write("/large", ros::Time(2, 0), blob(size_t(20) << 20, 2)),
               rosbag::BagException);
  stream->abandon();
  EXPECT_NO_THROW(bag.close());
  const std::string after = telvor_test::readTextFile("out.bag");
  EXPECT_LT(after.size(), before.size() + 4096) << "no more than the stream's buffer held";
  EXPECT_EQ(after.substr(0, before.size()), before);
}

}  // namespace
}  // namespace quor
