/*
 * Turns lists of records into a real bag file, reads it back and feeds it to a frame builder, so
 * that tests can compare the builder's answers record by record. The record helpers build bodies
 * either through the ROS serializer or by hand, field by field, and pair each with a layout. A
 * pass depends on its order: the bag is finished before it is read, the builder sees the whole
 * view before the first message, and the frames are taken last.
 */
#include "navi_test_bags.h"

#include <geometry_msgs/PoseStamped.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/uint8_array.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "data/kivo_data.h"
#include "support/wire_writer.h"
#include "v2x/robot_trend.h"

namespace telvor_test {

NaviPass runNaviPass(const std::vector<NaviRecord>& records, BagCompression compression) {
  const std::string path = "navi.bag";
  {
    // This scope ends the writer before the file is opened for reading, since rosbag writes a
    // bag's index at close and a view needs it.
    TestBagWriter writer(path, compression, 4096);
    for (const NaviRecord& record : records) {
      if (record.time.isZero()) {
        writer.write(record.topic, record.layout, record.body);
      } else {
        writer.writeAt(record.time, record.topic, record.layout, record.body);
      }
    }
  }
  rosbag::Bag bag;
  bag.open(path, rosbag::bagmode::Read);
  rosbag::View view(bag);
  quor::NaviFrameBuilder builder;
  builder.reset();
  builder.beginBag(view);
  NaviPass pass;
  // Taken before the first message is applied, so these show what was settled from the view alone.
  pass.keyTopic = builder.keyTopic();
  pass.mapMode = builder.mapMode();
  quor::NaviFrameStore frames;
  for (const rosbag::MessageInstance& message : view) {
    // A view iterates by receive time, so results[i] belongs to records[i] only while the records'
    // times ascend.
    pass.results.push_back(builder.applyMessage(message, &frames));
  }
  builder.finishBag(&frames);
  // Every frame as the store makes it, one from the one before.
  pass.frames.assign(frames.begin(), frames.end());
  pass.undecodableRecords = builder.undecodableRecords();
  return pass;
}

LayoutId unknownLayout() {
  return {"telvor_test/Unknown", "0123456789abcdef0123456789abcdef", ""};
}

NaviRecord unknownRecord(const std::string& topic) {
  return {topic, unknownLayout(), {1, 2, 3, 4}};
}

NaviRecord poseRecord(double x, const std::string& topic) {
  geometry_msgs::PoseStamped pose;
  pose.header.frame_id = "map";
  pose.pose.position.x = x;
  // The message starts with an all-zero quaternion, which is no rotation; w = 1 makes it the
  // identity.
  pose.pose.orientation.w = 1.0;
  return publicRecord(topic, pose);
}

NaviRecord byteArrayRecord(const std::string& topic, const std::vector<uint8_t>& bytes) {
  WireWriter body;
  body.count(uint32_t(bytes.size())).bytes(bytes);
  return {topic, layoutIdOf<quor_msgs::UInt8Array>(), body.data()};
}

std::vector<uint8_t> robotTrendBytes(const std::string& uid, bool active, bool withPoints) {
  sp<quor::RobotTrend> trend = quor::RobotTrend::make();
  trend->active = active;
  trend->setUid(uid);
  trend->radius = 0.4f;
  if (withPoints) {
    trend->trend = {{1.0f, 2.0f}, {1.5f, 2.0f}};
  }
  sp<KivoData> data = trend->encode();
  // Copied out, so that the result does not depend on `data`, which goes out of scope here.
  return std::vector<uint8_t>(data->bytes(), data->bytes() + data->length());
}

NaviRecord mapMsgRecord(const std::string& topic, int32_t width, int32_t height, uint8_t value) {
  WireWriter body;
  // The wire form has neither names nor padding, so these calls must keep the message's field
  // order; one moved or left out shifts everything after it.
  body.header(7, 100, 0, "map")
      .time(100, 0)
      .f32(0.05f)
      .i32(width)
      .i32(height)
      .u8(0)
      .pose(-1.0, -2.0, 0.0, 0.0, 0.0, 0.0, 1.0)
      .f32(65.0f)
      .f32(196.0f)
      .count(uint32_t(width * height));
  // Writes as many cells as the count above announces: 3 × 2 gives a count of 6 and six bytes.
  for (int32_t i = 0; i < width * height; ++i) {
    body.u8(value);
  }
  return {topic, layoutIdOf<quor_msgs::MapMsg>(), body.data()};
}

NaviRecord path2dRecord(const std::string& topic, int points) {
  WireWriter body;
  body.header(1, 5, 0, "map")
      .i32(0)
      .f32(1.0f)
      .f32(0.0f)
      .f32(0.0f)
      .f32(1.0f)
      .count(uint32_t(points));
  // Point i lies at (i, 0), so three points give (0, 0), (1, 0) and (2, 0).
  for (int i = 0; i < points; ++i) {
    body.f32(float(i)).f32(0.0f).f32(0.0f);
  }
  return {topic, layoutIdOf<quor_msgs::Path2D>(), body.data()};
}

}  // namespace telvor_test
