// The open bag's file as the user meets it through the window: a file
// changed on disk after the load is told once, and every export that needs
// it fails with that reason instead of reporting success over messages it
// could not read; a file moved over the bag's path, or a deleted one, leaves
// the loaded bag readable as it was.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <string>

#include <gtest/gtest.h>
#include <quor_msgs/quor_laser_scan.h>
#include <tf2_msgs/TFMessage.h>

#include "dialogs/main_window_fixture.h"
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

// A robot standing at the origin, its laser at base_link, and `kScans`
// scans in chunks of a few scans; scans of another `seed` hit other points.
void writeScanBag(const std::string& path, int seed,
                  BagCompression compression = BagCompression::None) {
  using namespace telvor_test;
  TestBagWriter writer(path, compression, 1200);
  writer.write("/tf_static", layoutIdOf<tf2_msgs::TFMessage>(),
               serializedBody(planarTransform("base_link", "laser", 0, 0, 0)));
  for (int k = 0; k < kScans; ++k) {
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
}

// A time long past, so that any write after the load moves the file's time.
void setOldModificationTime(const char* path) {
  const timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path, times, 0), 0);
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
    for (const LidarFrame& frame : model.bagMaps->lidarFrames.frames()) {
      aux.setMsgMarkingState(int(frame.seq), LidarAuxiliaryData::Ready);
    }
    prompter.queueFileName(csv);
    window->findChild<QAbstractButton*>("exportAllButton")->click();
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
  const int frames = int(model.bagMaps->naviFrames.size());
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

TEST_F(MainWindowBagFileTest, ABagMovedOverThePathOrTheFileDeletedExportsTheLoadedBag) {
  const struct {
    const char* why;
    BagCompression compression;
    std::function<void()> change;
  } changes[] = {
      {"another bag moved over the path", BagCompression::Lz4,
       [] {
         writeScanBag("other.bag", 1, BagCompression::Lz4);
         ASSERT_EQ(std::rename("other.bag", "run.bag"), 0);
       }},
      {"the file deleted", BagCompression::Bz2, [] { ASSERT_EQ(unlink("run.bag"), 0); }},
  };
  for (const auto& c : changes) {
    SCOPED_TRACE(c.why);
    writeScanBag("run.bag", 0, c.compression);
    load("run.bag");
    exportBaseLinkPoints("before.csv");
    const QByteArray before = readBytes("before.csv");
    ASSERT_GT(before.count('\n'), 10) << "points to compare";
    model.bagMaps->releaseCaches();

    c.change();
    stepThroughLidarFrames();
    exportBaseLinkPoints("after.csv");
    EXPECT_EQ(readBytes("after.csv"), before);
    EXPECT_EQ(askedTexts(), QStringList({"Export base_link lidar points...: CSV files(*.csv)",
                                         "Export base_link lidar points...: CSV files(*.csv)"}));
    std::remove("run.bag");
  }
}

}  // namespace
