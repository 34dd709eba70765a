#include "map_center/map_utils.h"

#include <ros/time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "costmap/costmap_2d.h"
#include "image/kivo_image_u8.h"
#include "inflation/costmap_inflator.h"
#include "map_center/inflate_function.h"
#include "map_center/polygon_raster.h"
#include "map_center/ros_log.h"
#include "time/clock.h"

namespace quor {

namespace {

// ROS time (seconds) of the last inflation-time line; one for the process.
// Read and written without a lock: at worst a line more or less is printed.
double gLastInflationLogTime = -HUGE_VAL;

double rosNowSeconds() {
  try {
    return ros::Time::now().toSec();
  } catch (const std::exception&) {
    // The program initialises ROS time at start-up; a caller that did not
    // still gets its throttled line on wall time.
    return ros::WallTime::now().toSec();
  }
}

void logInflationTime(int64_t startNs) {
  const double now = rosNowSeconds();
  if (now - gLastInflationLogTime < 1.0 && now >= gLastInflationLogTime)
    return;
  gLastInflationLogTime = now;
  const double seconds = double(kivo::clockNowNs() - startNs) * 1e-9;
  QUOR_ROS_INFO("[MapUtils::inflateCostmap] inflation time: %fs", seconds);
}

bool isFinite(const kivo::Box2& box) {
  return std::isfinite(box.minX) && std::isfinite(box.minY) && std::isfinite(box.maxX) &&
         std::isfinite(box.maxY);
}

}  // namespace

CostValue InflateFunction::operator()(float distanceInCells,
                                      const CostmapInflatorParams& params) const {
  if (distanceInCells == 0.0f)
    return _maxCost;
  const float value =
      (1.0f - distanceInCells * params.resolution / _radius) * float(int(_maxCost) - 1);
  // The kernel also asks for distances a little beyond the radius, where
  // the fall is negative: those cells get nothing, not a wrapped byte.
  if (!(value > 0.0f))
    return 0;
  if (value >= 255.0f)
    return 255;
  return CostValue(std::trunc(value));
}

void MapUtils::inflateCostmap(const InflateParams& params, Costmap2D* costmap) {
  if (!costmap || !(costmap->resolution() > 0.0f))
    return;
  const int64_t startNs = kivo::clockNowNs();
  CostmapInflatorParams inflatorParams;
  inflatorParams.resolution = costmap->resolution();
  inflatorParams.inflationRadius = params.inscribedRadius + params.inflationRadius;
  inflatorParams.inscribedRadius = params.inscribedRadius;
  inflatorParams.costScalingFactor = params.costScalingFactor;
  if (costmap->costs()) {
    sp<KivoImageU8> view =
        KivoImageU8::makeWithPixels(costmap->costs(), costmap->sizeX(), costmap->sizeY());
    if (view) {
      CostmapInflator inflator(inflatorParams);
      inflator.inflate(view.get(), CellWindow{0, 0, costmap->sizeX(), costmap->sizeY()});
    }
  }
  logInflationTime(startNs);
}

std::shared_ptr<Costmap2D> MapUtils::cutSubCostmap(const Costmap2D* source, int sizeX, int sizeY,
                                                   float originX, float originY) {
  if (!source)
    return nullptr;
  // With an aux layer only where the source has one: the windows the
  // planners cut from the primary map are hundreds of megabytes a byte a
  // cell, and nothing reads an aux value of theirs.
  return std::make_shared<Costmap2D>(*source, sizeX, sizeY, originX, originY, kUnknownCost);
}

std::shared_ptr<Costmap2D> MapUtils::makeInflatedPolygonsCostmap(
    const InflatedPolygonsRequest& request) {
  const float resolution = request.resolution;
  if (!(resolution > 0.0f) || request.polygons.empty() || request.cost == 0)
    return nullptr;

  kivo::Box2 box;
  for (const sp<KivoPolyline>& polygon : request.polygons) {
    if (polygon && polygonIsFinite(*polygon))
      box.expand(polygon->boundingBox());
  }
  if (box.isEmpty())
    return nullptr;
  if (request.inflationRadius > 0.0f) {
    box.minX -= request.inflationRadius;
    box.minY -= request.inflationRadius;
    box.maxX += request.inflationRadius;
    box.maxY += request.inflationRadius;
  }
  const kivo::Box2& clip = request.clipBox;
  const float minX = std::max(clip.minX, box.minX);
  const float minY = std::max(clip.minY, box.minY);
  const float maxX = std::min(clip.maxX, box.maxX);
  const float maxY = std::min(clip.maxY, box.maxY);
  if (!(maxX - minX > 0.0f) || !(maxY - minY > 0.0f))
    return nullptr;
  // A grid must have whole, representable cell bounds; a box that is not
  // finite, or one so large against the resolution that its cell count
  // leaves 32 bits, gives nothing rather than an undefined conversion.
  const kivo::Box2 clipped{minX, minY, maxX, maxY};
  if (!isFinite(clipped))
    return nullptr;
  const float fx0 = std::floor(minX / resolution);
  const float fy0 = std::floor(minY / resolution);
  const float fx1 = std::floor(maxX / resolution) + 1.0f;
  const float fy1 = std::floor(maxY / resolution) + 1.0f;
  constexpr float kCellLimit = 1073741824.0f;  // 2^30
  if (!(std::fabs(fx0) < kCellLimit && std::fabs(fy0) < kCellLimit && std::fabs(fx1) < kCellLimit &&
        std::fabs(fy1) < kCellLimit))
    return nullptr;
  const int x0 = int(fx0);
  const int y0 = int(fy0);
  const int x1 = int(fx1);
  const int y1 = int(fy1);
  if (int64_t(x1 - x0) * int64_t(y1 - y0) > int64_t(INT32_MAX))
    return nullptr;

  auto grid = std::make_shared<Costmap2D>();
  grid->setHasAuxLayer(false);
  grid->resizeMap(x1 - x0, y1 - y0, resolution, float(x0) * resolution, float(y0) * resolution);
  for (const sp<KivoPolyline>& polygon : request.polygons) {
    if (polygon)
      drawPolygonCoverage(*polygon, request.cost, grid.get());
  }

  if (request.inflationRadius > 0.0f) {
    sp<KivoImageU8> view = KivoImageU8::makeWithPixels(grid->costs(), grid->sizeX(), grid->sizeY());
    if (view) {
      CostmapInflatorParams params;
      params.resolution = resolution;
      params.inflationRadius = request.inflationRadius;
      params.inscribedRadius = 0.0f;
      params.costScalingFactor = 2.0f;
      CostmapInflator inflator(params, InflateFunction(request.cost, request.inflationRadius));
      inflator.setSourceCost(request.cost);
      inflator.inflate(view.get(), CellWindow{0, 0, grid->sizeX(), grid->sizeY()});
    }
  }
  return grid;
}

}  // namespace quor
