// Cost of one step of the bag page on a realistic recording: a 120 s robot
// recording (every topic at its usual rate, lidar at 15 Hz) is written and
// loaded once; each iteration presses "Go to next" (wrapping to the first
// frame at the end), which moves the model's navigation frame, seeks the
// lidar frame, refreshes the page's widgets, shows the frame in the field
// tree and hands its V2X records to the nearby-robot center. Playing runs
// on a 50 ms tick, so one step must stay well below that. The origin and
// drift report over all frames is timed as well: as asked again (the
// costmaps the bag keeps among its recent messages in memory) and as asked
// first (every costmap read from the file).

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <QApplication>
#include <QGraphicsItemGroup>
#include <QGraphicsScene>

#include <ros/init.h>
#include <ros/time.h>

#include "core/data_center.h"
#include "graphics/graphics_view.h"
#include "graphics/plan_point_item.h"
#include "pages/bag_page.h"
#include "support/robot_recording.h"
#include "tools/bag_maps.h"

namespace {

struct Fixture {
  explicit Fixture(const std::string& bagPath)
      : model((std::filesystem::path(bagPath).parent_path() / "no_telvor_ros.so").string()) {
    telvor_test::RecordingOptions options;
    options.seconds = 120.0;
    telvor_test::writeRobotRecording(bagPath, telvor_test::BagCompression::Lz4, options);
    bag = quor::BagMaps::create(bagPath);
    scene.addItem(group);
    scene.addItem(target);
    view.setScene(&scene);
    page = std::make_unique<BagPage>(nullptr, &model, &scene, &view, group, target);
    model.setBagMaps(bag);
  }

  DataCenter model;
  sp<quor::BagMaps> bag;
  QGraphicsScene scene;
  GraphicsView view;
  QGraphicsItemGroup* group = new QGraphicsItemGroup;
  PlanPointItem* target = new PlanPointItem;
  std::unique_ptr<BagPage> page;
};

Fixture* fixture = nullptr;

void BM_StepToNextFrame(benchmark::State& state) {
  if (!fixture->bag || fixture->bag->naviFrames().empty()) {
    state.SkipWithError("the recording did not load");
    return;
  }
  const int count = int(fixture->bag->naviFrames().size());
  for (auto _ : state) {
    if (fixture->model.currentNaviFrameIndex + 1 >= count) {
      fixture->page->onGoToBeginFrameButtonClicked();
    } else {
      fixture->page->onGoToNextFrameButtonClicked();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["frames"] = count;
}
BENCHMARK(BM_StepToNextFrame)->Iterations(2000)->Repetitions(3)->ReportAggregatesOnly(true);

void BM_LowResCostmapOriginDriftText(benchmark::State& state) {
  if (!fixture->bag) {
    state.SkipWithError("the recording did not load");
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(BagPage::lowResCostmapOriginDriftText(fixture->bag->naviFrames()));
  }
}
BENCHMARK(BM_LowResCostmapOriginDriftText)->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_LowResCostmapOriginDriftTextFromTheFile(benchmark::State& state) {
  if (!fixture->bag) {
    state.SkipWithError("the recording did not load");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    fixture->bag->releaseCaches();
    state.ResumeTiming();
    benchmark::DoNotOptimize(BagPage::lowResCostmapOriginDriftText(fixture->bag->naviFrames()));
  }
}
BENCHMARK(BM_LowResCostmapOriginDriftTextFromTheFile)
    ->Iterations(20)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication application(argc, argv);
  std::setlocale(LC_NUMERIC, "C");
  ros::init(argc, argv, "bag_page_bench", ros::init_options::NoSigintHandler);
  ros::Time::init();
  char folder[] = "/tmp/bag_page_bench.XXXXXX";
  if (mkdtemp(folder) == nullptr) {
    return 1;
  }
  {
    Fixture data(std::string(folder) + "/R3_recording.bag");
    fixture = &data;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    fixture = nullptr;
  }
  std::filesystem::remove_all(folder);
  return 0;
}
