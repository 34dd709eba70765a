/*
 * Records pass through rosbag as raw bytes: the writer pairs each body with a connection header
 * built from its layout, and the reader copies a full view's message instances into a vector. Both
 * own their bag, and what is written is complete on disk only once the bag is closed, so a writer
 * must be closed or destroyed before its file is read.
 */
#include "support/test_bag.h"

#include <rosbag/bag.h>
#include <rosbag/view.h>
#include <boost/make_shared.hpp>

#include "support/wire_writer.h"

namespace telvor_test {
namespace {

rosbag::compression::CompressionType toRosbag(BagCompression compression) {
  switch (compression) {
    case BagCompression::Bz2:
      return rosbag::compression::BZ2;
    case BagCompression::Lz4:
      return rosbag::compression::LZ4;
    case BagCompression::None:
      break;
  }
  return rosbag::compression::Uncompressed;
}

}  // namespace

std::string bagCompressionName(const testing::TestParamInfo<BagCompression>& info) {
  switch (info.param) {
    case BagCompression::Bz2:
      return "Bz2";
    case BagCompression::Lz4:
      return "Lz4";
    case BagCompression::None:
      break;
  }
  return "Uncompressed";
}

TestBagWriter::TestBagWriter(const std::string& path, BagCompression compression,
                             uint32_t chunkThresholdBytes)
    : _bag(std::make_unique<rosbag::Bag>()) {
  _bag->open(path, rosbag::bagmode::Write);
  _bag->setCompression(toRosbag(compression));
  _bag->setChunkThreshold(chunkThresholdBytes);
}

TestBagWriter::~TestBagWriter() {
  close();
}

void TestBagWriter::write(const std::string& topic, const LayoutId& layout,
                          const std::vector<uint8_t>& body) {
  // Counting starts at second 1 because rosbag refuses to write a record at time zero.
  writeAt(ros::Time(_nextSecond++, 0), topic, layout, body);
}

void TestBagWriter::writeAt(const ros::Time& time, const std::string& topic, const LayoutId& layout,
                            const std::vector<uint8_t>& body) {
  // rosbag finds a connection by the content of this header, so records with equal fields and
  // topic share one although the map is made anew each time.
  auto header = boost::make_shared<ros::M_string>();
  (*header)["type"] = layout.dataType;
  (*header)["md5sum"] = layout.md5;
  (*header)["message_definition"] = layout.definition;
  (*header)["callerid"] = "/telvor_test";
  (*header)["latching"] = "0";
  RawMessage message{layout, body};
  _bag->write(topic, time, message, header);
}

void TestBagWriter::close() {
  _bag->close();
}

void writeBagWithoutFrames(const std::string& path, bool withUnknownLayout) {
  // The writer closes the bag when it leaves scope, so the file is finished on return.
  TestBagWriter writer(path);
  const LayoutId text{"std_msgs/String", "992ce8a1687cec8c8bd883ec73ca41d1", "string data\n"};
  writer.write("/chatter", text, WireWriter().string("hello").data());
  if (withUnknownLayout) {
    const LayoutId unknown{"quor_msgs/Path2D", "0123456789abcdef0123456789abcdef", "int32 x\n"};
    writer.write("/path", unknown, {1, 2, 3});
  }
}

TestBagReader::TestBagReader(const std::string& path) : _bag(std::make_unique<rosbag::Bag>()) {
  _bag->open(path, rosbag::bagmode::Read);
  rosbag::View view(*_bag);
  for (const rosbag::MessageInstance& record : view) {
    // The instances read their bodies through the bag, which is why the bag is a member, declared
    // before them and so destroyed after them.
    _records.push_back(record);
  }
}

// Defined here because the header only forward-declares rosbag::Bag, and unique_ptr needs the full
// type to delete it.
TestBagReader::~TestBagReader() = default;

}  // namespace telvor_test
