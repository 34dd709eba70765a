/*
 * Generates large bags by encoding message bodies field by field with WireWriter and pairing each
 * with the layout of its type. Most writers go through TestBagWriter, and the transform and topic
 * bags close with writeLastPose, which places a pose just after the last message time. The callers
 * bag uses rosbag::Bag directly, because each of its writes passes a connection header of its own.
 */
#include "support/bulk_bags.h"

#include <cmath>
#include <cstdio>

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/alerts.h>
#include <ros/time.h>
#include <rosbag/bag.h>
#include <rosgraph_msgs/Log.h>
#include <tf2_msgs/TFMessage.h>
#include <boost/make_shared.hpp>

#include "support/raw_message.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace telvor_test {
namespace {

// geometry_msgs/TransformStamped: header, child frame, translation, rotation.
void transformStamped(WireWriter& out, uint32_t seq, uint32_t sec, uint32_t nsec,
                      const std::string& parent, const std::string& child, double x, double y) {
  out.header(seq, sec, nsec, parent).string(child);
  out.f64(x).f64(y).f64(0.0);
  out.f64(0.0).f64(0.0).f64(0.0).f64(1.0);
}

// The frame that makes the bag a recording the window shows.
void writeLastPose(TestBagWriter& writer, const ros::Time& last) {
  // The sum is made in double seconds, which near 1.7 billion step by about 238 ns, so the pose
  // lands close to a millisecond later rather than exactly on it.
  const ros::Time time(last.toSec() + 0.001);
  writer.writeAt(
      time, "/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(),
      WireWriter().header(1, time.sec, time.nsec, "map").pose(0, 0, 0, 0, 0, 0, 1).data());
}

std::string callerName(const char* prefix, uint32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "%s_%07u", prefix, index);
  return name;
}

// rosgraph_msgs/Log: an info line of `caller`.
std::vector<uint8_t> logLineBody(uint32_t seq, const ros::Time& stamp, const std::string& caller) {
  WireWriter out;
  // The body carries no field names, so the order must follow rosgraph_msgs/Log: header, level,
  // name, msg, file, function, line, topics. Level 2 is INFO.
  out.header(seq, stamp.sec, stamp.nsec, "").u8(2).string(caller);
  out.string("tick " + std::to_string(seq)).string("node.cpp").string("spin").u32(42);
  out.count(1).string("/rosout");
  return out.take();
}

}  // namespace

std::string childFrameName(uint32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "child_frame_%07u", index);
  return name;
}

std::string manyTopicsTopicName(uint32_t index) {
  char name[32];
  std::snprintf(name, sizeof name, "/topic_%07u", index);
  return name;
}

std::vector<uint8_t> tfTreeBody(uint32_t first, uint32_t transforms, uint32_t sec) {
  WireWriter out;
  out.count(transforms);
  for (uint32_t i = 0; i < transforms; ++i) {
    const uint32_t index = first + i;
    // Frames are laid out on a millimetre grid, 1000 to a row: index 12345 gets x = 0.345 and y =
    // 0.012. Positions repeat after a million frames, while the names stay distinct.
    transformStamped(out, index, sec, 0, "map", childFrameName(index), 0.001 * double(index % 1000),
                     0.001 * double(index / 1000 % 1000));
  }
  return out.data();
}

void writeTfTreeBag(const std::string& path, const std::string& topic, uint32_t transforms) {
  // A chunk as large as the message, so that it is one chunk.
  TestBagWriter writer(path, BagCompression::None, 768 * 1024);
  const auto sec = uint32_t(kBulkBagStart);
  writer.writeAt(ros::Time(sec, 0), topic, layoutIdOf<tf2_msgs::TFMessage>(),
                 tfTreeBody(0, transforms, sec));
  writeLastPose(writer, ros::Time(sec, 0));
}

void writeTfStreamBag(const std::string& path, uint32_t messages) {
  TestBagWriter writer(path);
  const LayoutId tf = layoutIdOf<tf2_msgs::TFMessage>();
  ros::Time time;
  for (uint32_t i = 0; i < messages; ++i) {
    time = ros::Time(kBulkBagStart + 0.001 * double(i));
    WireWriter out;
    out.count(1);
    // A step of 0.0005 m each millisecond is 0.5 m/s along x, while y sways by up to 0.1 m with a
    // period of about 6.3 s.
    transformStamped(out, i, time.sec, time.nsec, "odom", "base_link", 0.0005 * double(i),
                     0.1 * std::sin(0.001 * double(i)));
    writer.writeAt(time, "/tf", tf, out.data());
  }
  // With no messages, time is still zero and the pose is the bag's one message, at 0.001 s.
  writeLastPose(writer, time);
}

void writeManyTopicsBag(const std::string& path, uint32_t topics) {
  TestBagWriter writer(path);
  const LayoutId text{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n"};
  ros::Time time;
  for (uint32_t i = 0; i < topics; ++i) {
    time = ros::Time(kBulkBagStart + 0.001 * double(i));
    writer.writeAt(time, manyTopicsTopicName(i), text,
                   WireWriter().string("message " + std::to_string(i)).data());
  }
  writeLastPose(writer, time);
}

void writeAlertsBag(const std::string& path, uint32_t count) {
  TestBagWriter writer(path);
  const LayoutId layout = layoutIdOf<quor_msgs::Alerts>();
  for (uint32_t i = 0; i < count; ++i) {
    // Whole-number arithmetic keeps these stamps exact: i = 1500 gives 1001 s and 500,000,000 ns.
    const ros::Time time(1000 + i / 1000, (i % 1000) * 1000000);
    writer.writeAt(time, "/alerts", layout, alertsBody(1, time.sec, time.nsec));
  }
}

void writeCallersBag(const std::string& path, uint32_t rosoutCallers, uint32_t alertsCallers,
                     uint32_t messages) {
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Write);
  struct Connection {
    std::string topic;
    std::string caller;
    LayoutId layout;
    boost::shared_ptr<ros::M_string> header;
  };
  std::vector<Connection> connections;
  for (uint32_t i = 0; i < rosoutCallers + alertsCallers; ++i) {
    const bool rosout = i < rosoutCallers;
    // The /rosout connections fill the first places, and the /alerts callers are numbered from 0
    // again by subtracting rosoutCallers. The header is built once and shared by all messages of
    // the connection.
    Connection c{rosout ? "/rosout" : "/alerts",
                 rosout ? callerName("/node", i) : callerName("/alerts", i - rosoutCallers),
                 rosout ? layoutIdOf<rosgraph_msgs::Log>() : layoutIdOf<quor_msgs::Alerts>(),
                 boost::make_shared<ros::M_string>()};
    (*c.header)["type"] = c.layout.dataType;
    (*c.header)["md5sum"] = c.layout.md5;
    (*c.header)["message_definition"] = c.layout.definition;
    (*c.header)["callerid"] = c.caller;
    (*c.header)["latching"] = "0";
    connections.push_back(std::move(c));
  }
  ros::Time time;
  // The test for an empty list also guards the division and the remainder below against a zero
  // divisor. rosbag records a connection at its first write, so with fewer messages than
  // connections the later ones do not reach the bag.
  for (uint32_t i = 0; i < messages && !connections.empty(); ++i) {
    // Messages go round the connections: with 3 of them, message 7 is connection 1 at instant 2. A
    // count that is no multiple of the connections leaves the last instant partly filled.
    const uint32_t instant = i / uint32_t(connections.size());
    const Connection& c = connections[i % connections.size()];
    time = ros::Time(kBulkBagStart + 0.001 * double(instant));
    // The instant doubles as the log line's sequence number, so each caller counts its own ticks
    // 0, 1, 2 and so on.
    RawMessage message{c.layout, c.topic == "/rosout" ? logLineBody(instant, time, c.caller)
                                                      : alertsBody(1, time.sec, time.nsec)};
    bag.write(c.topic, time, message, c.header);
  }
  bag.close();
}

}  // namespace telvor_test
