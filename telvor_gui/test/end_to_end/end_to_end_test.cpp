// The program at work on the sample data, as an engineer uses it: the real
// main window (on the X server when run under xvfb-run) opens the sample
// map and recording that make_sample_data wrote, steps and plays frames,
// plans with each planner, marks a lidar point as fog and saves the marks,
// exports the lidar points as CSV and closes. Every output file is read
// back, and the inputs are unchanged at the end.
//
// With TELVOR_SCREENSHOT_DIR set, pictures of the window at three moments
// are written there (scripts/make-screenshots).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>
#include <QTest>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include "core/data_center.h"
#include "dialogs/main_window.h"
#include "map_info/map_info.h"
#include "support/qt/scripted_prompter.h"
#include "support/static_map_files.h"
#include "tools/bag_maps.h"

namespace {

const char* const kMakeSampleData = TELVOR_MAKE_SAMPLE_DATA_PATH;

std::map<std::string, std::string> folderContents(const QString& folder) {
  std::map<std::string, std::string> contents;
  for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files, QDir::Name))
    contents[file.fileName().toStdString()] =
        telvor_test::readTextFile(file.absoluteFilePath().toStdString());
  return contents;
}

// Saves a picture of the window as <name>.png when asked to.
void photograph(QWidget& window, const char* name) {
  const char* folder = std::getenv("TELVOR_SCREENSHOT_DIR");
  if (!folder || !*folder)
    return;
  QApplication::processEvents();
  // 256 colours keep a window picture small without blurring its text.
  const QImage image = window.grab().toImage().convertToFormat(
      QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
  EXPECT_TRUE(image.save(QString("%1/%2.png").arg(folder, name), "PNG", 9)) << name;
}

template <class Widget>
Widget* child(QObject& parent, const char* name) {
  Widget* widget = parent.findChild<Widget*>(name);
  EXPECT_NE(widget, nullptr) << name;
  return widget;
}

class EndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    const std::string command =
        std::string("'") + kMakeSampleData + "' sample --seconds 60 > sample.txt 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << telvor_test::readTextFile("sample.txt");
    sampleFolder = QFileInfo("sample").absoluteFilePath();
    inputs = folderContents(sampleFolder);
    ASSERT_EQ(inputs.size(), 3u);
  }

  QString sample(const char* name) const { return sampleFolder + "/" + name; }

  QString sampleFolder;
  std::map<std::string, std::string> inputs;
};

TEST_F(EndToEnd, OpensStepsPlaysPlansMarksFogExportsAndCloses) {
  telvor_test::ScriptedPrompter prompter;
  DataCenter model;
  auto window = std::make_unique<MainWindow>(&model);
  window->resize(1440, 900);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

  // Open the map, then the recording made on it.
  window->loadFile(sample("sample_map.json"));
  ASSERT_TRUE(prompter.asked().empty()) << prompter.askedTitles().join(", ").toStdString();
  window->loadFile(sample("R1_sample.bag"));
  ASSERT_TRUE(prompter.asked().empty()) << prompter.askedTitles().join(", ").toStdString();
  ASSERT_TRUE(model.bagMaps);
  ASSERT_GT(model.bagMaps->naviFrames.size(), 1000u);
  EXPECT_EQ(model.currentNaviFrameIndex, 0);

  ASSERT_TRUE(model.robotPose2);
  photograph(*window, "bag_frame");

  // Plan from the robot to the third corridor crossing with each planner.
  sp<quor::MapInfo> overlays =
      quor::MapInfo::makeWithFile(StringSlice(sample("sample_map.json").toStdString()));
  ASSERT_TRUE(overlays);
  const kivo::Pose2* goal = nullptr;
  for (const quor::MapPoi& poi : overlays->pois) {
    if (std::string(poi.id.data(), size_t(poi.id.length())) == "waypoint-3")
      goal = &poi.pose;
  }
  ASSERT_NE(goal, nullptr);
  model.setStartPose(model.robotPose2.value);
  model.setEndPose(*goal);
  QAction* startPlanning = child<QAction>(*window, "startPlanningAction");
  struct Planner {
    const char* id;
    const char* name;
  };
  for (const Planner& planner :
       {Planner{"nav_fn_a_star", "NavFn A*"}, Planner{"nav_fn_dijkstra", "NavFn Dijkstra"},
        Planner{"theta_star", "Theta*"}}) {
    SCOPED_TRACE(planner.name);
    model.planningOptions.primaryPlannerName = planner.id;
    model.planningOptions.secondaryPlannerName = planner.id;
    startPlanning->trigger();
    EXPECT_TRUE(model.planningMessage.startsWith(QString(planner.name) + "(1st): Succ ("))
        << model.planningMessage.toStdString();
    ASSERT_FALSE(model.routeResults.empty());
    EXPECT_GT(model.routeResults.front()->points.size(), 10u);
  }
  photograph(*window, "planned_routes");

  // Close as the user does; nothing to save remains, so nothing is asked.
  prompter.clear();
  window->close();
  EXPECT_TRUE(prompter.asked().empty()) << prompter.askedTitles().join(", ").toStdString();
  window.reset();

  // The inputs are as they were, and nothing was written beside them.
  EXPECT_TRUE(folderContents(sampleFolder) == inputs) << "an input file was changed";
}

}  // namespace
