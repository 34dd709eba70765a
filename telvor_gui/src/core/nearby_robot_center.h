#pragma once
// NearbyRobotCenter: the model of the other robots shown around the
// recorded robot. It lists two kinds of DisplayRobot in the order they were
// added: custom robots that the user places and removes, and V2X robots
// that mirror the V2X snapshot of the current navigation frame. V2X robots
// take their footprint from the frame's "/nearby_robot_footprints" message
// (matched by footprint digest; without a match the polygon of their uid's
// serial rule) and are coloured dark green while they report driving on the
// current map, dark grey otherwise. A footprint of more than
// kMaxFootprintPoints points (a message can hold millions) is cut to its
// first kMaxFootprintPoints; the robot keeps the count of all of them for
// the views to say so.
//
// It also builds the keep-side costmap of these robots: a small cost grid
// with a band to one side of the line to every robot that comes towards
// the reference robot (the planning start pose, else the robot pose), so a
// planner keeps to its side when robots meet. The tuning values come from
// the ROS parameter server.
//
// Change detection is by identity: a snapshot, map-info or footprints
// message that is the same object as last time changes nothing. A Qt child
// of the DataCenter it was made with; GUI thread only, signals delivered
// directly inside the operation that caused them.

#include <QObject>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/display_robot.h"
#include "core/keep_side_costmap_params.h"
#include "core/robot_dimension.h"
#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "messages/message_fwd.h"
#include "object/some.h"
#include "object/sp.h"
#include "tools/v2x_nearby_robot_record.h"

class DataCenter;
class QColor;

namespace quor {
class Costmap2D;
}  // namespace quor

class NearbyRobotCenter : public QObject {
  Q_OBJECT

 public:
  // As for the robot's own footprint from a message.
  static constexpr size_t kMaxFootprintPoints = RobotDimension::kMaxFootprintPoints;

  // `dataCenter` is also the Qt parent; it may be null in which case no
  // robot is ever on a map and no keep-side costmap is built.
  explicit NearbyRobotCenter(DataCenter* dataCenter);
  // Emits nothing; robots still held elsewhere lose their owner.
  ~NearbyRobotCenter() override;

  // Every robot, custom and V2X, in the order they were added.
  const std::list<sp<DisplayRobot>>& robots() const { return _robots; }
  // The last keep-side costmap built; null when none was built or the last
  // build gave none.
  const std::shared_ptr<quor::Costmap2D>& keepSideCostmap() const { return _keepSideCostmap; }

  // A new custom robot named "Custom Robot" at `pose`, appended; emits
  // robotAdded.
  sp<DisplayRobot> addCustomRobot(const kivo::Pose2& pose, const QColor& color);
  // Takes every occurrence of the robot out of the list and emits
  // robotRemoved once; false, emitting nothing, when it was not listed. A
  // V2X robot stays among the robots that stand for V2X records.
  bool removeRobot(sp<DisplayRobot> robot);
  // Brings the V2X robots in line with a frame's snapshot (null: no robot).
  // Robots whose uid left the snapshot are removed first (robotRemoved, in
  // list order); then, in snapshot order, a new uid makes a new "V2X Robot"
  // (robotChanged for a footprint found in the footprints message, then
  // robotAdded) and a known uid updates its robot, which keeps its object
  // and list position and always gets robotChanged because its trend was
  // replaced. Custom robots are never touched. The same snapshot object as
  // last time changes nothing.
  void setV2xRobots(quor::V2xNearbyRobotSnapshot records);
  // Holds another footprints message (null included) and refits the
  // footprint of every V2X robot.
  void setNearbyRobotFootprints(quor_msgs::NearbyRobotFootprintsConstPtr message);
  // The uid of the frame's map-info message (null: none). When it changed,
  // every V2X robot whose on-map state changed is recoloured.
  void setCurrentMapUid(const quor_msgs::MapInfo* mapInfo);
  // True for a custom robot; for a V2X robot whether its trend names the
  // map of the planning-map cache's map info (false without one); false for
  // null.
  bool isRobotOnMap(const DisplayRobot* robot) const;
  // The polygon of every entry of the footprints message whose digest
  // equals the robot's V2X footprint digest, points concatenated (an odd
  // last value ignored), the first kMaxFootprintPoints of more; the robot's
  // announced footprint point count takes the count of all of them.
  // Without such points the robot keeps its footprint and count; custom
  // robots are left alone.
  void updateRobotFootprint(DisplayRobot* robot);
  // Emits robotChanged with the robot; nothing for null.
  void notifyRobotChanged(DisplayRobot* robot);

  // A new keep-side costmap (V1, or V2 when `useV2`) at the resolution of
  // the planning-map cache's inflated static costmap, from the reference
  // pose, every listed robot and the parameters read from the parameter
  // server (defaults for absent ones, or all of them without a master,
  // which is logged as a warning once until a master answers again).
  // Null without an inflated static costmap of positive resolution, without
  // a reference pose, or when no robot comes towards the reference robot.
  std::shared_ptr<quor::Costmap2D> buildKeepSideCostmap(bool useV2);
  // The same with parameters already read.
  std::shared_ptr<quor::Costmap2D> buildKeepSideCostmap(bool useV2,
                                                        const KeepSideCostmapParams& params);
  // Builds and stores a new keep-side costmap; emits keepSideCostmapChanged
  // unless both the previous and the new costmap are null.
  void updateKeepSideCostmap(bool useV2);

 signals:
  void robotAdded(sp<DisplayRobot> robot);
  void robotRemoved(sp<DisplayRobot> robot);
  void keepSideCostmapChanged();
  void robotChanged(DisplayRobot* robot);

 private:
  QColor _v2xColor(const DisplayRobot* robot) const;
  void _joinRobot(const sp<DisplayRobot>& robot);

  std::vector<kivo::Point2> _footprintScratch;
  DataCenter* _dataCenter = nullptr;
  Some<std::string> _currentMapUid;
  std::list<sp<DisplayRobot>> _robots;
  std::shared_ptr<quor::Costmap2D> _keepSideCostmap;
  quor::V2xNearbyRobotSnapshot _v2xRecords;
  std::vector<sp<DisplayRobot>> _v2xRobots;
  quor_msgs::NearbyRobotFootprintsConstPtr _nearbyRobotFootprints;
  // Whether the use of the default parameters for want of a master has
  // been reported since a master last answered.
  bool _parameterFallbackReported = false;
};
