// Paint time of a long route in a 1,280 x 800 view. The route is a
// serpentine of 72,000 poses 5 cm apart over about 100 x 54 m (rows of
// 2,000 poses, 1.5 m apart, with a gentle deterministic wobble), headings
// along the route, as a day's recorded path of a robot would be.
//
// BM_RouteResultItemPaint/<pixels per metre>: one paint of the item into the
// view's image at that zoom, the exposed rectangle being the visible part:
// 12 px/m shows the whole route, 100 px/m a 12.8 x 8 m piece, 400 px/m a
// 3.2 x 2 m piece with the pose marks drawn. Target: 4 ms at every zoom.

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cmath>
#include <vector>

#include "graphics/route_result_item.h"

namespace {

constexpr int kViewWidth = 1280;
constexpr int kViewHeight = 800;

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

// The view centred on the world point at the zoom, world y up.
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

void BM_RouteResultItemPaint(benchmark::State& state) {
  static RouteResultItem item(serpentine(), "route", Qt::darkCyan);
  const qreal pixelsPerMetre = qreal(state.range(0));
  QImage image(kViewWidth, kViewHeight, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  const QPointF centre(50.0, 27.0);
  for (auto _ : state)
    paintView(&item, &image, pixelsPerMetre, centre);
  benchmark::DoNotOptimize(image.constBits());
  state.counters["poses"] = double(item.poses().size());
}

BENCHMARK(BM_RouteResultItemPaint)->Arg(12)->Arg(100)->Arg(400)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
