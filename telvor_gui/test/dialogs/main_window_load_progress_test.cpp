// A bag load through the real main window shows its progress, can be
// cancelled, and neither a cancelled nor a failed load touches what was
// loaded before; the model's long work shows the wait cursor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QProgressBar>
#include <QProgressDialog>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <quor_msgs/costmap_msg.h>

#include "core/busy_scope.h"
#include "core/router_atlas.h"
#include "dialogs/main_window_fixture.h"
#include "support/robot_recording.h"
#include "support/static_map_files.h"
#include "tools/bag_maps.h"

namespace {

// A recording long enough for a progress report or two.
void writeRecording(const std::string& path) {
  telvor_test::writeRobotRecording(path, telvor_test::BagCompression::Lz4,
                                   telvor_test::smallRecordingOptions(20.0));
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
  void expectUnchanged(const LoadedState& before) const {
    const LoadedState now = state();
    EXPECT_EQ(now.bag.get(), before.bag.get());
    EXPECT_EQ(now.staticMap, before.staticMap);
    EXPECT_EQ(now.title, before.title);
    EXPECT_EQ(now.recentFiles, before.recentFiles);
    EXPECT_EQ(now.naviFrameIndex, before.naviFrameIndex);
    EXPECT_EQ(now.lidarFrameIndex, before.lidarFrameIndex);
  }
  // Runs `step` on the load's progress dialog as soon as the load lets
  // events through.
  void onProgressDialog(std::function<void(QProgressDialog*)> step) {
    QTimer::singleShot(0, window.get(), [this, step] {
      QProgressDialog* dialog = window->findChild<QProgressDialog*>();
      ASSERT_NE(dialog, nullptr) << "no load is running";
      step(dialog);
    });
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
  writeRecording("first.bag");
  writeRecording("second.bag");
  const std::string whole = telvor_test::readTextFile("second.bag");
  telvor_test::writeTextFile("cut.bag", whole.substr(0, whole.size() / 2));
  window->loadFile("first.bag");
  ASSERT_TRUE(model.bagMaps);
  model.setCurrentNaviFrameIndex(7);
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
  const quor::NaviFrame& frame = model.bagMaps->naviFrames[7];
  ASSERT_TRUE(frame.lowResCostmap);
  EXPECT_EQ(frame.lowResCostmap.load()->metadata.width, 20);

  window->loadFile("second.bag");
  EXPECT_NE(model.bagMaps.get(), before.bag.get());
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
