// The dashboard showing a frame whose "/alerts" message holds N alerts:
// the text built, the label fitted to it and painted once into an image of
// its size, as the map view shows it.
//
// BM_DashboardAlerts/<alerts>: codes 1000, 1001, ... (every eleventh one
// red); 4 is an ordinary message, the larger sizes show what each alert
// costs the line.

#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>
#include <boost/make_shared.hpp>

#include <quor_msgs/alerts.h>

#include "dialogs/dashboard.h"
#include "tools/navi_frame.h"

namespace {

quor::NaviFrame frameWithAlerts(int count) {
  auto alerts = boost::make_shared<quor_msgs::Alerts>();
  alerts->alerts.resize(size_t(count));
  for (int i = 0; i < count; ++i)
    alerts->alerts[size_t(i)].code = i % 11 == 0 ? 1002 : 1000 + i;
  quor::NaviFrame frame;
  frame.alerts = alerts;
  return frame;
}

void BM_DashboardAlerts(benchmark::State& state) {
  const quor::NaviFrame frame = frameWithAlerts(int(state.range(0)));
  Dashboard dashboard;
  dashboard.setItems({6});
  for (auto _ : state) {
    dashboard.showFrame(&frame);
    QImage image(dashboard.size().boundedTo(QSize(4096, 256)), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    dashboard.render(&painter);
    benchmark::DoNotOptimize(image.bits());
    // Back to an empty line, so that every iteration builds the text anew.
    state.PauseTiming();
    dashboard.showFrame(nullptr);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DashboardAlerts)
    ->Arg(4)
    ->Arg(64)
    ->Arg(1024)
    ->Arg(16384)
    ->Unit(benchmark::kMillisecond);

}  // namespace
