#include "tools/bag_pass_view.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace quor {
namespace {

using telvor_test::LayoutId;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

const LayoutId kText{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n"};

using Heard = std::vector<std::pair<std::string, ros::Time>>;

std::string topicName(size_t i) {
  return "/t" + std::to_string(10000 + i);
}

// `topics` topics of two messages each at times of their own: the first
// ones in topic order, the second ones in a shuffled order after them.
void writeTopics(const std::string& path, size_t topics) {
  TestBagWriter writer(path, telvor_test::BagCompression::Lz4, 4096);
  for (size_t i = 0; i < topics; ++i) {
    writer.writeAt(ros::Time(100, uint32_t(i * 1000)), topicName(i), kText,
                   WireWriter().string("a").data());
  }
  for (size_t i = 0; i < topics; ++i) {
    const size_t later = (i * 7919) % topics;
    writer.writeAt(ros::Time(200, uint32_t(later * 1000)), topicName(i), kText,
                   WireWriter().string("b").data());
  }
}

Heard heardByRosbag(const rosbag::Bag& bag) {
  Heard heard;
  rosbag::View view(bag);
  for (const rosbag::MessageInstance& message : view)
    heard.emplace_back(message.getTopic(), message.getTime());
  return heard;
}

TEST(BagPassView, GivesWhatRosbagsViewGivesWithFewAndWithManyConnections) {
  const size_t sizes[] = {3, BagPassView::kManyConnections + 40};
  for (const size_t topics : sizes) {
    SCOPED_TRACE(topics);
    writeTopics("topics.bag", topics);
    rosbag::Bag bag;
    bag.open("topics.bag", rosbag::bagmode::Read);
    BagPassView view(bag);
    EXPECT_EQ(view.merged(), topics > BagPassView::kManyConnections);

    rosbag::View theirs(bag);
    EXPECT_EQ(view.beginTime(), theirs.getBeginTime());
    EXPECT_EQ(view.endTime(), theirs.getEndTime());
    EXPECT_EQ(view.size(), theirs.size());
    EXPECT_EQ(view.connections(), theirs.getConnections());
    ASSERT_EQ(view.topics().size(), topics);
    EXPECT_EQ(view.topics().back(), topicName(topics - 1));

    Heard heard;
    EXPECT_TRUE(view.forEach([&heard](const rosbag::MessageInstance& message) {
      heard.emplace_back(message.getTopic(), message.getTime());
      return true;
    }));
    EXPECT_EQ(heard, heardByRosbag(bag));
    // Walked again from the start, and stopped when asked.
    size_t visited = 0;
    EXPECT_FALSE(
        view.forEach([&visited](const rosbag::MessageInstance&) { return ++visited < 5; }));
    EXPECT_EQ(visited, 5u);
  }
}

TEST(BagPassView, ManyConnectionsOfOneInstantComeInConnectionOrder) {
  const size_t topics = BagPassView::kManyConnections + 1;
  {
    TestBagWriter writer("same.bag");
    for (size_t i = topics; i-- > 0;)
      writer.writeAt(ros::Time(7, 0), topicName(i), kText, WireWriter().string("x").data());
  }
  rosbag::Bag bag;
  bag.open("same.bag", rosbag::bagmode::Read);
  BagPassView view(bag);
  ASSERT_TRUE(view.merged());
  std::vector<std::string> heard;
  view.forEach([&heard](const rosbag::MessageInstance& message) {
    heard.push_back(message.getTopic());
    return true;
  });
  // Connections were made as the topics were written, the last topic first.
  ASSERT_EQ(heard.size(), topics);
  EXPECT_EQ(heard.front(), topicName(topics - 1));
  EXPECT_EQ(heard.back(), topicName(0));
}

}  // namespace
}  // namespace quor
