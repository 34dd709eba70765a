#include "tools/bag_file_cutoff.h"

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

}  // namespace
}  // namespace quor
