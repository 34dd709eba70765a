// The record check tried at its exact bounds, through CheckedBag as every
// reader uses it: the bag just inside a bound reads whole, the bag just
// outside is refused with the text that names the record and its byte
// offset, before the reader passes any message of the damaged chunk.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <rosbag/bag.h>
#include <rosbag/message_instance.h>

#include "support/bag_body_pass.h"
#include "support/bag_file_records.h"
#include "support/test_bag.h"
#include "support/wire_writer.h"
#include "tools/checked_bag.h"

namespace telvor_test {
namespace {

const LayoutId kNote{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n"};
constexpr BagCompression kCompressions[] = {BagCompression::None, BagCompression::Lz4,
                                            BagCompression::Bz2};

std::string nameOf(BagCompression compression) {
  return bagCompressionName({compression, 0});
}

// Eight notes on one topic, at 1 s ... 8 s, in three chunks: the first holds
// the connection record and one message, the others several messages each.
BagBytes writeNotes(const std::string& path, BagCompression compression) {
  {
    TestBagWriter writer(path, compression, 250);
    for (int i = 0; i < 8; ++i) {
      writer.write("/notes", kNote, WireWriter().string(std::string(30, char('k' + i))).data());
    }
  }
  return readBagBytes(path);
}

// Notes received at the given seconds, one chunk each, in that file order.
BagBytes writeNotesAt(const std::string& path, BagCompression compression,
                      const std::vector<uint32_t>& seconds) {
  {
    TestBagWriter writer(path, compression, 0);
    for (uint32_t second : seconds) {
      writer.writeAt(ros::Time(second, 0), "/notes", kNote, WireWriter().string("note").data());
    }
  }
  return readBagBytes(path);
}

// What a reader of the whole bag in time order meets: the receive seconds of
// the messages it passed the check for and read, and the text it was refused
// with (empty when it read them all).
struct Reading {
  std::vector<uint32_t> secondsRead;
  std::string refusal;
};

Reading readWhole(const std::string& path) {
  Reading reading;
  try {
    quor::CheckedBag checked(path);
    passOverBodies(checked.bag(), nullptr, [&](const rosbag::MessageInstance& message) {
      checked.checkBefore(message);
      reading.secondsRead.push_back(message.getTime().sec);
    });
  } catch (const std::exception& e) {
    reading.refusal = e.what();
  }
  return reading;
}

const std::vector<uint32_t> kAllNotes = {1, 2, 3, 4, 5, 6, 7, 8};

// Writes `bag` and reads it whole: refused with `text` before any message is
// read, or, for an empty `text`, every note read.
void expectRefusedOrWhole(const BagBytes& bag, const std::string& text) {
  writeBagBytes("bounds.bag", bag);
  const Reading reading = readWhole("bounds.bag");
  EXPECT_EQ(reading.refusal, text);
  EXPECT_EQ(reading.secondsRead, text.empty() ? kAllNotes : std::vector<uint32_t>{});
}

// A header whose last field is made to claim `change` bytes more than it
// holds: -3 to -1 leave that many stray bytes after it, 0 fits exactly, +1
// runs one byte past the header. Returns what the check says of the header,
// empty when it fits.
std::string changeLastField(BagBytes& bytes, uint64_t fieldsPosition, uint32_t size, int change) {
  const uint64_t at = lastFieldLengthPosition(bytes, fieldsPosition, size);
  const uint32_t length = u32At(bytes, at);
  putU32(bytes, at, uint32_t(int64_t(length) + change));
  switch (change) {
    case 0:
      return {};
    case 1:
      return "claims a field of " + grouped(length + 1) + " bytes where " + grouped(length) +
             " are left";
    case -1:
      return "has 1 byte after its last field, too few for a field's length";
    default:
      return "has " + std::to_string(-change) +
             " bytes after its last field, too few for a field's length";
  }
}

TEST(BagRecordCheckBounds, HeaderFieldsMustEndExactlyWithTheirHeader) {
  struct Header {
    const char* which;
    BagCompression compression;
    // Changes the last field of the header; returns the text of the refusal,
    // empty for a change of 0.
    std::function<std::string(BagBytes&, int change)> change;
  };
  auto refusal = [](const std::string& record, const std::string& problem) {
    return problem.empty() ? problem : record + problem + ": the bag is damaged.";
  };
  std::vector<Header> headers = {
      {"a connection record's header", BagCompression::None,
       [&](BagBytes& bag, int change) {
         const BagRecord connection = recordOfKind(bag, kBagOpConnection);
         return refusal(
             "The connection record at byte " + grouped(connection.position) + " ",
             changeLastField(bag, connection.headerPosition(), connection.headerLength, change));
       }},
      {"the connection header a connection record holds", BagCompression::Lz4,
       [&](BagBytes& bag, int change) {
         const BagRecord connection = recordOfKind(bag, kBagOpConnection);
         return refusal(
             "The connection record at byte " + grouped(connection.position) +
                 " holds a connection header that ",
             changeLastField(bag, connection.dataPosition(), connection.dataLength, change));
       }},
  };
  for (const BagCompression compression : kCompressions) {
    headers.push_back(
        {"a message record's header in a chunk", compression, [&](BagBytes& bag, int change) {
           const BagRecord chunk = recordOfKind(bag, kBagOpChunk);
           BagBytes content = chunkContent(bag, chunk);
           const BagRecord message = recordsOfKind(bagRecords(content, 0), kBagOpMessageData).at(0);
           const std::string text = refusal(
               "The record at byte " + grouped(message.position) + " of the chunk at byte " +
                   grouped(chunk.position) + " ",
               changeLastField(content, message.headerPosition(), message.headerLength, change));
           bag = withChunkContent(bag, chunk, content);
           return text;
         }});
  }
  for (const Header& header : headers) {
    SCOPED_TRACE(header.which);
    SCOPED_TRACE(nameOf(header.compression));
    for (int change : {-3, -2, -1, 0, 1}) {
      SCOPED_TRACE("last field's length changed by " + std::to_string(change));
      BagBytes bag = writeNotes("whole.bag", header.compression);
      const std::string text = header.change(bag, change);
      expectRefusedOrWhole(bag, text);
    }
  }
}

// A chunk's records must fill it: bytes left at its end make a record only
// when they hold the two lengths of one, 8 bytes, and the lengths claim no
// more than is left.
TEST(BagRecordCheckBounds, ChunkEndsWithAWholeRecordOrIsRefused) {
  struct Tail {
    const char* what;
    BagBytes bytes;  // added after the chunk's last record
    // The text of the refusal from the chunk's position and the tail's
    // offset in it; empty when the chunk is sound.
    std::function<std::string(const std::string& chunk, const std::string& tail)> text;
  };
  const Tail tails[] = {
      {"7 bytes", BagBytes(7, 0),
       [](const std::string& chunk, const std::string&) {
         return "The chunk at byte " + chunk +
                " ends with 7 bytes that hold no record: the bag "
                "is damaged.";
       }},
      {"an empty record: 8 bytes of lengths 0", BagBytes(8, 0),
       [](const std::string&, const std::string&) { return std::string(); }},
      {"8 bytes claiming a header of 1 byte",
       {1, 0, 0, 0, 0, 0, 0, 0},
       [](const std::string& chunk, const std::string& tail) {
         return "The record at byte " + tail + " of the chunk at byte " + chunk +
                " claims a header of 1 byte where 0 are left: the bag is damaged.";
       }},
      {"8 bytes claiming 1 byte of data",
       {0, 0, 0, 0, 1, 0, 0, 0},
       [](const std::string& chunk, const std::string& tail) {
         return "The record at byte " + tail + " of the chunk at byte " + chunk +
                " claims 1 byte of data where 0 are left: the bag is damaged.";
       }},
  };
  for (const BagCompression compression : kCompressions) {
    SCOPED_TRACE(nameOf(compression));
    for (const Tail& tail : tails) {
      SCOPED_TRACE(tail.what);
      BagBytes bag = writeNotes("whole.bag", compression);
      const BagRecord chunk = recordOfKind(bag, kBagOpChunk);
      BagBytes content = chunkContent(bag, chunk);
      const std::string text = tail.text(grouped(chunk.position), grouped(content.size()));
      content.insert(content.end(), tail.bytes.begin(), tail.bytes.end());
      expectRefusedOrWhole(withChunkContent(bag, chunk, content), text);
    }
  }
}

// rosbag reads as many entries as a record's count says, whatever its data
// length: a count one above what the data holds reads the next record's
// bytes as entries.
TEST(BagRecordCheckBounds, EntryCountsMustFitTheirRecordsData) {
  struct Count {
    const char* what;
    uint8_t op;    // of the record changed
    size_t which;  // among the records of its kind
    int countChange;
    int dataLengthChange;
    const char* entries;  // what the text calls them
  };
  const Count counts[] = {
      {"an index record's count as written", kBagOpIndexData, 1, 0, 0, "message"},
      {"an index record's count one above its data", kBagOpIndexData, 1, 1, 0, "message"},
      {"an index record's data one byte short of its count", kBagOpIndexData, 1, 0, -1, "message"},
      {"a chunk info record's count one above its data", kBagOpChunkInfo, 1, 1, 0, "connection"},
      {"a chunk info record's data one byte short of its count", kBagOpChunkInfo, 1, 0, -1,
       "connection"},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.what);
    BagBytes bag = writeNotes("whole.bag", BagCompression::Lz4);
    const BagRecord record = recordOfKind(bag, c.op, c.which);
    const uint64_t countAt = headerFieldValuePosition(bag, record, "count");
    const uint32_t count = u32At(bag, countAt);
    const uint32_t entryBytes = record.dataLength / count;
    ASSERT_EQ(record.dataLength, count * entryBytes);
    if (c.op == kBagOpIndexData) {
      ASSERT_GE(count, 2u) << "a chunk of several messages";
    }
    putU32(bag, countAt, count + c.countChange);
    putU32(bag, record.dataLengthPosition(), record.dataLength + c.dataLengthChange);
    const uint32_t dataHolds = (record.dataLength + c.dataLengthChange) / entryBytes;
    const std::string name = c.op == kBagOpIndexData ? "index" : "chunk info";
    expectRefusedOrWhole(bag, c.countChange == 0 && c.dataLengthChange == 0
                                  ? std::string()
                                  : "The " + name + " record at byte " + grouped(record.position) +
                                        " lists " + grouped(count + c.countChange) + " " +
                                        c.entries + (count + c.countChange == 1 ? "" : "s") +
                                        " where its data holds " + grouped(dataHolds) +
                                        ": the bag is damaged.");
  }
}

// rosbag reads whatever record an index entry points at as a message.
TEST(BagRecordCheckBounds, IndexEntryMustPointAtAMessageRecord) {
  for (const BagCompression compression : kCompressions) {
    SCOPED_TRACE(nameOf(compression));
    for (const uint8_t target : {kBagOpMessageData, kBagOpConnection}) {
      SCOPED_TRACE(target == kBagOpConnection ? "at the chunk's connection record"
                                              : "at its message record");
      BagBytes bag = writeNotes("whole.bag", compression);
      const BagRecord chunk = recordOfKind(bag, kBagOpChunk);
      const BagRecord index = recordOfKind(bag, kBagOpIndexData);
      ASSERT_GT(index.position, chunk.position) << "the first chunk's index";
      const uint32_t offset =
          recordsOfKind(bagRecords(chunkContent(bag, chunk), 0), target).at(0).position;
      // An entry is receive time (sec, nsec) and offset in the chunk.
      const uint64_t entryOffset = index.dataPosition() + 8;
      ASSERT_TRUE(target != kBagOpMessageData || u32At(bag, entryOffset) == offset)
          << "the entry points at that message as written";
      putU32(bag, entryOffset, offset);
      expectRefusedOrWhole(bag, target == kBagOpMessageData
                                    ? std::string()
                                    : "The index of the chunk at byte " + grouped(chunk.position) +
                                          " points at byte " + grouped(offset) +
                                          " of it, where no message record starts: the bag is "
                                          "damaged.");
    }
  }
}

// A reader in time order starts with the chunk of the earliest messages,
// wherever it lies in the file: that chunk is checked before its messages
// are read, and a damaged chunk that holds only later messages stops the
// reader only when it reaches them.
TEST(BagRecordCheckBounds, ChunksAreCheckedInTheOrderOfTheirMessagesNotOfTheFile) {
  struct Order {
    const char* what;
    int damagedChunk;  // in file order; -1: none
    std::vector<uint32_t> secondsRead;
  };
  const Order orders[] = {
      {"sound", -1, {1, 3, 5}},
      {"the second chunk, of the earliest message, damaged", 1, {}},
      {"the first chunk, of the latest message, damaged", 0, {1, 3}},
  };
  for (const BagCompression compression : {BagCompression::None, BagCompression::Lz4}) {
    SCOPED_TRACE(nameOf(compression));
    for (const Order& order : orders) {
      SCOPED_TRACE(order.what);
      BagBytes bag = writeNotesAt("whole.bag", compression, {5, 1, 3});
      std::string text;
      if (order.damagedChunk >= 0) {
        text = damageChunkMessageHeader(bag,
                                        recordOfKind(bag, kBagOpChunk, size_t(order.damagedChunk)));
      }
      writeBagBytes("unordered.bag", bag);
      const Reading reading = readWhole("unordered.bag");
      EXPECT_EQ(reading.refusal, text);
      EXPECT_EQ(reading.secondsRead, order.secondsRead);
    }
  }
}

}  // namespace
}  // namespace telvor_test
