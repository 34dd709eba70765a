// The open bag's file as the user meets it through the window: a file
// changed on disk after the load is told once, and every export that needs
// it fails with that reason instead of reporting success over messages it
// could not read; a file moved over the bag's path, or a deleted one, leaves
// the loaded bag readable as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QPushButton>
#include <cstdio>
#include <functional>
#include <string>

#include <geometry_msgs/PoseStamped.h>
#include <gtest/gtest.h>
#include <quor_msgs/quor_laser_scan.h>
#include <rosgraph_msgs/Log.h>
#include <tf2_msgs/TFMessage.h>

#include "dialogs/main_window_fixture.h"
#include "pages/bag_page.h"
#include "support/bag_file_records.h"
#include "support/log_capture.h"
#include "support/robot_recording.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_auxiliary_data.h"
#include "tools/lidar_bag_records.h"

namespace {

using telvor_test::BagCompression;

constexpr int kScans = 12;
const QString kChangedText =
    "The bag file run.bag changed on disk after it was loaded, so what is shown of it may be "
    "incomplete.\nLoad it again to see it as it is now.";

// Scan `k` of a robot standing at the origin; scans of another `seed` hit
// other points.
void writeScan(telvor_test::TestBagWriter& writer, int k, int seed) {
  using namespace telvor_test;
  // Beams all around, most of them ending inside the box around the robot.
  ScanLists lists;
  for (int beam = 0; beam < 60; ++beam) {
    lists.ranges.push_back(uint16_t(150 + (beam * 37 + k * 11 + seed * 53) % 600));
    lists.angles.push_back(int16_t(-32768 + beam * 1092));
    lists.times.push_back(0);
    lists.intensities.push_back(uint8_t(100 + beam));
  }
  writer.write("/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(),
               scanBody(uint32_t(k + 100 * seed), 10 + uint32_t(k), 0, "laser", lists));
}

void writeLaserTransform(telvor_test::TestBagWriter& writer) {
  writer.write(
      "/tf_static", telvor_test::layoutIdOf<tf2_msgs::TFMessage>(),
      telvor_test::serializedBody(telvor_test::planarTransform("base_link", "laser", 0, 0, 0)));
}

// The robot's laser at base_link, and `kScans` scans in chunks of a few
// scans.
void writeScanBag(const std::string& path, int seed,
                  BagCompression compression = BagCompression::None) {
  telvor_test::TestBagWriter writer(path, compression, 1200);
  writeLaserTransform(writer);
  for (int k = 0; k < kScans; ++k) {
    writeScan(writer, k, seed);
  }
}

// The same scans, each followed by a tracked pose (every pose after the
// first completes a navigation frame) and a /rosout line; the poses and
// lines of another `seed` differ.
void writeRobotBag(const std::string& path, int seed, BagCompression compression) {
  using namespace telvor_test;
  TestBagWriter writer(path, compression, 1200);
  writeLaserTransform(writer);
  for (int k = 0; k < kScans; ++k) {
    writeScan(writer, k, seed);
    geometry_msgs::PoseStamped pose;
    pose.header.seq = uint32_t(k);
    pose.header.frame_id = "map";
    pose.pose.position.x = 0.5 * k + seed;
    pose.pose.position.y = 0.25 * seed;
    pose.pose.orientation.w = 1.0;
    writer.write("/tracked_pose", layoutIdOf<geometry_msgs::PoseStamped>(), serializedBody(pose));
    rosgraph_msgs::Log log;
    log.header.seq = uint32_t(k);
    log.level = rosgraph_msgs::Log::INFO;
    log.name = "/planner";
    log.msg = "step " + std::to_string(k) + " of run " + std::to_string(seed);
    writer.write("/rosout", layoutIdOf<rosgraph_msgs::Log>(), serializedBody(log));
  }
}

// A time long past, so that any write after the load moves the file's time.
void setOldModificationTime(const char* path) {
  const timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0);
}

// Bytes inside the stored data of the bag's last chunk changed in place,
// its size and (old) time put back: only a chunk read from the file tells.
void changeLastChunkKeepingSizeAndTime(const char* path) {
  telvor_test::BagBytes bag = telvor_test::readBagBytes(path);
  const telvor_test::BagRecord chunk =
      telvor_test::recordsOfKind(telvor_test::bagRecords(bag), telvor_test::kBagOpChunk).back();
  for (uint64_t i = 0; i < 16; ++i) {
    bag[chunk.dataPosition() + chunk.dataLength / 2 + i] ^= 0x5a;
  }
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadWrite));
  ASSERT_EQ(file.write(reinterpret_cast<const char*>(bag.data()), qint64(bag.size())),
            qint64(bag.size()));
  file.close();
  setOldModificationTime(path);
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

struct BagFileFixture : telvor_test::MainWindowFixtureWith<telvor_test::EveryPageShown> {
  void load(const char* path) {
    if (model.bagMaps && model.bagMaps->lidarFrames.auxiliaryData().isModified()) {
      prompter.queueButton(prompter_buttons::kDiscard);
    }
    window->loadFile(QString::fromLatin1(path));
    ASSERT_TRUE(model.bagMaps);
    ASSERT_EQ(int(model.bagMaps->lidarFrames.count()), kScans);
    prompter.clear();
  }
  // Shows every lidar frame in turn, as stepping through them does, and
  // lets the window handle what it was told meanwhile.
  void stepThroughLidarFrames() {
    for (int i = 0; i < kScans; ++i) {
      model.setCurrentLidarFrameIndex(i);
      QCoreApplication::processEvents();
    }
  }
  void exportBaseLinkPoints(const QString& csv) {
    prompter.queueFileName(csv);
    action("exportBaseLinkLidarPointsAction")->trigger();
  }
  void exportAllLidarPoints(const QString& csv) {
    LidarAuxiliaryData& aux = model.bagMaps->lidarFrames.auxiliaryData();
    for (int frame = 0; frame < model.bagMaps->lidarFrames.count(); ++frame) {
      aux.setMsgMarkingState(frame, LidarAuxiliaryData::Ready);
    }
    prompter.queueFileName(csv);
    window->findChild<QAbstractButton*>("exportAllButton")->click();
  }
  BagPage* bagPage() const { return window->findChild<BagPage*>(); }
  // The snapshot of the current navigation frame with every topic it lists.
  void takeSnapshot(const QString& target) {
    prompter.queueDialog([](QDialog& dialog) {
      dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
      return dialog.result();
    });
    prompter.queueFileName(target);
    bagPage()->onFrameSnapshotButtonClicked();
  }
  void dumpRosout(const QString& target) {
    prompter.queueFileName(target);
    for (QAction* entry : bagPage()->moreActionsMenu()->actions()) {
      if (entry->text() == "Dump /rosout log...") {
        entry->trigger();
      }
    }
  }
  QStringList askedTexts() const {
    QStringList texts;
    for (const auto& question : prompter.asked()) {
      texts << question.title + ": " + question.text;
    }
    return texts;
  }
};

using MainWindowBagFileTest = BagFileFixture;

TEST_F(MainWindowBagFileTest, AFileChangedOnDiskIsToldOnceAndNoExportSucceedsOverIt) {
  const struct {
    const char* why;
    std::function<void()> change;
  } changes[] = {
      {"cut short", [] { ASSERT_EQ(truncate("run.bag", 2000), 0); }},
      {"overwritten in place by another bag",
       [] {
         writeScanBag("other.bag", 1);
         const QByteArray other = readBytes("other.bag");
         QFile file("run.bag");
         ASSERT_TRUE(file.open(QIODevice::ReadWrite));
         ASSERT_EQ(file.write(other), other.size());
         ASSERT_TRUE(file.resize(other.size()));
       }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.why);
    writeScanBag("run.bag", 0);
    setOldModificationTime("run.bag");
    load("run.bag");
    model.bagMaps->releaseCaches();
    c.change();

    stepThroughLidarFrames();
    stepThroughLidarFrames();
    EXPECT_EQ(askedTexts(), QStringList({"Bag file changed: " + kChangedText}));

    prompter.clear();
    exportBaseLinkPoints("base_link.csv");
    exportAllLidarPoints("all.csv");
    ASSERT_EQ(prompter.asked().size(), 4u) << askedTexts().join('\n').toStdString();
    EXPECT_EQ(askedTexts()[1], "Failed to dump: " + kChangedText);
    EXPECT_EQ(askedTexts()[3], "Export as CSV: " + kChangedText);
    EXPECT_FALSE(QFileInfo::exists("base_link.csv"));
    EXPECT_FALSE(QFileInfo::exists("all.csv"));
    QCoreApplication::processEvents();
    EXPECT_EQ(prompter.asked().size(), 4u) << "the change is told once";
    EXPECT_FALSE(askedTexts().join('\n').contains("successfully"));
  }
}

// Once the file changed, every large message of a frame shows empty: stepping
// through the frames says so once, not once for every message.
TEST_F(MainWindowBagFileTest, StepsAfterAChangeLogTheChangeOnceNotEveryMessage) {
  telvor_test::writeRobotRecording("run.bag", BagCompression::Lz4,
                                   telvor_test::smallRecordingOptions(20.0));
  setOldModificationTime("run.bag");
  window->loadFile(QStringLiteral("run.bag"));
  ASSERT_TRUE(model.bagMaps);
  const int frames = int(model.bagMaps->naviFrames().size());
  ASSERT_GT(frames, 100);
  model.bagMaps->releaseCaches();
  ASSERT_EQ(truncate("run.bag", 4000), 0);

  telvor_test::LogCapture log;
  for (int i = 0; i < frames; ++i) {
    model.setCurrentNaviFrameIndex(i);
    QCoreApplication::processEvents();
  }
  for (int i = 0; i < int(model.bagMaps->lidarFrames.count()); ++i) {
    model.setCurrentLidarFrameIndex(i);
    QCoreApplication::processEvents();
  }
  ASSERT_EQ(log.lines().size(), 1u) << [&] {
    std::string all;
    for (const std::string& line : log.lines()) {
      all += line;
    }
    return all;
  }();
  EXPECT_NE(log.lines()[0].find("run.bag changed on disk after it was loaded"), std::string::npos);
}

// The export is the first to read the changed file: it says why it failed,
// and the change is not told a second time.
TEST_F(MainWindowBagFileTest, AnExportThatFindsTheChangeTellsItAlone) {
  writeScanBag("run.bag", 0);
  setOldModificationTime("run.bag");
  load("run.bag");
  ASSERT_EQ(truncate("run.bag", 2000), 0);
  exportAllLidarPoints("all.csv");
  QCoreApplication::processEvents();
  EXPECT_EQ(askedTexts(), QStringList({"Export as CSV: *.csv", "Export as CSV: " + kChangedText}));
  stepThroughLidarFrames();
  EXPECT_EQ(prompter.asked().size(), 2u);
}

// The change shows only in the bytes of a chunk that Export All reads
// (size and time put back): the export finds it while it reads, says so
// and writes nothing.
TEST_F(MainWindowBagFileTest, ExportAllFailsOverAChangeOnlyItsReadsFind) {
  writeScanBag("run.bag", 0);
  setOldModificationTime("run.bag");
  load("run.bag");
  model.bagMaps->releaseCaches();
  changeLastChunkKeepingSizeAndTime("run.bag");
  ASSERT_TRUE(model.bagMaps->fileUnchanged()) << "size and time as loaded";

  exportAllLidarPoints("all.csv");
  QCoreApplication::processEvents();
  EXPECT_EQ(askedTexts(), QStringList({"Export as CSV: *.csv", "Export as CSV: " + kChangedText}));
  EXPECT_EQ(QDir::current().entryList({"all.csv*"}), QStringList());
  EXPECT_FALSE(model.bagMaps->fileUnchanged());
}

// The base_link export, the snapshot bag and the /rosout dump read the
// loaded file, whatever happened to its path.
TEST_F(MainWindowBagFileTest, ABagMovedOverThePathOrTheFileDeletedExportsTheLoadedBag) {
  const struct {
    const char* why;
    BagCompression compression;
    std::function<void()> change;
  } changes[] = {
      {"another bag moved over the path", BagCompression::Lz4,
       [] {
         writeRobotBag("other.bag", 1, BagCompression::Lz4);
         ASSERT_EQ(std::rename("other.bag", "run.bag"), 0);
       }},
      {"the file deleted", BagCompression::Bz2, [] { ASSERT_EQ(unlink("run.bag"), 0); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.why);
    writeRobotBag("run.bag", 0, c.compression);
    load("run.bag");
    ASSERT_GT(model.bagMaps->naviFrames().size(), 5u);
    model.setCurrentNaviFrameIndex(4);
    exportBaseLinkPoints("before.csv");
    takeSnapshot("before.bag");
    dumpRosout("before.log");
    const QByteArray points = readBytes("before.csv");
    const QByteArray snapshot = readBytes("before.bag");
    const QByteArray dump = readBytes("before.log");
    ASSERT_GT(points.count('\n'), 10) << "points to compare";
    ASSERT_EQ(telvor_test::TestBagReader("before.bag").records().size(), 1u) << "the frame's pose";
    ASSERT_TRUE(dump.contains("msg: step 11 of run 0\n")) << dump.toStdString();
    model.bagMaps->releaseCaches();

    c.change();
    stepThroughLidarFrames();
    exportBaseLinkPoints("after.csv");
    takeSnapshot("after.bag");
    dumpRosout("after.log");
    EXPECT_EQ(readBytes("after.csv"), points);
    EXPECT_EQ(readBytes("after.bag"), snapshot);
    EXPECT_EQ(readBytes("after.log"), dump);
    const QStringList asked = {"Export base_link lidar points...: CSV files(*.csv)",
                               "Select topics: ", "Save navi frame snapshot: ROS bag file (*.bag)",
                               "Dump /rosout: *.log"};
    EXPECT_EQ(askedTexts(), asked + asked);
    std::remove("run.bag");
  }
}

}  // namespace
