#include "tools/checked_bag.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#include <quor_msgs/quor_laser_scan.h>
#include <rosgraph_msgs/Log.h>
#include <tf2_msgs/TFMessage.h>

#include "support/bag_file_records.h"
#include "support/bulk_bags.h"
#include "support/let_go_watch.h"
#include "support/log_capture.h"
#include "support/process_files.h"
#include "support/robot_records.h"
#include "support/static_map_files.h"
#include "support/stop_and_count_after.h"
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

// A work that reads a bag, writing "out", with its progress.
struct WorkOnABag {
  const char* name;
  std::function<bool(kivo::WorkProgress*)> run;
};

// The works a window starts on a bag with a progress it shows: the lidar
// point export, the /rosout dump, and a snapshot of `topic` at `time`.
std::vector<WorkOnABag> worksWithAProgress(const std::string& bag, const std::string& topic,
                                           const ros::Time& time) {
  return {
      {"lidar point export",
       [bag](kivo::WorkProgress* progress) {
         return LidarPointsCsvExporter().exportCsv(bag.c_str(), "out", {}, progress);
       }},
      {"/rosout dump",
       [bag](kivo::WorkProgress* progress) {
         return dumpRosoutLog(bag.c_str(), "out", nullptr, progress);
       }},
      {"snapshot",
       [bag, topic, time](kivo::WorkProgress* progress) {
         return BagSubsetExtractor().extract(bag, {{topic, time}}, "out", {}, progress);
       }},
  };
}

// Stopped while rosbag opens the bag (one of many connections, which takes
// it a while), every reader cuts the open short: it ends with nothing
// written, no file left beside its target and no thread of its own left
// running.
TEST(CheckedBag, EveryReaderStoppedWhileRosbagOpensTheBagCutsTheOpenShort) {
  telvor_test::writeManyTopicsBag("topics.bag", 30000);
  std::vector<WorkOnABag> readers = worksWithAProgress(
      "topics.bag", telvor_test::manyTopicsTopicName(0), ros::Time(telvor_test::kBulkBagStart));
  readers.insert(readers.begin(), {"load", [](kivo::WorkProgress* progress) {
                                     std::string error;
                                     return bool(BagMaps::create("topics.bag", &error, progress));
                                   }});
  telvor_test::writeTextFile("out", "what was there");
  const QStringList files = QDir::current().entryList(QDir::Files);
  const size_t threads = telvor_test::threadCount();
  for (const WorkOnABag& reader : readers) {
    SCOPED_TRACE(reader.name);
    telvor_test::LogCapture log(kivo::kLogInfo);
    // Stopped at the first report while rosbag holds the file open (after
    // the check, while rosbag reads its index).
    telvor_test::StopWhen stop([] { return telvor_test::openedByRosbag("topics.bag"); });
    EXPECT_FALSE(reader.run(&stop));
    EXPECT_TRUE(stop.stopped);
    EXPECT_EQ(stop.reportsAfterStop, 0);
    EXPECT_NE(loggedText(log).find("topics.bag: a stop cut rosbag's open short"), std::string::npos)
        << loggedText(log);
    EXPECT_EQ(telvor_test::readTextFile("out"), "what was there");
    EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
    EXPECT_EQ(telvor_test::threadCount(), threads);
  }
}

// The works that a window starts on its own thread check their bag beside
// it: while the check's first read of the file is held (a slow disk, or a
// walk over the index of millions of messages), the work still reports, so
// that the window is painted and Cancel is heard. Stopped there, the check
// ends at its next record, rosbag never opens the bag, and the work reports
// no more and leaves no file; the check let go of the file beside the
// calling thread.
TEST(CheckedBag, EveryWorkStoppedWhileItsBagIsCheckedEndsThere) {
  telvor_test::writeAlertsBag("alerts.bag", 20000);
  const std::vector<WorkOnABag> works =
      worksWithAProgress("alerts.bag", "/alerts", ros::Time(1000, 0));
  telvor_test::writeTextFile("out", "what was there");
  const QStringList files = QDir::current().entryList(QDir::Files);
  const size_t threads = telvor_test::threadCount();
  for (const WorkOnABag& work : works) {
    SCOPED_TRACE(work.name);
    telvor_test::LetGoWatch watch("alerts.bag", "out.");
    watch.holdRead();
    watch.start();
    // Stopped at the first report made while the read is held, which goes
    // on once the work waits for the check to end.
    bool releasedWhileWaiting = false;
    telvor_test::StopWhen stop([&watch] { return watch.readHeld(); }, {},
                               [&] {
                                 releasedWhileWaiting = releasedWhileWaiting || watch.readHeld();
                                 watch.releaseRead();
                               });
    EXPECT_FALSE(work.run(&stop));
    watch.stop();
    EXPECT_TRUE(stop.stopped) << "no report came while the check's read was held";
    EXPECT_TRUE(releasedWhileWaiting);
    EXPECT_EQ(stop.reportsAfterStop, 0);
    EXPECT_EQ(watch.readsAfterHeldRead(), 0) << "the check went on past its next record";
    EXPECT_EQ(watch.descriptorCloses().onWatcher, 0);
    EXPECT_EQ(watch.descriptorCloses().beside, 1);
    EXPECT_EQ(watch.streamCloses().onWatcher + watch.streamCloses().beside, 0)
        << "rosbag opened the bag";
    EXPECT_EQ(telvor_test::readTextFile("out"), "what was there");
    EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
    EXPECT_EQ(telvor_test::threadCount(), threads);
  }
}

}  // namespace
}  // namespace quor
