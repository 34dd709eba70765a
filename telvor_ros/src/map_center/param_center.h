#pragma once
// quor::ParamCenter: the planner library's tunable parameters
// (quor::DynamicParams), owned by the map center. The record is replaced as a
// whole, never changed in place, so a reader copies the pointer under the
// lock and reads the values after releasing it.
//
// The lock is recursive and taken only briefly; inside the map center's own
// lock it comes second (center, then parameters).

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "planner_api/planner_records.h"

namespace quor {

struct DynamicParams {
  // Inflation values used when no input record is set; the planners'
  // corridor maps use them too.
  InflateParams inflateParams;
  bool tarPitEnabled = true;            // burn the map's tar-pit polygons into the primary map
  int32_t tarPitCost = 128;             // clamped to 0..252 when used
  float tarPitInflationRadius = 0.25f;  // metres over which a tar pit's cost falls to 0
};

class ParamCenterListener {
 public:
  virtual void onParamsChanged() = 0;

 protected:
  ~ParamCenterListener() = default;
};

class ParamCenter {
 public:
  // The defaults; the record's inscribed radius is this center's.
  ParamCenter();
  virtual ~ParamCenter();
  ParamCenter(const ParamCenter&) = delete;
  ParamCenter& operator=(const ParamCenter&) = delete;

  // The current record, shared; never null.
  std::shared_ptr<DynamicParams> dynamicParams() const;
  float inscribedRadius() const { return _inscribedRadius; }

  // Listeners are not owned. A listener added twice is told twice; removing
  // drops the first equal entry.
  void addListener(ParamCenterListener* listener);
  void removeListener(ParamCenterListener* listener);

 private:
  float _inscribedRadius = 0.248f;
  mutable std::recursive_mutex _mutex;
  std::shared_ptr<DynamicParams> _dynamicParams;
  std::vector<ParamCenterListener*> _listeners;
};

}  // namespace quor
