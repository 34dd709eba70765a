/*
 * Passes the map view's calls on to the DataCenter and keeps no state besides that pointer, so an
 * answer reflects the model at the moment of the call. Poses are read from the model's fields but
 * written through its setters. The nearby robots, the bag and the frame player may be missing;
 * they are tested first and reach the view as null, false or no action. The DataCenter itself is
 * used untested and must outlive this object.
 */
#include "graphics/data_center_view_model.h"

#include "core/data_center.h"
#include "core/frame_player.h"
#include "core/nearby_robot_center.h"
#include "core/router_atlas.h"
#include "tools/bag_maps.h"

DataCenterViewModel::DataCenterViewModel(DataCenter* dataCenter) : _dataCenter(dataCenter) {}

Some<kivo::Pose2> DataCenterViewModel::startPose() const {
  return _dataCenter->startPose;
}

Some<kivo::Pose2> DataCenterViewModel::endPose() const {
  return _dataCenter->endPose;
}

Some<kivo::Pose2> DataCenterViewModel::secondaryStartPose() const {
  return _dataCenter->secondaryStartPose;
}

void DataCenterViewModel::setStartPose(Some<kivo::Pose2> pose) {
  _dataCenter->setStartPose(pose);
}

void DataCenterViewModel::setEndPose(Some<kivo::Pose2> pose) {
  _dataCenter->setEndPose(pose);
}

void DataCenterViewModel::setSecondaryStartPose(Some<kivo::Pose2> pose) {
  _dataCenter->setSecondaryStartPose(pose);
}

bool DataCenterViewModel::planRoute() {
  return _dataCenter->planRoute();
}

RouterAtlas* DataCenterViewModel::routerAtlas() {
  return _dataCenter->routerAtlas.get();
}

std::shared_ptr<quor::Costmap2D> DataCenterViewModel::keepSideCostmap() {
  NearbyRobotCenter* robots = _dataCenter->nearbyRobotCenter;
  return robots != nullptr ? robots->keepSideCostmap() : nullptr;
}

void DataCenterViewModel::addCustomRobot(const kivo::Pose2& pose, const QColor& colour) {
  if (NearbyRobotCenter* robots = _dataCenter->nearbyRobotCenter) {
    robots->addCustomRobot(pose, colour);
  }
}

// The address comes from the current bag's lidar frames, so a caller should ask again after a
// change of bag rather than keep it.
LidarAuxiliaryData* DataCenterViewModel::lidarAuxiliaryData() {
  const sp<quor::BagMaps>& bag = _dataCenter->bagMaps;
  return bag ? &bag->lidarFrames.auxiliaryData() : nullptr;
}

const quor::NaviFrame* DataCenterViewModel::currentNaviFrame() {
  return _dataCenter->currentNaviFrame();
}

bool DataCenterViewModel::playing() {
  return _dataCenter->framePlayer != nullptr && _dataCenter->framePlayer->playing();
}

QList<QTreeWidgetItem*> DataCenterViewModel::dwaPathsAt(kivo::Point2 point, float distance) {
  return _dataCenter->polylinePickIndex.query(point, distance);
}
