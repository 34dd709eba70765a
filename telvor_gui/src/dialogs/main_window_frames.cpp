// Frame refresh of the main window: the scene items follow the current
// navigation frame, the robot pose, the planning poses and the robot's
// shape. Every handler runs inside the model call that emitted its signal.
//
// Stepping through frames must stay immediate on real sites, so a refresh
// hands an item only what changed: the map items ignore a costmap or grid
// they already show, and the items made from frame messages (paths, given
// route, point cloud) are rebuilt only when their message is another one.
//
// A message can be far larger than any recording holds (a path of tens of
// millions of poses): the items draw only its first elements then, and
// while the frame shows such a part the status bar says what was left out.

#include <QColor>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <vector>

#include <planning_ros/move_to.h>
#include <quor_msgs/detected_features_msg.h>
#include <quor_msgs/detected_pallet_msg.h>
#include <quor_msgs/path2d.h>
#include <quor_msgs/robot_model.h>

#include "collision/charger_curve.h"
#include "core/data_center.h"
#include "core/nearby_robot_center.h"
#include "core/robot_dimension.h"
#include "core/router_atlas.h"
#include "core/shown_part.h"
#include "dialogs/dashboard.h"
#include "dialogs/main_window.h"
#include "geometry/angle.h"
#include "graphics/obstacle_map_item.h"
#include "graphics/pallet_item.h"
#include "graphics/plan_point_item.h"
#include "graphics/point_cloud2_item.h"
#include "graphics/pre_placed_footprint_debug_item.h"
#include "graphics/robot_anti_fog_margin_item.h"
#include "graphics/robot_footprint_item.h"
#include "graphics/robot_fov_costmap_item.h"
#include "graphics/robot_fov_item.h"
#include "graphics/route_result_item.h"
#include "graphics/static_map_item.h"
#include "graphics/status_notice.h"
#include "graphics/voxel_grid_item.h"
#include "graphics/zero_static_cost_zone_item.h"
#include "messages/detected_rack_layouts.h"
#include "messages/detected_rack_msg.h"
#include "messages/given_route.h"
#include "messages/message_value_texts.h"
#include "tools/bag_maps.h"
#include "tools/navi_frame.h"
#include "ui_main_window.h"
#include "v2x/pose_conversions.h"

namespace {

// Single-precision constants: the robot reports and stores poses as floats.
constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;
// A bag without navigation frames shows the robot at the origin facing -y.
constexpr float kNoFrameYaw = 4.712389f;

const char kBaseLinkFrame[] = "base_link";

bool isBaseLink(const std::string& frameId) {
  return frameId == kBaseLinkFrame;
}

// A detection given relative to the robot, moved into the map frame by the
// robot's pose; unchanged without a robot pose. The result's yaw lies in
// [-π, π).
kivo::Pose2 baseLinkToMap(const quor_msgs::PlanarPose& detection, const Some<kivo::Pose2>& robot) {
  kivo::Pose2 pose{detection.x, detection.y, detection.yaw};
  if (!robot.hasValue)
    return pose;
  const float theta = kivo::normalizeAnglePositive(robot.value.theta - kHalfPi);
  const float c = std::cos(theta);
  const float s = std::sin(theta);
  pose.x = detection.x * c - detection.y * s + robot.value.x;
  pose.y = detection.x * s + detection.y * c + robot.value.y;
  float yaw = kivo::positiveFmod(detection.yaw + theta, kTwoPi);
  if (yaw >= kPi)
    yaw -= kTwoPi;
  pose.theta = yaw;
  return pose;
}

kivo::Pose2 planarPose(const quor_msgs::PlanarPose& pose) {
  return {pose.x, pose.y, pose.yaw};
}

// The part of an item that shows `shown` of `total` elements; nothing when
// it shows them all.
void addShownPart(std::vector<ShownPart>& parts, const QString& title, size_t shown, size_t total) {
  if (shown < total)
    parts.push_back(ShownPart{title, shown, total});
}

void addShownPathPart(std::vector<ShownPart>& parts, const QString& title,
                      const quor_msgs::Path2D* path) {
  const size_t total = path ? path->points.size() : 0;
  addShownPart(parts, title, std::min(total, RouteResultItem::kMaxShownPoses), total);
}

// "<topic>: <why>" for each map of the frame that the planning-map cache
// could not turn into a costmap (a grid larger than any planning map may
// be, or shorter than its size says): the view shows nothing of it, or, for
// the static map, shows it but plans on nothing.
void addGridRefusalParts(std::vector<ShownPart>& parts, const quor::NaviFrame& frame,
                         const RouterAtlas& atlas) {
  using Product = RouterAtlas::Product;
  const auto add = [&parts, &atlas](Product product, const char* topic) {
    QString refusal = QString::fromStdString(atlas.refusal(product));
    if (refusal.endsWith(QLatin1Char('.')))
      refusal.chop(1);
    if (!refusal.isEmpty())
      parts.push_back(ShownPart{QLatin1String(topic), 0, 0, refusal});
  };
  const auto gridTopic = [&frame](quor::NaviTopic oneHertz, const char* plain) {
    return frame.topicStamps.get(oneHertz) ? naviTopicName(oneHertz).c_str() : plain;
  };
  add(Product::highResObstacleCostmap, frame.highResCostmap
                                           ? "/costmap/high_res"
                                           : gridTopic(quor::NaviTopic::Maps1cm1Hz, "/maps/1cm"));
  add(Product::lowResObstacleCostmap, frame.lowResCostmap
                                          ? "/costmap/low_res"
                                          : gridTopic(quor::NaviTopic::Maps5cm1Hz, "/maps/5cm"));
  add(Product::inflatedStaticCostmap, frame.staticMap      ? "/map"
                                      : frame.rawStaticMap ? "/map/static/raw"
                                                           : "/map_image");
  add(Product::rawStaticMap, "/map_image");
}

std::vector<kivo::Point2> rackRectangle(float width, float height) {
  const float w = width / 2;
  const float h = height / 2;
  return {{w, h}, {-w, h}, {-w, -h}, {w, -h}};
}

}  // namespace

void MainWindow::onStartPoseChanged(Some<kivo::Pose2> pose) {
  startPoseItem->pose = pose;
  startPoseItem->notifyPoseChanged();
}

void MainWindow::onEndPoseChanged(Some<kivo::Pose2> pose) {
  endPoseItem->pose = pose;
  endPoseItem->notifyPoseChanged();
}

void MainWindow::onSecondaryStartPoseChanged(Some<kivo::Pose2> pose) {
  secondaryStartPoseItem->pose = pose;
  secondaryStartPoseItem->notifyPoseChanged();
}

void MainWindow::onCurrentNaviFrameIndexChanged() {
  const sp<RouterAtlas>& atlas = dataCenter->routerAtlas;
  const quor::NaviFrame* frame = dataCenter->currentNaviFrame();
  if (frame == nullptr) {
    Some<kivo::Pose2> origin;
    if (dataCenter->bagMaps)
      origin = kivo::Pose2{0.0f, 0.0f, kNoFrameYaw};
    updateRobotItems(origin);
    deleteItem(primaryPathItem);
    deleteItem(pathItem);
    deleteItem(localPathItem);
    lastPrimaryPath.reset();
    lastPath.reset();
    lastLocalPath.reset();
    highResObstacleMapItem->setCostmap(nullptr);
    lowResObstacleMapItem->setCostmap(nullptr);
    highResVoxelGridItem->setVoxelGrid(nullptr);
    lowResVoxelGridItem->setVoxelGrid(nullptr);
    prePlacedFootprintItem->setCostmaps(nullptr, nullptr);
    staticMapItem->setRouterAtlas(atlas);
    zeroStaticCostZoneItem->setCostmap(atlas->inflatedStaticCostmap());
    pointCloudItem->setCloud(nullptr);
    lastCloud.reset();
    chargerItem->pose = {};
    chargerItem->notifyPoseChanged();
    rackPoseItem->pose = {};
    rackPoseItem->notifyPoseChanged();
    detectedRackItem->setPose({});
    palletItem->setPose({});
    dashboard->showFrame(nullptr);
    _noteShownParts(nullptr);
    return;
  }

  if (frame->path != lastPath || !lastPath) {
    updatePathItem(pathItem, frame->path.get(), Qt::magenta, QStringLiteral("/path"),
                   ui->showPathAction->isChecked());
    lastPath = frame->path;
  }
  if (frame->primaryPath != lastPrimaryPath || !lastPrimaryPath) {
    updatePathItem(primaryPathItem, frame->primaryPath.get(), Qt::darkYellow,
                   QStringLiteral("/primary_path"), ui->showPrimaryPathAction->isChecked());
    lastPrimaryPath = frame->primaryPath;
  }
  if (frame->localPath != lastLocalPath || !lastLocalPath) {
    const QColor color = frame->localPath ? telvor_gui::colorRgbaToQColor(frame->localPath->color)
                                          : QColor(Qt::black);
    updatePathItem(localPathItem, frame->localPath.get(), color, QStringLiteral("/local_path"),
                   ui->showLocalPathAction->isChecked());
    lastLocalPath = frame->localPath;
  }

  const RouterAtlas::CostmapPtr highRes = atlas->highResObstacleCostmap();
  const RouterAtlas::CostmapPtr lowRes = atlas->lowResObstacleCostmap();
  highResObstacleMapItem->setCostmap(highRes);
  prePlacedFootprintItem->setCostmaps(lowRes, highRes);
  lowResObstacleMapItem->setCostmap(lowRes);

  staticMapItem->setRouterAtlas(atlas);
  zeroStaticCostZoneItem->setCostmap(atlas->inflatedStaticCostmap());

  highResVoxelGridItem->setVoxelGrid(frame->voxelGrid1cm.load());
  lowResVoxelGridItem->setVoxelGrid(frame->voxelGrid5cm.load());

  // An unchanged cloud loads as the same object: lastCloud holds it.
  const boost::shared_ptr<const sensor_msgs::PointCloud2> cloud =
      frame->semanticPoints ? frame->semanticPoints.load() : frame->scanMatchedPoints.load();
  if (cloud != lastCloud || !cloud) {
    pointCloudItem->setCloud(cloud);
    lastCloud = cloud;
  }
  pointCloudItem->setRobotPose(dataCenter->robotPose2);

  Some<kivo::Pose2> charger;
  if (frame->chargers && !frame->chargers->poses.empty())
    charger = poseToPose2(frame->chargers->poses.front());
  chargerItem->pose = charger;
  chargerItem->notifyPoseChanged();
  Some<kivo::Pose2> rack;
  if (frame->racks && !frame->racks->poses.empty())
    rack = poseToPose2(frame->racks->poses.front());
  rackPoseItem->pose = rack;
  rackPoseItem->notifyPoseChanged();

  updateDetectedRack(*frame);
  updateDetectedPallet(*frame);

  if (frame->moveTo != lastMoveTo || !frame->moveTo) {
    deleteItem(givenRouteItem);
    std::vector<kivo::Pose2> route;
    if (telvor_gui::routeCoordinatesToPoints(frame->moveTo.get(), route,
                                             RouteResultItem::kMaxShownPoses)) {
      givenRouteItem = new RouteResultItem(route, tr("Given route"), Qt::blue);
      givenRouteItem->setVisible(ui->showGivenRouteAction->isChecked());
      scene.addItem(givenRouteItem);
    }
    lastMoveTo = frame->moveTo;
  }

  updateChargerCurve();
  dashboard->showFrame(frame);
  _noteShownParts(frame);
}

void MainWindow::_noteShownParts(const quor::NaviFrame* frame) {
  std::vector<ShownPart> parts;
  if (frame != nullptr) {
    addShownPathPart(parts, QStringLiteral("/path"), frame->path.get());
    addShownPathPart(parts, QStringLiteral("/primary_path"), frame->primaryPath.get());
    addShownPathPart(parts, QStringLiteral("/local_path"), frame->localPath.get());
    if (givenRouteItem != nullptr && frame->moveTo) {
      const size_t total = frame->moveTo->given_route.size() / 2;
      addShownPart(parts, givenRouteItem->title(), givenRouteItem->poses().size(), total);
    }
    const size_t points = pointCloudItem->cloudPointCount();
    addShownPart(parts,
                 frame->semanticPoints ? QStringLiteral("/semantic_points")
                                       : QStringLiteral("/scan_matched_points2"),
                 std::min(points, PointCloud2Item::kMaxShownPoints), points);
    const size_t fine = highResVoxelGridItem->occupiedColumnCount();
    addShownPart(parts, QStringLiteral("/voxel_grid/1cm/1hz"),
                 std::min(fine, VoxelGridItem::kMaxShownColumns), fine);
    const size_t coarse = lowResVoxelGridItem->occupiedColumnCount();
    addShownPart(parts, QStringLiteral("/voxel_grid/5cm/1hz"),
                 std::min(coarse, VoxelGridItem::kMaxShownColumns), coarse);
    addGridRefusalParts(parts, *frame, *dataCenter->routerAtlas);
    if (frame->robotModel && dataCenter->displayOptions.useFootprintFromRobotModelTopic) {
      const size_t corners = frame->robotModel->footprint.size() / 2;
      addShownPart(parts, QStringLiteral("/robot_model footprint"),
                   std::min(corners, RobotDimension::kMaxFootprintPoints), corners);
    }
  }
  showShownParts(this, QStringLiteral("1 frame"), parts);
}

void MainWindow::updatePathItem(RouteResultItem*& slot, const quor_msgs::Path2D* message,
                                const QColor& color, const QString& title, bool visible) {
  std::vector<kivo::Pose2> poses;
  if (message) {
    const size_t count = std::min(message->points.size(), RouteResultItem::kMaxShownPoses);
    poses.reserve(count);
    for (size_t i = 0; i < count; ++i)
      poses.push_back(planarPose(message->points[i]));
  }
  deleteItem(slot);
  if (poses.empty())
    return;
  slot = new RouteResultItem(poses, title, color);
  slot->setVisible(visible);
  scene.addItem(slot);
}

void MainWindow::onRobotPoseChanged() {
  updateRobotItems(dataCenter->robotPose2);
  updateChargerCurve();
  const quor::NaviFrame* frame = dataCenter->currentNaviFrame();
  if (frame == nullptr)
    return;
  // Detections given in the map frame do not move with the robot.
  if (frame->racksV2 && isBaseLink(frame->racksV2->header.frame_id))
    updateDetectedRack(*frame);
  if (frame->pallets && isBaseLink(frame->pallets->header.frame_id))
    updateDetectedPallet(*frame);
}

void MainWindow::updateRobotItems(const Some<kivo::Pose2>& pose) {
  const bool showFootprint = ui->showFootprintAction->isChecked();
  const DisplayOptions& options = dataCenter->displayOptions;
  robotFootprintItem->setPose(pose);
  robotFootprintItem->setVisible(showFootprint);
  robotFovItem->setPose(pose);
  robotFovItem->setVisible(showFootprint);
  robotFovCostmapItem->setPose(pose);
  robotFovCostmapItem->setVisible(options.showRobotFovCostmap);
  antiFogMarginItem->setPose(pose);
  antiFogMarginItem->setVisible(options.showRobotAntiFogMarginCircle && showFootprint);
  prePlacedFootprintItem->setPose(pose);
  prePlacedFootprintItem->setVisible(showFootprint);
}

void MainWindow::updateChargerCurve() {
  const DisplayOptions& options = dataCenter->displayOptions;
  const Some<kivo::Pose2>& robot = dataCenter->robotPose2;
  Some<kivo::Pose2> charger;
  if (options.showCurveConnectingRobotAndCharger && robot.hasValue)
    charger = dataCenter->currentChargerPose();
  deleteItem(curveToChargerItem);
  if (!charger.hasValue)
    return;
  // The robot drives onto the charger backwards.
  const kivo::Pose2 target{charger.value.x, charger.value.y, charger.value.theta + kPi};
  quor::CurveOptions curveOptions;
  curveOptions.endStraightDistance = options.connectingCurveEndStraightDistance;
  curveOptions.pointInterval = options.connectingCurvePointInterval;
  std::vector<kivo::Pose2> curve;
  quor::curveToCharger(robot.value, target, curveOptions, &curve);
  curveToChargerItem = new RouteResultItem(curve, QStringLiteral("curveToCharger"), Qt::darkCyan);
  scene.addItem(curveToChargerItem);
}

void MainWindow::updateDetectedRack(const quor::NaviFrame& frame) {
  if (const telvor_gui::DetectedRackMsg* rack = frame.racksV2.get()) {
    detectedRackItem->setFootprint(rackRectangle(rack->rack.width, rack->rack.height));
    Some<kivo::Pose2> pose;
    if (rack->rack_detected) {
      pose = isBaseLink(rack->header.frame_id)
                 ? baseLinkToMap(rack->rack.pose, dataCenter->robotPose2)
                 : planarPose(rack->rack.pose);
    }
    detectedRackItem->setPose(pose);
  } else if (const telvor_gui::DetectedRackMsgV1* old = frame.racksV2Old.get()) {
    detectedRackItem->setFootprint(rackRectangle(old->rack_in_map.width, old->rack_in_map.height));
    detectedRackItem->setPose(planarPose(old->rack_in_map.pose));
  } else {
    detectedRackItem->setPose({});
  }
}

void MainWindow::updateDetectedPallet(const quor::NaviFrame& frame) {
  const quor_msgs::DetectedPalletMsg* pallet = frame.pallets.get();
  if (pallet == nullptr) {
    palletItem->setPose({});
    return;
  }
  const quor_msgs::PalletSize& size = pallet->size;
  palletItem->setSize({size.width, size.depth, size.height, size.pocket_width, size.pocket_height,
                       size.pocket_spacing});
  Some<kivo::Pose2> pose;
  if (pallet->detected) {
    pose = isBaseLink(pallet->header.frame_id) ? baseLinkToMap(pallet->pose, dataCenter->robotPose2)
                                               : planarPose(pallet->pose);
  }
  palletItem->setPose(pose);
}

void MainWindow::onPathwayChanged() {
  pathwayCostmapItem->setCostmap(dataCenter->pathwayCostmap);
}

void MainWindow::onKeepSideCostmapChanged() {
  keepSideCostmapItem->setCostmap(dataCenter->nearbyRobotCenter->keepSideCostmap());
}

void MainWindow::onRobotFootprintChanged(RobotDimension* dimension) {
  robotFootprintItem->setFootprint(dimension->footprint());
  antiFogMarginItem->setRobotDimensions(dimension->dimensions());
  prePlacedFootprintItem->setFootprint(dimension->footprint());
  // The inflation follows the robot's width.
  _applyAtlasParams();
}

void MainWindow::_applyAtlasParams() {
  dataCenter->updateAtlasParams();
  // New parameters leave the inflated static costmap waiting for a rebuild:
  // the static map, the zero-cost zone and the status line (which shows
  // only maps already built) all take the rebuilt one now, not at the next
  // frame change, which never comes with only a static map.
  const sp<RouterAtlas>& atlas = dataCenter->routerAtlas;
  staticMapItem->setRouterAtlas(atlas);
  zeroStaticCostZoneItem->setCostmap(atlas->inflatedStaticCostmap());
}

void MainWindow::onRobotFovChanged(RobotDimension* dimension) {
  robotFovItem->setFovPolygon(dimension->fov());
  robotFovCostmapItem->setFovPolygon(dimension->fov());
  robotFovCostmapItem->setFillUnknown(dimension->fillUnknown());
}
