// The layouts and the bounded reader, through real bags: records written with
// the wire writer, read back by rosbag's typed instantiation.

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <quor_msgs/alerts.h>
#include <quor_msgs/baseboard_state.h>
#include <quor_msgs/bounded_public_messages.h>
#include <quor_msgs/gate_features.h>
#include <quor_msgs/nearby_robot_footprints.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/quor_laser_scan.h>
#include <quor_msgs/robot_model.h>
#include <quor_msgs/uint8_array.h>
#include <quor_msgs/voxel_grid_msg.h>
#include <sensor_msgs/CompressedImage.h>
#include <sensor_msgs/Image.h>
#include <sensor_msgs/PointCloud2.h>
#include <visualization_msgs/MarkerArray.h>

#include "messages/alerts_layouts.h"
#include "messages/baseboard_state_layouts.h"
#include "messages/public_layout_decode.h"
#include "support/process_memory.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace telvor_test {
namespace {

using ros::serialization::StreamOverrunException;

// Writes one record of layout T with the given body and reads it back.
class OneRecordBag {
 public:
  // Takes the record's layout from T, so the body alone decides whether decoding as T succeeds.
  template <class T>
  static OneRecordBag of(const std::vector<uint8_t>& body) {
    return OneRecordBag(layoutIdOf<T>(), body);
  }
  // Takes the layout separately from the body, which lets a test record one type's bytes and then
  // ask for another type. The inner block destroys the writer before the reader opens the same
  // file.
  OneRecordBag(const LayoutId& layout, const std::vector<uint8_t>& body) {
    {
      TestBagWriter writer("one.bag");
      writer.write("/topic", layout, body);
    }
    _reader = std::make_unique<TestBagReader>("one.bag");
  }
  // A rosbag message instance fetches its bytes from the bag when it is instantiated, so the
  // record is usable only while this object lives. The tests therefore keep the bag in a local
  // variable.
  const rosbag::MessageInstance& record() const { return _reader->records().at(0); }

 private:
  // Held by pointer because the reader can be built only after the constructor's body has written
  // the file, too late for an initializer list.
  std::unique_ptr<TestBagReader> _reader;
};

// A record's layout and its typed decode, true when a message came back.
struct Decoder {
  LayoutId layout;
  // Hides the message type, so that decoders of different layouts fit in one table of cases. An
  // overrun thrown while decoding passes through to the caller.
  std::function<bool(const rosbag::MessageInstance&)> decode;
};

template <class T>
Decoder decoderOf() {
  // rosbag gives a null pointer when the record's md5 is not T's, which becomes false here.
  return {layoutIdOf<T>(),
          [](const rosbag::MessageInstance& r) { return bool(r.instantiate<T>()); }};
}

WireWriter footprintsBody() {
  // The chained calls hand back the writer itself by reference, so the move lets the temporary's
  // bytes be taken over instead of copied. The second footprint has an empty digest and no floats,
  // just two zero counts, which shows that empty entries still take their place in the list.
  return std::move(WireWriter()
                       .count(2)
                       .string("0a1b2c3d")
                       .count(6)
                       .f32(0.5f)
                       .f32(0.25f)
                       .f32(-0.5f)
                       .f32(0.25f)
                       .f32(0.0f)
                       .f32(-0.75f)
                       .string("")
                       .count(0));
}

TEST(LayoutDecode, NearbyRobotFootprintsKeepsDigestAndPolygon) {
  OneRecordBag bag = OneRecordBag::of<quor_msgs::NearbyRobotFootprints>(footprintsBody().data());
  auto message = bag.record().instantiate<quor_msgs::NearbyRobotFootprints>();
  ASSERT_TRUE(message);
  ASSERT_EQ(message->footprints.size(), 2u);
  EXPECT_EQ(message->footprints[0].digest, "0a1b2c3d");
  EXPECT_EQ(message->footprints[0].footprint,
            (std::vector<float>{0.5f, 0.25f, -0.5f, 0.25f, 0.0f, -0.75f}));
  EXPECT_TRUE(message->footprints[1].digest.empty());
  EXPECT_TRUE(message->footprints[1].footprint.empty());
}

TEST(LayoutDecode, Path2DReadsHeaderWordColorAndPoints) {
  WireWriter body;
  // The signed word sits between the header and the color. The value -7 would come back as
  // 4294967289 if it were read as unsigned.
  body.header(3, 100, 200, "map").i32(-7).f32(1.0f).f32(0.0f).f32(1.0f).f32(0.5f);
  // Each point is three packed floats, so the two points take 24 bytes after the count. Checking
  // the second point's yaw shows that the stride is right.
  body.count(2).f32(1.5f).f32(-2.0f).f32(0.25f).f32(3.0f).f32(4.0f).f32(-3.0f);
  OneRecordBag bag = OneRecordBag::of<quor_msgs::Path2D>(body.data());
  auto path = bag.record().instantiate<quor_msgs::Path2D>();
  ASSERT_TRUE(path);
  EXPECT_EQ(path->header.seq, 3u);
  EXPECT_EQ(path->header.stamp, ros::Time(100, 200));
  EXPECT_EQ(path->header.frame_id, "map");
  EXPECT_EQ(path->carried_word, -7);
  EXPECT_EQ(path->color.r, 1.0f);
  EXPECT_EQ(path->color.g, 0.0f);
  EXPECT_EQ(path->color.b, 1.0f);
  EXPECT_EQ(path->color.a, 0.5f);
  ASSERT_EQ(path->points.size(), 2u);
  EXPECT_EQ(path->points[0].x, 1.5f);
  EXPECT_EQ(path->points[0].y, -2.0f);
  EXPECT_EQ(path->points[0].yaw, 0.25f);
  EXPECT_EQ(path->points[1].yaw, -3.0f);
}

TEST(LayoutDecode, RobotModelWithOddFootprintCountDecodes) {
  WireWriter body;
  // Five floats cannot form whole x, y pairs, yet the record decodes: the reader keeps the list as
  // it is and leaves pairing to whoever uses it. The width is the float straight after the list,
  // so a reader that dropped the odd value would get the width wrong.
  body.count(5).f32(1).f32(2).f32(3).f32(4).f32(5).f32(0.8f);
  OneRecordBag bag = OneRecordBag::of<quor_msgs::RobotModel>(body.data());
  auto model = bag.record().instantiate<quor_msgs::RobotModel>();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->footprint, (std::vector<float>{1, 2, 3, 4, 5}));
  EXPECT_EQ(model->width, 0.8f);
}

TEST(LayoutDecode, UInt8ArrayKeepsPayloadBytes) {
  struct Case {
    const char* why;
    std::vector<uint8_t> payload;
  };
  // The zero in the middle shows that the count, not a terminator, ends the payload.
  const Case cases[] = {{"empty payload", {}}, {"bytes", {'R', 'T', 0, 255, 7}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    WireWriter body;
    body.count(uint32_t(c.payload.size())).bytes(c.payload);
    OneRecordBag bag = OneRecordBag::of<quor_msgs::UInt8Array>(body.data());
    auto array = bag.record().instantiate<quor_msgs::UInt8Array>();
    ASSERT_TRUE(array);
    EXPECT_EQ(array->data, c.payload);
  }
}

TEST(LayoutDecode, VoxelGridKeepsSignedSizeAndShortData) {
  WireWriter body;
  // A width of -4 has to survive as a signed number; the decoder does not judge whether a size
  // makes sense.
  body.header(1, 2, 3, "odom").f32(0.05f).f32(0.1f).i32(-4).i32(3).u32(16);
  body.pose(1.0, 2.0, -0.5, 0.0, 0.0, 0.0, 1.0);
  // Two cells are fewer than any size given above would need, and they still decode, so code that
  // indexes the data must check its length itself. 0x8001 has both its highest and lowest bit set,
  // which shows a lost high byte or a sign change.
  body.count(2).u16(0x8001).u16(7);
  OneRecordBag bag = OneRecordBag::of<quor_msgs::VoxelGridMsg>(body.data());
  auto grid = bag.record().instantiate<quor_msgs::VoxelGridMsg>();
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->header.frame_id, "odom");
  EXPECT_EQ(grid->resolution, 0.05f);
  EXPECT_EQ(grid->z_resolution, 0.1f);
  EXPECT_EQ(grid->width, -4);
  EXPECT_EQ(grid->height, 3);
  EXPECT_EQ(grid->layer_count, 16u);
  EXPECT_EQ(grid->origin.position.x, 1.0);
  EXPECT_EQ(grid->origin.position.y, 2.0);
  EXPECT_EQ(grid->origin.position.z, -0.5);
  EXPECT_EQ(grid->origin.orientation.w, 1.0);
  EXPECT_EQ(grid->data, (std::vector<uint16_t>{0x8001, 7}));
}

TEST(LayoutDecode, BoolIsAnyNonZeroByte) {
  WireWriter body;
  body.time(1, 2).string("").count(3);
  body.i32(1).i32(2).string("a").u8(0);
  body.i32(3).i32(4).string("b").u8(1);
  // 0x80 has its lowest bit clear, so a reader that compared with 1 or masked the low bit would
  // call it false.
  body.i32(5).i32(6).string("c").u8(0x80);
  OneRecordBag bag = OneRecordBag::of<quor_msgs::Alerts>(body.data());
  auto alerts = bag.record().instantiate<quor_msgs::Alerts>();
  ASSERT_TRUE(alerts);
  ASSERT_EQ(alerts->alerts.size(), 3u);
  EXPECT_FALSE(alerts->alerts[0].app_only);
  EXPECT_TRUE(alerts->alerts[1].app_only);
  EXPECT_TRUE(alerts->alerts[2].app_only);
}

// Exact length decodes, one byte more is ignored, one byte less overruns.
TEST(LayoutDecode, RecordLengthRules) {
  struct Case {
    // Names the case in a failure message, since all the cases fail on the same lines.
    const char* why;
    Decoder decoder;
    std::vector<uint8_t> exact;
  };
  WireWriter path;
  path.header(1, 2, 3, "map").i32(0).f32(0).f32(0).f32(0).f32(0).count(1).f32(1).f32(2).f32(3);
  WireWriter scan;
  scan.header(1, 2, 3, "laser").count(1).u16(1).count(1).i16(2).count(1).u16(3).count(1).u8(4);
  scan.u32(5);
  WireWriter voxels;
  voxels.header(1, 2, 3, "odom").f32(0.05f).f32(0.1f).i32(1).i32(1).u32(16);
  voxels.pose(0, 0, 0, 0, 0, 0, 1).count(1).u16(3);
  const Case cases[] = {
      {"footprints", decoderOf<quor_msgs::NearbyRobotFootprints>(), footprintsBody().data()},
      {"path", decoderOf<quor_msgs::Path2D>(), path.data()},
      {"robot model", decoderOf<quor_msgs::RobotModel>(),
       WireWriter().count(1).f32(1).f32(2).data()},
      {"byte array", decoderOf<quor_msgs::UInt8Array>(), WireWriter().count(2).u8(1).u8(2).data()},
      {"laser scan", decoderOf<quor_msgs::QuorLaserScan>(), scan.data()},
      {"voxel grid", decoderOf<quor_msgs::VoxelGridMsg>(), voxels.data()},
      {"alerts", decoderOf<quor_msgs::Alerts>(),
       WireWriter().time(1, 2).string("t").count(1).i32(1).i32(2).string("m").u8(1).data()},
      {"alerts v1", decoderOf<telvor_gui::AlertsV1>(),
       WireWriter().count(1).i32(1).i32(2).string("m").data()},
      {"alerts v2", decoderOf<telvor_gui::AlertsV2>(),
       WireWriter().time(1, 2).count(1).i32(1).i32(2).string("m").data()},
      {"alerts v3", decoderOf<telvor_gui::AlertsV3>(),
       WireWriter().time(1, 2).string("t").count(1).i32(1).i32(2).string("m").data()},
      {"baseboard state", decoderOf<quor_msgs::BaseboardState>(),
       WireWriter().f32(1).f32(2).i32(1).u8(0).count(2).u32(3).u32(4).data()},
      {"baseboard state v1", decoderOf<telvor_gui::BaseboardStateV1>(),
       WireWriter().f32(1).i32(1).u8(0).count(2).data()},
      {"baseboard state v2", decoderOf<telvor_gui::BaseboardStateV2>(),
       WireWriter().f32(1).i32(1).u8(0).count(2).u32(3).u32(4).data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    std::vector<uint8_t> longer = c.exact;
    longer.push_back(0xee);
    // In each body the last byte belongs to the last value read, be it a number, a list element or
    // a count. Dropping it therefore always leaves a read one byte short.
    std::vector<uint8_t> shorter(c.exact.begin(), c.exact.end() - 1);
    {
      // One bag holds the three variants in a fixed order; the indexes 0, 1 and 2 below stand for
      // exact, longer and shorter.
      TestBagWriter writer("lengths.bag");
      writer.write("/topic", c.decoder.layout, c.exact);
      writer.write("/topic", c.decoder.layout, longer);
      writer.write("/topic", c.decoder.layout, shorter);
    }
    TestBagReader reader("lengths.bag");
    EXPECT_TRUE(c.decoder.decode(reader.records()[0]));
    EXPECT_TRUE(c.decoder.decode(reader.records()[1]));
    EXPECT_THROW(c.decoder.decode(reader.records()[2]), StreamOverrunException);
  }
}

// A count of 4294967295 in a 20-byte record fails before any storage is
// reserved for the elements, whatever the element kind.
TEST(LayoutDecode, AbsurdCountFailsAtOnceWithoutReservingMemory) {
  // The largest value a 32-bit count can hold. Multiplied by an element size in 32 bits it would
  // wrap, so a bound check has to be done in a wider type or by division.
  const uint32_t absurd = 4294967295u;
  // Sixteen bytes after a four-byte count make the 20-byte body that the comment above speaks of.
  const std::vector<uint8_t> zeros(16, 0);
  struct Case {
    const char* why;
    Decoder decoder;
    std::vector<uint8_t> body;
  };
  const Case cases[] = {
      {"bytes", decoderOf<quor_msgs::UInt8Array>(), WireWriter().count(absurd).bytes(zeros).data()},
      {"floats", decoderOf<quor_msgs::RobotModel>(),
       WireWriter().count(absurd).bytes(zeros).data()},
      {"records of a string and an array", decoderOf<quor_msgs::NearbyRobotFootprints>(),
       WireWriter().count(absurd).bytes(zeros).data()},
      {"records holding strings", decoderOf<quor_msgs::Alerts>(),
       WireWriter().time(0, 0).string("").count(absurd).u32(0).data()},
      {"string length", decoderOf<quor_msgs::Alerts>(),
       WireWriter().time(0, 0).count(absurd).u64(0).data()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Keeps the hand-built bodies at the stated size. The alerts case, for instance, is 8 bytes of
    // time, 4 of empty text, 4 of count and 4 more.
    ASSERT_EQ(c.body.size(), 20u);
    OneRecordBag bag(c.decoder.layout, c.body);
    // Measured after the bag is written and opened, so that only the decode counts toward the
    // growth.
    uint64_t before = peakResidentBytes();
    EXPECT_THROW(c.decoder.decode(bag.record()), StreamOverrunException);
    // The limit is 64 MiB, while even one-byte elements would need about 4 GiB. The subtraction is
    // unsigned and relies on the peak never falling between the two readings.
    EXPECT_LT(peakResidentBytes() - before, uint64_t(64) << 20);
  }
}

// What decoding a record gives: a message, none (another layout) or the
// stream overrun.
template <class Decode>
std::string outcomeOf(Decode decode) {
  // Only the overrun becomes an outcome; an exception of another type leaves this function and
  // fails the test.
  try {
    // Works for a message pointer as well as for a plain bool, so the full decode and the check
    // can be compared through the same text.
    return decode() ? "message" : "none";
  } catch (const StreamOverrunException&) {
    return "overrun";
  }
}

sensor_msgs::Image depthImage() {
  sensor_msgs::Image image;
  image.header.seq = 7;
  image.header.frame_id = "cam";
  image.height = 2;
  image.width = 3;
  image.encoding = "16UC1";
  image.step = 6;
  // The data fits the shape: three 16-bit pixels make a row of 6 bytes, and two rows make 12. The
  // test that alters the count relies on this length.
  image.data.assign(12, 9);
  return image;
}

sensor_msgs::PointCloud2 cloud() {
  sensor_msgs::PointCloud2 cloud;
  cloud.header.frame_id = "base_link";
  cloud.height = 1;
  cloud.width = 2;
  cloud.fields.resize(1);
  cloud.fields[0].name = "x";
  cloud.fields[0].datatype = sensor_msgs::PointField::FLOAT32;
  cloud.fields[0].count = 1;
  cloud.point_step = 4;
  cloud.row_step = 8;
  cloud.data.assign(8, 1);
  // This flag follows the data on the wire and is the record's last byte, so a reader that passes
  // over the data must still move on correctly to find it.
  cloud.is_dense = true;
  return cloud;
}

// Checking that a record decodes as a public type, its arrays of numbers
// passed over, gives what the decode gives, on sound records and on every
// way a record can be cut or lie; the checked message holds no bulk.
template <class T>
void expectSkimmingAgrees(const std::vector<uint8_t>& body, const LayoutId& layout,
                          const char* expected) {
  OneRecordBag bag(layout, body);
  const rosbag::MessageInstance& record = bag.record();
  // Both outcomes are held against the expected text rather than against each other, so a mistake
  // shared by the two ways still shows.
  EXPECT_EQ(outcomeOf([&] { return telvor_gui::instantiatePublicLayout<T>(record); }), expected);
  EXPECT_EQ(outcomeOf([&] { return telvor_gui::decodesAsLayout<T>(record); }), expected);
}

// The same for one of the robot's own layouts, against its own decode.
template <class T>
void expectSkimmingAgreesWithOwnDecode(const std::vector<uint8_t>& body, const char* expected) {
  OneRecordBag bag = OneRecordBag::of<T>(body);
  const rosbag::MessageInstance& record = bag.record();
  // Here the full decode goes through T's own serializer instead of the bounded public wrapper;
  // the check is the same as in the function above.
  EXPECT_EQ(outcomeOf([&] { return record.instantiate<T>(); }), expected);
  EXPECT_EQ(outcomeOf([&] { return telvor_gui::decodesAsLayout<T>(record); }), expected);
}

// Gates: `count` names, states and triangles.
std::vector<uint8_t> gatesBody(uint32_t count) {
  WireWriter w;
  // The three lists are written one after another, each with its own count, and not gate by gate.
  w.count(count);
  for (uint32_t i = 0; i < count; ++i) {
    w.string("gate " + std::to_string(i));
  }
  w.count(count);
  for (uint32_t i = 0; i < count; ++i) {
    w.i32(1);
  }
  w.count(count);
  for (uint32_t i = 0; i < count; ++i) {
    // A triangle takes 40 bytes: a 4-byte point count and three points of three floats, 36 bytes.
    // The test that changes the last count finds it by this size.
    w.count(3).f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0);
  }
  return w.data();
}

// Alerts: `count` alerts of the latest layout, `counted` said.
std::vector<uint8_t> alertsBody(uint32_t count, uint32_t counted) {
  WireWriter w;
  // The count written here is independent of the alerts that follow, so a body can claim more or
  // fewer than it holds.
  w.time(3, 4).string("text").count(counted);
  for (uint32_t i = 0; i < count; ++i) {
    // An alert takes 18 bytes: two 4-byte numbers, a 4-byte text length, five letters and a flag.
    // Five take 90, more than the 72 that six would need at twelve bytes each, so a count of six
    // passes the early check and fails only while the sixth is read.
    w.i32(int32_t(i)).i32(1).string("alert").boolean(true);
  }
  return w.data();
}

// Markers whose points are records of their own.
visualization_msgs::MarkerArray markers() {
  visualization_msgs::MarkerArray array;
  array.markers.resize(3);
  for (size_t i = 0; i < array.markers.size(); ++i) {
    array.markers[i].ns = "path";
    array.markers[i].id = int32_t(i);
    // The markers get 4, 5 and 6 points, so a reader that took one marker's length for another's
    // would lose its place.
    array.markers[i].points.resize(4 + i);
    array.markers[i].points.back().x = double(i);
  }
  return array;
}

TEST(LayoutDecode, CheckingAPublicLayoutAgreesWithItsDecode) {
  const std::vector<uint8_t> image = serializedBody(depthImage());
  const std::vector<uint8_t> points = serializedBody(cloud());
  // The body is taken by value, so the shared original stays whole for the other cases. The number
  // of bytes must not exceed the body's size, or the unsigned subtraction wraps.
  const auto cut = [](std::vector<uint8_t> body, size_t bytes) {
    body.resize(body.size() - bytes);
    return body;
  };
  const auto grown = [](std::vector<uint8_t> body) {
    body.push_back(0);
    return body;
  };
  // The image's data count is its last four bytes but twelve.
  std::vector<uint8_t> lyingImage = image;
  // Counts are little-endian, so this is the low byte: 12 becomes 13 while only 12 bytes follow.
  lyingImage[lyingImage.size() - 16] = 13;
  const LayoutId imageLayout = layoutIdOf<sensor_msgs::Image>();
  const LayoutId cloudLayout = layoutIdOf<sensor_msgs::PointCloud2>();
  const std::vector<uint8_t> lines = serializedBody(markers());
  const LayoutId markerLayout = layoutIdOf<visualization_msgs::MarkerArray>();
  const std::vector<uint8_t> gates = gatesBody(4);
  // The last triangle's point count is its last 40 bytes.
  std::vector<uint8_t> lyingGates = gates;
  // Turns the count from 3 to 4. Four points need 48 bytes and only 36 are left, so skipping them
  // must overrun just as reading them does.
  lyingGates[lyingGates.size() - 40] = 4;
  struct Case {
    const char* why;
    // A closure lets cases with different message types share one table. It captures the bodies by
    // reference, and they outlive the loop that runs the checks.
    std::function<void()> check;
  };
  const Case cases[] = {
      {"image", [&] { expectSkimmingAgrees<sensor_msgs::Image>(image, imageLayout, "message"); }},
      {"image with a byte more",
       [&] { expectSkimmingAgrees<sensor_msgs::Image>(grown(image), imageLayout, "message"); }},
      {"image short of a byte",
       [&] { expectSkimmingAgrees<sensor_msgs::Image>(cut(image, 1), imageLayout, "overrun"); }},
      {"image counting a byte more than it holds",
       [&] { expectSkimmingAgrees<sensor_msgs::Image>(lyingImage, imageLayout, "overrun"); }},
      {"image read as a cloud",
       [&] { expectSkimmingAgrees<sensor_msgs::PointCloud2>(image, imageLayout, "none"); }},
      {"cloud",
       [&] { expectSkimmingAgrees<sensor_msgs::PointCloud2>(points, cloudLayout, "message"); }},
      {"cloud without the flag after its data",
       [&] {
         // One byte less removes just the flag and leaves the data whole, so the check has to read
         // on past the array to notice.
         expectSkimmingAgrees<sensor_msgs::PointCloud2>(cut(points, 1), cloudLayout, "overrun");
       }},
      {"cloud cut inside its data",
       [&] {
         // Five bytes are the flag and the last four of the eight data bytes, so the skip itself
         // runs out of record.
         expectSkimmingAgrees<sensor_msgs::PointCloud2>(cut(points, 5), cloudLayout, "overrun");
       }},
      {"markers",
       [&] {
         expectSkimmingAgrees<visualization_msgs::MarkerArray>(lines, markerLayout, "message");
       }},
      {"markers cut inside the last one's points",
       [&] {
         // The last marker's six points take 144 bytes, followed by 13 more: three empty lengths
         // of 4 bytes and a flag. Cutting 80 bytes removes those 13 and 67 bytes of points.
         expectSkimmingAgrees<visualization_msgs::MarkerArray>(cut(lines, 80), markerLayout,
                                                               "overrun");
       }},
      {"gates",
       [&] { expectSkimmingAgreesWithOwnDecode<quor_msgs::GateFeatures>(gates, "message"); }},
      {"gates short of a byte",
       [&] {
         expectSkimmingAgreesWithOwnDecode<quor_msgs::GateFeatures>(cut(gates, 1), "overrun");
       }},
      {"gates whose last triangle counts a point more",
       [&] { expectSkimmingAgreesWithOwnDecode<quor_msgs::GateFeatures>(lyingGates, "overrun"); }},
      {"gates read as alerts",
       [&] {
         // The bytes are recorded under the gates' layout, so the md5 turns them away before any
         // byte is read as an alert. That gives none, not an overrun.
         expectSkimmingAgrees<quor_msgs::Alerts>(gates, layoutIdOf<quor_msgs::GateFeatures>(),
                                                 "none");
       }},
      {"alerts",
       [&] { expectSkimmingAgreesWithOwnDecode<quor_msgs::Alerts>(alertsBody(5, 5), "message"); }},
      {"alerts counting fewer than they hold",
       [&] { expectSkimmingAgreesWithOwnDecode<quor_msgs::Alerts>(alertsBody(5, 4), "message"); }},
      // Five alerts take more than the twelve bytes the count checks each.
      {"alerts counting one more than they hold",
       [&] { expectSkimmingAgreesWithOwnDecode<quor_msgs::Alerts>(alertsBody(5, 6), "overrun"); }},
      {"alerts cut inside the last one's text",
       [&] {
         // Three bytes are the last alert's flag and the final two letters of its text.
         expectSkimmingAgreesWithOwnDecode<quor_msgs::Alerts>(cut(alertsBody(5, 5), 3), "overrun");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // Each check builds and drops its own bag inside the helper, so the next one can write the
    // same file name again.
    c.check();
  }

  // What the check reads, but the data.
  OneRecordBag bag = OneRecordBag::of<sensor_msgs::Image>(image);
  // The true argument selects the form that passes over the arrays, whereas the full decode uses
  // the form without it. The fields outside the arrays can then be inspected in the wrapped
  // message.
  const auto checked =
      bag.record().instantiate<quor_msgs::BoundedPublicLayout<sensor_msgs::Image, true>>();
  ASSERT_TRUE(checked);
  sensor_msgs::Image expected = depthImage();
  // A skipped array stays empty in the checked message, so it serializes with a count of zero.
  // Emptying the expected data makes the two byte strings comparable, and one comparison then
  // covers the header, sizes, encoding and step.
  expected.data.clear();
  EXPECT_TRUE(serializedBody(checked->message) == serializedBody(expected));
}

// A checked record keeps none of its arrays' elements, records included:
// the check of millions of polygons or alerts allocates next to nothing.
TEST(LayoutDecode, CheckingARecordStoresNoElementOfItsArrays) {
  {
    OneRecordBag bag = OneRecordBag::of<quor_msgs::GateFeatures>(gatesBody(4));
    const auto checked =
        bag.record().instantiate<quor_msgs::BoundedPublicLayout<quor_msgs::GateFeatures, true>>();
    ASSERT_TRUE(checked);
    // Capacity says more than size: a list that was filled and then cleared would have size zero
    // but still hold its storage.
    EXPECT_EQ(checked->message.names.capacity(), 0u);
    EXPECT_EQ(checked->message.states.capacity(), 0u);
    EXPECT_EQ(checked->message.areas.capacity(), 0u);
  }
  {
    OneRecordBag bag = OneRecordBag::of<quor_msgs::Alerts>(alertsBody(5, 5));
    const auto checked =
        bag.record().instantiate<quor_msgs::BoundedPublicLayout<quor_msgs::Alerts, true>>();
    ASSERT_TRUE(checked);
    // The text stands outside the array and is still read, which shows that the check stepped
    // through the record rather than giving up early.
    EXPECT_EQ(checked->message.text, "text");
    EXPECT_EQ(checked->message.alerts.capacity(), 0u);
  }
  {
    OneRecordBag bag = OneRecordBag::of<visualization_msgs::MarkerArray>(serializedBody(markers()));
    const auto checked =
        bag.record()
            .instantiate<quor_msgs::BoundedPublicLayout<visualization_msgs::MarkerArray, true>>();
    ASSERT_TRUE(checked);
    EXPECT_EQ(checked->message.markers.capacity(), 0u);
  }
}

TEST(LayoutDecode, Md5MustMatchExactly) {
  std::string md5 = layoutIdOf<quor_msgs::UInt8Array>().md5;
  std::string upper = md5;
  for (char& ch : upper) {
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // have. Digits pass unchanged, so the two texts differ only in the letters a to f.
    ch = char(std::toupper(static_cast<unsigned char>(ch)));
  }
  struct Case {
    const char* why;
    std::string md5;
    bool decodes;
  };
  // The 31 and 33 character texts rule out a comparison that stops at the shorter length, and the
  // upper case text rules out one that ignores case.
  const Case cases[] = {{"exact", md5, true},
                        {"upper case", upper, false},
                        {"31 characters", md5.substr(0, 31), false},
                        {"33 characters", md5 + "0", false},
                        {"another layout", layoutIdOf<quor_msgs::RobotModel>().md5, false}};
  // The same valid body serves each case, so the md5 alone decides whether it decodes.
  std::vector<uint8_t> body = WireWriter().count(1).u8(9).data();
  {
    TestBagWriter writer("md5.bag");
    for (const Case& c : cases) {
      // The type name is right in each record, even in the one with another layout's md5, which
      // shows that the name does not rescue a mismatch.
      writer.write("/v2x/inbound", {"quor_msgs/UInt8Array", c.md5, ""}, body);
    }
  }
  TestBagReader reader("md5.bag");
  // Stops the test if a record is missing, since the loop pairs records with cases by index.
  ASSERT_EQ(reader.records().size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].why);
    EXPECT_EQ(bool(reader.records()[i].instantiate<quor_msgs::UInt8Array>()), cases[i].decodes);
  }
}

}  // namespace
}  // namespace telvor_test
