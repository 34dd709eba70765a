// The map, costmap, map information and map image messages through real bags.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/map_msg.h>

#include "codec/base64.h"
#include "image/png_codec.h"
#include "messages/map_image_reader.h"
#include "messages/map_info_reader.h"
#include "messages/public_layout_decode.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

class MapMessages : public testing::Test {
 protected:
  // The inner block ends the writer's life before the reader opens the same file, because a bag's
  // index is written only when the bag is closed. Tests address the records by their position in
  // this list.
  void writeAndOpen(const std::vector<std::pair<LayoutId, std::vector<uint8_t>>>& records) {
    {
      TestBagWriter writer("maps.bag", telvor_test::BagCompression::Lz4);
      for (const auto& [layout, body] : records) {
        writer.write("/map", layout, body);
      }
    }
    _reader = std::make_unique<TestBagReader>("maps.bag");
  }
  // Needs writeAndOpen first, as _reader is null until then. An index past the last record makes
  // at() throw.
  const rosbag::MessageInstance& record(size_t i) const { return _reader->records().at(i); }

  std::unique_ptr<TestBagReader> _reader;
};

// MapGridInfo: load time, resolution, int32 width and height, is_dynamic, origin.
WireWriter& gridInfo(WireWriter& w, int32_t width, int32_t height, bool isDynamic) {
  // Returns the writer it was given, so callers chain the fields that follow the grid description.
  // The pose takes three position values and then the orientation, whose last value, w = 1, means
  // no rotation.
  return w.time(11, 12).f32(0.05f).i32(width).i32(height).boolean(isDynamic).pose(
      -1.0, -2.0, 0.0, 0.0, 0.0, 0.0, 1.0);
}

TEST_F(MapMessages, MapAndCostmapDecodeTheirGrids) {
  WireWriter map;
  // In a map two float thresholds stand between the grid description and the cell count. A costmap
  // has none, and its cells take 16 bits instead of 8.
  gridInfo(map.header(1, 2, 3, "map"), 2, 1, true).f32(89.0f).f32(180.0f).count(2).u8(0).u8(255);
  WireWriter costmap;
  gridInfo(costmap.header(4, 5, 6, "map"), -3, 2, false).count(2).u16(0x0102).u16(0xff00);
  writeAndOpen({{layoutIdOf<quor_msgs::MapMsg>(), map.data()},
                {layoutIdOf<quor_msgs::CostmapMsg>(), costmap.data()}});

  auto mapMsg = record(0).instantiate<quor_msgs::MapMsg>();
  ASSERT_TRUE(mapMsg);
  EXPECT_EQ(mapMsg->header.frame_id, "map");
  EXPECT_EQ(mapMsg->metadata.map_load_time, ros::Time(11, 12));
  EXPECT_EQ(mapMsg->metadata.resolution, 0.05f);
  EXPECT_EQ(mapMsg->metadata.width, 2);
  EXPECT_EQ(mapMsg->metadata.height, 1);
  EXPECT_TRUE(mapMsg->metadata.is_dynamic);
  EXPECT_EQ(mapMsg->metadata.origin.position.x, -1.0);
  EXPECT_EQ(mapMsg->metadata.origin.orientation.w, 1.0);
  EXPECT_EQ(mapMsg->occupied_threshold, 89.0f);
  EXPECT_EQ(mapMsg->free_threshold, 180.0f);
  EXPECT_EQ(mapMsg->data, (std::vector<uint8_t>{0, 255}));
  // Asking for a type other than the recorded one gives null and does not throw.
  EXPECT_FALSE(record(0).instantiate<quor_msgs::CostmapMsg>());

  auto costmapMsg = record(1).instantiate<quor_msgs::CostmapMsg>();
  ASSERT_TRUE(costmapMsg);
  EXPECT_EQ(costmapMsg->metadata.width, -3);  // stored as read; consumers treat it as empty
  EXPECT_FALSE(costmapMsg->metadata.is_dynamic);
  // The two bytes of each cell differ, so a decoder that swapped them would give 0x0201 and
  // 0x00ff.
  EXPECT_EQ(costmapMsg->data, (std::vector<uint16_t>{0x0102, 0xff00}));
}

TEST_F(MapMessages, GridWithALyingCellCountFailsAtOnce) {
  WireWriter map;
  // The count 4294967295 is the largest a uint32 can hold, and a single cell byte follows it. The
  // reader must notice that the bytes run out and throw, even though a 65536 x 65536 grid makes so
  // high a count look plausible.
  gridInfo(map.header(0, 0, 0, ""), 65536, 65536, false).f32(0).f32(0).count(4294967295u).u8(1);
  writeAndOpen({{layoutIdOf<quor_msgs::MapMsg>(), map.data()}});
  EXPECT_THROW(record(0).instantiate<quor_msgs::MapMsg>(),
               ros::serialization::StreamOverrunException);
}

// nav_msgs/OccupancyGrid ("/map" from older robots, the obstacle maps) is
// read through the bounded reader as well.
TEST_F(MapMessages, OccupancyGridDecodesBoundedly) {
  // Writes two cells whatever count is announced, so only a count of 2 is honest.
  auto gridBody = [](uint32_t count) {
    WireWriter w;
    w.header(1, 2, 3, "map").time(4, 5).f32(0.05f).u32(2).u32(1);
    w.pose(1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0).count(count).i8(-1).i8(100);
    return w.data();
  };
  // The third record holds a body that would decode as an occupancy grid but is stored under the
  // map layout. Its null result below shows that the recorded layout decides, not the bytes. A
  // caller thus meets two kinds of failure: null for another layout, and an exception for a
  // matching layout with a bad count.
  writeAndOpen({{layoutIdOf<nav_msgs::OccupancyGrid>(), gridBody(2)},
                {layoutIdOf<nav_msgs::OccupancyGrid>(), gridBody(4294967295u)},
                {layoutIdOf<quor_msgs::MapMsg>(), gridBody(2)}});
  auto grid = instantiatePublicLayout<nav_msgs::OccupancyGrid>(record(0));
  ASSERT_TRUE(grid);
  EXPECT_EQ(grid->header.frame_id, "map");
  EXPECT_EQ(grid->info.map_load_time, ros::Time(4, 5));
  EXPECT_EQ(grid->info.width, 2u);
  EXPECT_EQ(grid->info.height, 1u);
  EXPECT_EQ(grid->info.origin.position.y, 2.0);
  EXPECT_EQ(grid->data, (std::vector<int8_t>{-1, 100}));
  EXPECT_THROW(instantiatePublicLayout<nav_msgs::OccupancyGrid>(record(1)),
               ros::serialization::StreamOverrunException);
  EXPECT_FALSE(instantiatePublicLayout<nav_msgs::OccupancyGrid>(record(2)));
}

// Map info: time, name, [uid], [map_version, overlays_version], resolution,
// width, height, origin, overlays.
std::vector<uint8_t> mapInfoBody(bool uid, bool versions) {
  // The optional fields sit in the middle of the body, so an older record is not simply a shorter
  // form of the latest one and needs a layout of its own.
  WireWriter w;
  w.time(7, 8).string("floor-3");
  if (uid) {
    w.string("uid-42");
  }
  if (versions) {
    w.i32(5).i32(9);
  }
  w.f32(0.05f).i32(400).i32(300).pose(1.0, 2.0, 0.0, 0.0, 0.0, 0.0, 1.0);
  w.string(R"({"type":"FeatureCollection","features":[]})");
  return w.data();
}

TEST_F(MapMessages, MapInfoReadsEveryLayout) {
  // The fourth record carries the type name of map info, but its checksum matches no layout of the
  // family, so the name alone must not be enough. Its body is empty because it is not meant to be
  // decoded.
  writeAndOpen({{layoutIdOf<quor_msgs::MapInfo>(), mapInfoBody(true, true)},
                {layoutIdOf<MapInfoV2>(), mapInfoBody(true, false)},
                {layoutIdOf<MapInfoV1>(), mapInfoBody(false, false)},
                {{"quor_msgs/MapInfo", "d0329440434db54c918c5540fc01563", ""}, {}}});
  // A null uid marks the record that must give no message. An empty uid is a real expectation: the
  // oldest layout has no such field, so the converted message keeps it empty.
  struct Expect {
    const char* why;
    int result;
    MessageFormat format;
    const char* uid;
    int32_t mapVersion;
    int32_t overlaysVersion;
  };
  const Expect expects[] = {{"latest", 1, 4, "uid-42", 5, 9},
                            {"old v2", 1, 3, "uid-42", 0, 0},
                            {"old v1", 1, 2, "", 0, 0},
                            {"unknown", 2, 1, nullptr, 0, 0}};
  // Both variables live across the loop on purpose. Each read has to overwrite what the record
  // before it left, and the last one has to reset a message that was filled.
  boost::shared_ptr<const quor_msgs::MapInfo> info;
  MessageFormat format = kMessageFormatNone;
  for (size_t i = 0; i < std::size(expects); ++i) {
    const Expect& e = expects[i];
    SCOPED_TRACE(e.why);
    EXPECT_EQ(MapInfoReader::read(record(i), info, format), e.result);
    EXPECT_EQ(format, e.format);
    if (!e.uid) {
      EXPECT_FALSE(info);
      continue;
    }
    ASSERT_TRUE(info);
    EXPECT_EQ(info->map_load_time, ros::Time(7, 8));
    EXPECT_EQ(info->name, "floor-3");
    EXPECT_EQ(info->uid, e.uid);
    EXPECT_EQ(info->map_version, e.mapVersion);
    EXPECT_EQ(info->overlays_version, e.overlaysVersion);
    EXPECT_EQ(info->resolution, 0.05f);
    EXPECT_EQ(info->width, 400);
    EXPECT_EQ(info->height, 300);
    EXPECT_EQ(info->origin.position.y, 2.0);
    EXPECT_EQ(info->overlays, R"({"type":"FeatureCollection","features":[]})");
  }
}

TEST(MapInfoFamily, LabelsAndPredicates) {
  struct Case {
    MessageFormat format;
    const char* label;
    bool hasUid;
    bool hasVersions;
  };
  // The value 5 lies past the latest format: its label is unknown, yet both predicates hold, since
  // they have a lower limit but no upper one here. The first format with a uid is 3, and the first
  // with versions is 4.
  const Case cases[] = {{-1, "[unknown]", false, false},   {0, "none", false, false},
                        {1, "incompatible", false, false}, {2, "old v1", false, false},
                        {3, "old v2", true, false},        {4, "latest", true, true},
                        {5, "[unknown]", true, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(mapInfoFormatText(c.format).toStdString(), c.label);
    EXPECT_EQ(mapInfoHasUid(c.format), c.hasUid);
    EXPECT_EQ(mapInfoHasVersions(c.format), c.hasVersions);
  }
}

// Map image: header, is_dynamic, MapMetaData (load time, resolution, uint32
// width and height, origin), then the image.
WireWriter& mapImageStart(WireWriter& w, bool isDynamic, uint32_t width, uint32_t height) {
  // Unlike in gridInfo, the flag comes before the load time, and width and height are unsigned.
  return w.header(2, 3, 4, "map")
      .boolean(isDynamic)
      .time(5, 6)
      .f32(0.1f)
      .u32(width)
      .u32(height)
      .pose(0.5, 0.25, 0.0, 0.0, 0.0, 0.0, 1.0);
}

TEST_F(MapMessages, MapImageReadsBothLayoutsAndDecodesBase64) {
  const uint8_t pixels[] = {10, 20, 30, 40, 50, 60};
  std::vector<uint8_t> png;
  ASSERT_TRUE(kivo::writeGrayPng(3, 2, pixels, &png, false));
  // The string must have its full encoded length before the call below, which writes straight into
  // its buffer.
  std::string base64(kivo::base64EncodedLength(png.size()), '\0');
  kivo::base64Encode(png.data(), png.size(), base64.data());

  WireWriter latest;
  // The latest layout carries an encoding number and the raw PNG bytes, while the old one carries
  // the same PNG as base64 text and no encoding. Both must end up with identical data, and the old
  // one with encoding 0.
  mapImageStart(latest, false, 3, 2).u32(0).count(uint32_t(png.size())).bytes(png);
  WireWriter old;
  mapImageStart(old, true, 3, 2).string(base64);
  WireWriter badBase64;
  // The character * is not in the base64 alphabet. The record must still count as read in the old
  // format, only with empty image data: a bad picture does not make the message incompatible.
  mapImageStart(badBase64, false, 3, 2).string("not*base64");
  writeAndOpen({{layoutIdOf<quor_msgs::MapImageMsgV2>(), latest.data()},
                {layoutIdOf<quor_msgs::MapImageMsg>(), old.data()},
                {layoutIdOf<quor_msgs::MapImageMsg>(), badBase64.data()},
                {{"quor_msgs/MapImageMsgV2", "f37fb90a1fe8be8ea5259ee7fc0a2f8e", ""}, {}}});

  boost::shared_ptr<const quor_msgs::MapImageMsgV2> image;
  MessageFormat format = kMessageFormatNone;
  ASSERT_EQ(MapImageReader::read(record(0), image, format), 1);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(image->data, png);

  // The flag is true in this record and false in the one before, so a message left over from the
  // first read would be noticed.
  ASSERT_EQ(MapImageReader::read(record(1), image, format), 1);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(image->header.seq, 2u);
  EXPECT_EQ(image->header.frame_id, "map");
  EXPECT_TRUE(image->is_dynamic);
  EXPECT_EQ(image->metadata.map_load_time, ros::Time(5, 6));
  EXPECT_EQ(image->metadata.resolution, 0.1f);
  EXPECT_EQ(image->metadata.width, 3u);
  EXPECT_EQ(image->metadata.height, 2u);
  EXPECT_EQ(image->metadata.origin.position.x, 0.5);
  EXPECT_EQ(image->encoding, 0u);
  EXPECT_EQ(image->data, png);

  ASSERT_EQ(MapImageReader::read(record(2), image, format), 1);
  EXPECT_EQ(format, 2);
  EXPECT_TRUE(image->data.empty());

  EXPECT_EQ(MapImageReader::read(record(3), image, format), 2);
  EXPECT_EQ(format, 1);
  EXPECT_FALSE(image);
}

TEST(MapImageFormatText, LabelsEveryValue) {
  // Format numbers have a meaning only within their family: 3 is the latest map image, but an old
  // layout of map info.
  const std::pair<MessageFormat, const char*> cases[] = {{-1, "[unknown]"},   {0, "none"},
                                                         {1, "incompatible"}, {2, "old v1"},
                                                         {3, "latest"},       {4, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(mapImageFormatText(format).toStdString(), text);
  }
}

}  // namespace
}  // namespace telvor_gui
