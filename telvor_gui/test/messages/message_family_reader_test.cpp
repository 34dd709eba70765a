/*
 * Tests how a message family chooses the layout for a recorded message. A small bag gets one
 * record of the stored type, one whose checksum two older layouts share, and one that no layout
 * claims. Reading through a family must keep the first as decoded, convert the second by the first
 * matching layout listed, and report the third as incompatible.
 */
#include "messages/message_family_reader.h"

#include <gtest/gtest.h>

#include <quor_msgs/layout_traits.h>
#include <quor_msgs/wire_reader.h>

#include "support/test_bag.h"
#include "support/wire_writer.h"

// Two layouts that claim one MD5 text, which real layouts never do: only
// then does the order of the layouts show.
namespace family_test {
constexpr char kSharedMd5[] = "11111111111111111111111111111111";
constexpr char kStoredMd5[] = "22222222222222222222222222222222";
// The field convertedFrom tells which path filled the message: 0 for direct decoding, 1 or 2 for
// the converter that ran.
struct Stored {
  uint32_t value = 0;
  int32_t convertedFrom = 0;
};
struct First {
  uint32_t value = 0;
};
struct Second {
  uint32_t value = 0;
};
void convertFirst(Stored& out, const First& in) {
  out.value = in.value;
  out.convertedFrom = 1;
}
void convertSecond(Stored& out, const Second& in) {
  out.value = in.value;
  out.convertedFrom = 2;
}
}  // namespace family_test

QUOR_MSGS_LAYOUT_TRAITS(family_test::Stored, "test/Stored", family_test::kStoredMd5)
QUOR_MSGS_LAYOUT_TRAITS(family_test::First, "test/First", family_test::kSharedMd5)
QUOR_MSGS_LAYOUT_TRAITS(family_test::Second, "test/Second", family_test::kSharedMd5)

namespace ros {
namespace serialization {
// Each of the three serializers reads one uint32 and has no write, because the test writes its
// records byte by byte. This one leaves convertedFrom at its default of 0.
template <>
struct Serializer<family_test::Stored> {
  template <class Stream>
  static void read(Stream& stream, family_test::Stored& m) {
    quor_msgs::wire::readFields(stream, m.value);
  }
};
template <>
struct Serializer<family_test::First> {
  template <class Stream>
  static void read(Stream& stream, family_test::First& m) {
    quor_msgs::wire::readFields(stream, m.value);
  }
};
template <>
struct Serializer<family_test::Second> {
  template <class Stream>
  static void read(Stream& stream, family_test::Second& m) {
    quor_msgs::wire::readFields(stream, m.value);
  }
};
}  // namespace serialization
}  // namespace ros

namespace telvor_gui {
namespace {

using family_test::Stored;
using telvor_test::TestBagReader;
using telvor_test::TestBagWriter;
using telvor_test::WireWriter;

// The stored layout has format 4 in each family. The two families differ only in the order of the
// older layouts, which keep their numbers 3 and 2.
template <class... Layouts>
using TestFamily = MessageFamily<Stored, StoredLayout<Stored, 4>, Layouts...>;
using FirstThenSecond =
    TestFamily<ConvertedLayout<family_test::First, 3, &family_test::convertFirst>,
               ConvertedLayout<family_test::Second, 2, &family_test::convertSecond>>;
using SecondThenFirst =
    TestFamily<ConvertedLayout<family_test::Second, 2, &family_test::convertSecond>,
               ConvertedLayout<family_test::First, 3, &family_test::convertFirst>>;

class MessageFamilyTest : public testing::Test {
 protected:
  // The values 40, 41 and 42 tell the records apart. The writer has to be gone before the reader
  // opens the file.
  void SetUp() override {
    {
      TestBagWriter writer("family.bag");
      writer.write("/t", {"test/Stored", family_test::kStoredMd5, ""}, WireWriter().u32(40).data());
      writer.write("/t", {"test/First", family_test::kSharedMd5, ""}, WireWriter().u32(41).data());
      writer.write("/t", {"test/Other", "33333333333333333333333333333333", ""},
                   WireWriter().u32(42).data());
    }
    _reader = std::make_unique<TestBagReader>("family.bag");
  }
  const rosbag::MessageInstance& record(size_t i) const { return _reader->records().at(i); }

  std::unique_ptr<TestBagReader> _reader;
};

TEST_F(MessageFamilyTest, StoredLayoutKeepsTheDecodedMessage) {
  boost::shared_ptr<const Stored> message;
  MessageFormat format = kMessageFormatNone;
  EXPECT_EQ(FirstThenSecond::read(record(0), message, format), kFamilyReadStored);
  EXPECT_EQ(format, 4);
  EXPECT_EQ(message->value, 40u);
  EXPECT_EQ(message->convertedFrom, 0);
}

TEST_F(MessageFamilyTest, FirstMatchingLayoutInTheFamilyOrderWins) {
  boost::shared_ptr<const Stored> message;
  MessageFormat format = kMessageFormatNone;
  EXPECT_EQ(FirstThenSecond::read(record(1), message, format), kFamilyReadStored);
  EXPECT_EQ(format, 3);
  EXPECT_EQ(message->value, 41u);
  EXPECT_EQ(message->convertedFrom, 1);

  // The record is named test/First, yet Second converts it when listed first: the shared checksum
  // is enough for a match, and the name does not break the tie.
  EXPECT_EQ(SecondThenFirst::read(record(1), message, format), kFamilyReadStored);
  EXPECT_EQ(format, 2);
  EXPECT_EQ(message->convertedFrom, 2);
}

TEST_F(MessageFamilyTest, NoMatchStoresNullAndIncompatible) {
  boost::shared_ptr<const Stored> message;
  MessageFormat format = kMessageFormatNone;
  // A successful read fills the message first, so the null checked below must come from the failed
  // read.
  ASSERT_EQ(FirstThenSecond::read(record(0), message, format), kFamilyReadStored);
  EXPECT_EQ(FirstThenSecond::read(record(2), message, format), kFamilyReadUnmatched);
  EXPECT_EQ(format, kMessageFormatIncompatible);
  EXPECT_FALSE(message);
}

}  // namespace
}  // namespace telvor_gui
