/*
 * Builds the bytes of a move command in eight layouts and checks that one reader turns them into
 * the same stored message, with the fields a layout lacks left at zero, false or empty. moveToBody
 * makes the bytes and moveToLayouts pairs a layout with its MessageFormat. The tests write both to
 * a bag file, open it again and pass its records to MoveToReader::read by index, in the order
 * written. Further tests cover short and unknown records, the order in which layouts are tried,
 * and the label of a format value.
 */
#include "messages/move_to_reader.h"

#include <gtest/gtest.h>

#include <ros/serialization.h>

#include <string>
#include <vector>

#include "support/family_records.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::LayoutId;
using telvor_test::layoutIdOf;
using telvor_test::LayoutRecord;
using telvor_test::WireWriter;
using telvor_test::writeRecords;

// A move command body of the layout with value `format`, every flag true
// where the layout has it. `routeValues` floats make up given_route.
WireWriter moveToBody(MessageFormat format, uint32_t routeValues = 4) {
  WireWriter w;
  // The order of these calls is the wire order, and the bytes carry no field names. ori_valid is
  // true and its neighbour pos_valid false, so swapping the two would show.
  w.i32(12).i32(5).f64(3.5).f64(-4.25).f64(0.5).f32(1.25f).boolean(true).boolean(false);
  if (format == kMoveToFormatLatest) {
    w.boolean(true);
  }
  // Formats 8 and 9 both enter here. In the latest layout inplace_rotate was written just before,
  // so disable_global_reroute is the next flag after it; in V7 it follows pos_valid directly.
  if (format >= kMoveToFormatV7) {
    w.boolean(true).f32(0.75f);
  }
  if (format >= kMoveToFormatV6) {
    w.string("rack-area");
  }
  w.f32(0.05f).u8(0x02).u32(0x01020304).count(routeValues);
  for (uint32_t i = 0; i < routeValues; ++i) {
    w.f32(float(i) + 0.5f);
  }
  w.f32(0.3f);
  return w;
}

// Newest layout first; the tests index this list in step with their records. An old layout's
// number is its version + 1, since 0 means none and 1 incompatible: V7 is 8, V1 is 2, and the
// latest takes 9.
std::vector<std::pair<LayoutId, MessageFormat>> moveToLayouts() {
  return {{layoutIdOf<planning_ros::MoveTo>(), 9},
          {layoutIdOf<MoveToV7>(), 8},
          {layoutIdOf<MoveToV6>(), 7},
          {layoutIdOf<MoveToV5>(), 6},
          {layoutIdOf<MoveToV4>(), 5},
          {layoutIdOf<MoveToV3>(), 4},
          {layoutIdOf<MoveToV2>(), 3},
          {layoutIdOf<MoveToV1>(), 2}};
}

TEST(MoveToFamily, ReadsEveryLayoutIntoTheStoredForm) {
  std::vector<LayoutRecord> records;
  for (const auto& [layout, format] : moveToLayouts()) {
    records.push_back({"", layout, moveToBody(format).data()});
  }
  auto reader =
      writeRecords("move_to.bag", "/planning/move_to", records, telvor_test::BagCompression::Bz2);
  const std::vector<float> route = {0.5f, 1.5f, 2.5f, 3.5f};
  // One pointer serves the whole loop, newest layout first, so a value left over from a newer
  // record would show: inplace_rotate is true after the first read and must be false after the
  // second.
  planning_ros::MoveToConstPtr moveTo;
  MessageFormat format = kMessageFormatNone;
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].layout.dataType);
    ASSERT_EQ(MoveToReader::read(reader->records()[i], moveTo, format), kFamilyReadStored);
    EXPECT_EQ(format, moveToLayouts()[i].second);
    EXPECT_EQ(moveTo->action_id, 12);
    EXPECT_EQ(moveTo->type, 5);
    EXPECT_EQ(moveTo->pos.x, 3.5);
    EXPECT_EQ(moveTo->pos.y, -4.25);
    EXPECT_EQ(moveTo->pos.z, 0.5);
    EXPECT_EQ(moveTo->ori, 1.25f);
    EXPECT_TRUE(moveTo->ori_valid);
    EXPECT_FALSE(moveTo->pos_valid);
    EXPECT_EQ(moveTo->inplace_rotate, format >= 9);
    EXPECT_EQ(moveTo->disable_global_reroute, format >= 8);
    EXPECT_EQ(moveTo->target_no_detour_radius, format >= 8 ? 0.75f : 0.0f);
    EXPECT_EQ(moveTo->rack_area_id, format >= 7 ? "rack-area" : "");
    EXPECT_EQ(moveTo->target_accuracy, 0.05f);
    EXPECT_EQ(moveTo->move_extra_flag, 0x02);
    EXPECT_EQ(moveTo->move_extra_value, 0x01020304u);
    EXPECT_EQ(moveTo->given_route, route);
    EXPECT_EQ(moveTo->detour_tolerance, 0.3f);
  }
}

// The same bytes under V1 to V5 give the same stored value and differ only
// in the MessageFormat and its label.
TEST(MoveToFamily, V1ToV5DifferOnlyInTheirFormat) {
  std::vector<LayoutRecord> records;
  const std::vector<uint8_t> body = moveToBody(kMoveToFormatV1, 3).data();
  for (const auto& [layout, format] : moveToLayouts()) {
    if (format <= kMoveToFormatV5) {
      records.push_back({"", layout, body});
    }
  }
  auto reader = writeRecords("move_to_same.bag", "/planning/move_to", records);
  const char* const labels[] = {"old v5", "old v4", "old v3", "old v2", "old v1"};
  planning_ros::MoveToConstPtr first;
  for (size_t i = 0; i < records.size(); ++i) {
    planning_ros::MoveToConstPtr moveTo;
    MessageFormat format = kMessageFormatNone;
    ASSERT_EQ(MoveToReader::read(reader->records()[i], moveTo, format), kFamilyReadStored);
    // The records run from V5 down to V1, so index 0 gives 6 and index 4 gives 2; labels follows
    // the same order.
    EXPECT_EQ(format, MessageFormat(6 - i));
    EXPECT_EQ(moveToFormatText(format).toStdString(), labels[i]);
    // An odd route is kept as it came; its readers reject it.
    EXPECT_EQ(moveTo->given_route, (std::vector<float>{0.5f, 1.5f, 2.5f}));
    if (!first) {
      first = moveTo;
    }
    EXPECT_EQ(moveTo->action_id, first->action_id);
    EXPECT_EQ(moveTo->pos.x, first->pos.x);
    EXPECT_EQ(moveTo->detour_tolerance, first->detour_tolerance);
  }
}

TEST(MoveToFamily, ShortRecordsOverrunAndUnknownLayoutClears) {
  std::vector<LayoutRecord> records;
  for (const auto& [layout, format] : moveToLayouts()) {
    records.push_back({"", layout, moveToBody(format).truncated(1)});
  }
  // The count claims 4294967295 floats, about 16 GiB, but a single float follows. The reader has
  // to report this as an overrun, not fail for lack of memory.
  WireWriter hugeRoute;
  hugeRoute.i32(0).i32(0).f64(0).f64(0).f64(0).f32(0).boolean(false).boolean(false);
  hugeRoute.f32(0).u8(0).u32(0).count(4294967295u).f32(0);
  records.push_back({"huge route count", layoutIdOf<MoveToV1>(), hugeRoute.data()});
  records.push_back(
      {"unknown", {"planning_ros/MoveTo", std::string(32, '0'), ""}, moveToBody(9).data()});
  auto reader = writeRecords("move_to_short.bag", "/planning/move_to", records);
  // The last record is the unknown one, which is reported by return value and does not throw, so
  // the loop stops before it.
  for (size_t i = 0; i + 1 < records.size(); ++i) {
    SCOPED_TRACE(records[i].layout.dataType);
    planning_ros::MoveToConstPtr moveTo;
    MessageFormat format = kMessageFormatNone;
    EXPECT_THROW(MoveToReader::read(reader->records()[i], moveTo, format),
                 ros::serialization::StreamOverrunException);
  }
  planning_ros::MoveToConstPtr moveTo;
  // Starts at a valid format, so the check below shows that an unmatched record overwrites it.
  MessageFormat format = kMoveToFormatLatest;
  EXPECT_EQ(MoveToReader::read(reader->records().back(), moveTo, format), kFamilyReadUnmatched);
  EXPECT_FALSE(moveTo);
  EXPECT_EQ(format, kMessageFormatIncompatible);
}

TEST(MoveToFamily, TriesLatestThenNewestToOldest) {
  std::vector<std::pair<std::string, MessageFormat>> order = {{"planning_ros/MoveTo", 9}};
  for (int version = 7; version >= 1; --version) {
    order.push_back({"telvor_gui/MoveToV" + std::to_string(version), version + 1});
  }
  EXPECT_EQ(MoveToReader::layoutOrder(), order);
}

TEST(MoveToFormatText, LabelsEveryValue) {
  EXPECT_EQ(moveToFormatText(-1).toStdString(), "[unknown]");
  EXPECT_EQ(moveToFormatText(0).toStdString(), "none");
  EXPECT_EQ(moveToFormatText(1).toStdString(), "incompatible");
  for (int version = 1; version <= 7; ++version) {
    EXPECT_EQ(moveToFormatText(version + 1).toStdString(), "old v" + std::to_string(version));
  }
  EXPECT_EQ(moveToFormatText(9).toStdString(), "latest");
  EXPECT_EQ(moveToFormatText(10).toStdString(), "[unknown]");
}

}  // namespace
}  // namespace telvor_gui
