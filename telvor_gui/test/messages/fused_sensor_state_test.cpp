/*
 * Decodes quor_msgs::FusedSensorState straight from bag records, with no family reader in between.
 * Three records go into one bag: a matching one, one with a foreign MD5 text and one cut short.
 * They must give a filled message, a null pointer and an overrun exception in turn.
 */
#include <quor_msgs/fused_sensor_state.h>

#include <gtest/gtest.h>

#include <ros/serialization.h>
#include <boost/shared_ptr.hpp>

#include "support/family_records.h"
#include "support/wire_writer.h"

namespace telvor_gui {
namespace {

using telvor_test::layoutIdOf;
using telvor_test::WireWriter;
using telvor_test::writeRecords;

// The single layout: 31 bytes, decoded when its MD5 text matches and
// otherwise not at all.
TEST(FusedSensorState, DecodesItsSingleLayoutOnly) {
  WireWriter body;
  // The carried bytes and words get the consecutive values 0x31 to 0x37 in wire order, so a mix-up
  // between two of them shows in the checks.
  body.time(5, 6).boolean(false).boolean(true).u8(0x31).u32(0x32).i32(1).boolean(true);
  body.u32(0x33).u32(0x34).u8(0x35).u8(0x36).u8(0x37);
  // 8 for the time, 4 for the flags and first byte up to collide_dir and pushed, 16 for three
  // words and collide_dir, and 3 closing bytes make 31.
  ASSERT_EQ(body.size(), 31u);
  auto reader = writeRecords(
      "fused.bag", "/fused_sensor_state",
      {{"matching", layoutIdOf<quor_msgs::FusedSensorState>(), body.data()},
       {"another MD5",
        {"quor_msgs/FusedSensorState", "ae1ab49ed756c89c11c41308df10d827", ""},
        body.data()},
       {"one byte short", layoutIdOf<quor_msgs::FusedSensorState>(), body.truncated(1)}});

  boost::shared_ptr<quor_msgs::FusedSensorState> state =
      reader->records()[0].instantiate<quor_msgs::FusedSensorState>();
  ASSERT_TRUE(state);
  EXPECT_EQ(state->stamp, ros::Time(5, 6));
  EXPECT_FALSE(state->slipping);
  EXPECT_TRUE(state->major_slipping);
  EXPECT_EQ(state->carried_byte_1, 0x31);
  EXPECT_EQ(state->carried_word_1, 0x32u);
  EXPECT_EQ(state->collide_dir, 1);
  EXPECT_TRUE(state->pushed);
  EXPECT_EQ(state->carried_word_2, 0x33u);
  EXPECT_EQ(state->carried_word_3, 0x34u);
  EXPECT_EQ(state->carried_byte_2, 0x35);
  EXPECT_EQ(state->carried_byte_3, 0x36);
  EXPECT_EQ(state->carried_byte_4, 0x37);

  // The body is the same as in the first record, so the MD5 text alone decides.
  EXPECT_FALSE(reader->records()[1].instantiate<quor_msgs::FusedSensorState>());
  EXPECT_THROW(reader->records()[2].instantiate<quor_msgs::FusedSensorState>(),
               ros::serialization::StreamOverrunException);
}

}  // namespace
}  // namespace telvor_gui
