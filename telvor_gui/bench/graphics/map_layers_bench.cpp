// Map layer items on a whole site's map: converting a 4000 x 4000 static
// map in each style, and the paint time of one 1280 x 800 map view frame
// in which a new 200 x 200 obstacle map arrives (the static map unchanged,
// so not converted again), at three zooms.
//
// Runs on the offscreen platform. Deterministic inputs: rooms of white
// floor with black walls and an unknown (grey) border, made from the cell
// indexes alone.

#include <benchmark/benchmark.h>
#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QPainter>

#include <quor_msgs/map_msg.h>
#include <boost/make_shared.hpp>

#include <memory>
#include <vector>

#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/static_map_item.h"

namespace {

constexpr int kMapSide = 4000;
constexpr float kResolution = 0.05f;
constexpr int kObstacleSide = 200;
constexpr int kObstacleMaps = 16;

quor_msgs::MapMsgConstPtr siteMap() {
  auto map = boost::make_shared<quor_msgs::MapMsg>();
  map->metadata.resolution = kResolution;
  map->metadata.width = kMapSide;
  map->metadata.height = kMapSide;
  map->metadata.origin.position.x = -100.0;
  map->metadata.origin.position.y = -100.0;
  map->metadata.origin.orientation.w = 1.0;
  map->data.resize(size_t(kMapSide) * kMapSide);
  for (int y = 0; y < kMapSide; ++y) {
    for (int x = 0; x < kMapSide; ++x) {
      uint8_t grey = 255;
      if (x < 40 || y < 40 || x >= kMapSide - 40 || y >= kMapSide - 40)
        grey = 128;  // unknown border
      else if (x % 200 < 3 || y % 160 < 3)
        grey = (x / 7 + y / 11) % 9 == 0 ? 255 : 0;  // walls with doors
      map->data[size_t(y) * kMapSide + x] = grey;
    }
  }
  return map;
}

sp<RouterAtlas> siteAtlas() {
  static const sp<RouterAtlas> atlas = [] {
    sp<RouterAtlas> made = RouterAtlas::create();
    made->setStaticMap(siteMap());
    // The raw map of the file, a separate message with the same cells.
    made->setRawStaticMap(siteMap());
    // Build every product once, outside the timings.
    made->inflatedStaticCostmap();
    made->combinedCostmap();
    made->inflatedRawStaticCostmap();
    return made;
  }();
  return atlas;
}

// Distinct obstacle maps around the robot, a few lethal blobs each.
std::vector<std::shared_ptr<quor::Costmap2D>> obstacleMaps() {
  std::vector<std::shared_ptr<quor::Costmap2D>> maps;
  for (int i = 0; i < kObstacleMaps; ++i) {
    auto costmap = std::make_shared<quor::Costmap2D>(kObstacleSide, kObstacleSide, kResolution,
                                                     -5.0f + 0.01f * i, -5.0f, 0);
    for (int y = 0; y < kObstacleSide; ++y)
      for (int x = 0; x < kObstacleSide; ++x)
        if ((x * 7 + y * 13 + i * 31) % 97 < 4)
          costmap->setCost(x, y, (x + y) % 3 == 0 ? 254 : 200);
    maps.push_back(costmap);
  }
  return maps;
}

void BM_ConvertStaticMap(benchmark::State& state) {
  const sp<RouterAtlas> atlas = siteAtlas();
  const auto style = StaticMapStyle(state.range(0));
  for (auto _ : state) {
    StaticMapItem item;
    item.setStyle(style);
    item.setRouterAtlas(atlas);
    benchmark::DoNotOptimize(item.pixmap().cacheKey());
  }
  state.SetLabel(QString("style %1").arg(int(style)).toStdString());
}
BENCHMARK(BM_ConvertStaticMap)->DenseRange(1, 6)->Unit(benchmark::kMillisecond);

// One frame: the main window hands the items the frame's maps (the static
// map unchanged, a new obstacle map) and the view repaints 1280 x 800.
void BM_FrameWithNewObstacleMap(benchmark::State& state) {
  const sp<RouterAtlas> atlas = siteAtlas();
  const auto style = StaticMapStyle(state.range(0));
  const double pixelsPerMetre = double(state.range(1));

  QGraphicsScene scene;
  auto* staticMap = new StaticMapItem;
  staticMap->setStyle(style);
  staticMap->setRouterAtlas(atlas);
  staticMap->setShowCellBorder(true);
  staticMap->setShowMeterGrid(true);
  scene.addItem(staticMap);
  auto* obstacles = new ObstacleMapItem;
  scene.addItem(obstacles);
  const auto maps = obstacleMaps();

  QGraphicsView view(&scene);
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setSceneRect(-200, -200, 400, 400);
  view.resize(1280, 800);
  view.scale(pixelsPerMetre, -pixelsPerMetre);
  view.centerOn(0, 0);
  view.show();
  QApplication::processEvents();

  QImage frame(1280, 800, QImage::Format_ARGB32_Premultiplied);
  const int conversions = staticMap->conversionCount();
  size_t next = 0;
  for (auto _ : state) {
    staticMap->setRouterAtlas(atlas);
    obstacles->setCostmap(maps[next++ % maps.size()]);
    frame.fill(Qt::white);
    QPainter painter(&frame);
    view.render(&painter, QRectF(frame.rect()), view.viewport()->rect());
    painter.end();
    benchmark::DoNotOptimize(frame.constBits());
  }
  if (staticMap->conversionCount() != conversions)
    state.SkipWithError("the unchanged static map was converted again");
  state.SetLabel(QString("style %1, %2 px/m").arg(int(style)).arg(pixelsPerMetre).toStdString());
}
BENCHMARK(BM_FrameWithNewObstacleMap)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6}, {6, 40, 400}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
