/*
 * Builds the whole bag in memory and writes it in one go. Definition and message records come
 * first, while their offsets are gathered per topic. The index records are then made from those
 * offsets, and the file header last, since it needs the length of the messages. With no records,
 * the bag is just the version line and the header.
 */
#include "support/bag_v12.h"

#include <fstream>
#include <map>
#include <utility>

#include "support/wire_writer.h"

namespace telvor_test {
namespace {

// Record header fields: each is its byte count, then "name=value".
class Fields {
 public:
  Fields& text(const std::string& name, const std::string& value) {
    return raw(name, std::vector<uint8_t>(value.begin(), value.end()));
  }
  Fields& op(uint8_t code) { return raw("op", {code}); }
  Fields& u32(const std::string& name, uint32_t value) {
    return raw(name, WireWriter().u32(value).data());
  }
  Fields& u64(const std::string& name, uint64_t value) {
    return raw(name, WireWriter().u64(value).data());
  }
  Fields& time(const std::string& name, const ros::Time& value) {
    return raw(name, WireWriter().time(value.sec, value.nsec).data());
  }
  const std::vector<uint8_t>& data() const { return _bytes.data(); }

 private:
  // The count covers the name, the '=' and the value but not its own four bytes: op gives 2 + 1 +
  // 1 = 4. Returning *this lets a header be chained on a temporary inside an appendRecord call.
  Fields& raw(const std::string& name, const std::vector<uint8_t>& value) {
    _bytes.u32(uint32_t(name.size() + 1 + value.size()));
    _bytes.bytes(std::vector<uint8_t>(name.begin(), name.end())).u8('=').bytes(value);
    return *this;
  }
  WireWriter _bytes;
};

void appendRecord(std::vector<uint8_t>& file, const Fields& header,
                  const std::vector<uint8_t>& data) {
  WireWriter record;
  record.u32(uint32_t(header.data().size())).bytes(header.data());
  record.u32(uint32_t(data.size())).bytes(data);
  file.insert(file.end(), record.data().begin(), record.data().end());
}

constexpr uint8_t kOpMessageDefinition = 0x01;
constexpr uint8_t kOpMessageData = 0x02;
constexpr uint8_t kOpFileHeader = 0x03;
constexpr uint8_t kOpIndexData = 0x04;
constexpr size_t kFileHeaderBytes = 4096;

}  // namespace

void writeBagV12(const std::string& path, const std::vector<V12Record>& records) {
  const std::string versionLine = "#ROSBAG V1.2\n";
  std::vector<uint8_t> messages;
  // Per topic, in first-seen order, the (time, offset) of each message; the
  // first offset is that of the definition record before it.
  std::map<std::string, std::vector<std::pair<ros::Time, uint64_t>>> index;
  // Offsets count from the start of the file, so the first record sits at 13 + 4096 = 4109; the
  // version line and the padded header must keep exactly these sizes.
  const uint64_t messagesStart = versionLine.size() + kFileHeaderBytes;
  for (const V12Record& r : records) {
    const uint64_t offset = messagesStart + messages.size();
    if (index.find(r.topic) == index.end()) {
      appendRecord(messages,
                   Fields()
                       .op(kOpMessageDefinition)
                       .text("topic", r.topic)
                       .text("md5", r.layout.md5)
                       .text("type", r.layout.dataType)
                       .text("def", r.layout.definition),
                   {});
    }
    // Creating the topic's entry here stops its next message from getting a second definition.
    // Later offsets point at the message record itself.
    index[r.topic].emplace_back(r.time, offset);
    appendRecord(messages,
                 Fields()
                     .op(kOpMessageData)
                     .text("topic", r.topic)
                     .text("md5", r.layout.md5)
                     .text("type", r.layout.dataType)
                     .time("time", r.time),
                 r.body);
  }

  std::vector<uint8_t> indexes;
  // The map yields topics sorted by name; the entries within a topic keep the order of the records
  // given.
  for (const auto& [topic, entries] : index) {
    WireWriter data;
    for (const auto& [time, offset] : entries) {
      data.time(time.sec, time.nsec).u64(offset);
    }
    appendRecord(indexes,
                 Fields()
                     .op(kOpIndexData)
                     .u32("ver", 0)
                     .text("topic", topic)
                     .u32("count", uint32_t(entries.size())),
                 data.data());
  }

  std::vector<uint8_t> file(versionLine.begin(), versionLine.end());
  Fields header;
  // index_pos has a fixed width, so its value cannot change the header's length: 8 + 22 = 30
  // bytes, which leaves 4096 - 4 - 30 - 4 = 4058 of padding.
  header.op(kOpFileHeader).u64("index_pos", messagesStart + messages.size());
  // The header record fills its 4096 bytes with padding.
  const size_t padding = kFileHeaderBytes - 4 - header.data().size() - 4;
  appendRecord(file, header, std::vector<uint8_t>(padding, ' '));
  file.insert(file.end(), messages.begin(), messages.end());
  file.insert(file.end(), indexes.begin(), indexes.end());

  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

}  // namespace telvor_test
