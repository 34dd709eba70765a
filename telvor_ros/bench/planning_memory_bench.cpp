// A planning run as the program makes one, on a free static map of
// side x side cells (0.05 m) with a wall across it: the map center's
// primary map, a first stage from one corner towards the other (twice) and
// a second stage from beside a reference route, the planner with its debug
// record as the program hands it. Prints each step's seconds and how far the
// process's resident memory rose above the level before the run (the
// steps' own arrays whatever allocates them), then what the run left held.
//
// usage: planning_memory_bench [SIDE [PLANNER [WINDOW]]]
//   SIDE cells of the static map (default 16384), PLANNER its name (default
//   nav_fn_dijkstra, the program's default router), WINDOW cells of the free obstacle costmap at
//   the map's origin, where the second stage plans (default SIDE)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "costmap/costmap_2d.h"
#include "map_center/quor_map_center.h"
#include "planner_api/global_planner.h"
#include "planner_api/planner_debug_info.h"
#include "planners/planner_factory.h"
#include "resident_memory.h"

namespace {

double residentMiB(const char* field) {
  return double(bench::residentBytes(field)) / (1024.0 * 1024.0);
}

template <class Step>
void measure(const char* name, double base, Step&& step) {
  bench::resetResidentPeak();
  const auto begin = std::chrono::steady_clock::now();
  const std::string outcome = step();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
  std::printf("%-14s %7.2f s  peak +%6.0f MiB  held +%6.0f MiB  %s\n", name, seconds,
              residentMiB("VmHWM") - base, residentMiB("VmRSS") - base, outcome.c_str());
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const int side = argc > 1 ? std::atoi(argv[1]) : 16384;
  const char* name = argc > 2 ? argv[2] : "nav_fn_dijkstra";
  const int window = argc > 3 ? std::atoi(argv[3]) : side;
  constexpr float kResolution = 0.05f;
  const float extent = float(side) * kResolution;

  auto data = std::make_shared<quor::MapCenter::CustomData>();
  // As the program hands them over: the static costmap without aux layer,
  // the obstacle costmap with one.
  data->staticCostmap = quor::Costmap2D::makeWithoutAux(side, side, kResolution, 0.0f, 0.0f, 0);
  // A wall across the middle with a door near its far end.
  for (int y = 0; y < side; ++y)
    if (y < side - side / 8 || y > side - side / 8 + 40)
      data->staticCostmap->setCost(side / 2, y, 254);
  data->inflateParams = quor::InflateParams{0.35f, 7.0f, 0.3f};
  data->obstacleCostmap =
      std::make_shared<quor::Costmap2D>(window, window, kResolution, 0.0f, 0.0f, 0);

  std::unique_ptr<quor::GlobalPlanner> planner(quor::createPlannerByName(name));
  if (!planner) {
    std::fprintf(stderr, "no planner %s\n", name);
    return 2;
  }
  const sp<quor::PlannerDebugInfo> debug = quor::PlannerDebugInfo::make();
  planner->setDebugInfo(debug);
  const sp<quor::QuorMapCenter> center = quor::QuorMapCenter::sharedInstance();
  const double base = residentMiB("VmRSS");
  std::printf("%d x %d cells, %s, window %d x %d, %.0f MiB resident with the maps\n", side, side,
              name, window, window, base);

  measure("primary map", base, [&] {
    center->setCustomData(data);
    return center->getPrimaryMap() ? std::string("built") : std::string("none");
  });
  const auto firstStage = [&] {
    quor::PlanRequest request;
    request.start = {2.0f, 2.0f, 0.0f};
    request.goal = {extent - 2.0f, extent / 2.0f, 0.0f};
    std::vector<quor::PathPoint> path;
    const int32_t result = planner->plan(request, &path);
    return std::to_string(result) + " (" + std::to_string(path.size()) + " points, " +
           std::to_string(debug->potential.size()) + " potentials)";
  };
  measure("first stage", base, firstStage);
  // The same run again, as a user planning twice on one map makes it.
  measure("again", base, firstStage);
  measure("second stage", base, [&] {
    std::vector<kivo::Point2> route;
    for (float x = 2.0f; x < extent / 2.0f - 2.0f; x += 0.1f)
      route.push_back({x, 4.0f});
    quor::ReferencePlanRequest request;
    request.start = {3.0f, 3.5f, 0.0f};
    request.route = route.data();
    request.routeCount = int32_t(route.size());
    request.startIndex = 10;
    request.tunnels.push_back({route.data(), int32_t(route.size()), 1.5f, 10});
    quor::ReferencePlanResult result;
    const int32_t value = planner->planAlongReference(request, &result);
    return std::to_string(value) + " (" + std::to_string(result.path.size()) + " points, " +
           std::to_string(debug->potential.size()) + " potentials)";
  });
  center->setCustomData(nullptr);
  measure("after", base, [] { return std::string("the map center's inputs let go"); });
  return 0;
}
