#include "map_center/quor_map_center.h"

#include <algorithm>
#include <cmath>

#include "builders/pathway_costmap_builder.h"
#include "costmap/costmap_2d.h"
#include "map_center/map_utils.h"
#include "map_center/ros_log.h"
#include "map_info/map_enums.h"
#include "map_info/map_info.h"
#include "object/weak_ref.h"

namespace quor {

namespace {

// The process-wide center. The weak reference keeps only the dead center's
// block, and is dropped with the library's static data when the library is
// unloaded.
std::recursive_mutex gInstanceMutex;
WeakRef<QuorMapCenter> gInstance;

// Pathway corridors: free within 1 m of a pathway, rising to 252 at 2 m.
constexpr float kPathwayInscribedRadius = 1.0f;
constexpr float kPathwayInflationRadius = 2.0f;
// Free space far from every pathway rises to this cost.
constexpr int kPathwayFarCost = 192;

}  // namespace

sp<QuorMapCenter> QuorMapCenter::sharedInstance() {
  std::lock_guard<std::recursive_mutex> lock(gInstanceMutex);
  sp<QuorMapCenter> center = gInstance.lock();
  if (center)
    return center;
  center = kivo::makeObject<QuorMapCenter>();
  gInstance = center;
  return center;
}

QuorMapCenter::QuorMapCenter() {
  QUOR_ROS_INFO("MapCenter, ctor()");
  _paramCenter.addListener(this);
}

QuorMapCenter::~QuorMapCenter() {
  _paramCenter.removeListener(this);
  QUOR_ROS_INFO("MapCenter, dtor()");
}

void QuorMapCenter::addListener(MapCenterListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  _listeners.push_back(listener);
}

void QuorMapCenter::removeListener(MapCenterListener* listener) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  auto found = std::find(_listeners.begin(), _listeners.end(), listener);
  if (found != _listeners.end())
    _listeners.erase(found);
}

std::shared_ptr<Costmap2D> QuorMapCenter::getPrimaryMap() {
  return primaryMap();
}

void QuorMapCenter::setCustomData(std::shared_ptr<CustomData> data) {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (data == _customData)
    return;
  _customData = std::move(data);
  _updateTarPitPolygons(_customData ? _customData->mapInfo.get() : nullptr, &_tarPitPolygons);
  // The maps built from the last record go now, not when the next ones
  // replace them: a site's maps are hundreds of megabytes each, and the
  // next build would otherwise hold both. Whoever still uses one holds it.
  _primaryMapValid = false;
  _primaryMap.reset();
  _primaryMapCache.clear();
  _secondaryCostmapValid = false;
  _secondaryCostmap.reset();
  _staticSubCostmapValid = false;
  _staticSubCostmap.reset();
  _featureSetValid = false;

  // A listener may add or remove listeners; each notification goes to the
  // list as it stood when the notification started.
  const std::vector<MapCenterListener*> changed = _listeners;
  for (MapCenterListener* listener : changed)
    listener->onMapCenterChanged(this);
  const std::shared_ptr<Costmap2D> obstacles = _customData ? _customData->obstacleCostmap : nullptr;
  const std::vector<MapCenterListener*> told = _listeners;
  for (MapCenterListener* listener : told)
    listener->onCustomDataChanged(this, obstacles);
}

std::shared_ptr<Costmap2D> QuorMapCenter::primaryMap() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (!_primaryMapValid) {
    _createPrimaryMap();
    _primaryMapValid = true;
  }
  return _primaryMap;
}

std::shared_ptr<Costmap2D> QuorMapCenter::secondaryCostmap() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (!_secondaryCostmapValid) {
    _secondaryCostmap = _createSecondaryCostmap();
    _secondaryCostmapValid = true;
  }
  return _secondaryCostmap;
}

std::shared_ptr<Costmap2D> QuorMapCenter::staticSubCostmap() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  // A site's window is held only while a plan uses it: made again, it costs
  // the next plan a fraction of a second; kept, hundreds of megabytes of the
  // caller's memory between plans.
  if (!_staticSubCostmapValid || _staticSubCostmap.released()) {
    const std::shared_ptr<Costmap2D> sub = _createStaticSubCostmap();
    const bool isInput = _customData && sub == _customData->obstacleCostmap;
    _staticSubCostmap.hold(sub, isInput, largeProductCells);
    _staticSubCostmapValid = true;
    return sub;
  }
  return _staticSubCostmap.get();
}

sp<MapFeatureSet> QuorMapCenter::mapFeatureSet() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  if (!_featureSetValid) {
    sp<MapFeatureSet> set = MapFeatureSet::make();
    const MapInfo* info = _customData ? _customData->mapInfo.get() : nullptr;
    _featureSet = set->update(info) ? set : nullptr;
    _featureSetValid = true;
  }
  return _featureSet;
}

size_t QuorMapCenter::primaryMapCacheSize() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  return _primaryMapCache.size();
}

void QuorMapCenter::onParamsChanged() {
  std::lock_guard<std::recursive_mutex> lock(_mutex);
  // An input record brings its own inflation values, so a parameter change
  // concerns only maps built without one. Without a record the center
  // works on the empty input, which has no static costmap: no primary,
  // secondary or sub-costmap exists that a change could make stale. So
  // nothing is invalidated and no listener is told.
}

void QuorMapCenter::_createPrimaryMap() {
  const std::shared_ptr<Costmap2D> staticCostmap =
      _customData ? _customData->staticCostmap : nullptr;
  if (!staticCostmap) {
    _primaryMap.reset();
    return;
  }
  const std::shared_ptr<DynamicParams> params = _paramCenter.dynamicParams();
  const InflateParams inflateParams =
      _customData ? _customData->inflateParams : params->inflateParams;

  std::shared_ptr<Costmap2D> cached =
      _primaryMapCache.find(inflateParams, staticCostmap->sizeX(), staticCostmap->sizeY());
  if (cached) {
    _primaryMap = std::move(cached);
    return;
  }

  auto primary = std::make_shared<Costmap2D>(*staticCostmap);
  MapUtils::inflateCostmap(inflateParams, primary.get());
  _blendPathways(primary.get());
  _burnTarPits(primary.get(), *params);
  _primaryMap = primary;
  _primaryMapCache.insert(inflateParams, std::move(primary));
}

void QuorMapCenter::_blendPathways(Costmap2D* primary) {
  if (!_customData || _customData->pathways.empty())
    return;
  PathwayCostmapInput input;
  for (const sp<KivoPolyline>& pathway : _customData->pathways) {
    if (pathway)
      input.pathways.push_back({pathway->points(), pathway->count()});
  }
  input.reference = primary;
  input.resolution = 0.0f;
  input.inscribedRadius = kPathwayInscribedRadius;
  input.inflationRadius = kPathwayInflationRadius;
  const std::shared_ptr<Costmap2D> pathwayMap = makePathwayCostmap(input);
  if (!pathwayMap || pathwayMap->sizeX() != primary->sizeX() ||
      pathwayMap->sizeY() != primary->sizeY() || !primary->costs())
    return;

  uint8_t* costs = primary->costs();
  const uint8_t* pathwayCosts = pathwayMap->costs();
  const int64_t count = primary->cellCount();
  for (int64_t i = 0; i < count; ++i) {
    const int c = costs[i];
    const int p = pathwayCosts[i];
    if (c < kInscribedCost && p < kInscribedCost) {
      constexpr int kDivisor = kMaxGradedCost * kMaxGradedCost;  // 63504
      costs[i] = uint8_t(c + ((kMaxGradedCost - c) * p * kPathwayFarCost) / kDivisor);
    } else {
      costs[i] = uint8_t(std::max(c, p));
    }
  }
}

void QuorMapCenter::_burnTarPits(Costmap2D* primary, const DynamicParams& params) {
  if (!params.tarPitEnabled || _tarPitPolygons.empty())
    return;
  InflatedPolygonsRequest request;
  request.resolution = primary->resolution();
  request.clipBox =
      kivo::Box2{primary->originX(), primary->originY(),
                 primary->originX() + float(primary->sizeX()) * primary->resolution(),
                 primary->originY() + float(primary->sizeY()) * primary->resolution()};
  request.cost = uint8_t(std::clamp<int32_t>(params.tarPitCost, 0, kMaxGradedCost));
  request.inflationRadius = params.tarPitInflationRadius;
  request.polygons = _tarPitPolygons;
  const std::shared_ptr<Costmap2D> tarPits = MapUtils::makeInflatedPolygonsCostmap(request);
  if (!tarPits)
    return;
  tarPits->mergeInto(*primary, CellWindow{0, 0, primary->sizeX(), primary->sizeY()},
                     Costmap2D::kMergeObstaclesOverUnknown);
}

std::shared_ptr<Costmap2D> QuorMapCenter::_createSecondaryCostmap() {
  const std::shared_ptr<Costmap2D> primary = primaryMap();
  if (!primary)
    return nullptr;
  auto secondary = std::make_shared<Costmap2D>(*primary);
  const std::shared_ptr<Costmap2D> obstacles = _customData ? _customData->obstacleCostmap : nullptr;
  if (obstacles && primary->resolution() > 0.0f) {
    obstacles->mergeInto(*secondary, CellWindow{0, 0, secondary->sizeX(), secondary->sizeY()},
                         Costmap2D::kMergeObstaclesOverUnknown);
  }
  return secondary;
}

std::shared_ptr<Costmap2D> QuorMapCenter::_createStaticSubCostmap() {
  const std::shared_ptr<Costmap2D> obstacles = _customData ? _customData->obstacleCostmap : nullptr;
  if (!obstacles || !(obstacles->resolution() > 0.0f))
    return nullptr;
  const std::shared_ptr<Costmap2D> primary = primaryMap();
  if (!primary || primary->resolution() != obstacles->resolution())
    return obstacles;
  // The obstacle map's origin snapped to the primary grid, so the window's
  // cells are whole primary cells.
  const float resolution = primary->resolution();
  const float originX = std::floor(obstacles->originX() / resolution + 0.5f) * resolution;
  const float originY = std::floor(obstacles->originY() / resolution + 0.5f) * resolution;
  std::shared_ptr<Costmap2D> window = MapUtils::cutSubCostmap(primary.get(), obstacles->sizeX(),
                                                              obstacles->sizeY(), originX, originY);
  obstacles->mergeInto(*window, CellWindow{0, 0, window->sizeX(), window->sizeY()},
                       Costmap2D::kMergeObstaclesOverUnknown);
  return window;
}

void QuorMapCenter::_updateTarPitPolygons(const MapInfo* info,
                                          std::vector<sp<KivoPolyline>>* list) {
  list->clear();
  if (!info)
    return;
  for (const MapPolygon& polygon : info->polygons) {
    if (polygon.type == int32_t(MapPolygonType::tarPit) && polygon.area)
      list->push_back(polygon.area);
  }
}

}  // namespace quor
