/*
 * Keeps the robots shown around the own one and derives the keep-side costmap from them. Custom
 * robots are added by hand, while V2X robots follow record snapshots matched by uid, with
 * footprints arriving in a separate message and matched by digest. Both kinds join _robots, the
 * list the costmap is built from; _v2xRobots holds the V2X ones again for matching. Changes go out
 * as signals whose receivers may alter the lists, so loops that emit walk copies or hold their
 * robot. The colour of a V2X robot depends on its trend and on the map in the router atlas, so
 * both must be current before it is computed.
 */
#include "core/nearby_robot_center.h"

#include <QColor>
#include <algorithm>
#include <utility>

#include <quor_msgs/map_info.h>
#include <quor_msgs/nearby_robot_footprints.h>

#include "builders/keep_side_costmap_builder.h"
#include "core/data_center.h"
#include "core/ros_parameter_server.h"
#include "core/router_atlas.h"
#include "costmap/costmap_2d.h"
#include "log/logger.h"
#include "map_info/map_info.h"

namespace {

// A robot without a trend matches no record, whatever its uid.
bool sameUid(const DisplayRobot& robot, const quor::RobotTrend& trend) {
  return robot.trend() && robot.trend()->uid == trend.uid;
}

kivo::Pose2 trendPose(const quor::RobotTrend& trend) {
  // The tracker keeps only trends with at least one trend point; the first
  // is where the robot is now.
  const kivo::Point2 at = trend.trend.empty() ? kivo::Point2{} : trend.trend.front();
  return {at.x, at.y, trend.heading};
}

}  // namespace

NearbyRobotCenter::NearbyRobotCenter(DataCenter* dataCenter)
    : QObject(dataCenter), _dataCenter(dataCenter) {
  // Qt needs the type registered by name to carry it through queued signal connections.
  qRegisterMetaType<sp<DisplayRobot>>("sp<DisplayRobot>");
}

NearbyRobotCenter::~NearbyRobotCenter() {
  // Views may hold robots a little longer than the center lives; they must
  // not call back into it.
  for (const sp<DisplayRobot>& robot : _robots)
    robot->_owner = nullptr;
  // Walked as well because removeRobot takes a robot out of _robots only, so one may be left in
  // this list alone.
  for (const sp<DisplayRobot>& robot : _v2xRobots)
    robot->_owner = nullptr;
}

// The attributes are set before the robot gets its owner, and robotAdded goes out last, so a
// receiver already finds the robot complete and in the list.
sp<DisplayRobot> NearbyRobotCenter::addCustomRobot(const kivo::Pose2& pose, const QColor& color) {
  sp<DisplayRobot> robot = DisplayRobot::make();
  robot->setKind(DisplayRobotKind::custom);
  robot->setPose(pose);
  robot->setName(tr("Custom Robot"));
  robot->setColor(color);
  _joinRobot(robot);
  emit robotAdded(robot);
  return robot;
}

// The robot is taken by value so that it outlives its list entry until robotRemoved has been
// delivered. A null or unlisted robot gives false and no signal. _v2xRobots is left alone;
// setV2xRobots replaces that list itself.
bool NearbyRobotCenter::removeRobot(sp<DisplayRobot> robot) {
  if (!robot)
    return false;
  const auto listed = [&robot](const sp<DisplayRobot>& entry) {
    return entry->isEqual(robot.get());
  };
  if (std::find_if(_robots.begin(), _robots.end(), listed) == _robots.end())
    return false;
  _robots.remove_if(listed);
  emit robotRemoved(robot);
  return true;
}

// Works in two passes: robots whose uid is in no record are dropped first, then each record
// updates its robot or creates one. With A and B held and records for B and C, A is removed, B
// updated and C added. A null or empty snapshot drops all V2X robots, and records without a trend
// are skipped.
void NearbyRobotCenter::setV2xRobots(quor::V2xNearbyRobotSnapshot records) {
  if (records == _v2xRecords)
    return;
  const bool anyRecord = records && !records->empty();
  std::vector<sp<DisplayRobot>> kept;
  std::vector<sp<DisplayRobot>> dropped;
  for (const sp<DisplayRobot>& robot : _v2xRobots) {
    bool stays = false;
    if (anyRecord) {
      for (const quor::V2xNearbyRobotRecord& record : *records) {
        if (record.trend && sameUid(*robot, *record.trend)) {
          stays = true;
          break;
        }
      }
    }
    (stays ? kept : dropped).push_back(robot);
  }
  // The split was made into separate vectors, so no signal is emitted while _v2xRobots is being
  // walked.
  for (const sp<DisplayRobot>& robot : dropped)
    removeRobot(robot);
  _v2xRobots = std::move(kept);

  if (records) {
    for (const quor::V2xNearbyRobotRecord& record : *records) {
      if (!record.trend)
        continue;
      const quor::RobotTrend& trend = *record.trend;
      // Searched anew for each record, as the list may have grown since the last one. A second
      // record with the same uid therefore updates the robot the first one created.
      const auto found =
          std::find_if(_v2xRobots.begin(), _v2xRobots.end(),
                       [&trend](const sp<DisplayRobot>& robot) { return sameUid(*robot, trend); });
      if (found == _v2xRobots.end()) {
        sp<DisplayRobot> robot = DisplayRobot::make();
        robot->setKind(DisplayRobotKind::v2x);
        robot->setPose(trendPose(trend));
        robot->setName(tr("V2X Robot"));
        robot->setUid(QString::fromStdString(trend.uid));
        robot->_trend = record.trend;
        // Must follow the trend assignment: a robot without a trend counts as on the map and would
        // come out green.
        robot->setColor(_v2xColor(robot.get()));
        _v2xRobots.push_back(robot);
        _joinRobot(robot);
        updateRobotFootprint(robot.get());
        emit robotAdded(robot);
      } else {
        // Hold the robot: a receiver may remove it from the list.
        const sp<DisplayRobot> robot = *found;
        robot->setPose(trendPose(trend));
        robot->_trend = record.trend;
        robot->setColor(_v2xColor(robot.get()));
        updateRobotFootprint(robot.get());
        // The trend (points, path, radius) has been replaced even when the
        // pose and the colour stayed.
        emit robotChanged(robot.get());
      }
    }
  }
  // Moved only now, since the loop above reads the records. The stored snapshot is what the next
  // call is compared with.
  _v2xRecords = std::move(records);
}

// Footprints and trends arrive independently. Matching again here, as well as in setV2xRobots,
// makes the result independent of which comes first.
void NearbyRobotCenter::setNearbyRobotFootprints(quor_msgs::NearbyRobotFootprintsConstPtr message) {
  if (message == _nearbyRobotFootprints)
    return;
  _nearbyRobotFootprints = std::move(message);
  // A copy: a receiver of robotChanged may change the list.
  const std::vector<sp<DisplayRobot>> robots = _v2xRobots;
  for (const sp<DisplayRobot>& robot : robots)
    updateRobotFootprint(robot.get());
}

// The uid kept here only tells whether the map changed. The colours come from the atlas's map
// info, so the atlas must hold the new map before this is called.
void NearbyRobotCenter::setCurrentMapUid(const quor_msgs::MapInfo* mapInfo) {
  Some<std::string> uid;
  if (mapInfo)
    uid = Some<std::string>(mapInfo->uid);
  if (uid.hasValue == _currentMapUid.hasValue &&
      (!uid.hasValue || uid.value == _currentMapUid.value))
    return;
  _currentMapUid = std::move(uid);
  const std::vector<sp<DisplayRobot>> robots = _v2xRobots;
  for (const sp<DisplayRobot>& robot : robots) {
    const QColor wanted = _v2xColor(robot.get());
    if (wanted != robot->color())
      robot->setColor(wanted);
  }
}

// A robot without a trend names no map and counts as on the current one. With a trend but no atlas
// the answer is false.
bool NearbyRobotCenter::isRobotOnMap(const DisplayRobot* robot) const {
  if (!robot)
    return false;
  if (!robot->trend())
    return true;
  if (!_dataCenter || !_dataCenter->routerAtlas)
    return false;
  const sp<quor::MapInfo> mapInfo = _dataCenter->routerAtlas->mapInfo();
  return robot->trend()->isOnMap(mapInfo.get());
}

// Without a trend, a digest or a matching entry with points, the robot keeps the footprint it has.
// Several entries with the same digest are joined in message order.
void NearbyRobotCenter::updateRobotFootprint(DisplayRobot* robot) {
  if (!robot || !robot->trend())
    return;
  _footprintScratch.clear();
  size_t total = 0;
  const std::string& digest = robot->trend()->footprint_digest;
  if (_nearbyRobotFootprints && !digest.empty()) {
    for (const quor_msgs::RobotFootprint& entry : _nearbyRobotFootprints->footprints) {
      if (entry.digest != digest)
        continue;
      // The values are x, y pairs in one flat array; an odd last value is ignored, so 9 values
      // give 4 points.
      const size_t points = entry.footprint.size() / 2;
      // Counts the points beyond kMaxFootprintPoints too, so the total can exceed what is stored.
      total += points;
      for (size_t i = 0; i < points && _footprintScratch.size() < kMaxFootprintPoints; ++i)
        _footprintScratch.push_back({entry.footprint[2 * i], entry.footprint[2 * i + 1]});
    }
  }
  if (total == 0)
    return;
  // Set before the footprint, whose change announces the robot; a longer
  // footprint whose first points stayed the same is announced here.
  const bool onlyCountChanged =
      total != robot->_announcedFootprintPointCount && robot->footprint() == _footprintScratch;
  robot->_announcedFootprintPointCount = total;
  robot->setFootprint(_footprintScratch);
  if (onlyCountChanged)
    notifyRobotChanged(robot);
}

void NearbyRobotCenter::notifyRobotChanged(DisplayRobot* robot) {
  if (robot)
    emit robotChanged(robot);
}

std::shared_ptr<quor::Costmap2D> NearbyRobotCenter::buildKeepSideCostmap(bool useV2) {
  KeepSideCostmapParams params;
  if (params.loadFromParamServer()) {
    // Cleared on success so that the next loss of the master is reported again.
    _parameterFallbackReported = false;
  } else if (!_parameterFallbackReported) {
    // Once until a master answers again: the user rebuilds often while
    // tuning, and the message would only repeat itself.
    _parameterFallbackReported = true;
    const std::string uri = ros_parameters::masterUri();
    KIVO_LOG(kivo::kLogWarning,
             "No ROS master answers at %s: the keep-side costmap uses the default parameters.",
             uri.c_str());
  }
  return buildKeepSideCostmap(useV2, params);
}

// Null when there is no atlas, no planning map with a positive resolution, or no reference pose.
std::shared_ptr<quor::Costmap2D> NearbyRobotCenter::buildKeepSideCostmap(
    bool useV2, const KeepSideCostmapParams& params) {
  if (!_dataCenter || !_dataCenter->routerAtlas)
    return nullptr;
  // Only the resolution of the planning map is taken: the keep-side grid
  // covers just the bands, on the planning map's cells.
  const std::shared_ptr<quor::Costmap2D> planningMap =
      _dataCenter->routerAtlas->inflatedStaticCostmap();
  // Written as a negated comparison so that a NaN resolution is refused too.
  if (!planningMap || !(planningMap->resolution() > 0.0f))
    return nullptr;
  kivo::Pose2 reference;
  // A set start pose wins over the robot's own pose.
  if (_dataCenter->startPose.hasValue)
    reference = _dataCenter->startPose.value;
  else if (_dataCenter->robotPose2.hasValue)
    reference = _dataCenter->robotPose2.value;
  else
    return nullptr;

  // This variant takes robots as bare poses; the other also needs their dimensions for the
  // anchors.
  if (!useV2) {
    quor::KeepSideCostmapInput input;
    input.resolution = planningMap->resolution();
    input.robotX = reference.x;
    input.robotY = reference.y;
    input.robotYaw = reference.theta;
    for (const sp<DisplayRobot>& robot : _robots)
      input.robots.push_back(robot->pose());
    input.maxDistance = params.distanceRange;
    input.maxAngle = params.angleRange;
    input.lateralOffset = params.lateralOffset;
    input.costRadius = params.costRadius;
    input.maxSegmentLength = params.pithMaxLength;
    return quor::makeKeepSideCostmap(input);
  }

  quor::KeepSideCostmapInputV2 input;
  input.resolution = planningMap->resolution();
  input.robotX = reference.x;
  input.robotY = reference.y;
  input.robotYaw = reference.theta;
  // Each robot's anchor is the front corner on its right: half its width
  // across, its axis-to-front distance ahead.
  const quor::FootprintDimensions& own = _dataCenter->robotDimension.dimensions();
  // For example, an extentX of 0.6 and a maxY of 0.4 give the anchor (-0.3, 0.4).
  input.robotAnchorX = -own.extentX / 2.0f;
  input.robotAnchorY = own.maxY;
  for (const sp<DisplayRobot>& robot : _robots) {
    quor::KeepSideRobot shape;
    shape.x = robot->pose().x;
    shape.y = robot->pose().y;
    shape.yaw = robot->pose().theta;
    shape.anchorX = -robot->dimensions().extentX / 2.0f;
    shape.anchorY = robot->dimensions().maxY;
    input.robots.push_back(shape);
  }
  input.maxDistance = params.distanceRange;
  input.maxAngle = params.angleRange;
  input.bandWidth = params.highPotentialAreaWidth;
  input.bandExtraWidth = params.highPotentialExtraWidth;
  // Only the low byte is kept, not clamped: 300 becomes 44.
  input.dangerCost = uint8_t(uint32_t(params.dangerCellCost) & 0xffu);
  input.inflateRadius = params.highPotentialInflateRadius;
  return quor::makeKeepSideCostmapV2(input);
}

void NearbyRobotCenter::updateKeepSideCostmap(bool useV2) {
  std::shared_ptr<quor::Costmap2D> result = buildKeepSideCostmap(useV2);
  // Compares the pointers, not the cells: a new costmap with equal cells still signals, while null
  // after null does not.
  const bool changed = result != _keepSideCostmap;
  _keepSideCostmap = std::move(result);
  if (changed)
    emit keepSideCostmapChanged();
}

QColor NearbyRobotCenter::_v2xColor(const DisplayRobot* robot) const {
  return isRobotOnMap(robot) ? QColor(Qt::darkGreen) : QColor(Qt::darkGray);
}

// The owner pointer is not counted, which is why the destructor has to clear it.
void NearbyRobotCenter::_joinRobot(const sp<DisplayRobot>& robot) {
  _robots.push_back(robot);
  robot->_owner = this;
}
