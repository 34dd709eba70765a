/*
 * Checks the robot intent payload: BI, a header byte with version and uid length, the uid, a state
 * byte and a length-prefixed body. The state decides what is read from the body: nothing for 0, a
 * destination for 2, a destination and a start time for 1. kWaiting spells out one full example,
 * which the tests decode, damage or compare with the encoder's output. A failed decode yields a
 * null pointer, so results are asserted before use.
 */
#include "v2x/robot_intent.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "data/kivo_data.h"

namespace {

using Bytes = std::vector<uint8_t>;

// "BI"; 0x10 = version 0, uid length 2; "ab"; state 1; payload 8 bytes:
// x = 1500 mm (B8 17), y = -250 mm (F5 03), seconds 1700000000 (00 F1 53 65).
const Bytes kWaiting = {'B',  'I',  0x10, 'a',  'b',  0x01, 0x08, 0xB8,
                        0x17, 0xF5, 0x03, 0x00, 0xF1, 0x53, 0x65};

sp<quor::RobotIntent> decode(const Bytes& bytes) {
  return quor::RobotIntent::makeWithBytes(bytes.data(), int32_t(bytes.size()));
}

TEST(RobotIntent, DecodesAHandAssembledWaitingIntent) {
  sp<quor::RobotIntent> intent = decode(kWaiting);
  ASSERT_TRUE(intent);
  EXPECT_EQ(intent->uid, "ab");
  EXPECT_EQ(intent->state, 1);
  // Coordinates are millimetres with the sign in the lowest bit: 1500 becomes 3000 (B8 17) and
  // -250 becomes 501 (F5 03), seven bits per byte, low part first.
  EXPECT_EQ(intent->destination_x, 1.5f);
  EXPECT_EQ(intent->destination_y, -0.25f);
  EXPECT_EQ(intent->start_time.sec, 1700000000u);
  EXPECT_EQ(intent->start_time.nsec, 0u);
}

TEST(RobotIntent, StatesDecideWhatIsRead) {
  // State 2: destination only. State 0: the payload is not read at all.
  const Bytes moving = {'B', 'I', 0x08, 'z', 0x02, 0x02, 0x04, 0x00};
  sp<quor::RobotIntent> intent = decode(moving);
  ASSERT_TRUE(intent);
  // The header 0x08 is 1 << 3, so the uid is one byte long; the coordinate byte 0x04 halves to 2
  // mm.
  EXPECT_EQ(intent->uid, "z");
  EXPECT_EQ(intent->destination_x, 0.002f);
  EXPECT_EQ(intent->destination_y, 0.0f);
  EXPECT_EQ(intent->start_time.sec, 0u);

  const Bytes idle = {'B', 'I', 0x00, 0x00, 0x03, 0xFF, 0xFF, 0xFF};
  intent = decode(idle);
  ASSERT_TRUE(intent);
  EXPECT_EQ(intent->state, 0);
  EXPECT_TRUE(intent->uid.empty());

  Bytes unknown = kWaiting;
  // Byte 5 is the state, after BI, the header and two uid bytes.
  unknown[5] = 3;
  EXPECT_FALSE(decode(unknown)) << "state 3 fails even with a good payload";
}

TEST(RobotIntent, RefusesWrongMagicAndCutPayloads) {
  Bytes wrong = kWaiting;
  wrong[1] = 'T';
  EXPECT_FALSE(decode(wrong));
  EXPECT_FALSE(quor::RobotIntent::makeWithBytes(nullptr, 10));
  EXPECT_FALSE(quor::RobotIntent::makeWithData(nullptr));
  for (size_t length = 0; length < kWaiting.size(); ++length) {
    SCOPED_TRACE(length);
    EXPECT_FALSE(decode(Bytes(kWaiting.begin(), kWaiting.begin() + length)));
  }
  // A payload shorter than its announced length fails even for state 0.
  const Bytes shortIdle = {'B', 'I', 0x00, 0x00, 0x03, 0xFF, 0xFF};
  EXPECT_FALSE(decode(shortIdle));
}

TEST(RobotIntent, EncodesWithTruncatingRoundingAndAShrunkLengthPrefix) {
  sp<quor::RobotIntent> intent = quor::RobotIntent::make();
  ASSERT_TRUE(intent->setUid("ab"));
  intent->state = 1;
  intent->destination_x = 1.5f;
  // truncate(-250 + 0.5) is -249: negative values round towards zero.
  intent->destination_y = -0.25f;
  intent->start_time = ros::Time(1700000000, 123);
  Bytes expected = kWaiting;
  // 249 * 2 + 1 = 499 is F3 03, so compared with F5 03 only byte 9 changes. The 123 ns vanish
  // because whole seconds are sent.
  expected[9] = 0xF3;
  EXPECT_EQ(*intent->encodeBytes(), expected);
  sp<KivoData> data = intent->encode();
  const uint8_t* bytes = static_cast<const uint8_t*>(data->bytes());
  EXPECT_EQ(Bytes(bytes, bytes + data->length()), expected);

  intent->state = 0;
  EXPECT_EQ(*intent->encodeBytes(), (Bytes{'B', 'I', 0x10, 'a', 'b', 0x00, 0x00}));
  intent->state = 2;
  sp<quor::RobotIntent> back = quor::RobotIntent::makeWithData(intent->encode().get());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->destination_x, 1.5f);
  // The millimetre lost in encoding stays lost: -249 mm comes back.
  EXPECT_EQ(back->destination_y, -0.249f);
}

TEST(RobotIntent, EqualityComparesEveryField) {
  sp<quor::RobotIntent> a = decode(kWaiting);
  sp<quor::RobotIntent> b = decode(kWaiting);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(a->isEqual(a.get()));
  EXPECT_TRUE(a->isEqual(b.get()));
  b->start_time.sec += 1;
  EXPECT_FALSE(a->isEqual(b.get()));
  b = decode(kWaiting);
  b->uid = "ac";
  EXPECT_FALSE(a->isEqual(b.get()));
  a->destination_x = NAN;
  b = decode(kWaiting);
  b->destination_x = NAN;
  EXPECT_FALSE(a->isEqual(b.get())) << "NaN never matches";
  // An object equals itself even with NaN inside, which a comparison of the fields alone would
  // deny.
  EXPECT_TRUE(a->isEqual(a.get()));
  sp<KivoData> other = KivoData::makeWithBytes("x", 1);
  EXPECT_FALSE(a->isEqual(other.get()));
  // The uid length has the five header bits above the version, so 31 is the longest it can state.
  EXPECT_FALSE(a->setUid(std::string(32, 'x')));
}

}  // namespace
