#include "tools/bag_pass_view.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <rosbag/bag.h>
#include <rosbag/query.h>
#include <rosbag/view.h>

#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace quor {
namespace {

using telvor_test::LayoutId;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

const LayoutId kText{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n"};

// What a pass heard: each message's topic (one connection a topic), time
// and body, in order.
struct HeardMessage {
  std::string topic;
  ros::Time time;
  std::string text;
  bool operator==(const HeardMessage& o) const {
    return topic == o.topic && time == o.time && text == o.text;
  }
};
using Heard = std::vector<HeardMessage>;

HeardMessage heardOf(const rosbag::MessageInstance& message) {
  // The body's string, past its length.
  std::vector<uint8_t> body(message.size());
  ros::serialization::OStream stream(body.data(), uint32_t(body.size()));
  message.write(stream);
  return {message.getTopic(), message.getTime(), std::string(body.begin() + 4, body.end())};
}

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

// `topics` topics whose messages share few instants: each topic has a
// message at 1 s (written in topic order, so that the connections' ids
// follow the topics' names) and at 2 s, and seeded random ones among eight
// instants after them, several to an instant on some topics; all but the
// first written in random order.
void writeSharedInstants(const std::string& path, size_t topics, uint32_t seed) {
  std::mt19937 random(seed);
  struct Planned {
    ros::Time time;
    size_t topic;
  };
  std::vector<Planned> planned;
  for (size_t i = 0; i < topics; ++i) {
    planned.push_back({ros::Time(2, 0), i});
    const size_t more = random() % 6;
    for (size_t k = 0; k < more; ++k)
      planned.push_back({ros::Time(3 + random() % 8, 0), i});
  }
  std::shuffle(planned.begin(), planned.end(), random);
  TestBagWriter writer(path, telvor_test::BagCompression::None, 2048);
  for (size_t i = 0; i < topics; ++i)
    writer.writeAt(ros::Time(1, 0), topicName(i), kText, WireWriter().string("first").data());
  for (size_t k = 0; k < planned.size(); ++k)
    writer.writeAt(planned[k].time, topicName(planned[k].topic), kText,
                   WireWriter().string(std::to_string(k)).data());
}

Heard heardByRosbag(rosbag::View& view) {
  Heard heard;
  for (const rosbag::MessageInstance& message : view)
    heard.push_back(heardOf(message));
  return heard;
}

Heard heardByPass(BagPassView& view) {
  Heard heard;
  EXPECT_TRUE(view.forEach([&heard](const rosbag::MessageInstance& message) {
    heard.push_back(heardOf(message));
    return true;
  }));
  return heard;
}

// The same messages with those of one instant in the order of their
// connections (topics written in name order get ids in that order).
Heard inConnectionOrder(Heard heard) {
  std::stable_sort(heard.begin(), heard.end(), [](const HeardMessage& a, const HeardMessage& b) {
    return a.time < b.time || (a.time == b.time && a.topic < b.topic);
  });
  return heard;
}

void expectSameRange(BagPassView& view, rosbag::View& theirs) {
  EXPECT_EQ(view.beginTime(), theirs.getBeginTime());
  EXPECT_EQ(view.endTime(), theirs.getEndTime());
  EXPECT_EQ(view.size(), theirs.size());
  EXPECT_EQ(view.connections(), theirs.getConnections());
}

TEST(BagPassView, GivesWhatRosbagsViewGivesWithFewAndWithManyConnections) {
  const size_t sizes[] = {3, BagPassView::kManyConnections + 40, 1024 + 40};
  for (const size_t topics : sizes) {
    SCOPED_TRACE(topics);
    writeTopics("topics.bag", topics);
    rosbag::Bag bag;
    bag.open("topics.bag", rosbag::bagmode::Read);
    BagPassView view(bag);
    EXPECT_EQ(view.merged(), topics > BagPassView::kManyConnections);

    rosbag::View theirs(bag);
    expectSameRange(view, theirs);
    ASSERT_EQ(view.topics().size(), topics);
    EXPECT_EQ(view.topics().back(), topicName(topics - 1));
    EXPECT_EQ(heardByPass(view), heardByRosbag(theirs));
    // Walked again from the start, and stopped when asked.
    size_t visited = 0;
    EXPECT_FALSE(
        view.forEach([&visited](const rosbag::MessageInstance&) { return ++visited < 5; }));
    EXPECT_EQ(visited, 5u);
  }
}

// rosbag's view leaves the messages of one instant in the order its sort
// of the cursors leaves them: up to the switch, a pass gives exactly that.
TEST(BagPassView, UpToManyConnectionsMessagesOfOneInstantComeInRosbagsOrder) {
  const size_t sizes[] = {1, 2, 5, 16, 17, 18, 33, BagPassView::kManyConnections};
  for (const size_t topics : sizes) {
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      SCOPED_TRACE(std::to_string(topics) + " topics, seed " + std::to_string(seed));
      writeSharedInstants("shared.bag", topics, seed);
      rosbag::Bag bag;
      bag.open("shared.bag", rosbag::bagmode::Read);
      BagPassView view(bag);
      ASSERT_FALSE(view.merged());
      rosbag::View theirs(bag);
      expectSameRange(view, theirs);
      EXPECT_EQ(heardByPass(view), heardByRosbag(theirs));
    }
  }
}

// Where a pass changes its way of reading: a bag of exactly
// kManyConnections connections comes in rosbag's order, one more in the
// order of the connections within an instant. The bags are such that the
// two orders differ.
TEST(BagPassView, SwitchesToConnectionOrderOneConnectionPastMany) {
  struct Case {
    size_t topics;
    bool merged;
  };
  const Case cases[] = {{BagPassView::kManyConnections, false},
                        {BagPassView::kManyConnections + 1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.topics);
    writeSharedInstants("switch.bag", c.topics, 7);
    rosbag::Bag bag;
    bag.open("switch.bag", rosbag::bagmode::Read);
    rosbag::View theirs(bag);
    const Heard rosbagOrder = heardByRosbag(theirs);
    const Heard connectionOrder = inConnectionOrder(rosbagOrder);
    ASSERT_NE(rosbagOrder, connectionOrder);

    BagPassView view(bag);
    EXPECT_EQ(view.merged(), c.merged);
    EXPECT_EQ(heardByPass(view), c.merged ? connectionOrder : rosbagOrder);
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

// Stamps at the ends of ROS time (rosbag writes none before TIME_MIN) and
// about 2^31 s order as rosbag orders them, in either way of reading.
TEST(BagPassView, StampsAtTheEndsOfRosTimeComeInOrder) {
  const ros::Time stamps[] = {ros::Time(4294967295u, 999999999), ros::TIME_MIN,
                              ros::Time(2147483648u, 0), ros::Time(2147483647u, 999999999),
                              ros::Time(0, 2)};
  for (const size_t topics : {size_t(3), BagPassView::kManyConnections + 6}) {
    SCOPED_TRACE(topics);
    {
      TestBagWriter writer("ends.bag");
      for (size_t i = 0; i < topics; ++i)
        writer.writeAt(stamps[i % 5], topicName(i), kText, WireWriter().string("e").data());
      for (size_t i = 0; i < topics; ++i)
        writer.writeAt(stamps[(i + 2) % 5], topicName(i), kText, WireWriter().string("f").data());
    }
    rosbag::Bag bag;
    bag.open("ends.bag", rosbag::bagmode::Read);
    BagPassView view(bag);
    rosbag::View theirs(bag);
    expectSameRange(view, theirs);
    EXPECT_EQ(view.beginTime(), ros::TIME_MIN);
    EXPECT_EQ(view.endTime(), ros::Time(4294967295u, 999999999));
    const Heard heard = heardByRosbag(theirs);
    EXPECT_EQ(heardByPass(view), view.merged() ? inConnectionOrder(heard) : heard);
  }
}

// A filter and a time range take what rosbag's query and range take, in
// either way of reading; one that takes nothing gives an empty view.
TEST(BagPassView, FilterAndTimeRangeTakeWhatRosbagsQueryTakes) {
  struct Case {
    const char* why;
    size_t topics;
    std::vector<size_t> picked;  // the topics taken; all when empty and
    size_t pickEvery;            // not every so many
    ros::Time start;
    ros::Time end;
  };
  const Case cases[] = {
      {"few topics, a range", 20, {0, 3, 19}, 0, ros::Time(2, 0), ros::Time(5, 0)},
      {"many topics, one instant", 300, {}, 0, ros::Time(4, 0), ros::Time(4, 0)},
      {"many topics picked", 300, {}, 2, ros::TIME_MIN, ros::TIME_MAX},
      {"a topic not in the bag", 20, {25}, 0, ros::TIME_MIN, ros::TIME_MAX},
      {"a range before every message", 20, {}, 0, ros::Time(0, 5), ros::Time(0, 9)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    writeSharedInstants("filtered.bag", c.topics, 11);
    std::vector<std::string> names;
    for (const size_t i : c.picked)
      names.push_back(topicName(i));
    for (size_t i = 0; c.pickEvery > 0 && i < c.topics; i += c.pickEvery)
      names.push_back(topicName(i));
    rosbag::Bag bag;
    bag.open("filtered.bag", rosbag::bagmode::Read);
    BagPassView view(
        bag, names.empty() ? BagPassView::ConnectionFilter() : BagPassView::topicFilter(names),
        c.start, c.end);
    rosbag::View theirs;
    if (names.empty())
      theirs.addQuery(bag, c.start, c.end);
    else
      theirs.addQuery(bag, rosbag::TopicQuery(names), c.start, c.end);
    expectSameRange(view, theirs);
    const Heard heard = heardByRosbag(theirs);
    EXPECT_EQ(heardByPass(view), view.merged() ? inConnectionOrder(heard) : heard);
    if (view.size() == 0) {
      EXPECT_EQ(view.beginTime(), ros::TIME_MAX);
      EXPECT_EQ(view.endTime(), ros::TIME_MIN);
      EXPECT_TRUE(view.connections().empty());
    }
  }
}

}  // namespace
}  // namespace quor
