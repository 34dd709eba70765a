// Paint time of the map view's two heaviest items in a 1,280 x 800 view,
// one paint of the item into the view's image at a zoom (pixels per metre),
// the exposed rectangle being the visible part of the world, world y up.
//
// BM_RouteResultItemPaint/<pixels per metre>: a serpentine of 72,000 poses
// 5 cm apart over about 100 x 54 m (rows of 2,000 poses, 1.5 m apart, with
// a gentle deterministic wobble), headings along the route, as a day's
// recorded path of a robot would be. 12 px/m shows the whole route, 100
// px/m a 12.8 x 8 m piece, 400 px/m a 3.2 x 2 m piece with the pose marks
// drawn. Target: 4 ms at every zoom.
//
// BM_DenseRouteResultItemPaint/<pixels per metre>: the most poses an item
// is handed (262,144), rows 5 cm apart sweeping an 18 x 18 m floor twice,
// as the largest "/path" the window shows; 40 px/m shows all of it.
//
// BM_PointCloud2ItemPaint/<pixels per metre>/<lines>/<half width>: 50,000
// points in the
// 20-byte layout of converted lidar scans, spread like accumulated scans of
// a 60 x 40 m floor: walls along a deterministic set of segments with a
// centimetre of deterministic noise. 20 px/m shows the whole cloud (squares
// of one pixel), 40 px/m most of it (two-pixel squares, each stroked and
// filled), 100 px/m a 12.8 x 8 m piece, 400 px/m a 3.2 x 2 m piece; lines 1
// also joins every point to the robot. Half width 15 packs the same walls
// into 30 x 20 m, all of it in view at 40 px/m: the most squares drawn
// stroked and filled. Target: 10 ms at every zoom (without lines).

#include <benchmark/benchmark.h>

#include <sensor_msgs/PointCloud2.h>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <boost/make_shared.hpp>
#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <vector>

#include "graphics/point_cloud2_item.h"
#include "graphics/route_result_item.h"

namespace {

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;
constexpr int kPoints = 50000;

// Paints the item as the view centred on the world point at the zoom would.
void paintView(QGraphicsItem* item, QImage* image, qreal pixelsPerMetre, QPointF centre) {
  QPainter painter(image);
  painter.setWorldTransform(QTransform(pixelsPerMetre, 0, 0, -pixelsPerMetre,
                                       kViewWidth / 2.0 - centre.x() * pixelsPerMetre,
                                       kViewHeight / 2.0 + centre.y() * pixelsPerMetre));
  QStyleOptionGraphicsItem option;
  const qreal w = kViewWidth / pixelsPerMetre;
  const qreal h = kViewHeight / pixelsPerMetre;
  option.exposedRect = QRectF(centre.x() - w / 2, centre.y() - h / 2, w, h);
  item->paint(&painter, &option);
}

std::vector<kivo::Pose2> serpentine() {
  std::vector<kivo::Pose2> poses;
  poses.reserve(72000);
  for (int row = 0; row < 36; ++row) {
    for (int i = 0; i < 2000; ++i) {
      const float along = float(i) * 0.05f;
      const float x = row % 2 == 0 ? along : 100.0f - along;
      const float y = float(row) * 1.5f + 0.2f * std::sin(along * 0.7f);
      poses.push_back({x, y, 0.0f});
    }
  }
  for (size_t i = 0; i + 1 < poses.size(); ++i)
    poses[i].theta = std::atan2(poses[i + 1].y - poses[i].y, poses[i + 1].x - poses[i].x);
  poses.back().theta = poses[poses.size() - 2].theta;
  return poses;
}

// Paints `item` at the zoom of the state's first argument, the view
// centred on `centre`.
void paintRouteViews(benchmark::State& state, RouteResultItem* item, QPointF centre) {
  const qreal pixelsPerMetre = qreal(state.range(0));
  QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  for (auto _ : state)
    paintView(item, &image, pixelsPerMetre, centre);
  benchmark::DoNotOptimize(image.constBits());
  state.counters["poses"] = double(item->poses().size());
}

void BM_RouteResultItemPaint(benchmark::State& state) {
  static RouteResultItem item(serpentine(), "route", Qt::darkCyan);
  paintRouteViews(state, &item, QPointF(50.0, 27.0));
}

BENCHMARK(BM_RouteResultItemPaint)->Arg(12)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

// The most poses an item is handed, rows of 360 poses 5 cm apart sweeping an
// 18 x 18 m floor back and forth twice: the largest "/path" the window takes.
std::vector<kivo::Pose2> densePath() {
  std::vector<kivo::Pose2> poses;
  poses.reserve(RouteResultItem::kMaxShownPoses);
  for (size_t i = 0; i < RouteResultItem::kMaxShownPoses; ++i) {
    const size_t row = i / 360;
    const size_t column = row % 2 == 0 ? i % 360 : 359 - i % 360;
    poses.push_back({-9.0f + 0.05f * float(column),
                     -9.0f + 0.05f * float(row % 360) + 0.001f * float(row / 360), 0.5f});
  }
  return poses;
}

void BM_DenseRouteResultItemPaint(benchmark::State& state) {
  static RouteResultItem item(densePath(), "path", Qt::magenta);
  paintRouteViews(state, &item, QPointF(0.0, 0.0));
}

BENCHMARK(BM_DenseRouteResultItemPaint)
    ->Arg(12)
    ->Arg(40)
    ->Arg(100)
    ->Arg(400)
    ->Unit(benchmark::kMillisecond);

// Walls over a floor of 2 halfWidth x 4/3 halfWidth metres.
boost::shared_ptr<sensor_msgs::PointCloud2> floorCloud(float halfWidth) {
  auto cloud = boost::make_shared<sensor_msgs::PointCloud2>();
  const char* names[] = {"x", "y", "z", "t", "intensity"};
  for (uint32_t i = 0; i < 5; ++i) {
    sensor_msgs::PointField field;
    field.name = names[i];
    field.offset = 4 * i;
    field.datatype = sensor_msgs::PointField::FLOAT32;
    field.count = 1;
    cloud->fields.push_back(field);
  }
  cloud->height = 1;
  cloud->width = kPoints;
  cloud->point_step = 20;
  cloud->row_step = 20 * kPoints;
  cloud->data.assign(size_t(20) * kPoints, 0);
  std::mt19937 random(7);
  auto uniform = [&](float low, float high) {
    return low + (high - low) * float(random() % 100000) / 100000.0f;
  };
  // 200 wall segments of 1 to 10 m over the floor, 250 points each.
  for (int wall = 0; wall < 200; ++wall) {
    const float x0 = uniform(-halfWidth, halfWidth);
    const float y0 = uniform(-halfWidth * 2.0f / 3.0f, halfWidth * 2.0f / 3.0f);
    const float angle = uniform(0.0f, 6.2831855f);
    const float length = uniform(1.0f, 10.0f);
    for (int i = 0; i < kPoints / 200; ++i) {
      const float along = length * float(i) / float(kPoints / 200);
      const float point[5] = {x0 + along * std::cos(angle) + uniform(-0.01f, 0.01f),
                              y0 + along * std::sin(angle) + uniform(-0.01f, 0.01f), 0.1f, 0.0f,
                              0.5f};
      std::memcpy(cloud->data.data() + size_t(wall * (kPoints / 200) + i) * 20, point, 20);
    }
  }
  return cloud;
}

void BM_PointCloud2ItemPaint(benchmark::State& state) {
  static std::map<int64_t, PointCloud2Item*> items;
  PointCloud2Item*& item = items[state.range(2)];
  if (!item) {
    item = new PointCloud2Item;
    item->setRobotPose(Some<kivo::Pose2>(kivo::Pose2{0.0f, 0.0f, 0.0f}));
    item->setCloud(floorCloud(float(state.range(2))));
  }
  item->setShowConnectingLines(state.range(1) != 0);
  const qreal pixelsPerMetre = qreal(state.range(0));
  QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  const QPointF centre(2.0, 1.0);
  for (auto _ : state)
    paintView(item, &image, pixelsPerMetre, centre);
  benchmark::DoNotOptimize(image.constBits());
  state.counters["points"] = double(item->points().size());
}

BENCHMARK(BM_PointCloud2ItemPaint)
    ->Args({20, 0, 30})
    ->Args({40, 0, 30})
    ->Args({100, 0, 30})
    ->Args({400, 0, 30})
    ->Args({40, 0, 15})
    ->Args({20, 1, 30})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
