#pragma once
// quor::MapCenter: the interface of the planner library's process-wide map
// center, as the program sees it across the library boundary. The program
// gets the center from Korrun_retainMapCenter, hands it the inputs of every
// planning run (setCustomData) and asks for the primary planning map
// (getPrimaryMap). The implementation is quor::QuorMapCenter, inside the
// library.
//
// Maps are exchanged through std::shared_ptr; a caller may keep a map after
// the center has moved on, but nothing the library made may be kept past
// closing the library. All operations are thread-safe (one recursive lock).

#include <cstddef>
#include <memory>
#include <vector>

#include "object/kivo_object.h"
#include "planner_api/planner_records.h"

class KivoPolyline;

namespace quor {

class Costmap2D;
class MapCenter;
class MapInfo;

// Told of changes of a map center; not owned by it. Called on the thread
// that changed the center, with the center's lock held.
class MapCenterListener {
 public:
  virtual void onMapCenterChanged(MapCenter* center) = 0;
  virtual void onCustomDataChanged(MapCenter* center,
                                   std::shared_ptr<Costmap2D> obstacleCostmap) = 0;

 protected:
  ~MapCenterListener() = default;
};

class MapCenter : public KivoObject {
 public:
  // The raw inputs of one planning run, built by the program. The center
  // never changes it and keeps it until the next one.
  struct CustomData {
    std::shared_ptr<Costmap2D> staticCostmap;  // uninflated; may be empty
    InflateParams inflateParams;
    std::shared_ptr<Costmap2D> obstacleCostmap;  // current obstacles; may be empty
    std::vector<sp<KivoPolyline>> pathways;      // may be empty
    sp<MapInfo> mapInfo;                         // may be null

    CustomData();
    ~CustomData();
  };

  // A listener added twice is told twice.
  virtual void addListener(MapCenterListener* listener) = 0;
  // Removes the first equal entry; an unknown pointer is ignored.
  virtual void removeListener(MapCenterListener* listener) = 0;
  // The inflated primary map of the current input, built now or taken from
  // what was built before; empty without a static costmap.
  virtual std::shared_ptr<Costmap2D> getPrimaryMap() = 0;
  // Takes a new input; the same pointer again changes nothing. Every map
  // derived from the previous input is rebuilt on its next use.
  virtual void setCustomData(std::shared_ptr<CustomData> data) = 0;

 protected:
  MapCenter() = default;
  ~MapCenter() override = default;
};

static_assert(offsetof(MapCenter::CustomData, inflateParams) == 16 &&
                  offsetof(MapCenter::CustomData, obstacleCostmap) == 32 &&
                  offsetof(MapCenter::CustomData, pathways) == 48 &&
                  offsetof(MapCenter::CustomData, mapInfo) == 72 &&
                  sizeof(MapCenter::CustomData) == 80,
              "CustomData layout");

}  // namespace quor
