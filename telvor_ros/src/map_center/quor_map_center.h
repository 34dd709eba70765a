#pragma once
// quor::QuorMapCenter: the one map center of the process, where the
// planning maps are made. The program hands it the raw inputs of each
// planning run (setCustomData); the center turns them lazily into
//  - the primary map: the static costmap inflated, with pathways blended in
//    and tar pits burnt in;
//  - the secondary costmap: the primary map with the obstacles merged in;
//  - the static sub-costmap: the primary map cut to the obstacle map's
//    window, with the obstacles merged in;
//  - the feature set: virtual walls and no-passing zones.
// Each is built on its first use after an input change and kept until the
// next change. Maps are shared with callers, who may keep them; the
// program's static costmap is never written.
//
// One center per process, reference counted: held by the program (through
// Korrun_retainMapCenter) and by every planner; when the last holder lets go
// it is destroyed and the next request makes a new one.
//
// Locking: every operation holds the center's recursive lock for its whole
// run (the getters call each other) and calls listeners with it held; the
// parameter center's lock is taken inside it (center, then parameters). A
// third lock guards the process-wide instance.

#include <memory>
#include <mutex>
#include <vector>

#include "costmap/costmap_hold.h"
#include "map_center/map_feature_set.h"
#include "map_center/param_center.h"
#include "map_center/primary_map_cache.h"
#include "planner_api/map_center.h"

namespace quor {

class QuorMapCenter : public MapCenter, public ParamCenterListener {
 public:
  // The live center with a new strong reference, or a new center when none
  // is alive.
  static sp<QuorMapCenter> sharedInstance();

  ~QuorMapCenter() override;

  void addListener(MapCenterListener* listener) override;
  void removeListener(MapCenterListener* listener) override;
  std::shared_ptr<Costmap2D> getPrimaryMap() override;
  void setCustomData(std::shared_ptr<CustomData> data) override;

  // Empty without a static costmap.
  std::shared_ptr<Costmap2D> primaryMap();
  // Empty without a primary map.
  std::shared_ptr<Costmap2D> secondaryCostmap();
  // Empty without an obstacle costmap of positive resolution; the obstacle
  // costmap itself when there is no primary map or the resolutions differ.
  // A window of `largeProductCells` cells and more is held only while a
  // caller holds it, and made again when asked for after that.
  std::shared_ptr<Costmap2D> staticSubCostmap();
  // Lowered by tests (and put back); see staticSubCostmap().
  int64_t largeProductCells = CostmapHold::kLargeCells;
  // Never null once built: both lists are empty without map overlays.
  sp<MapFeatureSet> mapFeatureSet();

  ParamCenter& paramCenter() { return _paramCenter; }
  // The number of maps in the primary-map cache.
  size_t primaryMapCacheSize();

  // ParamCenterListener. An input record brings its own inflation values,
  // and without one there is no static costmap to derive maps from, so a
  // parameter change leaves every map as it is.
  void onParamsChanged() override;

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  QuorMapCenter();

  void _createPrimaryMap();
  std::shared_ptr<Costmap2D> _createSecondaryCostmap();
  std::shared_ptr<Costmap2D> _createStaticSubCostmap();
  void _blendPathways(Costmap2D* primary);
  void _burnTarPits(Costmap2D* primary, const DynamicParams& params);
  static void _updateTarPitPolygons(const MapInfo* info, std::vector<sp<KivoPolyline>>* list);

  ParamCenter _paramCenter;
  std::recursive_mutex _mutex;
  std::vector<MapCenterListener*> _listeners;
  std::shared_ptr<CustomData> _customData;
  std::shared_ptr<Costmap2D> _primaryMap;
  bool _primaryMapValid = false;
  PrimaryMapCache _primaryMapCache;
  std::shared_ptr<Costmap2D> _secondaryCostmap;
  bool _secondaryCostmapValid = false;
  CostmapHold _staticSubCostmap;
  bool _staticSubCostmapValid = false;
  sp<MapFeatureSet> _featureSet;
  bool _featureSetValid = false;
  std::vector<sp<KivoPolyline>> _tarPitPolygons;
};

}  // namespace quor
