#pragma once
// RobotFovCostmapItem: the costmap of the robot's field of view at the
// robot's pose, drawn like an obstacle map. The polygon is given in the
// robot frame (metres, +y forward) and placed at the pose; it is rasterised
// at 0.05 m per cell, optionally inflated like the planner inflates it
// (0.352 m, scaling factor 7).
//
// With `fillUnknown` the inside of the polygon is unknown (255) and the
// outside free; without it the outside is unknown. The item is created
// hidden; the main window shows it and feeds pose, polygon and flags.
//
// GUI thread only; owned by the scene.

#include <vector>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "graphics/obstacle_map_item.h"
#include "object/some.h"

class RobotFovCostmapItem : public ObstacleMapItem {
 public:
  explicit RobotFovCostmapItem(QGraphicsItem* parent = nullptr);

  // Nothing when both poses are absent, or both present with equal x, y
  // and yaw.
  void setPose(const Some<kivo::Pose2>& pose);
  // Always rebuilds.
  void setFovPolygon(const std::vector<kivo::Point2>& polygon);
  // These two rebuild only when the value changes.
  void setInflationEnabled(bool enabled);
  void setFillUnknown(bool fillUnknown);

  // Rebuilds the costmap from pose, polygon and flags; shows nothing
  // without a pose or a polygon.
  void updateCostmap();

 private:
  Some<kivo::Pose2> _pose;
  std::vector<kivo::Point2> _fovPolygon;
  bool _inflationEnabled = false;
  bool _fillUnknown = false;
};
