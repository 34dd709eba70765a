/*
 * Checks that commanded velocity records in three layouts are read into the one stored type, with
 * zero or false in the fields an older layout lacks. twistBody produces the bytes for a format
 * number, writeRecords stores them under a layout id, and TwistWithAccReader::read gives back the
 * message and the format. The oldest layout is a standard ROS message, so its identity is pinned
 * separately by its MD5 text.
 */
#include "messages/twist_with_acc_reader.h"

#include <gtest/gtest.h>

#include <ros/serialization.h>

#include <string>
#include <vector>

#include "support/family_records.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::layoutIdOf;
using telvor_test::LayoutRecord;
using telvor_test::WireWriter;
using telvor_test::writeRecords;

// Returns the same writer, so further fields can be chained after the vector.
WireWriter& vector3(WireWriter& w, double x, double y, double z) {
  return w.f64(x).f64(y).f64(z);
}

// A commanded velocity body of the given layout; every value differs.
WireWriter twistBody(MessageFormat format) {
  WireWriter w;
  vector3(w, 0.5, -0.25, 0.125);
  vector3(w, 0.01, 0.02, -0.75);
  // The latest layout puts two vectors before the accelerations, so V2 is not simply a shorter
  // prefix of it.
  if (format == kTwistWithAccFormatLatest) {
    vector3(w, 1, 2, 3);
    vector3(w, 4, 5, 6);
  }
  if (format >= kTwistWithAccFormatV2) {
    w.f32(0.3f).f32(-1.5f).boolean(true);
  }
  // Sizes add up as 48 bytes for the plain twist, 48 + 9 = 57 for V2, and 57 + 48 + 52 = 157 for
  // the latest.
  if (format == kTwistWithAccFormatLatest) {
    vector3(w, 7, 8, 9);
    vector3(w, 10, 11, 12);
    w.u32(0xcafe);
  }
  return w;
}

void expectVector(const geometry_msgs::Vector3& v, double x, double y, double z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

TEST(TwistWithAccFamily, ReadsEveryLayoutIntoTheStoredForm) {
  struct Case {
    LayoutRecord record;
    MessageFormat format;
    size_t wireSize;
  };
  const Case cases[] = {
      {{"latest", layoutIdOf<quor_msgs::TwistWithAcc>(), twistBody(4).data()}, 4, 157},
      {{"old v2", layoutIdOf<TwistWithAccV2>(), twistBody(3).data()}, 3, 57},
      {{"geometry_msgs/Twist", layoutIdOf<geometry_msgs::Twist>(), twistBody(2).data()}, 2, 48},
  };
  std::vector<LayoutRecord> records;
  for (const Case& c : cases) {
    records.push_back(c.record);
  }
  auto reader = writeRecords("twist.bag", "/wheel_control/twist", records);
  // The loop reuses this pointer and starts with the latest layout, so values left over from that
  // record would break the zero checks for the older ones.
  quor_msgs::TwistWithAccConstPtr twist;
  MessageFormat format = kMessageFormatNone;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.record.why);
    EXPECT_EQ(c.record.body.size(), c.wireSize);
    ASSERT_EQ(TwistWithAccReader::read(reader->records()[i], twist, format), kFamilyReadStored);
    EXPECT_EQ(format, c.format);
    const bool latest = c.format == kTwistWithAccFormatLatest;
    const bool withAcc = c.format >= kTwistWithAccFormatV2;
    expectVector(twist->linear, 0.5, -0.25, 0.125);
    expectVector(twist->angular, 0.01, 0.02, -0.75);
    expectVector(twist->carried_vector_1, latest ? 1 : 0, latest ? 2 : 0, latest ? 3 : 0);
    expectVector(twist->carried_vector_2, latest ? 4 : 0, latest ? 5 : 0, latest ? 6 : 0);
    // Exact comparison works because the same 32-bit float is written and read back without any
    // arithmetic.
    EXPECT_EQ(twist->linear_acc, withAcc ? 0.3f : 0.0f);
    EXPECT_EQ(twist->angular_acc, withAcc ? -1.5f : 0.0f);
    // release_control is written as true wherever the layout has it, so its expected value equals
    // withAcc.
    EXPECT_EQ(twist->release_control, withAcc);
    expectVector(twist->carried_vector_3, latest ? 7 : 0, latest ? 8 : 0, latest ? 9 : 0);
    expectVector(twist->carried_vector_4, latest ? 10 : 0, latest ? 11 : 0, latest ? 12 : 0);
    EXPECT_EQ(twist->carried_word_1, latest ? 0xcafeu : 0u);
  }
}

TEST(TwistWithAccFamily, FixedSizesAreExact) {
  // The third record has 57 bytes where the latest layout needs 157. It must fail by running out
  // of data, not fall back to V2, because its layout id says latest.
  const std::vector<LayoutRecord> records = {
      {"latest one byte short", layoutIdOf<quor_msgs::TwistWithAcc>(), twistBody(4).truncated(1)},
      {"old v2 one byte short", layoutIdOf<TwistWithAccV2>(), twistBody(3).truncated(1)},
      {"old v2 bytes as latest", layoutIdOf<quor_msgs::TwistWithAcc>(), twistBody(3).data()},
  };
  auto reader = writeRecords("twist_sizes.bag", "/wheel_control/twist", records);
  for (size_t i = 0; i < records.size(); ++i) {
    SCOPED_TRACE(records[i].why);
    quor_msgs::TwistWithAccConstPtr twist;
    MessageFormat format = kMessageFormatNone;
    EXPECT_THROW(TwistWithAccReader::read(reader->records()[i], twist, format),
                 ros::serialization::StreamOverrunException);
  }
}

// The oldest layout is ROS's own Twist, known by the MD5 text its header
// carries.
TEST(TwistWithAccFamily, OldestLayoutIsTheRosTwist) {
  // The text comes from the installed geometry_msgs header, so a changed Twist definition there
  // would fail here.
  EXPECT_STREQ(ros::message_traits::MD5Sum<geometry_msgs::Twist>::value(),
               "9f195f881246fdfa2798d1d3eebca84a");
  using Order = std::vector<std::pair<std::string, MessageFormat>>;
  EXPECT_EQ(TwistWithAccReader::layoutOrder(), (Order{{"quor_msgs/TwistWithAcc", 4},
                                                      {"telvor_gui/TwistWithAccV2", 3},
                                                      {"geometry_msgs/Twist", 2}}));
}

TEST(TwistWithAccFormatText, LabelsEveryValue) {
  // Known formats run from 0 to 4, and the entries -1 and 5 test the fallback on both sides.
  const std::pair<MessageFormat, const char*> cases[] = {
      {-1, "[unknown]"}, {0, "none"},   {1, "incompatible"}, {2, "old v1"},
      {3, "old v2"},     {4, "latest"}, {5, "[unknown]"}};
  for (const auto& [format, text] : cases) {
    SCOPED_TRACE(format);
    EXPECT_EQ(twistWithAccFormatText(format).toStdString(), text);
  }
}

}  // namespace
}  // namespace telvor_gui
