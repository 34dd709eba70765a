// The input record's members are destroyed here, where the types of its
// shared objects are complete, so including the interface stays light.
#include "planner_api/map_center.h"

#include "costmap/costmap_2d.h"
#include "map_info/map_info.h"
#include "polyline/kivo_polyline.h"

namespace quor {

MapCenter::CustomData::CustomData() = default;
MapCenter::CustomData::~CustomData() = default;

}  // namespace quor
