// The long tools of the main window on a whole site, each through the
// window's action and as the library call alone:
// - the dynamic waiting pose on a 4000 x 4000 obstacle map (the window adds
//   the question, the atlas lookup and the marker);
// - the base_link lidar points CSV of a bag of 2,000 scans of 1,000 beams
//   (the window adds the file question and the checks).
// The narrow passage search has its own benchmark beside the dialog.
//
// Runs on the offscreen platform in a temporary folder of its own.
// Deterministic inputs.

#include <benchmark/benchmark.h>
#include <QAction>
#include <QDir>
#include <QTemporaryDir>

#include <quor_msgs/costmap_msg.h>
#include <quor_msgs/quor_laser_scan.h>
#include <boost/make_shared.hpp>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "collision/dynamic_waiting_pose_finder.h"
#include "core/data_center.h"
#include "core/prompter.h"
#include "core/router_atlas.h"
#include "core/waiting_pose_search.h"
#include "costmap/costmap_2d.h"
#include "dialogs/main_window.h"
#include "support/map_grids.h"
#include "support/test_bag.h"
#include "tools/bag_maps.h"
#include "tools/lidar_bag_records.h"
#include "tools/lidar_points_csv_exporter.h"

namespace {

constexpr int kSide = 4000;
constexpr int kScans = 2000;
constexpr int kBeams = 1000;

// Answers Yes to every question and gives one file name to every save
// dialog; runs no dialog.
class YesPrompter final : public Prompter {
 public:
  QString fileName;
  int messageBox(QWidget*, BoxKind, const QString&, const QString&, int, int) override {
    return prompter_buttons::kYes;
  }
  QString openFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return fileName;
  }
  QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override {
    return fileName;
  }
  QColor color(QWidget*, const QColor&, const QString&) override { return QColor(); }
  bool text(QWidget*, const QString&, const QString&, QString&) override { return false; }
  int exec(QDialog&) override { return 0; }
};

// A site of rooms 10 m across with doors, walls one cell thick.
quor_msgs::CostmapMsgConstPtr siteObstacles() {
  auto costmap = telvor_test::freeCostmapMsg(kSide, kSide, 0.05f);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) {
      const bool wallX = x % 200 == 0 && y % 200 > 40;
      const bool wallY = y % 200 == 0 && x % 200 > 40;
      if (wallX || wallY)
        costmap->data[size_t(y) * kSide + size_t(x)] = 254;
    }
  }
  return costmap;
}

void writeScanBag(const std::string& path) {
  using namespace telvor_test;
  TestBagWriter writer(path, BagCompression::Lz4);
  writer.write("/tf_static", layoutIdOf<tf2_msgs::TFMessage>(),
               serializedBody(planarTransform("base_link", "laser", 0.1, 0.0, 0.0)));
  ScanLists lists;
  for (int i = 0; i < kBeams; ++i) {
    lists.ranges.push_back(uint16_t(300 + (i * 37) % 900));
    lists.angles.push_back(int16_t(-32768 + i * 65));
    lists.times.push_back(0);
    lists.intensities.push_back(uint8_t(i % 256));
  }
  const LayoutId scan = layoutIdOf<quor_msgs::QuorLaserScan>();
  for (int s = 0; s < kScans; ++s)
    writer.write("/horizontal_laser_2d/scan", scan,
                 scanBody(uint32_t(s), uint32_t(1 + s / 10), 0, "laser", lists));
}

struct Site {
  QTemporaryDir folder;
  YesPrompter prompter;
  DataCenter model{"/nonexistent/no_telvor_ros.so"};
  std::unique_ptr<MainWindow> window;
  std::string bagPath;
  kivo::Pose2 robot{55.3f, 47.2f, 0.0f};

  Site() {
    QDir::setCurrent(folder.path());
    Prompter::install(&prompter);
    bagPath = QDir(folder.path()).filePath("scans.bag").toStdString();
    writeScanBag(bagPath);
    model.setBagMaps(quor::BagMaps::create(bagPath));
    model.routerAtlas->setLowResCostmap(siteObstacles());
    model.routerAtlas->alignedObstacleCostmap();
    window = std::make_unique<MainWindow>(&model);
    Pose3d pose;
    pose.position = {robot.x, robot.y, 0.0};
    model.setRobotPose(pose);
  }
};

Site& site() {
  static Site* made = new Site;
  return *made;
}

QAction* action(const char* name) {
  return site().window->findChild<QAction*>(QString::fromLatin1(name));
}

void BM_WaitingPoseLibrary(benchmark::State& state) {
  const auto costmap = site().model.routerAtlas->alignedObstacleCostmap();
  const float width = site().model.robotDimension.dimensions().extentX;
  quor::WaitingPoseInput input;
  input.x = site().robot.x;
  input.y = site().robot.y;
  input.costmap = costmap.get();
  input.passageWidth = waitingPosePassageWidth(width);
  input.margin = width / 2.0f;
  for (auto _ : state) {
    kivo::Pose2 found;
    benchmark::DoNotOptimize(quor::DynamicWaitingPoseFinder::find(input, &found));
  }
}
BENCHMARK(BM_WaitingPoseLibrary)->Unit(benchmark::kMillisecond);

void BM_WaitingPoseAction(benchmark::State& state) {
  QAction* finder = action("dynamicWaitingPoseFinderAction");
  for (auto _ : state)
    finder->trigger();
}
BENCHMARK(BM_WaitingPoseAction)->Unit(benchmark::kMillisecond);

void BM_LidarCsvLibrary(benchmark::State& state) {
  const std::string csv = QDir(site().folder.path()).filePath("library.csv").toStdString();
  for (auto _ : state) {
    LidarPointsCsvExporter exporter;
    benchmark::DoNotOptimize(exporter.exportCsv(site().bagPath.c_str(), csv.c_str()));
  }
}
BENCHMARK(BM_LidarCsvLibrary)->Unit(benchmark::kMillisecond);

void BM_LidarCsvAction(benchmark::State& state) {
  site().prompter.fileName = QDir(site().folder.path()).filePath("action.csv");
  QAction* exportAction = action("exportBaseLinkLidarPointsAction");
  for (auto _ : state)
    exportAction->trigger();
}
BENCHMARK(BM_LidarCsvAction)->Unit(benchmark::kMillisecond);

}  // namespace
