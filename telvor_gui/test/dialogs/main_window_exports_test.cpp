// The main window's File exports on the real window, offscreen, writing
// into the test's temporary working folder.

#include "dialogs/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QInputDialog>
#include <QLabel>
#include <QProgressDialog>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <quor_msgs/map_info.h>
#include <quor_msgs/map_msg.h>
#include <quor_msgs/quor_laser_scan.h>
#include <boost/make_shared.hpp>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "dialogs/main_window_fixture.h"
#include "graphics/status_notice.h"
#include "support/log_capture.h"
#include "support/map_grids.h"
#include "support/qt/closes_reaching.h"
#include "support/qt/progress_cancel_watch.h"
#include "support/qt/qt_printers.h"
#include "support/qt/temporary_working_folder.h"
#include "support/robot_recording.h"
#include "support/static_map_files.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_bag_records.h"

namespace {

using telvor_test::absolutePath;

constexpr int kYes = prompter_buttons::kYes;
constexpr int kNo = prompter_buttons::kNo;

// A map of 6 x 4 cells, free (grey 255) but for an occupied cell (grey 0)
// at the south-west corner, one at the north-east corner and an unknown
// cell (grey 128) in the middle of row 1.
boost::shared_ptr<quor_msgs::MapMsg> cornerMap() {
  return telvor_test::greyMapMsg({{0, 255, 255, 255, 255, 255},
                                  {255, 255, 128, 255, 255, 255},
                                  {255, 255, 255, 255, 255, 255},
                                  {255, 255, 255, 255, 255, 0}},
                                 0.05f);
}

boost::shared_ptr<quor_msgs::MapInfo> siteInfo() {
  auto info = boost::make_shared<quor_msgs::MapInfo>();
  info->name = "site";
  info->uid = "u-7";
  info->overlays = R"({"name": "site", "overlays": {"zones": []}})";
  return info;
}

QByteArray readBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<none>");
}

QString readText(const QString& path) {
  return QString::fromUtf8(readBytes(path));
}

// Grey levels of an image, row by row from the top.
std::vector<std::vector<int>> greyRows(const QImage& image) {
  std::vector<std::vector<int>> rows(size_t(image.height()));
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      rows[size_t(y)].push_back(qGray(image.pixel(x, y)));
  return rows;
}

// A bag of one scan in "laser" (at base_link) with beams straight ahead
// (angle 0) at 0.2 m and 2 m; `withScan` false leaves only the transform.
void writeScanBag(const QString& path, bool withScan = true) {
  using namespace telvor_test;
  TestBagWriter writer(path.toStdString());
  writer.write("/tf_static", layoutIdOf<tf2_msgs::TFMessage>(),
               serializedBody(planarTransform("base_link", "laser", 0, 0, 0)));
  if (withScan)
    writer.write("/horizontal_laser_2d/scan", layoutIdOf<quor_msgs::QuorLaserScan>(),
                 scanBody(1, 1, 0, "laser", ScanLists{{200, 2000}, {0, 0}, {0, 0}, {255, 51}}));
}

struct ExportsFixture : telvor_test::MainWindowFixture {
  // Chooses `kind` in the map kind question of Save Static Map, which must
  // offer `offered` first.
  void queueMapKind(const QString& kind, const QString& offered = QStringLiteral("Raw map")) {
    prompter.queueDialog([kind, offered](QDialog& dialog) {
      auto& input = static_cast<QInputDialog&>(dialog);
      EXPECT_EQ(input.windowTitle(), "Save Static Map As...");
      EXPECT_EQ(input.labelText(), "Map image kind:");
      EXPECT_FALSE(input.isComboBoxEditable());
      EXPECT_EQ(input.comboBoxItems(), QStringList({"Raw map", "Painted map"}));
      EXPECT_EQ(input.textValue(), offered);
      input.setTextValue(kind);
      input.accept();
      return int(QDialog::Accepted);
    });
  }
  void openBag(const QString& path) {
    sp<quor::BagMaps> bag = quor::BagMaps::create(path.toStdString());
    ASSERT_TRUE(bag);
    model.setBagMaps(bag);
  }
};

using MainWindowExportsTest = ExportsFixture;

TEST_F(MainWindowExportsTest, SaveStaticMapRefusesAMissingMap) {
  queueMapKind("Raw map");
  action("saveStaticMapAsAction")->trigger();
  EXPECT_EQ(lastAsked(), "Save Static Map As...: No raw static map available.");
  queueMapKind("Painted map");
  action("saveStaticMapAsAction")->trigger();
  EXPECT_EQ(lastAsked(), "Save Static Map As...: No painted static map available.");

  // A "/map" without a raw map: painted only, which is offered first.
  model.setStaticMap(cornerMap(), siteInfo(), nullptr);
  queueMapKind("Raw map", "Painted map");
  action("saveStaticMapAsAction")->trigger();
  EXPECT_EQ(lastAsked(), "Save Static Map As...: No raw static map available.");
  // Cancelling the kind question ends the action.
  const size_t asked = prompter.asked().size();
  action("saveStaticMapAsAction")->trigger();
  EXPECT_EQ(prompter.asked().size(), asked + 1);
  EXPECT_TRUE(QDir(".").entryList(QDir::Files).filter(".png").isEmpty());
}

TEST_F(MainWindowExportsTest, SaveStaticMapWritesThePairAndAsksBeforeReplacingTheImage) {
  model.setStaticMap(nullptr, siteInfo(), cornerMap());
  queueMapKind("Raw map");
  prompter.queueFileName("site");
  action("saveStaticMapAsAction")->trigger();
  ASSERT_TRUE(prompter.allAnswered());
  const auto& save = prompter.asked().back();
  EXPECT_EQ(save.title, "Save Static Map");
  EXPECT_EQ(save.text, "JSON map data files(*.json)");
  EXPECT_EQ(save.directory, ".");
  // The raw map carries its overlays; the image is north up.
  EXPECT_TRUE(readText("site.json").contains(R"("image": "site.png")"));
  EXPECT_TRUE(readText("site.json").contains(R"("overlays": {"zones": []})"));
  const std::vector<std::vector<int>> expected = {{255, 255, 255, 255, 255, 0},
                                                  {255, 255, 255, 255, 255, 255},
                                                  {255, 255, 128, 255, 255, 255},
                                                  {0, 255, 255, 255, 255, 255}};
  EXPECT_EQ(greyRows(QImage("site.png")), expected);
  EXPECT_EQ(notice(), "Wrote " + absolutePath("site.json") + " and " + absolutePath("site.png"));

  // The same name with ".json": the image exists, No keeps both files.
  const QString json = readText("site.json");
  QFile::remove("site.json");
  queueMapKind("Painted map");
  prompter.queueFileName("site.json");
  prompter.queueButton(kNo);
  action("saveStaticMapAsAction")->trigger();
  EXPECT_EQ(lastAsked(),
            "Save Static Map As...: site.png already exists.\n"
            "Do you want to replace it?");
  EXPECT_FALSE(QFileInfo::exists("site.json"));

  // Yes writes both; the painted map carries no overlays.
  queueMapKind("Painted map");
  prompter.queueFileName("site.json");
  prompter.queueButton(kYes);
  action("saveStaticMapAsAction")->trigger();
  EXPECT_TRUE(prompter.allAnswered());
  EXPECT_TRUE(readText("site.json").contains(R"("overlays": {})"))
      << readText("site.json").toStdString();
  EXPECT_NE(readText("site.json"), json);

  // A folder that does not exist.
  queueMapKind("Raw map");
  prompter.queueFileName("missing/site.json");
  action("saveStaticMapAsAction")->trigger();
  EXPECT_EQ(lastAsked(), "Save Static Map As...: Failed to save static map.");

  // A map without its map information cannot be written: no file at all.
  model.setStaticMap(cornerMap(), nullptr, nullptr);
  queueMapKind("Painted map", "Painted map");
  prompter.queueFileName("bare.json");
  action("saveStaticMapAsAction")->trigger();
  EXPECT_EQ(lastAsked(), "Save Static Map As...: Failed to save static map.");
  EXPECT_FALSE(QFileInfo::exists("bare.json"));
  EXPECT_FALSE(QFileInfo::exists("bare.png"));
}

// A recording's "/map" comes without a raw map; its "/map/info" names the
// map "map-1", version 3, overlays version 2. Saved, loaded and saved again,
// the map keeps that identity.
TEST_F(MainWindowExportsTest, SaveStaticMapOffersWhatCanBeSavedAndKeepsTheMapIdentity) {
  telvor_test::RecordingOptions options;
  options.seconds = 1.0;
  options.scanBeams = 10;
  options.mapSide = 40;
  options.highResCostmapSide = 10;
  options.lowResCostmapSide = 10;
  options.cloudPoints = 10;
  telvor_test::writeRobotRecording("run.bag", telvor_test::BagCompression::None, options);
  window->loadFile("run.bag");
  ASSERT_TRUE(model.bagMaps);
  const char* const identity = R"("uid": "map-1", "map_version": 3, "overlays_version": 2)";

  queueMapKind("Painted map", "Painted map");
  prompter.queueFileName("first.json");
  action("saveStaticMapAsAction")->trigger();
  ASSERT_TRUE(prompter.allAnswered());
  EXPECT_TRUE(readText("first.json").contains(identity)) << readText("first.json").toStdString();

  window->loadFile("first.json");
  ASSERT_FALSE(model.bagMaps);
  queueMapKind("Raw map");
  prompter.queueFileName("second.json");
  action("saveStaticMapAsAction")->trigger();
  ASSERT_TRUE(prompter.allAnswered());
  EXPECT_TRUE(readText("second.json").contains(identity)) << readText("second.json").toStdString();

  // A map file without an identity is saved with the empty defaults.
  telvor_test::writeTextFile("plain.json", R"({"image": "second.png", "resolution": 0.05,
      "origin": [0, 0, 0], "occupied_thresh": 65, "free_thresh": 196})");
  window->loadFile("plain.json");
  queueMapKind("Raw map");
  prompter.queueFileName("third.json");
  action("saveStaticMapAsAction")->trigger();
  EXPECT_TRUE(
      readText("third.json").contains(R"("uid": "", "map_version": 0, "overlays_version": 0)"))
      << readText("third.json").toStdString();
}

TEST_F(MainWindowExportsTest, BlackWhiteImageIsWhiteWhereTheRobotMayBe) {
  action("saveMapAsBlackWhiteImageAction")->trigger();
  EXPECT_EQ(lastAsked(), "Save as...: No map available.");

  // 40 x 12 cells, free but for lethal cells at two corners and an
  // unknown cell in the middle, beyond the inflation radius of both.
  telvor_test::GridRows rows(12, std::vector<uint8_t>(40, 255));
  rows[0][0] = 0;
  rows[11][39] = 0;
  rows[6][20] = 128;
  model.setStaticMap(telvor_test::greyMapMsg(rows, 0.05f), siteInfo(), nullptr);
  prompter.queueFileName("bw.png");
  action("saveMapAsBlackWhiteImageAction")->trigger();
  EXPECT_EQ(prompter.asked().back().title, "Save Map as Black/White Image");
  EXPECT_EQ(prompter.asked().back().text, "Image files(*.png)");
  // Lethal and unknown cells black, everything else (inflated cells too)
  // white; the top row is the map's last row.
  std::vector<std::vector<int>> expected(12, std::vector<int>(40, 255));
  expected[11][0] = 0;
  expected[0][39] = 0;
  expected[5][20] = 0;
  EXPECT_EQ(greyRows(QImage("bw.png")), expected);
  EXPECT_EQ(notice(), "Wrote " + absolutePath("bw.png"));

  prompter.queueFileName("missing/bw.png");
  action("saveMapAsBlackWhiteImageAction")->trigger();
  EXPECT_EQ(lastAsked(), "Save as...: Failed to save map image");
}

TEST_F(MainWindowExportsTest, TheWroteNoticeGoesAfterItsTimeAndWhenTheNextLoadBegins) {
  model.setStaticMap(cornerMap(), siteInfo(), nullptr);
  const QString wrote = "Wrote " + absolutePath("bw.png");
  auto save = [&] {
    prompter.queueFileName("bw.png");
    action("saveMapAsBlackWhiteImageAction")->trigger();
    ASSERT_EQ(notice(), wrote);
  };
  save();
  QLabel* label = statusNoticeLabel(window.get());
  auto* timer = label->findChild<QTimer*>(kStatusNoticeTimerName);
  ASSERT_NE(timer, nullptr);
  EXPECT_TRUE(timer->isActive());
  EXPECT_EQ(timer->interval(), kStatusNoticeSeconds * 1000);
  timer->start(0);  // its time is up
  EXPECT_TRUE(QTest::qWaitFor([&] { return notice().isEmpty(); }, 5000));
  EXPECT_EQ(label->text(), "");

  telvor_test::writeRobotRecording("run.bag", telvor_test::BagCompression::Lz4,
                                   telvor_test::smallRecordingOptions(2.0));
  telvor_test::writeGreyPng("m.png", 20, 10, std::vector<uint8_t>(200, 254));
  telvor_test::writeTextFile("m.json", R"({"image": "m.png", "resolution": 0.05,
      "origin": [0.0, 0.0, 0.0], "occupied_thresh": 65, "free_thresh": 196})");
  struct Case {
    const char* why;
    std::function<void()> load;
  };
  const Case cases[] = {
      {"a failed load", [&] { window->loadFile("missing.bag"); }},
      {"a cancelled load",
       [&] {
         onProgressDialog([](QProgressDialog* dialog) { dialog->cancel(); });
         window->loadFile("run.bag");
       }},
      {"a load", [&] { window->loadFile("m.json"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    save();
    c.load();
    EXPECT_EQ(notice(), "");
  }
}

TEST_F(MainWindowExportsTest, NoOutputReplacesTheOpenBag) {
  writeScanBag("run.bag");
  const QByteArray bagBytes = readBytes("run.bag");
  openBag(absolutePath("run.bag"));
  model.routerAtlas->setStaticMap(cornerMap());

  prompter.queueFileName(absolutePath("run.bag"));
  action("saveMapAsBlackWhiteImageAction")->trigger();
  EXPECT_EQ(lastAsked(), "Save as...: The open bag file cannot be replaced.");

  prompter.queueFileName("./run.bag");
  action("exportBaseLinkLidarPointsAction")->trigger();
  EXPECT_EQ(prompter.asked().back().title, "Failed to dump");
  EXPECT_TRUE(prompter.asked().back().text.startsWith(
      "Refused to write the csv file over the bag or its side file: "));
  EXPECT_EQ(readBytes("run.bag"), bagBytes);
}

TEST_F(MainWindowExportsTest, ObstacleMapExportNeedsAnObstacleMap) {
  action("exportObstacleMapAction")->trigger();
  EXPECT_EQ(lastAsked(), "Export Obstacle Map...: No obstacle map available.");

  // A high-resolution map alone opens the dialog with just that map.
  model.routerAtlas->setHighResCostmap(telvor_test::freeCostmapMsg(4, 3, 0.02f));
  QStringList offered;
  prompter.queueDialog([&](QDialog& dialog) {
    auto* maps = dialog.findChild<QComboBox*>("obstacleMapComboBox");
    for (int i = 0; i < maps->count(); ++i)
      offered << maps->itemText(i);
    dialog.reject();
    return int(QDialog::Rejected);
  });
  action("exportObstacleMapAction")->trigger();
  EXPECT_EQ(prompter.asked().back().title, "Export obstacle map");
  EXPECT_EQ(offered, QStringList({"High-resolution (2cm)"}));

  prompter.queueDialog([](QDialog& dialog) {
    dialog.accept();
    return int(QDialog::Accepted);
  });
  prompter.queueFileName("obstacles.png");
  action("exportObstacleMapAction")->trigger();
  ASSERT_GE(prompter.asked().size(), 2u);
  EXPECT_EQ(prompter.asked().end()[-2].title, "Export Obstacle Map");
  EXPECT_FALSE(prompter.asked().end()[-2].unanswered);
  EXPECT_EQ(QImage("obstacles.png").size(), QSize(4, 3));
  EXPECT_EQ(notice(), "Wrote " + absolutePath("obstacles.png"));
}

TEST_F(MainWindowExportsTest, LidarPointsOfTheOpenBagInBaseLink) {
  action("exportBaseLinkLidarPointsAction")->trigger();
  EXPECT_EQ(lastAsked(), "Export base_link lidar points...: No bag file open.");

  writeScanBag("run.bag");
  openBag("run.bag");
  prompter.queueFileName("points.csv");
  action("exportBaseLinkLidarPointsAction")->trigger();
  EXPECT_EQ(prompter.asked().back().title, "Export base_link lidar points...");
  EXPECT_EQ(prompter.asked().back().text, "CSV files(*.csv)");
  // The beam at 2 m lies outside the box around the robot.
  EXPECT_EQ(readText("points.csv"), "x,y,intensity\n0.200000, 0.000000, 1.000000\n");
  EXPECT_EQ(notice(), "Wrote " + absolutePath("points.csv"));

  // A folder that does not exist.
  prompter.queueFileName("missing/points.csv");
  action("exportBaseLinkLidarPointsAction")->trigger();
  EXPECT_EQ(lastAsked(), "Failed to dump: Fail to open csv file for write: missing/points.csv");

  // A bag without scans: the exporter's text, and no file.
  writeScanBag("empty.bag", false);
  openBag("empty.bag");
  prompter.queueFileName("none.csv");
  action("exportBaseLinkLidarPointsAction")->trigger();
  EXPECT_EQ(lastAsked(), "Failed to dump: No `/horizontal_laser_2d/scan` message found.");
  EXPECT_FALSE(QFileInfo::exists("none.csv"));
}

// Each export cancelled from its progress dialog, at its first report and,
// for the images, at the report that ends the write: the export stops at the
// report it is cancelled at (the bar moves no further), the file at the
// target stays as it was, no other file is left beside it, and nothing more
// is said.
TEST_F(MainWindowExportsTest, ACancelledExportLeavesTheTargetAsItWas) {
  writeScanBag("run.bag");
  const auto maps = [](ExportsFixture& f) {
    f.model.setStaticMap(cornerMap(), siteInfo(), nullptr);
    f.model.routerAtlas->setLowResCostmap(telvor_test::freeCostmapMsg(4, 3, 0.05f));
  };
  const auto obstacleMap = [maps](ExportsFixture& f) {
    maps(f);
    f.prompter.queueDialog([](QDialog& dialog) {
      dialog.accept();
      return int(QDialog::Accepted);
    });
  };
  // The bar's value at which the export is cancelled: its first report
  // (for the black-and-white map, whose picture is too small to report,
  // that is in the encoding), or the end of the write.
  constexpr int kFirstReport = 0;
  constexpr int kWritten = 1000;
  struct Case {
    const char* action;
    const char* target;                            // the name given to the save dialog
    std::function<void(ExportsFixture&)> prepare;  // the model, and the answers before the name
    int cancelAt;
  };
  const Case cases[] = {
      {"saveMapAsBlackWhiteImageAction", "bw.png", maps, kFirstReport},
      {"saveMapAsBlackWhiteImageAction", "bw.png", maps, kWritten},
      {"saveStaticMapAsAction", "site.json",
       [maps](ExportsFixture& f) {
         maps(f);
         f.queueMapKind("Painted map", "Painted map");
       },
       kFirstReport},
      {"exportObstacleMapAction", "obstacles.png", obstacleMap, kFirstReport},
      {"exportObstacleMapAction", "obstacles.png", obstacleMap, kWritten},
      {"exportBaseLinkLidarPointsAction", "points.csv",
       [](ExportsFixture& f) { f.openBag("run.bag"); }, kFirstReport},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.action << ", cancelled at " << c.cancelAt);
    telvor_test::writeTextFile(c.target, "an earlier export\n");
    prompter.clear();
    c.prepare(*this);
    prompter.queueFileName(c.target);
    const QStringList before = QDir::current().entryList(QDir::Files);
    {
      const telvor_test::LogCapture log;
      telvor_test::ProgressCancelWatch watch(window.get(), [&c](const QProgressDialog& dialog) {
        return dialog.value() >= c.cancelAt;
      });
      action(c.action)->trigger();
      EXPECT_TRUE(watch.cancelled()) << lastAsked().toStdString();
      EXPECT_EQ(watch.barAfterCancel(), std::vector<int>());
      // Nor did it report again without moving the bar.
      for (const std::string& line : log.lines())
        EXPECT_EQ(line.find("after it was cancelled"), std::string::npos) << line;
    }
    EXPECT_TRUE(prompter.allAnswered());
    for (const auto& question : prompter.asked()) {
      EXPECT_NE(question.kind, telvor_test::ScriptedPrompter::Kind::MessageBox)
          << question.title.toStdString() << ": " << question.text.toStdString();
    }
    EXPECT_EQ(readText(c.target), "an earlier export\n");
    EXPECT_EQ(QDir::current().entryList(QDir::Files), before);
  }
}

// Closing the window while an export runs: the window leaves the screen at
// once, the close waits for the export, which is cancelled, and then closes
// the window.
TEST_F(MainWindowExportsTest, ClosingTheWindowDuringAnExportCancelsItAndThenCloses) {
  window->show();
  model.setStaticMap(cornerMap(), siteInfo(), nullptr);
  telvor_test::writeTextFile("bw.png", "an earlier export\n");
  prompter.queueFileName("bw.png");
  telvor_test::ClosesReaching closes(window.get());
  bool shown = true;
  int closedDuringTheExport = -1;
  onProgressDialog([&](QProgressDialog*) {
    window->close();
    shown = window->isVisible();
    closedDuringTheExport = closes.count;
  });
  action("saveMapAsBlackWhiteImageAction")->trigger();
  EXPECT_FALSE(shown) << "the window stayed on screen while the export ended";
  EXPECT_EQ(closedDuringTheExport, 0) << "closed while the export still ran";
  EXPECT_EQ(readText("bw.png"), "an earlier export\n");
  EXPECT_TRUE(QTest::qWaitFor([&closes] { return closes.count == 1; }, 2000)) << "never closed";
}

}  // namespace
