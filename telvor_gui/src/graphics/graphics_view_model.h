#pragma once
// GraphicsViewModel: what the map view reads from and does to the
// application model. The view asks for the planning poses and sets them,
// starts planning runs, reads the cells of the planning-map costmaps already
// built and the keep-side costmap, adds nearby robots, edits the current
// bag's fog marks and finds the voxel grid of the current navigation frame
// and the DWA candidate paths at a point.
//
// The main window implements it over DataCenter and the nearby robot
// center; tests give the view a model that records the calls. Poses are in
// map coordinates: metres, headings in radians. GUI thread only.

#include <memory>

#include <QList>

#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "object/some.h"

class LidarAuxiliaryData;
class QColor;
class QTreeWidgetItem;
class RouterAtlas;

namespace quor {
class Costmap2D;
struct NaviFrame;
}  // namespace quor

class GraphicsViewModel {
 public:
  virtual ~GraphicsViewModel() = default;

  virtual Some<kivo::Pose2> startPose() const = 0;
  virtual Some<kivo::Pose2> endPose() const = 0;
  virtual Some<kivo::Pose2> secondaryStartPose() const = 0;
  virtual void setStartPose(Some<kivo::Pose2> pose) = 0;
  virtual void setEndPose(Some<kivo::Pose2> pose) = 0;
  virtual void setSecondaryStartPose(Some<kivo::Pose2> pose) = 0;
  // A planning run of the stored poses; false when it could not start.
  virtual bool planRoute() = 0;

  // The planning-map cache; null while there is none. The view reads only
  // products already built (RouterAtlas::builtCostmap).
  virtual RouterAtlas* routerAtlas() = 0;
  // The keep-side costmap of the nearby robots; null until one is built.
  virtual std::shared_ptr<quor::Costmap2D> keepSideCostmap() = 0;
  // A new custom nearby robot at `pose`, drawn in `colour`.
  virtual void addCustomRobot(const kivo::Pose2& pose, const QColor& colour) = 0;

  // The current bag's fog marks, brought up to date with its lidar frames;
  // null without a bag.
  virtual LidarAuxiliaryData* lidarAuxiliaryData() = 0;
  // The current navigation frame of the current bag; null without a bag or
  // when the index lies outside its frames.
  virtual const quor::NaviFrame* currentNaviFrame() = 0;
  // Whether the frame player is replaying frames.
  virtual bool playing() = 0;
  // The tree rows of the drawn DWA paths within `distance` metres of
  // `point` (PolylinePickIndex::query).
  virtual QList<QTreeWidgetItem*> dwaPathsAt(kivo::Point2 point, float distance) = 0;
};
