// The data of a message lying as it is in a bag file, read straight from the
// file for rosbag to write elsewhere: the very bytes rosbag reads, only for
// chunks stored uncompressed, never past the record's chunk.

#include "tools/stored_message_data.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rosbag/bag.h>
#include <rosbag/view.h>

#include "support/test_bag.h"
#include "tools/bag_record_check.h"
#include "tools/checked_bag.h"

namespace {

using telvor_test::BagCompression;

// The bodies are handled as plain bytes and are not decoded as this type.
const telvor_test::LayoutId kBlob{"quor_msgs/Blob", "00112233445566778899aabbccddeeff",
                                  "uint8[] d\n"};

// Bodies of several sizes, the last larger than a chunk.
std::vector<std::vector<uint8_t>> bodies() {
  std::vector<std::vector<uint8_t>> all;
  for (size_t size : {size_t(1), size_t(300), size_t(5000)}) {
    std::vector<uint8_t> body(size);
    // The value depends on both position and size, so bytes taken from the wrong place or the
    // wrong message would differ. The body of 300 starts with 44, which is 300 modulo 256.
    for (size_t i = 0; i < size; ++i)
      body[i] = uint8_t(i * 13 + size);
    all.push_back(body);
  }
  return all;
}

void writeBag(const std::string& path, BagCompression compression) {
  telvor_test::TestBagWriter writer(path, compression, 1024);
  // Every message gets a second of its own, because findRecords looks a record up by its
  // connection and time.
  uint32_t second = 1;
  for (const std::vector<uint8_t>& body : bodies())
    writer.writeAt(ros::Time(second++, 0), "/blob", kBlob, body);
}

// Both lists get one entry per message in the view's order, so the same index means the same
// message.
struct Found {
  std::vector<std::optional<quor::BagStoredRecord>> records;
  std::vector<std::vector<uint8_t>> rosbagBytes;  // what rosbag reads of each
};

Found findRecords(const std::string& path) {
  Found found;
  quor::CheckedBag checked(path, {{"/blob"}});
  rosbag::View view(checked.bag());
  const uint32_t connection = view.getConnections().at(0)->id;
  for (const rosbag::MessageInstance& message : view) {
    // Each message is checked before its place is asked for and before rosbag reads its data.
    EXPECT_TRUE(checked.checkBefore(message));
    const std::optional<quor::BagMessagePlace> place =
        checked.recordCheck().place(connection, message.getTime());
    EXPECT_TRUE(place);
    // An entry is added even when there is no record, which keeps the two lists in step.
    found.records.push_back(place ? checked.recordCheck().storedRecord(*place) : std::nullopt);
    std::vector<uint8_t> bytes(message.size());
    ros::serialization::OStream stream(bytes.data(), uint32_t(bytes.size()));
    message.write(stream);
    found.rosbagBytes.push_back(bytes);
  }
  return found;
}

// Closes the file at the end of the scope. readInto is given no descriptor and relies on the one
// passed to locate, so this object has to outlive the reads.
class FileDescriptor {
 public:
  explicit FileDescriptor(const char* path) : fd(::open(path, O_RDONLY | O_CLOEXEC)) {}
  ~FileDescriptor() { ::close(fd); }
  const int fd;
};

TEST(StoredMessageData, AStoredRecordReadsAsRosbagReadsItsData) {
  writeBag("stored.bag", BagCompression::None);
  const Found found = findRecords("stored.bag");
  ASSERT_EQ(found.records.size(), 3u);
  FileDescriptor file("stored.bag");
  for (size_t i = 0; i < found.records.size(); ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(found.records[i]);
    const std::optional<quor::StoredMessageData> data =
        quor::StoredMessageData::locate(file.fd, *found.records[i]);
    ASSERT_TRUE(data);
    // The sizes must agree before the bytes are read, as the buffer is made from the located size.
    ASSERT_EQ(data->size, found.rosbagBytes[i].size());
    std::vector<uint8_t> bytes(data->size);
    data->readInto(bytes.data());
    EXPECT_EQ(bytes, found.rosbagBytes[i]);
    EXPECT_EQ(bytes, bodies()[i]);
  }
}

TEST(StoredMessageData, ACompressedChunkHasNoStoredRecord) {
  for (BagCompression compression : {BagCompression::Lz4, BagCompression::Bz2}) {
    SCOPED_TRACE(int(compression));
    writeBag("compressed.bag", compression);
    const Found found = findRecords("compressed.bag");
    ASSERT_EQ(found.records.size(), 3u);
    for (const std::optional<quor::BagStoredRecord>& record : found.records)
      EXPECT_FALSE(record);
  }
}

// A record is read only within its chunk, and a file cut short since it
// was found fails the read rather than giving other bytes.
TEST(StoredMessageData, NothingIsReadPastTheChunkOrTheFile) {
  writeBag("stored.bag", BagCompression::None);
  const Found found = findRecords("stored.bag");
  ASSERT_EQ(found.records.size(), 3u);
  const quor::BagStoredRecord last = found.records.back().value();
  FileDescriptor file("stored.bag");
  const std::optional<quor::StoredMessageData> whole = quor::StoredMessageData::locate(file.fd, last);
  ASSERT_TRUE(whole);
  // The record's own bytes: lengths, header and data.
  const uint64_t recordBytes = whole->position + whole->size - last.position;
  ASSERT_LE(recordBytes, last.bytesToChunkEnd);
  // The cuts leave the record one byte short, without any of its data, and with a single byte.
  for (uint64_t cut : {uint64_t(1), uint64_t(whole->size), recordBytes - 1}) {
    SCOPED_TRACE(cut);
    EXPECT_FALSE(quor::StoredMessageData::locate(
        file.fd, quor::BagStoredRecord{last.position, recordBytes - cut}));
  }
  // A chunk that ends exactly where the record does is still long enough.
  EXPECT_TRUE(quor::StoredMessageData::locate(file.fd,
                                              quor::BagStoredRecord{last.position, recordBytes}));

  // Removes only the last data byte, after the record was located. The read has to throw and not
  // hand back a buffer that is one byte short.
  ASSERT_EQ(::truncate("stored.bag", off_t(whole->position + whole->size - 1)), 0);
  std::vector<uint8_t> bytes(whole->size);
  EXPECT_THROW(whole->readInto(bytes.data()), std::runtime_error);
}

}  // namespace
