/*
 * Damages bags byte by byte and expects the load, or the record check beneath it, to refuse them
 * with an exact text. A test writes a bag through a support writer, reads its bytes back,
 * overwrites a length, count or offset in place, and builds the expected text from the same record
 * positions. Those bytes then go to disk again for BagMaps::create or BagRecordCheck. Tests that
 * use BagRecordCheck directly call checkOpen first, then read chunks() or call checkChunksUpTo,
 * and ask place() last. Sound bags go the same way, to show that the check lets them through. The
 * bags are written under relative names, so the tests need a writable working directory.
 */
#include "tools/bag_record_check.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "support/bag_file_records.h"
#include "support/bag_v12.h"
#include "support/log_capture.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/bag_chunk_records.h"
#include "tools/bag_maps.h"

namespace quor {
namespace {

using telvor_test::BagBytes;
using telvor_test::BagCompression;
using telvor_test::BagRecord;
using telvor_test::bagRecords;
using telvor_test::damageChunkMessageHeader;
using telvor_test::fieldLengthPosition;
using telvor_test::grouped;
using telvor_test::headerBytesLeftAfter;
using telvor_test::headerFieldLengthPosition;
using telvor_test::headerFieldValuePosition;
using telvor_test::LayoutId;
using telvor_test::putU32;
using telvor_test::recordOfKind;
using telvor_test::recordsOfKind;
using telvor_test::TestBagWriter;
using telvor_test::u32At;
using telvor_test::WireWriter;

const LayoutId kText{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n"};

// Eight messages on two topics at 1 s, 2 s, ... 8 s, spread over several
// chunks (`chunkThreshold` 0: one message a chunk).
BagBytes writeSmallBag(const std::string& path, BagCompression compression,
                       uint32_t chunkThreshold = 150) {
  {
    // The inner scope ends the writer's life before the file is read back, so the bytes returned
    // are those of the finished bag.
    TestBagWriter writer(path, compression, chunkThreshold);
    // The first message goes to "/b", the second to "/a", and so on in turn. A text is 40 times
    // one letter, which serializes to 4 bytes of length and 40 of text, 44 bytes in all; the
    // sound-bag test counts on that size.
    for (int i = 0; i < 8; ++i) {
      writer.write(i % 2 ? "/a" : "/b", kText,
                   WireWriter().string(std::string(40, char('a' + i))).data());
    }
  }
  return telvor_test::readBagBytes(path);
}

// The load of `bag` fails with `text`.
void expectLoadRefused(const BagBytes& bag, const std::string& text) {
  telvor_test::writeBagBytes("damaged.bag", bag);
  telvor_test::LogCapture log;
  std::string error;
  // Both the failure and the whole text are compared, so a change of wording, of digit grouping or
  // of a reported offset breaks the callers.
  EXPECT_FALSE(BagMaps::create("damaged.bag", &error));
  EXPECT_EQ(error, text);
}

// Each case damages a bag that rosbag_storage wrote and returns the text the
// load must fail with. rosbag itself would read past a buffer, reserve
// gigabytes or follow a null pointer on each of them.
TEST(BagRecordCheck, DamagedBagsAreRefusedBeforeRosbagReadsThem) {
  // `damage` changes the bag in place and returns the text to expect. It builds the text from the
  // bag it was given, because positions and sizes differ with the compression.
  struct Case {
    const char* why;
    BagCompression compression;
    std::function<std::string(BagBytes&)> damage;
  };
  const std::vector<Case> cases = {
      {"a connection record's field longer than its header", BagCompression::Lz4,
       telvor_test::damageConnectionTopicField},
      {"a connection header's field longer than the connection header", BagCompression::None,
       [](BagBytes& bag) {
         const BagRecord connection = recordOfKind(bag, telvor_test::kBagOpConnection);
         // A connection record's data is itself a run of length-prefixed fields, so the field is
         // looked up in the data, not in the record's header.
         const uint64_t field =
             fieldLengthPosition(bag, connection.dataPosition(), connection.dataLength, "callerid");
         putU32(bag, field, 100000);
         // What is left is counted from behind the field's own 4-byte length. With data of 200
         // bytes at byte 1,000 and the length at byte 1,150, it is 1,200 - 1,150 - 4 = 46 bytes.
         return "The connection record at byte " + grouped(connection.position) +
                " holds a connection header that claims a field of 100,000 bytes where " +
                grouped(connection.dataPosition() + connection.dataLength - field - 4) +
                " are left: the bag is damaged.";
       }},
      {"a bag header claiming gigabytes", BagCompression::None,
       [](BagBytes& bag) {
         // A version 2.0 bag starts with the 13-byte line "#ROSBAG V2.0" and its newline, so byte
         // 13 is the header length of the first record. 3,000,000,000 fits an unsigned 32-bit
         // length but would be negative in a signed one.
         putU32(bag, 13, 3000000000u);
         return "The bag header record at byte 13 claims a header of 3,000,000,000 bytes, more "
                "than the whole file holds (" +
                grouped(bag.size()) + "): the bag is damaged.";
       }},
      {"a connection record claiming gigabytes of data", BagCompression::Bz2,
       [](BagBytes& bag) {
         const BagRecord connection = recordOfKind(bag, telvor_test::kBagOpConnection);
         // The bag header case overstates a header length, this one a data length. For a claim
         // larger than the file, the text gives the file's size instead of the bytes left.
         putU32(bag, connection.dataLengthPosition(), 3000000000u);
         return "The connection record at byte " + grouped(connection.position) +
                " claims 3,000,000,000 bytes of data, more than the whole file holds (" +
                grouped(bag.size()) + "): the bag is damaged.";
       }},
      {"a message record's header longer than its chunk, uncompressed", BagCompression::None,
       [](BagBytes& bag) {
         // The same damage is done in the three compressions, since a compressed chunk has to be
         // unpacked before its records can be walked. The helper changes the bag and also returns
         // the refusal text.
         return damageChunkMessageHeader(bag, recordOfKind(bag, telvor_test::kBagOpChunk));
       }},
      {"a message record's header longer than its chunk, LZ4", BagCompression::Lz4,
       [](BagBytes& bag) {
         return damageChunkMessageHeader(bag, recordOfKind(bag, telvor_test::kBagOpChunk));
       }},
      {"a message record's header longer than its chunk, BZ2", BagCompression::Bz2,
       [](BagBytes& bag) {
         return damageChunkMessageHeader(bag, recordOfKind(bag, telvor_test::kBagOpChunk));
       }},
      {"a message record's data longer than its chunk", BagCompression::Bz2,
       [](BagBytes& bag) {
         const BagRecord chunk = recordOfKind(bag, telvor_test::kBagOpChunk);
         BagBytes content = telvor_test::chunkContent(bag, chunk);
         // The content is parsed from base 0, so the message's position is an offset in the
         // unpacked chunk, which is how the text reports it.
         const BagRecord message =
             recordsOfKind(bagRecords(content, 0), telvor_test::kBagOpMessageData)[0];
         putU32(content, message.dataLengthPosition(), 1 << 20);
         // The changed content has to be put back as a chunk: with BZ2 the length inside the chunk
         // cannot be overwritten in the file's bytes.
         bag = telvor_test::withChunkContent(bag, chunk, content);
         return "The record at byte " + grouped(message.position) + " of the chunk at byte " +
                grouped(chunk.position) + " claims 1,048,576 bytes of data where " +
                grouped(content.size() - message.dataPosition()) + " are left: the bag is damaged.";
       }},
      {"an index entry pointing past its chunk", BagCompression::Lz4,
       [](BagBytes& bag) {
         const BagRecord chunk = recordOfKind(bag, telvor_test::kBagOpChunk);
         const BagRecord index = recordOfKind(bag, telvor_test::kBagOpIndexData);
         // An index entry is 4 bytes of seconds, 4 of nanoseconds and 4 of offset, so the first
         // entry's offset lies 8 bytes into the data.
         putU32(bag, index.dataPosition() + 8, 0x7fffffff);
         // Index offsets count in the unpacked content, so the limit is the chunk header's "size"
         // field and not the length of the LZ4 data stored.
         const uint32_t size = u32At(bag, headerFieldValuePosition(bag, chunk, "size"));
         return "The index record at byte " + grouped(index.position) +
                " points at byte 2,147,483,647 of the chunk at byte " + grouped(chunk.position) +
                ", which holds " + grouped(size) + " bytes: the bag is damaged.";
       }},
      {"an index entry pointing inside a record", BagCompression::None,
       [](BagBytes& bag) {
         const BagRecord chunk = recordOfKind(bag, telvor_test::kBagOpChunk);
         const BagRecord index = recordOfKind(bag, telvor_test::kBagOpIndexData);
         // One byte further is still inside the chunk, so a range test alone would let it pass. It
         // is refused because no message record starts there, which takes a walk of the chunk's
         // records.
         const uint32_t offset = u32At(bag, index.dataPosition() + 8) + 1;
         putU32(bag, index.dataPosition() + 8, offset);
         return "The index of the chunk at byte " + grouped(chunk.position) + " points at byte " +
                grouped(offset) + " of it, where no message record starts: the bag is damaged.";
       }},
      {"a damaged chunk whose info claims a start after its messages", BagCompression::None,
       [](BagBytes& bag) {
         const BagRecord chunk = recordOfKind(bag, telvor_test::kBagOpChunk, 1);
         const std::string text = damageChunkMessageHeader(bag, chunk);
         for (const BagRecord& info :
              recordsOfKind(bagRecords(bag), telvor_test::kBagOpChunkInfo)) {
           // The chunk info that belongs to the damaged chunk is found by its position. The field
           // has 8 bytes, of which the low 4 are enough for a bag this small.
           if (u32At(bag, headerFieldValuePosition(bag, info, "chunk_pos")) == chunk.position) {
             // This overwrites the seconds of the start time, so the chunk claims to begin at
             // 1,000 s while its messages lie within 8 s. The refusal must still come: a check
             // that went by the claimed start would pass over the chunk for a reader asking for
             // times up to 8 s.
             putU32(bag, headerFieldValuePosition(bag, info, "start_time"), 1000);
           }
         }
         return text;
       }},
      {"a chunk placed past the end of the file", BagCompression::Lz4,
       [](BagBytes& bag) {
         const BagRecord info = recordOfKind(bag, telvor_test::kBagOpChunkInfo);
         // The high half of the little-endian position.
         putU32(bag, headerFieldValuePosition(bag, info, "chunk_pos") + 4, 1);
         // A 1 in the high half adds 2^32 to the position and leaves the low half as it was. A
         // chunk at byte 4,117 would be placed at 4,294,967,296 + 4,117 = byte 4,294,971,413.
         return "The chunk info record at byte " + grouped(info.position) +
                " places a chunk at byte " +
                grouped((1ull << 32) + recordOfKind(bag, telvor_test::kBagOpChunk).position) +
                ", past the end of the file (" + grouped(bag.size()) +
                " bytes): the bag is damaged.";
       }},
      {"an index record naming a connection the bag does not list", BagCompression::None,
       [](BagBytes& bag) {
         const BagRecord index = recordOfKind(bag, telvor_test::kBagOpIndexData);
         // The bag has two topics, so no connection has the number 77.
         putU32(bag, headerFieldValuePosition(bag, index, "conn"), 77);
         // rosbag names the topic of an entry it drops for its time zero.
         putU32(bag, index.dataPosition(), 0);
         return "The index record at byte " + grouped(index.position) +
                " names connection 77, which the bag does not list: the bag is damaged.";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // A new bag is written for every case, so that one case's damage does not reach the next.
    BagBytes bag = writeSmallBag("whole.bag", c.compression);
    const std::string text = c.damage(bag);
    expectLoadRefused(bag, text);
  }
}

// A chunk stored as it is and larger than the check holds whole is walked
// from the file a record at a time: it refuses what the whole walk refuses,
// with the same words, in a record before, inside or after the large one.
TEST(BagRecordCheck, ALargeUncompressedChunkWalkedFromTheFileRefusesTheSameDamage) {
  // 65 MiB is 68,157,440 bytes, just over the 64 MiB that the size assertion below asks the chunk
  // to exceed.
  const std::string large(uint32_t(65) << 20, 'x');
  {
    // The threshold of 256 MiB is far above the size of the three messages together, so they share
    // one chunk and there is a record before and after the large one.
    TestBagWriter writer("whole.bag", BagCompression::None, uint32_t(256) << 20);
    writer.write("/a", kText, WireWriter().string("first").data());
    writer.write("/b", kText, WireWriter().string(large).data());
    writer.write("/a", kText, WireWriter().string("last").data());
  }
  const BagBytes whole = telvor_test::readBagBytes("whole.bag");
  const BagRecord chunk = recordOfKind(whole, telvor_test::kBagOpChunk);
  const std::vector<BagRecord> messages = recordsOfKind(
      bagRecords(telvor_test::chunkContent(whole, chunk), 0), telvor_test::kBagOpMessageData);
  ASSERT_EQ(messages.size(), 3u);
  // Without this the cases could pass through the walk that holds a chunk whole, and the walk from
  // the file would go untested.
  ASSERT_GT(u32At(whole, headerFieldValuePosition(whole, chunk, "size")), uint32_t(64) << 20);
  const auto claimsData = [&](size_t message, uint32_t length) {
    // `message` and `length` are captured by value because they are parameters of the outer lambda
    // and end with its call. The rest is captured by reference and belongs to the test, which
    // outlives the cases.
    return [&, message, length](BagBytes& bag) {
      // Adding an offset in the content to the chunk's data position works only because the chunk
      // is stored uncompressed: its bytes in the file are its content.
      putU32(bag, chunk.dataPosition() + messages[message].dataLengthPosition(), length);
      const uint64_t left = chunk.dataLength - messages[message].dataPosition();
      return "The record at byte " + grouped(messages[message].position) +
             " of the chunk at byte " + grouped(chunk.position) + " claims " +
             byteCountText(length) + " of data where " + grouped(left) +
             " are left: the bag is damaged.";
    };
  };
  struct Case {
    const char* why;
    std::function<std::string(BagBytes&)> damage;
  };
  const std::vector<Case> cases = {
      {"the large record claims more data than the chunk holds", claimsData(1, 100u << 20)},
      {"the last record claims more data than is left", claimsData(2, 1000)},
      {"an index entry pointing inside the large record",
       [&](BagBytes& bag) {
         // The second index record is that of "/b", whose one entry points at the large message.
         // Moving it by 1,000 bytes lands inside that record.
         const BagRecord index = recordOfKind(bag, telvor_test::kBagOpIndexData, 1);
         const uint32_t offset = u32At(bag, index.dataPosition() + 8) + 1000;
         putU32(bag, index.dataPosition() + 8, offset);
         return "The index of the chunk at byte " + grouped(chunk.position) + " points at byte " +
                grouped(offset) + " of it, where no message record starts: the bag is damaged.";
       }},
  };
  {
    // The undamaged bag has to load first; otherwise a refusal below could come from its size and
    // not from the damage.
    std::string error;
    telvor_test::LogCapture log;
    EXPECT_TRUE(BagMaps::create("whole.bag", &error)) << error;
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    BagBytes bag = whole;
    const std::string text = c.damage(bag);
    expectLoadRefused(bag, text);
  }
}

TEST(BagRecordCheck, DamagedOldFormatBagIsRefused) {
  // The bytes are a serialized string: the length 1 in little-endian order, then one letter.
  telvor_test::writeBagV12("old.bag", {{"/b", kText, ros::Time(10, 0), {1, 0, 0, 0, 'x'}},
                                       {"/a", kText, ros::Time(11, 0), {1, 0, 0, 0, 'y'}}});
  BagBytes bag = telvor_test::readBagBytes("old.bag");
  // The old format has no chunks: the message records lie directly in the file, so the damage can
  // be written at the record's own position and the text names no chunk.
  const BagRecord message = recordOfKind(bag, telvor_test::kBagOpMessageData, 1);
  const uint64_t field = headerFieldLengthPosition(bag, message, "topic");
  putU32(bag, field, 5000);
  telvor_test::writeBagBytes("old.bag", bag);
  telvor_test::LogCapture log;
  std::string error;
  EXPECT_FALSE(BagMaps::create("old.bag", &error));
  EXPECT_EQ(error, "The record at byte " + grouped(message.position) +
                       " claims a field of 5,000 bytes where " +
                       grouped(headerBytesLeftAfter(message, field)) +
                       " are left: the bag is damaged.");
}

TEST(BagRecordCheck, APipeIsRefusedWithoutWaitingForAWriter) {
  // Opening a pipe for reading normally blocks until a writer opens it, and none does here, so a
  // check that simply opened the path would hang the test. mkfifo fails if the name is already
  // taken, so the working directory must hold no pipe.bag yet.
  ASSERT_EQ(::mkfifo("pipe.bag", 0600), 0);
  telvor_test::LogCapture log;
  std::string error;
  EXPECT_FALSE(BagMaps::create("pipe.bag", &error));
  EXPECT_EQ(error, "The path names no regular file: a bag is read from a regular file only.");
}

class BagRecordCheckSound : public testing::TestWithParam<BagCompression> {};

TEST_P(BagRecordCheckSound, PassesWithItsChunkTable) {
  const BagBytes bag = writeSmallBag("sound.bag", GetParam());
  const std::vector<BagRecord> chunkRecords =
      recordsOfKind(bagRecords(bag), telvor_test::kBagOpChunk);
  // Several chunks are needed for the comparison of neighbouring spans below to mean anything.
  ASSERT_GT(chunkRecords.size(), 2u);

  BagRecordCheck check("sound.bag");
  ASSERT_EQ(check.checkOpen(), BagRecordCheck::Verdict::Sound) << check.error();
  EXPECT_EQ(check.fileSize(), bag.size());
  ASSERT_EQ(check.chunks().size(), chunkRecords.size());
  // Messages are written in time order, so a chunk must start in a later second than the one
  // before it ended. If the first spans 1 s to 2 s, the next starts at 3 s. Starting from 0 works
  // for the first chunk because its first message is at 1 s.
  uint32_t lastEnd = 0;
  for (size_t i = 0; i < chunkRecords.size(); ++i) {
    SCOPED_TRACE(i);
    const BagChunkSpan& span = check.chunks()[i];
    EXPECT_EQ(span.position, chunkRecords[i].position);
    // The span's compressed size is the length of the chunk's data as stored in the file, whatever
    // the compression.
    EXPECT_EQ(span.compressedSize, chunkRecords[i].dataLength);
    EXPECT_LE(span.startTime, span.endTime);
    EXPECT_GT(span.startTime.sec, lastEnd);
    lastEnd = span.endTime.sec;
  }
  EXPECT_EQ(check.chunks().front().startTime, ros::Time(1, 0));
  EXPECT_EQ(lastEnd, 8u);
  // A success must leave the caller's text alone, so it is given a value that would show any
  // write, even a clearing.
  std::string error = "untouched";
  EXPECT_TRUE(check.checkChunksUpTo(ros::TIME_MAX, &error));
  EXPECT_EQ(error, "untouched");

  std::string loadError;
  sp<BagMaps> maps = BagMaps::create("sound.bag", &loadError);
  ASSERT_TRUE(maps) << loadError;
  EXPECT_EQ(maps->info.messageCount, 8u);
  // Message data is counted serialized and without record headers: 8 messages of 4 + 40 bytes make
  // 352.
  EXPECT_EQ(maps->info.messageDataSize, 8u * 44u);
}

INSTANTIATE_TEST_SUITE_P(Compressions, BagRecordCheckSound, telvor_test::kAllBagCompressions,
                         telvor_test::bagCompressionName);

TEST(BagRecordCheck, OldFormatBagPassesWithoutChunks) {
  telvor_test::writeBagV12("old.bag", {{"/b", kText, ros::Time(10, 0), {1, 0, 0, 0, 'x'}},
                                       {"/a", kText, ros::Time(11, 0), {1, 0, 0, 0, 'y'}},
                                       {"/b", kText, ros::Time(12, 0), {1, 0, 0, 0, 'z'}}});
  BagRecordCheck check("old.bag");
  ASSERT_EQ(check.checkOpen(), BagRecordCheck::Verdict::Sound) << check.error();
  EXPECT_EQ(check.fileSize(), telvor_test::readBagBytes("old.bag").size());
  EXPECT_TRUE(check.chunks().empty());
  // With no chunks there is nothing to refuse at any time, so the call succeeds, and a null error
  // pointer is accepted.
  EXPECT_TRUE(check.checkChunksUpTo(ros::TIME_MAX, nullptr));
}

// A reader walking the bag in time order meets a damaged chunk only when it
// reaches that chunk's messages; everything before stays readable.
TEST(BagRecordCheck, ChunksAreCheckedUpToTheTimeAsked) {
  // With one message a chunk, chunk number i in file order holds the message at i + 1 seconds. The
  // damaged chunk 3 is therefore the one at 4 s.
  BagBytes bag = writeSmallBag("timed.bag", BagCompression::None, 0);
  ASSERT_EQ(recordsOfKind(bagRecords(bag), telvor_test::kBagOpChunk).size(), 8u);
  const std::string text =
      damageChunkMessageHeader(bag, recordOfKind(bag, telvor_test::kBagOpChunk, 3));
  telvor_test::writeBagBytes("timed.bag", bag);

  BagRecordCheck check("timed.bag");
  // Opening succeeds in spite of the damage: a fault inside a chunk is reported when
  // checkChunksUpTo reaches that chunk's time.
  ASSERT_EQ(check.checkOpen(), BagRecordCheck::Verdict::Sound) << check.error();
  std::string error;
  // The last nanosecond before 4 s and then 4 s itself show that the time asked for is included in
  // the check.
  EXPECT_TRUE(check.checkChunksUpTo(ros::Time(3, 999999999), &error)) << error;
  EXPECT_FALSE(check.checkChunksUpTo(ros::Time(4, 0), &error));
  EXPECT_EQ(error, text);
  EXPECT_FALSE(check.checkChunksUpTo(ros::Time(8, 0), &error));
  // The refusals before this do not stick to the whole bag: a later call for an earlier time still
  // succeeds.
  EXPECT_TRUE(check.checkChunksUpTo(ros::Time(2, 0), &error)) << "earlier chunks stay readable";
}

// Of the topics placed only when large, a message is placed only where its
// chunk can hold a record that large: the small ones of small chunks are
// not, so that a load of millions of them notes nothing, and its pass
// decodes them as it reads them.
TEST(BagRecordCheck, TopicsPlacedWhenLargeArePlacedOnlyInChunksThatLarge) {
  constexpr uint64_t kLarge = 4096;
  const std::vector<uint8_t> small = WireWriter().string("a small one").data();
  // Serialized, this is 4,096 letters and 4 bytes of length, so a chunk that holds it is over the
  // limit. The small text takes 15 bytes, and its chunk stays below.
  const std::vector<uint8_t> large = WireWriter().string(std::string(kLarge, 'x')).data();
  {
    // One message a chunk; the topics' connections are 0 and 1.
    TestBagWriter writer("places.bag", BagCompression::None, 0);
    writer.writeAt(ros::Time(1, 0), "/every", kText, small);
    writer.writeAt(ros::Time(2, 0), "/large", kText, small);
    writer.writeAt(ros::Time(3, 0), "/large", kText, large);
    writer.writeAt(ros::Time(4, 0), "/every", kText, small);
    writer.writeAt(ros::Time(5, 0), "/other", kText, large);
  }
  BagRecordCheck check("places.bag");
  PlacedTopics placed;
  placed.every = {"/every"};
  placed.large = {"/large"};
  placed.largeBytes = kLarge;
  // The topics are given before the bag is opened and its chunks are checked, and place() is asked
  // only once the check has covered the message's time.
  check.keepPlacesOf(placed);
  ASSERT_EQ(check.checkOpen(), BagRecordCheck::Verdict::Sound) << check.error();
  std::string error;
  ASSERT_TRUE(check.checkChunksUpTo(ros::Time(5, 0), &error)) << error;
  // Topics in `every` are placed whatever the size of their chunk; both of these messages are
  // small.
  EXPECT_TRUE(check.place(0, ros::Time(1, 0)));
  EXPECT_TRUE(check.place(0, ros::Time(4, 0)));
  EXPECT_FALSE(check.place(1, ros::Time(2, 0)));
  EXPECT_TRUE(check.place(1, ros::Time(3, 0)));
  // The message is as large as the one placed on "/large", so size alone does not get a message
  // placed.
  EXPECT_FALSE(check.place(2, ros::Time(5, 0))) << "a topic not asked for";
}

// A chunk of exactly the large size can hold a large record, so the
// messages in it of the topics placed when large are placed; those of a
// chunk a byte short of it are not.
TEST(BagRecordCheck, AChunkOfExactlyTheLargeSizeHasItsMessagesPlaced) {
  {
    TestBagWriter writer("places.bag", BagCompression::None, 0);
    writer.writeAt(ros::Time(1, 0), "/large", kText,
                   WireWriter().string(std::string(600, 'x')).data());
  }
  uint64_t chunkBytes = 0;
  {
    // A first check learns the chunk's unpacked size. It includes record headers and the
    // connection record besides the 604 bytes of the message, so it is read here and not worked
    // out by hand.
    BagRecordCheck check("places.bag");
    ASSERT_EQ(check.checkOpen(), BagRecordCheck::Verdict::Sound) << check.error();
    ASSERT_EQ(check.chunks().size(), 1u);
    chunkBytes = check.chunks()[0].contentSize;
  }
  const struct {
    const char* why;
    uint64_t largeBytes;
    bool placed;
  } cases[] = {
      {"the chunk of the large size", chunkBytes, true},
      {"the chunk a byte short of it", chunkBytes + 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    // Each case needs its own check, since the limit is set before opening.
    BagRecordCheck check("places.bag");
    PlacedTopics placed;
    placed.large = {"/large"};
    placed.largeBytes = c.largeBytes;
    check.keepPlacesOf(placed);
    ASSERT_EQ(check.checkOpen(), BagRecordCheck::Verdict::Sound) << check.error();
    std::string error;
    ASSERT_TRUE(check.checkChunksUpTo(ros::Time(1, 0), &error)) << error;
    EXPECT_EQ(bool(check.place(0, ros::Time(1, 0))), c.placed);
  }
}

}  // namespace
}  // namespace quor
