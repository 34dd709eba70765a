#pragma once
// Bags written and read by tests with rosbag_storage.
//
// TestBagWriter writes RawMessage records: each record goes on a connection
// made from an explicit connection header (type, md5sum, message_definition,
// callerid, latching), so one topic can carry records of several layouts.
// Records get receive times 1 s, 2 s, ... in the order written, so a view
// returns them in that order. TestBagReader opens a bag and holds a view's
// records in order; they stay valid while the reader lives.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rosbag/message_instance.h>

#include "support/raw_message.h"

namespace rosbag {
class Bag;
}  // namespace rosbag

namespace telvor_test {

enum class BagCompression { None, Bz2, Lz4 };

// For tests run once per compression: TEST_P suites instantiated with
// kAllBagCompressions and named by bagCompressionName.
inline const auto kAllBagCompressions =
    testing::Values(BagCompression::None, BagCompression::Bz2, BagCompression::Lz4);
std::string bagCompressionName(const testing::TestParamInfo<BagCompression>& info);

class TestBagWriter {
 public:
  // Chunks are closed once they pass `chunkThresholdBytes`; a small value
  // spreads the records over several chunks.
  explicit TestBagWriter(const std::string& path, BagCompression compression = BagCompression::None,
                         uint32_t chunkThresholdBytes = 768 * 1024);
  ~TestBagWriter();  // closes the bag

  void write(const std::string& topic, const LayoutId& layout, const std::vector<uint8_t>& body);
  // Writes at the given receive time; later write() calls go on counting
  // whole seconds where they left off.
  void writeAt(const ros::Time& time, const std::string& topic, const LayoutId& layout,
               const std::vector<uint8_t>& body);
  void close();

 private:
  std::unique_ptr<rosbag::Bag> _bag;
  uint32_t _nextSecond = 1;
};

// A bag that makes no navigation or lidar frame: one "/chatter" string,
// and when asked a "/path" record of a layout nobody knows (a navigation
// topic: its record still makes a frame, its topic is named incompatible).
void writeBagWithoutFrames(const std::string& path, bool withUnknownLayout);

class TestBagReader {
 public:
  explicit TestBagReader(const std::string& path);
  ~TestBagReader();

  const std::vector<rosbag::MessageInstance>& records() const { return _records; }

 private:
  std::unique_ptr<rosbag::Bag> _bag;
  std::vector<rosbag::MessageInstance> _records;
};

}  // namespace telvor_test
