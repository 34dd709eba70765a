/*
 * Turns pose, polygon and two flags into a costmap for the base class to draw. The setters end in
 * updateCostmap, which builds the whole grid anew from the stored state, because the cells are
 * computed from the placed polygon and a new pose cannot simply move the item.
 */
#include "graphics/robot_fov_costmap_item.h"

#include <cmath>

#include "builders/footprint_geometry.h"
#include "builders/polygon_costmap_builder.h"
#include "costmap/costmap_2d.h"

namespace {

// The planner's field-of-view costmap: 5 cm cells, inflated with the
// planner's default potential radius and scaling factor.
constexpr float kFovResolution = 0.05f;
constexpr float kFovInflationRadius = 0.352f;
constexpr float kFovCostScalingFactor = 7.0f;

}  // namespace

RobotFovCostmapItem::RobotFovCostmapItem(QGraphicsItem* parent) : ObstacleMapItem(parent) {
  setVisible(false);
}

void RobotFovCostmapItem::setPose(const Some<kivo::Pose2>& pose) {
  if (!pose.hasValue && !_pose.hasValue)
    return;
  // Exact comparison, so the slightest movement rebuilds the grid.
  if (pose.hasValue && _pose.hasValue && pose.value.x == _pose.value.x &&
      pose.value.y == _pose.value.y && pose.value.theta == _pose.value.theta)
    return;
  _pose = pose;
  updateCostmap();
}

void RobotFovCostmapItem::setFovPolygon(const std::vector<kivo::Point2>& polygon) {
  _fovPolygon = polygon;
  updateCostmap();
}

void RobotFovCostmapItem::setInflationEnabled(bool enabled) {
  if (enabled == _inflationEnabled)
    return;
  _inflationEnabled = enabled;
  updateCostmap();
}

void RobotFovCostmapItem::setFillUnknown(bool fillUnknown) {
  if (fillUnknown == _fillUnknown)
    return;
  _fillUnknown = fillUnknown;
  updateCostmap();
}

void RobotFovCostmapItem::updateCostmap() {
  if (!_pose.hasValue || _fovPolygon.empty()) {
    setCostmap(nullptr);
    return;
  }
  // The polygon faces +y while yaw 0 faces +x, hence the quarter turn: at yaw 0 a point 1 m ahead,
  // (0, 1), turns to (1, 0) before the shift to the robot's position.
  std::vector<kivo::Point2> placed;
  quor::transformFootprint(_pose.value.x, _pose.value.y, _pose.value.theta - float(M_PI_2),
                           _fovPolygon, &placed);
  quor::PolygonCostmapInput input;
  // Points into placed without copying, so placed must stay alive and unchanged until the costmap
  // is made.
  input.points = placed.data();
  input.count = int32_t(placed.size());
  input.resolution = kFovResolution;
  input.unknownInside = _fillUnknown;
  // When off, both inflation fields keep the defaults of PolygonCostmapInput.
  if (_inflationEnabled) {
    input.inflationRadius = kFovInflationRadius;
    input.costScalingFactor = kFovCostScalingFactor;
  }
  const std::shared_ptr<quor::Costmap2D> costmap = quor::makeFootprintCostmap(input);
  setCostmap(costmap.get());
}
