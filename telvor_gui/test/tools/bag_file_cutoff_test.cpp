#include "tools/bag_file_cutoff.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <rosbag/bag.h>
#include <rosbag/exceptions.h>
#include <rosbag/view.h>

#include "support/raw_message.h"
#include "support/static_map_files.h"
#include "support/test_bag.h"

namespace quor {
namespace {

const telvor_test::LayoutId kBlob{"quor_msgs/Blob", "00112233445566778899aabbccddeeff",
                                  "uint8[] d\n"};

std::string fileBytes(const std::string& path) {
  return telvor_test::readTextFile(path);
}

// A bag cut off while it is read: every later read of it fails with
// rosbag's own error for a file cut short, and the file stays as it was.
TEST(CutOffBagFile, ReadsOfABagCutOffFail) {
  {
    telvor_test::TestBagWriter writer("in.bag", telvor_test::BagCompression::None, 64);
    for (uint8_t i = 0; i < 20; ++i)
      writer.write("/blob", kBlob, std::vector<uint8_t>(100, i));
  }
  const std::string before = fileBytes("in.bag");
  rosbag::Bag bag;
  EXPECT_FALSE(cutOffBagFile(bag)) << "no file open yet";
  bag.open("in.bag", rosbag::bagmode::Read);
  rosbag::View view(bag);
  ASSERT_EQ(view.size(), 20u);
  ASSERT_TRUE(cutOffBagFile(bag));
  EXPECT_THROW(
      {
        // Each message lies in a chunk of its own, read when asked for.
        for (const rosbag::MessageInstance& message : view)
          message.size();
      },
      rosbag::BagException);
  bag.close();
  EXPECT_EQ(fileBytes("in.bag"), before);
}

// A bag cut off while it is written: what rosbag writes afterwards, the
// close included, goes nowhere and fails nothing; the file keeps what had
// reached it before.
TEST(CutOffBagFile, WritesToABagCutOffGoNowhere) {
  rosbag::Bag bag;
  bag.open("out.bag", rosbag::bagmode::Write);
  telvor_test::RawMessage message{kBlob, std::vector<uint8_t>(1 << 20, 7)};
  bag.write("/blob", ros::Time(1, 0), message);
  struct stat written {};
  ASSERT_EQ(::stat("out.bag", &written), 0);
  ASSERT_GT(written.st_size, 1 << 20);
  ASSERT_TRUE(cutOffBagFile(bag));
  for (uint32_t second = 2; second < 10; ++second)
    EXPECT_NO_THROW(bag.write("/blob", ros::Time(second, 0), message));
  EXPECT_NO_THROW(bag.close());
  struct stat after {};
  ASSERT_EQ(::stat("out.bag", &after), 0);
  EXPECT_EQ(after.st_size, written.st_size);
}

}  // namespace
}  // namespace quor
