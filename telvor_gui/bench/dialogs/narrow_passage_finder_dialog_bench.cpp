// The narrow-passage search of the finder dialog on a whole site's
// obstacle map of 4000 x 4000 cells: the library call alone, and Ok of the
// dialog (the atlas lookup, the search and handing the result to the
// overlay, hidden as the window makes it, and shown). Corridors of 9 to 21 free cells between wall
// pairs, so both the ridge marking and the growing have work; widths 1 m and 2 m.
//
// Runs on the offscreen platform. Deterministic inputs.

#include <benchmark/benchmark.h>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <quor_msgs/costmap_msg.h>
#include <boost/make_shared.hpp>

#include <memory>
#include <utility>
#include <vector>

#include "core/data_center.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "dialogs/narrow_passage_finder_dialog.h"
#include "graphics/grid_geometry.h"
#include "graphics/narrow_passage_mark_item.h"
#include "narrow_passage/narrow_passage_finder.h"
#include "support/map_grids.h"

namespace {

constexpr int kSide = 4000;

quor_msgs::CostmapMsgConstPtr siteObstacles() {
  auto costmap = telvor_test::freeCostmapMsg(kSide, kSide, 0.05f);
  // Wall pairs every 100 columns, the gap growing from 9 to 21 cells.
  for (int pair = 0; pair < kSide / 100; ++pair) {
    const int left = pair * 100 + 20;
    const int right = left + 10 + 2 * (pair % 7);
    for (int y = 0; y < kSide; ++y) {
      if (y % 400 < 380) {
        costmap->data[size_t(y) * kSide + left] = 254;
        costmap->data[size_t(y) * kSide + right] = 254;
      }
    }
  }
  return costmap;
}

DataCenter& siteModel() {
  static DataCenter* model = [] {
    auto* made = new DataCenter("/nonexistent/no_telvor_ros.so");
    made->routerAtlas->setLowResCostmap(siteObstacles());
    made->routerAtlas->lowResObstacleCostmap();
    return made;
  }();
  return *model;
}

// The dialog's search: the given width, a margin of 0.2 m.
quor::NarrowPassageParams searchParams(const quor::Costmap2D* costmap, float width) {
  quor::NarrowPassageParams params;
  params.costmap = costmap;
  params.robotWidth = width;
  params.margin = 0.2f;
  return params;
}

void BM_LibrarySearch(benchmark::State& state) {
  const auto costmap = siteModel().routerAtlas->lowResObstacleCostmap();
  const quor::NarrowPassageParams params = searchParams(costmap.get(), float(state.range(0)));
  for (auto _ : state) {
    std::vector<bool> result;
    quor::NarrowPassageDetails details;
    benchmark::DoNotOptimize(quor::findNarrowPassages(params, &result, &details));
  }
}
BENCHMARK(BM_LibrarySearch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_DialogOk(benchmark::State& state) {
  NarrowPassageMarkItem item;
  NarrowPassageFinderDialog dialog(&siteModel(), &item, nullptr);
  auto* kinds = dialog.findChild<QComboBox*>("mapKindComboBox");
  kinds->setCurrentIndex(kinds->findData(NarrowPassageFinderDialog::LowResObstacleMap));
  dialog.findChild<QLineEdit*>("maxWidthEdit")->setText(QString::number(state.range(0)));
  item.setVisible(state.range(1) != 0);
  for (auto _ : state) {
    dialog.onAccepted();
  }
}
BENCHMARK(BM_DialogOk)
    ->ArgNames({"width", "shown"})
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond);

// Handing one search result to a shown overlay alone: the picture is made
// at once (a hidden overlay makes it when it is shown).
void BM_MarkItemSetResult(benchmark::State& state) {
  const auto costmap = siteModel().routerAtlas->lowResObstacleCostmap();
  const quor::NarrowPassageParams params = searchParams(costmap.get(), float(state.range(0)));
  std::vector<bool> result;
  quor::NarrowPassageDetails found;
  quor::findNarrowPassages(params, &result, &found);
  const GridGeometry geometry = GridGeometry::of(costmap.get());
  NarrowPassageMarkItem item;
  item.setVisible(true);
  for (auto _ : state) {
    state.PauseTiming();
    quor::NarrowPassageDetails details = found;
    std::vector<bool> bits = result;
    state.ResumeTiming();
    item.setResult(&geometry, std::move(bits), std::move(details));
  }
}
BENCHMARK(BM_MarkItemSetResult)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace
