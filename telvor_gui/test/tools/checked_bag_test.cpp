#include "tools/checked_bag.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <quor_msgs/quor_laser_scan.h>
#include <rosgraph_msgs/Log.h>
#include <tf2_msgs/TFMessage.h>

#include "support/bag_file_records.h"
#include "support/log_capture.h"
#include "support/robot_records.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/bag_subset_extractor.h"
#include "tools/lidar_points_csv_exporter.h"
#include "tools/rosout_log_dump.h"

namespace quor {
namespace {

using telvor_test::BagBytes;
using telvor_test::layoutIdOf;

// A scan, a transform and a log message in one LZ4 chunk: something for
// every reader of a bag file to read.
BagBytes writeBagForEveryReader(const std::string& path) {
  {
    telvor_test::TestBagWriter writer(path, telvor_test::BagCompression::Lz4);
    writer.write("/tf_static", layoutIdOf<tf2_msgs::TFMessage>(),
                 telvor_test::tfMessageBody({{"base_link", "laser", 0, 0, 0}}, 1, 0));
    rosgraph_msgs::Log log;
    log.msg = "started";
    writer.write("/rosout", layoutIdOf<rosgraph_msgs::Log>(), telvor_test::serializedBody(log));
    writer.write("/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(),
                 telvor_test::quorLaserScanBody(8, 1, 3, 0));
  }
  return telvor_test::readBagBytes(path);
}

// Runs one reader on a bag: the text it fails with, empty when it succeeds.
struct Reader {
  const char* name;
  std::function<std::string(const std::string& bag)> run;
};

std::string loggedText(const telvor_test::LogCapture& log) {
  std::string text;
  for (const std::string& line : log.lines()) {
    text += line;
  }
  return text.empty() ? "failed without a word" : text;
}

const Reader kReaders[] = {
    {"load",
     [](const std::string& bag) {
       telvor_test::LogCapture log;
       std::string error;
       return BagMaps::create(bag, &error) ? std::string() : error;
     }},
    {"lidar point export",
     [](const std::string& bag) {
       LidarPointsCsvExporter exporter;
       return exporter.exportCsv(bag.c_str(), "points.csv") ? std::string() : exporter.errorText;
     }},
    {"/rosout dump",
     [](const std::string& bag) {
       telvor_test::LogCapture log;
       return dumpRosoutLog(bag.c_str(), "rosout.log") ? std::string() : loggedText(log);
     }},
    {"snapshot",
     [](const std::string& bag) {
       telvor_test::LogCapture log;
       BagSubsetExtractor extractor;
       return extractor.extract(bag, {{"/rosout", ros::Time(2, 0)}}, "snapshot.bag")
                  ? std::string()
                  : loggedText(log);
     }},
};

TEST(CheckedBag, EveryReaderReadsASoundBag) {
  writeBagForEveryReader("sound.bag");
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    EXPECT_EQ(reader.run("sound.bag"), "");
  }
}

// Damage that rosbag meets when it opens the bag, and damage it meets only
// when it reads a message: every reader fails with the check's text.
TEST(CheckedBag, EveryReaderRefusesADamagedBag) {
  struct Damage {
    const char* why;
    std::function<std::string(BagBytes&)> apply;
  };
  const Damage damages[] = {
      {"a connection record's field longer than its header",
       telvor_test::damageConnectionTopicField},
      {"every message record longer than the chunk",
       [](BagBytes& bag) {
         return telvor_test::damageChunkMessageHeader(
             bag, telvor_test::recordOfKind(bag, telvor_test::kBagOpChunk),
             telvor_test::ChunkMessages::All);
       }},
  };
  for (const Damage& damage : damages) {
    SCOPED_TRACE(damage.why);
    BagBytes bag = writeBagForEveryReader("whole.bag");
    const std::string text = damage.apply(bag);
    telvor_test::writeBagBytes("damaged.bag", bag);
    for (const Reader& reader : kReaders) {
      SCOPED_TRACE(reader.name);
      const std::string failure = reader.run("damaged.bag");
      EXPECT_NE(failure.find(text), std::string::npos) << failure;
    }
  }
}

}  // namespace
}  // namespace quor
