// A bag load through the real main window shows its progress, can be
// cancelled, and neither a cancelled nor a failed load touches what was
// loaded before; while it runs only its dialog takes input, but the window
// can be closed; the boxes after it are alone on screen. The model's long
// work shows the wait cursor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPainter>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <quor_msgs/costmap_msg.h>

#include "core/busy_scope.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "dialogs/load_progress_dialog.h"
#include "dialogs/main_window_fixture.h"
#include "support/bag_file_records.h"
#include "support/bulk_bags.h"
#include "support/log_capture.h"
#include "support/process_files.h"
#include "support/qt/closes_reaching.h"
#include "support/qt/mouse_events.h"
#include "support/robot_recording.h"
#include "support/static_map_files.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lazy_message.h"
#include "tools/navi_frame.h"

namespace {

// A recording long enough for a progress report or two.
void writeRecording(const std::string& path) {
  telvor_test::writeRobotRecording(path, telvor_test::BagCompression::Lz4,
                                   telvor_test::smallRecordingOptions(20.0));
}

int visibleProgressDialogs() {
  int count = 0;
  for (QWidget* widget : QApplication::topLevelWidgets())
    count += qobject_cast<QProgressDialog*>(widget) != nullptr && widget->isVisible() ? 1 : 0;
  return count;
}

// Waits for the dialog to show, as it does once a load runs past its
// show delay.
void waitUntilShown(QProgressDialog* dialog) {
  ASSERT_TRUE(QTest::qWaitFor([dialog] { return dialog->isVisible(); }, 5000));
}

// What a load must leave alone when it does not complete.
struct LoadedState {
  sp<quor::BagMaps> bag;
  quor_msgs::MapMsgConstPtr staticMap;
  QString title;
  QStringList recentFiles;
  int naviFrameIndex;
  int lidarFrameIndex;
};

struct MainWindowLoadProgress : telvor_test::MainWindowFixture {
  LoadedState state() const {
    return {model.bagMaps,     model.routerAtlas->staticMap(), window->windowTitle(),
            model.recentFiles, model.currentNaviFrameIndex,    model.currentLidarFrameIndex};
  }
  // A load ended by a close of the window does not show its frame again.
  void expectUnchanged(const LoadedState& before, bool frameShownAgain = true) const {
    const LoadedState now = state();
    EXPECT_EQ(now.bag.get(), before.bag.get());
    EXPECT_EQ(now.title, before.title);
    EXPECT_EQ(now.recentFiles, before.recentFiles);
    if (frameShownAgain) {
      EXPECT_EQ(now.staticMap, before.staticMap);
      EXPECT_EQ(now.naviFrameIndex, before.naviFrameIndex);
      EXPECT_EQ(now.lidarFrameIndex, before.lidarFrameIndex);
    }
  }

  // "first.bag" loaded at its seventh frame, beside a sound "second.bag" and
  // "cut.bag", its first half.
  void showSeventhFrameBesideTwoBags() {
    writeRecording("first.bag");
    writeRecording("second.bag");
    const std::string whole = telvor_test::readTextFile("second.bag");
    telvor_test::writeTextFile("cut.bag", whole.substr(0, whole.size() / 2));
    window->loadFile("first.bag");
    ASSERT_TRUE(model.bagMaps);
    model.setCurrentNaviFrameIndex(7);
  }
};

TEST_F(MainWindowLoadProgress, CompletedLoadRunsTheProgressToItsEnd) {
  writeRecording("run.bag");
  std::vector<int> values;
  int maximum = 0;
  onProgressDialog([&](QProgressDialog* dialog) {
    maximum = dialog->maximum();
    QObject::connect(dialog->findChild<QProgressBar*>(), &QProgressBar::valueChanged,
                     [&](int value) { values.push_back(value); });
  });
  window->loadFile("run.bag");
  ASSERT_TRUE(model.bagMaps);
  ASSERT_FALSE(values.empty()) << "the window kept its events going during the load";
  EXPECT_EQ(values.back(), maximum);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));
  EXPECT_EQ(window->findChild<QProgressDialog*>(), nullptr) << "gone with the load";
}

TEST_F(MainWindowLoadProgress, CancelledAndFailedLoadsLeaveThePreviousBagAsItWas) {
  ASSERT_NO_FATAL_FAILURE(showSeventhFrameBesideTwoBags());
  const LoadedState before = state();
  ASSERT_EQ(before.naviFrameIndex, 7);
  prompter.clear();

  {
    SCOPED_TRACE("cancelled");
    onProgressDialog([](QProgressDialog* dialog) { dialog->cancel(); });
    window->loadFile("second.bag");
    expectUnchanged(before);
    EXPECT_TRUE(prompter.asked().empty()) << "a cancelled load says nothing";
  }
  {
    SCOPED_TRACE("failed");
    window->loadFile("cut.bag");
    expectUnchanged(before);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_TRUE(lastAsked().startsWith("Load Map: Failed to open bag file: cut.bag.\n"));
  }
  // The bag kept is whole: its frames still load their messages.
  const quor::NaviFrame& frame = model.bagMaps->naviFrames().frame(7);
  ASSERT_TRUE(frame.lowResCostmap);
  EXPECT_EQ(frame.lowResCostmap.load()->metadata.width, 20);

  window->loadFile("second.bag");
  EXPECT_NE(model.bagMaps.get(), before.bag.get());
}

// The scene as the map view shows it, drawn into a picture.
QImage scenePicture(QGraphicsScene& scene) {
  const QRectF shown = scene.itemsBoundingRect();
  QImage picture(640, 640, QImage::Format_ARGB32);
  picture.fill(Qt::white);
  QPainter painter(&picture);
  scene.render(&painter, QRectF(picture.rect()), shown);
  painter.end();
  return picture;
}

// A bag replaced by another is held at full size only once: before the new
// bag is read, the shown frame lets go of its large messages (nothing holds
// them decoded, so their pictures and costmaps are gone too). A load that
// fails or is cancelled shows that frame again, as it was.
TEST_F(MainWindowLoadProgress, AReplacingLoadLetsGoOfTheShownFrameUntilItFails) {
  ASSERT_NO_FATAL_FAILURE(showSeventhFrameBesideTwoBags());
  const quor::LazyMessage<quor_msgs::CostmapMsg> shownCostmap =
      model.currentNaviFrame()->lowResCostmap;
  ASSERT_TRUE(shownCostmap);
  ASSERT_TRUE(shownCostmap.isLoaded()) << "the shown frame draws its costmap";
  const std::weak_ptr<const quor::Costmap2D> shownObstacles =
      model.routerAtlas->lowResObstacleCostmap();
  ASSERT_FALSE(shownObstacles.expired());
  const LoadedState before = state();
  const QImage picture = scenePicture(*scene());

  struct Case {
    const char* name;
    const char* file;
    bool cancelled;  // at the first report, else the file fails to load
  };
  for (const Case& c : {Case{"cancelled", "second.bag", true}, Case{"failed", "cut.bag", false}}) {
    SCOPED_TRACE(c.name);
    bool heldDuringLoad = true;
    if (c.cancelled) {
      onProgressDialog([&](QProgressDialog* dialog) {
        heldDuringLoad = shownCostmap.isLoaded() || !shownObstacles.expired();
        dialog->cancel();
      });
    }
    window->loadFile(c.file);
    if (c.cancelled) {
      EXPECT_FALSE(heldDuringLoad) << "the replaced bag's shown costmap was held during the load";
    }
    expectUnchanged(before);
    EXPECT_TRUE(shownCostmap.isLoaded()) << "the frame is not shown again";
    EXPECT_EQ(scenePicture(*scene()), picture) << "the map view shows the frame otherwise";
  }
}

TEST_F(MainWindowLoadProgress, ABoxAfterALoadIsAloneOnScreenAndTakesTheClick) {
  window->show();
  std::mt19937 random(49);
  std::string noise(5000, '\0');
  for (char& byte : noise)
    byte = char(random());
  telvor_test::writeTextFile("noise.bag", noise);
  writeRecording("late.bag");
  telvor_test::BagBytes late = telvor_test::readBagBytes("late.bag");
  const std::string damage = telvor_test::damageChunkMessageHeader(
      late, telvor_test::recordOfKind(late, telvor_test::kBagOpChunk));
  telvor_test::writeBagBytes("late.bag", late);
  telvor_test::writeBagWithoutFrames("plain.bag", false);
  telvor_test::writeBagWithoutFrames("odd.bag", true);

  struct Case {
    const char* why;
    const char* path;
    bool failsAfterTheDialogShowed;
    QString box;  // "title: text", or its start
  };
  const Case cases[] = {
      {"failing at once", "noise.bag", false, "Load Map: Failed to open bag file: noise.bag.\n"},
      {"failing after the dialog showed", "late.bag", true,
       "Load Map: Failed to open bag file: late.bag.\n" + QString::fromStdString(damage)},
      {"without frames", "plain.bag", false,
       "Load Map: No navi or lidar frame data loaded from bag file: plain.bag"},
      {"with topics in no known layout", "odd.bag", false,
       "WARNING: Incompatible message format: Message in incompatible format encountered in the "
       "following topics:\n/path"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    prompter.clear();
    bool clicked = false;
    prompter.queueShownBox([&clicked](QMessageBox& box) {
      // Time for the progress dialog's show timer to fire, were it alive.
      QTest::qWait(LoadProgressDialog::kShowAfterMs + 200);
      EXPECT_EQ(visibleProgressDialogs(), 0);
      EXPECT_EQ(QApplication::activeModalWidget(), &box);
      telvor_test::clickThroughWindow(box.button(QMessageBox::Ok));
      clicked = !box.isVisible();
    });
    if (c.failsAfterTheDialogShowed)
      onProgressDialog(waitUntilShown);
    window->loadFile(c.path);
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_TRUE(lastAsked().startsWith(c.box)) << lastAsked().toStdString();
    EXPECT_TRUE(clicked) << "the box's OK did not take the click";
  }
}

TEST_F(MainWindowLoadProgress, WhileItsDialogShowsOnlyTheDialogTakesInput) {
  window->show();
  writeRecording("run.bag");
  QWidget* loadButton =
      window->findChild<QToolBar*>("toolBar")->widgetForAction(action("loadMapAction"));
  ASSERT_NE(loadButton, nullptr);
  bool cancelled = false;
  onProgressDialog([&](QProgressDialog* dialog) {
    waitUntilShown(dialog);
    // Not modal: a window a modal dialog blocks never hears the user close
    // it.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    telvor_test::clickThroughWindow(loadButton);
    telvor_test::clickThroughWindow(dialog->findChild<QPushButton*>());
    cancelled = dialog->wasCanceled();
  });
  window->loadFile("run.bag");
  EXPECT_TRUE(prompter.asked().empty())
      << "the tool bar took the click: " << lastAsked().toStdString();
  EXPECT_TRUE(cancelled) << "Cancel did not take the click";
  EXPECT_FALSE(model.bagMaps);
}

TEST_F(MainWindowLoadProgress, ClosingTheWindowDuringALoadEndsTheLoadAndClosesTheWindow) {
  writeRecording("first.bag");
  writeRecording("second.bag");
  window->show();
  window->loadFile("first.bag");
  ASSERT_TRUE(model.bagMaps);
  const LoadedState before = state();
  telvor_test::ClosesReaching closes(window.get());
  bool cancelled = false;
  bool shownAfterTheClose = true;
  int closedDuringTheLoad = -1;
  onProgressDialog([&](QProgressDialog* dialog) {
    waitUntilShown(dialog);
    // The close as the window system hands it to the window.
    QCloseEvent close;
    QApplication::sendEvent(window->windowHandle(), &close);
    cancelled = dialog->wasCanceled();
    shownAfterTheClose = window->isVisible();
    closedDuringTheLoad = closes.count;
  });
  window->loadFile("second.bag");
  EXPECT_TRUE(cancelled) << "the load went on";
  EXPECT_FALSE(shownAfterTheClose) << "the window stayed on screen while the load ended";
  EXPECT_EQ(closedDuringTheLoad, 0) << "closed while the load was still running";
  EXPECT_TRUE(QTest::qWaitFor([&closes] { return closes.count == 1; }, 5000)) << "never closed";
  expectUnchanged(before, false);
  EXPECT_EQ(window->findChild<QProgressDialog*>(), nullptr);
  EXPECT_TRUE(prompter.asked().empty());
}

// Closed while rosbag reads the index of a bag of many connections, which
// it does in one call of a good part of a second, the load cuts that call
// short: nothing of the load is left running once it has returned, and
// what was loaded stays as it was.
TEST_F(MainWindowLoadProgress, ClosingTheWindowWhileRosbagOpensTheBagCutsTheOpenShort) {
  writeRecording("first.bag");
  telvor_test::writeManyTopicsBag("topics.bag", 30000);
  window->show();
  window->loadFile("first.bag");
  ASSERT_TRUE(model.bagMaps);
  const LoadedState before = state();
  const QStringList files = QDir::current().entryList(QDir::Files);
  const size_t threads = telvor_test::threadCount();
  telvor_test::LogCapture log(kivo::kLogInfo);
  bool closed = false;
  bool shownAfterTheClose = true;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (closed || !telvor_test::openedByRosbag("topics.bag"))
      return;
    closed = true;
    QCloseEvent close;
    QApplication::sendEvent(window->windowHandle(), &close);
    shownAfterTheClose = window->isVisible();
  });
  closer.start();
  window->loadFile("topics.bag");
  closer.stop();
  ASSERT_TRUE(closed) << "rosbag never opened the bag";
  EXPECT_FALSE(shownAfterTheClose);
  std::string logged;
  for (const std::string& line : log.lines())
    logged += line;
  EXPECT_NE(logged.find("topics.bag: a stop cut rosbag's open short"), std::string::npos)
      << logged;
  EXPECT_EQ(telvor_test::threadCount(), threads);
  expectUnchanged(before, false);
  EXPECT_EQ(QDir::current().entryList(QDir::Files), files);
}

TEST_F(MainWindowLoadProgress, PlanningShowsTheWaitCursorWhileItRuns) {
  std::vector<bool> waitingWhileEnded;
  QObject::connect(&model, &DataCenter::routePlanningEnded, [&] {
    const QCursor* cursor = QApplication::overrideCursor();
    waitingWhileEnded.push_back(cursor && cursor->shape() == Qt::WaitCursor);
  });
  // Refused at once (no static map), but inside the run all the same.
  model.planRoute();
  ASSERT_EQ(waitingWhileEnded.size(), 1u);
  EXPECT_TRUE(waitingWhileEnded[0]);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr) << "restored after the run";
}

TEST_F(MainWindowLoadProgress, ExportsShowTheWaitCursorWhileTheyWrite) {
  telvor_test::writeGreyPng("m.png", 20, 10, std::vector<uint8_t>(200, 254));
  telvor_test::writeTextFile("m.json", R"({"image": "m.png", "resolution": 0.05,
      "origin": [0.0, 0.0, 0.0], "occupied_thresh": 65, "free_thresh": 196})");
  window->loadFile("m.json");
  ASSERT_TRUE(model.routerAtlas->staticMap());
  static std::vector<bool> indicated;
  indicated.clear();
  BusyScope::setIndicator([](bool busy) { indicated.push_back(busy); });
  prompter.queueFileName(QStringLiteral("bw.png"));
  action("saveMapAsBlackWhiteImageAction")->trigger();
  BusyScope::setIndicator(nullptr);
  EXPECT_TRUE(QFile::exists("bw.png")) << lastAsked().toStdString();
  EXPECT_EQ(indicated, (std::vector<bool>{true, false}));
}

}  // namespace
