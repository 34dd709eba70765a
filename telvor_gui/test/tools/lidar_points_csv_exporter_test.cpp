#include "tools/lidar_points_csv_exporter.h"

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
#include <quor_msgs/quor_laser_scan.h>
#include <QDir>
#include <QFile>

#include "support/test_bag.h"
#include "tools/lidar_bag_records.h"

namespace {

using telvor_test::layoutIdOf;
using telvor_test::planarTransform;
using telvor_test::scanBody;
using telvor_test::ScanLists;
using telvor_test::serializedBody;
using telvor_test::TestBagWriter;

constexpr const char* kScanTopic = "/horizontal_laser_2d/scan";
const telvor_test::LayoutId kScan = layoutIdOf<quor_msgs::QuorLaserScan>();
const telvor_test::LayoutId kTf = layoutIdOf<tf2_msgs::TFMessage>();

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Bytes this process has read from files so far (the read calls' count,
// whether the pages were cached or not).
uint64_t bytesReadSoFar() {
  std::ifstream io("/proc/self/io");
  std::string name;
  uint64_t value = 0;
  while (io >> name >> value) {
    if (name == "rchar:") {
      return value;
    }
  }
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// Beams as (range mm, angle units, intensity), the times all 0.
ScanLists beams(std::initializer_list<std::tuple<uint16_t, int16_t, uint8_t>> list) {
  ScanLists lists;
  for (const auto& [range, angle, intensity] : list) {
    lists.ranges.push_back(range);
    lists.angles.push_back(angle);
    lists.times.push_back(0);
    lists.intensities.push_back(intensity);
  }
  return lists;
}

TEST(LidarPointsCsvExporter, WritesThePointsInsideTheRectangleInBaseLink) {
  {
    TestBagWriter writer("run.bag", telvor_test::BagCompression::Bz2);
    writer.write("/tf_static", kTf, serializedBody(planarTransform("base_link", "laser", 0, 0, 0)));
    writer.write("/tf_static", kTf,
                 serializedBody(planarTransform("base_link", "laser_up", 0, 0.25, 0)));
    writer.write("/tf_static", kTf,
                 serializedBody(planarTransform("base_link", "laser_down", 0, -0.25, 0)));
    // Two timed transforms: the latest one serves every scan of the frame.
    writer.write("/tf", kTf,
                 serializedBody(planarTransform("base_link", "laser_turned", 5, 5, 0, 1)));
    writer.write(
        "/tf", kTf,
        serializedBody(planarTransform("base_link", "laser_turned", 0.1, -0.2, M_PI / 2, 2)));
    writer.write(kScanTopic, kScan,
                 scanBody(1, 1, 0, "laser",
                          beams({{500, 16384, 255},  // x a hair below 0: "-0.000000"
                                 {550, 0, 0},        // x exactly 0.55: outside
                                 {550, -32768, 51},  // x exactly -0.55: inside
                                 {0, 0, 128},        // the sensor's own position
                                 {2000, 0, 9}})));   // far away
    writer.write(kScanTopic, kScan,
                 scanBody(2, 1, 0, "laser_up",
                          beams({{500, 16384, 10},  // y exactly 0.75
                                 {500, -16384, 20}})));
    writer.write(kScanTopic, kScan,
                 scanBody(3, 1, 0, "laser_down", beams({{500, -16384, 255}})));  // y -0.75
    writer.write(kScanTopic, kScan, scanBody(4, 1, 0, "laser_turned", beams({{300, 0, 255}})));
    writer.write(kScanTopic, kScan, scanBody(5, 1, 0, "nowhere", beams({{0, 0, 1}})));
    // Lists of different lengths: only as many points as the shortest.
    writer.write(
        kScanTopic, kScan,
        scanBody(6, 1, 0, "laser", ScanLists{{0, 0, 0}, {0, 0}, {0, 0, 0}, {255, 255, 255}}));
  }
  // The same file whether the scans are kept while the bag is read or,
  // past the first, read again while the file is written.
  const struct {
    const char* why;
    uint64_t heldScanBytes;
  } cases[] = {{"scans kept", LidarPointsCsvExporter().heldScanBytes}, {"scans read again", 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    LidarPointsCsvExporter exporter;
    exporter.heldScanBytes = c.heldScanBytes;
    exporter.errorText = "stale";
    ASSERT_TRUE(exporter.exportCsv("run.bag", "points.csv")) << exporter.errorText;
    EXPECT_EQ(exporter.errorText, "No error.");
    EXPECT_EQ(readText("points.csv"),
              "x,y,intensity\n"
              "-0.000000, 0.500000, 1.000000\n"
              "-0.550000, 0.000000, 0.200000\n"
              "0.000000, 0.000000, 0.501961\n"
              "-0.000000, -0.250000, 0.078431\n"
              "-0.000000, -0.750000, 1.000000\n"
              "0.100000, 0.100000, 1.000000\n"
              "0.000000, 0.000000, 1.000000\n"
              "0.000000, 0.000000, 1.000000\n");
    EXPECT_EQ(QDir(".").entryList(QDir::Files), (QStringList{"points.csv", "run.bag"}));
    QFile::remove("points.csv");
  }
}

// A recording's map of hundreds of megabytes shares its chunk with the
// transforms and scans around it. Those are read by their own bytes where
// the chunk is stored as it is; what still takes many megabytes to read (a
// compressed chunk read whole, a large message itself) goes through the
// large-read call, which runs it on a thread of its own as the window does.
TEST(LidarPointsCsvExporter, ReadsOnlyWhatItNeedsBesideALargeMessage) {
  const std::vector<uint8_t> largeBody(size_t(9) << 20, 0);
  // One transform of "laser" in "base_link", over and over: more than the
  // large-read size in one message.
  tf2_msgs::TFMessage manyTransforms;
  const tf2_msgs::TFMessage one = planarTransform("base_link", "laser", 0, 0, 0);
  manyTransforms.transforms.assign(110000, one.transforms[0]);
  const struct {
    const char* why;
    telvor_test::BagCompression compression;
    bool largeTransforms;
    int largeReads;
    // Whether the file's bytes are read once (by the record check) rather
    // than once more with the chunk that holds the small messages.
    bool readOnce;
  } cases[] = {
      {"beside a large message, stored", telvor_test::BagCompression::None, false, 0, true},
      // The compressed chunk is read whole once, for the first message of it.
      {"beside a large message, lz4", telvor_test::BagCompression::Lz4, false, 1, false},
      {"beside a large message, bz2", telvor_test::BagCompression::Bz2, false, 1, false},
      {"a large message of transforms", telvor_test::BagCompression::None, true, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    {
      TestBagWriter writer("run.bag", c.compression);
      writer.write("/tf_static", kTf, serializedBody(c.largeTransforms ? manyTransforms : one));
      writer.write(kScanTopic, kScan,
                   scanBody(1, 1, 0, "laser", beams({{500, 16384, 255}, {550, -32768, 51}})));
      writer.write("/map", kTf, largeBody);
    }
    LidarPointsCsvExporter exporter;
    int largeReads = 0;
    exporter.largeRead = [&largeReads](const std::function<void()>& read) {
      ++largeReads;
      std::thread(read).join();
    };
    const uint64_t readBefore = bytesReadSoFar();
    ASSERT_TRUE(exporter.exportCsv("run.bag", "points.csv")) << exporter.errorText;
    if (c.readOnce) {
      EXPECT_LT(bytesReadSoFar() - readBefore, largeBody.size() * 3 / 2);
    }
    EXPECT_EQ(largeReads, c.largeReads);
    EXPECT_EQ(readText("points.csv"),
              "x,y,intensity\n"
              "-0.000000, 0.500000, 1.000000\n"
              "-0.550000, 0.000000, 0.200000\n");
  }
}

// Counts the reports the writing of the points makes (the last three tenths
// of the export), and stops the export at the `stopAt`-th of them when set.
class WritingReports : public kivo::WorkProgress {
 public:
  explicit WritingReports(int stopAt = 0) : _stopAt(stopAt) {}
  bool onWorkProgress(uint64_t done, uint64_t total) override {
    if (done * 10 < total * 7 || done >= total) {
      return true;
    }
    ++reports;
    return reports != _stopAt;
  }
  int reports = 0;

 private:
  int _stopAt;
};

// A scan of hundreds of thousands of beams is one step of the export's
// progress: the writing of its points reports as it goes, so the window is
// painted and the export can be stopped half way through it.
TEST(LidarPointsCsvExporter, ALongScanReportsWhileItsPointsAreWritten) {
  {
    TestBagWriter writer("run.bag");
    writer.write("/tf_static", kTf, serializedBody(planarTransform("base_link", "laser", 0, 0, 0)));
    ScanLists lists;
    for (int i = 0; i < 200000; ++i) {
      lists.ranges.push_back(500);
      lists.angles.push_back(16384);
      lists.times.push_back(0);
      lists.intensities.push_back(255);
    }
    writer.write(kScanTopic, kScan, scanBody(1, 1, 0, "laser", lists));
  }
  WritingReports counted;
  LidarPointsCsvExporter exporter;
  ASSERT_TRUE(exporter.exportCsv("run.bag", "points.csv", {}, &counted)) << exporter.errorText;
  EXPECT_GE(counted.reports, 3);

  WritingReports stopped(2);
  EXPECT_FALSE(exporter.exportCsv("run.bag", "stopped.csv", {}, &stopped));
  EXPECT_EQ(exporter.errorText, "The export was cancelled.");
  EXPECT_EQ(stopped.reports, 2);
  EXPECT_FALSE(QFile::exists("stopped.csv"));
}

TEST(LidarPointsCsvExporter, ScansWithoutATransformLeaveOnlyTheHeader) {
  {
    TestBagWriter writer("run.bag");
    writer.write(kScanTopic, kScan, scanBody(1, 1, 0, "laser", beams({{100, 0, 1}})));
  }
  LidarPointsCsvExporter exporter;
  ASSERT_TRUE(exporter.exportCsv("run.bag", "points.csv"));
  EXPECT_EQ(readText("points.csv"), "x,y,intensity\n");
}

TEST(LidarPointsCsvExporter, FailsWithAClearTextAndWritesNothing) {
  telvor_test::LayoutId otherScan = kScan;
  otherScan.md5 = "39ddcf769f7e1dcbcc8c43f769851444";
  std::vector<uint8_t> shortScan = scanBody(1, 1, 0, "laser", beams({{100, 0, 1}}));
  shortScan.resize(shortScan.size() - 5);
  {
    TestBagWriter writer("other.bag");
    writer.write(kScanTopic, otherScan, scanBody(1, 1, 0, "laser", beams({{100, 0, 1}})));
    writer.write("/scan", kScan, scanBody(1, 1, 0, "laser", beams({{100, 0, 1}})));
  }
  {
    TestBagWriter writer("short.bag", telvor_test::BagCompression::Lz4);
    writer.write("/tf_static", kTf, serializedBody(planarTransform("base_link", "laser", 0, 0, 0)));
    writer.write(kScanTopic, kScan, scanBody(1, 1, 0, "laser", beams({{100, 0, 1}})));
    writer.write(kScanTopic, kScan, shortScan);
  }
  {
    TestBagWriter writer("good.bag");
    writer.write(kScanTopic, kScan, scanBody(1, 1, 0, "laser", beams({{100, 0, 1}})));
  }
  std::ofstream("not_a.bag") << "no bag at all";
  std::ofstream("previous.csv") << "previous";
  QDir().mkdir("folder");

  struct Case {
    const char* why;
    const char* bag;
    const char* csv;
    std::string text;  // the whole text, or its start when it ends in "..."
  };
  const Case cases[] = {
      {"scans of another type only", "other.bag", "previous.csv",
       "No `/horizontal_laser_2d/scan` message found."},
      {"a scan shorter than its layout", "short.bag", "previous.csv",
       "A `/horizontal_laser_2d/scan` message is shorter than its layout: ..."},
      {"a missing bag", "missing.bag", "previous.csv", "rosbag::BagException, e.what()..."},
      {"not a bag", "not_a.bag", "previous.csv", "rosbag::BagException, e.what()..."},
      {"the csv folder is missing", "good.bag", "no_folder/points.csv",
       "Fail to open csv file for write: no_folder/points.csv"},
      {"the csv path is a folder", "good.bag", "folder", "Fail to open csv file for write: folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    LidarPointsCsvExporter exporter;
    EXPECT_FALSE(exporter.exportCsv(c.bag, c.csv));
    const std::string& text = c.text;
    if (text.size() > 3 && text.compare(text.size() - 3, 3, "...") == 0) {
      EXPECT_EQ(exporter.errorText.substr(0, text.size() - 3), text.substr(0, text.size() - 3));
      EXPECT_GT(exporter.errorText.size(), text.size() - 3);
    } else {
      EXPECT_EQ(exporter.errorText, text);
    }
    EXPECT_EQ(readText("previous.csv"), "previous");
  }
  EXPECT_EQ(QDir(".").entryList(QDir::Files),
            (QStringList{"good.bag", "not_a.bag", "other.bag", "previous.csv", "short.bag"}));
}

TEST(LidarPointsCsvExporter, RefusesToWriteOverTheBagOrItsSideFile) {
  {
    TestBagWriter writer("run.bag");
    writer.write(kScanTopic, kScan, scanBody(1, 1, 0, "laser", beams({{100, 0, 1}})));
  }
  const std::string bag = readText("run.bag");
  std::ofstream("run.lidar_aux") << "{}";
  const std::string absolute = QDir::current().absoluteFilePath("run.bag").toStdString();
  QFile::link("run.bag", "link.bag");
  for (const std::string& csv :
       {std::string("run.bag"), std::string("./run.bag"), absolute, std::string("link.bag"),
        std::string("run.lidar_aux"), std::string("./sub/../run.lidar_aux")}) {
    SCOPED_TRACE(csv);
    LidarPointsCsvExporter exporter;
    EXPECT_FALSE(exporter.exportCsv("run.bag", csv.c_str()));
    EXPECT_EQ(exporter.errorText,
              "Refused to write the csv file over the bag or its side file: " + csv);
  }
  // A side file that does not exist yet is refused all the same.
  QFile::remove("run.lidar_aux");
  LidarPointsCsvExporter exporter;
  EXPECT_FALSE(exporter.exportCsv("run.bag", "run.lidar_aux"));
  EXPECT_FALSE(QFile::exists("run.lidar_aux"));
  EXPECT_EQ(readText("run.bag"), bag);
}

}  // namespace
