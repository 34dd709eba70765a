/*
 * Holds the program's model state and carries it from bag to frame to planning maps, robot pose
 * and footprint, announcing changes through Qt signals. Choosing a frame stores its index first;
 * the atlas, the pose and the footprint are then refreshed from currentNaviFrame(), which makes
 * the frame when first asked for and keeps it until the bag or index changes. Receivers run inside
 * the operation, so what they read depends on how far it has come. Loading a static map instead
 * fills the atlas directly and leaves no bag and no frame.
 */
#include "core/data_center.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include <geometry_msgs/PoseStamped.h>
#include <geometry_msgs/PoseWithCovarianceStamped.h>
#include <geometry_msgs/Transform.h>
#include <ros/callback_queue.h>
#include <ros/init.h>
#include <ros/time.h>

#include "builders/pathway_costmap_builder.h"
#include "core/frame_adaptor.h"
#include "core/frame_player.h"
#include "core/nearby_robot_center.h"
#include "core/repainted_call.h"
#include "core/router_atlas.h"
#include "core/settings_file.h"
#include "costmap/costmap_2d.h"
#include "geometry/angle.h"
#include "inflation/costmap_inflator_params.h"
#include "planner_api/global_planner.h"
#include "planner_api/planner_debug_info.h"
#include "polyline/kivo_polyline.h"
#include "quor_msgs/detected_features_msg.h"
#include "quor_msgs/robot_model.h"
#include "tools/bag_maps.h"
#include "tools/bag_record_source.h"
#include "tools/navi_frame.h"
#include "tools/route_simplifier.h"
#include "v2x/pose_conversions.h"

namespace {

constexpr int kSpinIntervalMilliseconds = 50;
// Shared by the atlas's inflation parameters and the pathway costmap, so a change here alters
// both.
constexpr float kAtlasResolution = 0.05f;
constexpr const char* kHiddenModeVariable = "TELVOR_GUI_SECRET";

// Runs the ROS client's callbacks that are due; the program subscribes to
// nothing, so a tick normally finds nothing to do.
void spinRosOnce() {
  ros::spinOnce();
}

// The robot frame of the recorded poses has x forward; the program's robot
// frame has y forward. The quarter turn (π/2 as a float, widened) is made
// once.
const kivo::Quaterniond& robotFrameCorrection() {
  static const kivo::Quaterniond correction =
      kivo::Quaterniond::makeWithRPY(0.0, 0.0, double(1.5707963705062866));
  return correction;
}

// The correction is multiplied on the right, so the turn is made about the robot's own vertical
// axis. A level pose recorded with heading 0 comes out with heading of about 1.57.
Pose3d corrected(const Pose3d& pose) {
  Pose3d result;
  // The correction has no translation: the pose's rotation of the zero
  // vector adds nothing to the position.
  result.position = pose.position;
  result.orientation = pose.orientation * robotFrameCorrection();
  return result;
}

// A template, so that any message type with these position and orientation fields can be read. The
// result still has x forward until corrected() is applied.
template <class PoseMessage>
Pose3d poseFromMessage(const PoseMessage& pose) {
  Pose3d result;
  result.position = {pose.position.x, pose.position.y, pose.position.z};
  result.orientation = {pose.orientation.x, pose.orientation.y, pose.orientation.z,
                        pose.orientation.w};
  return result;
}

// Two absent poses are the same, an absent and a present one are not. Components are compared
// exactly, without a tolerance, so a quaternion and its negative count as different although they
// describe the same rotation.
bool samePose(const Some<Pose3d>& a, const Some<Pose3d>& b) {
  if (!a.hasValue || !b.hasValue)
    return a.hasValue == b.hasValue;
  const Pose3d& p = a.value;
  const Pose3d& q = b.value;
  return p.position.x == q.position.x && p.position.y == q.position.y &&
         p.position.z == q.position.z && p.orientation.x == q.orientation.x &&
         p.orientation.y == q.orientation.y && p.orientation.z == q.orientation.z &&
         p.orientation.w == q.orientation.w;
}

// A null record is accepted. Swapping with an empty temporary frees the vector's storage, which
// clear() would keep.
void resetDebugInfo(quor::PlannerDebugInfo* info) {
  if (!info)
    return;
  info->resolution = 0.0f;
  // Its memory too: the field of a whole site is gigabytes.
  std::vector<float>().swap(info->potential);
}

}  // namespace

bool takeHiddenModeSecret(const QString& codeDigest) {
  const QByteArray value = qgetenv(kHiddenModeVariable);
  qunsetenv(kHiddenModeVariable);
  if (codeDigest.isEmpty() || value.isEmpty())
    return false;
  const QByteArray actual = QCryptographicHash::hash(value, QCryptographicHash::Sha256).toHex();
  const QByteArray expected = codeDigest.toLatin1();
  // The loop below indexes both arrays by the length of the first, so unequal lengths have to be
  // turned away before it.
  if (actual.size() != expected.size())
    return false;
  // Every byte is compared whatever the earlier ones gave, so the time
  // taken tells nothing about how much of the code was right.
  unsigned char difference = 0;
  for (int i = 0; i < actual.size(); ++i)
    difference |= static_cast<unsigned char>(actual[i] ^ expected[i]);
  return difference == 0;
}

DataCenter::DataCenter() : DataCenter(RouterLoader::defaultLibraryPath()) {}

DataCenter::DataCenter(const std::string& plannerLibraryPath)
    : QObject(nullptr), routerLoader(plannerLibraryPath) {
  // Qt needs these types registered by name before it can carry them as arguments of queued
  // signals.
  qRegisterMetaType<Some<kivo::Pose2>>("Some<kivo::Pose2>");
  qRegisterMetaType<std::vector<kivo::Pose2>>("std::vector<kivo::Pose2>");
  qRegisterMetaType<sp<DisplayRoute>>("sp<DisplayRoute>");

  // A message of hundreds of megabytes takes seconds to read again: the
  // window stays painted meanwhile.
  quor::BagRecordSource::setLargeReadCall(&quor::callWhileRepainting);
  routerAtlas = RouterAtlas::create();
  // The settings come before the routers and the atlas parameters, since both are made from
  // planningOptions.
  loadSettings(recentFiles, displayOptions, planningOptions);
  loadRouters();
  // The footprint has to be applied before updateAtlasParams(), which takes the inflation radii
  // from the robot's width.
  updateRobotFootprint();
  updateAtlasParams();
  framePlayer = new FramePlayer(this);
  nearbyRobotCenter = new NearbyRobotCenter(this);
  routeSimplifier = new quor::RouteSimplifier;
  routeSimplifier->boxHalfSize = 5.0f;
  routeSimplifier->tolerance = 0.05f;

  // The timer has no parent object, so the destructor stops and deletes it by hand.
  spinTimer = new QTimer;
  connect(spinTimer, &QTimer::timeout, this, &spinRosOnce);
  spinTimer->start(kSpinIntervalMilliseconds);

  hiddenMode = takeHiddenModeSecret(loadHiddenModeCodeSha256());
}

DataCenter::~DataCenter() {
  // The listener captures this object. It is taken off first, because another holder of the bag
  // could keep it alive longer than the model.
  if (bagMaps)
    bagMaps->setFileChangedListener({});
  spinTimer->stop();
  delete spinTimer;
  spinTimer = nullptr;
  ::saveSettings(recentFiles, displayOptions, planningOptions);
  delete routeSimplifier;
  routeSimplifier = nullptr;
}

void DataCenter::setRecentFiles(const QStringList& files) {
  if (files == recentFiles)
    return;
  recentFiles = files;
  emit recentFilesChanged();
}

void DataCenter::saveSettings() {
  ::saveSettings(recentFiles, displayOptions, planningOptions);
}

void DataCenter::setDisplayOptions(const DisplayOptions& options) {
  displayOptions = options;
}

void DataCenter::setPlanningMessage(const QString& message) {
  planningMessage = message;
  emit routePlanningEnded(planningMessage);
}

// The pointer leads into the routers vector, so it must not be kept across a loadRouters() call,
// which may move the entries.
RouterEntry* DataCenter::routerById(const QString& id) {
  for (RouterEntry& entry : routers) {
    if (entry.id == id)
      return &entry;
  }
  return nullptr;
}

void DataCenter::loadRouters() {
  aStarDebugInfo = quor::PlannerDebugInfo::make();
  dijkstraDebugInfo = quor::PlannerDebugInfo::make();
  _withheldFieldPlanners.clear();
  for (const RouterOption& option : planningOptions.routers) {
    RouterEntry entry = routerLoader.makeRouterEntry(option);
    // An option without a planner adds no entry, so positions in routers need not match those in
    // planningOptions.routers.
    if (!entry.planner)
      continue;
    // The record is handed over while the entry is still whole; after the move below it must not
    // be read.
    if (const sp<quor::PlannerDebugInfo> info = _debugInfoOf(entry))
      entry.planner->setDebugInfo(info);
    routers.push_back(std::move(entry));
  }
}

// The robot frame has y forward, so the extent along x is the width. With a width of 0.6 and a
// potential radius of 0.5, the inscribed radius is 0.3 and the inflation radius 0.8.
void DataCenter::updateAtlasParams() {
  const float halfWidth = robotDimension.dimensions().extentX * 0.5f;
  quor::CostmapInflatorParams params;
  params.resolution = kAtlasResolution;
  params.inflationRadius = halfWidth + planningOptions.costmapPotentialRadius;
  params.inscribedRadius = halfWidth;
  params.costScalingFactor = planningOptions.costmapScalingFactor;
  routerAtlas->setParams(params);
}

// The debug records are emptied in place, not replaced, because the planners were given these same
// objects in loadRouters(). All is released before the signal, so receivers find no results.
void DataCenter::clearRouteResults() {
  routeResults.clear();
  resetDebugInfo(aStarDebugInfo.get());
  resetDebugInfo(dijkstraDebugInfo.get());
  emit routeResultChanged();
}

void DataCenter::setBagMaps(sp<quor::BagMaps> bag) {
  routerAtlas->clear();
  clearRouteResults();
  _replaceBagMaps(std::move(bag));
  emit bagMapsChanged();
  // A null bag or one without navigation frames gives -1; the next call then clears the atlas and
  // still announces the index.
  currentNaviFrameIndex = bagMaps && !bagMaps->naviFrames().empty() ? 0 : -1;
  _applyCurrentFrameMaps();
  currentLidarFrameIndex = bagMaps && bagMaps->lidarFrames.count() > 0 ? 0 : -1;
  emit currentLidarFrameIndexChanged(currentLidarFrameIndex);
  // The pose is worked out after both indices are set, because without a navigation frame it is
  // looked up at the lidar frame's time.
  setRobotPose(currentRobotPose());
  updateRobotFootprint();
}

void DataCenter::_replaceBagMaps(sp<quor::BagMaps> bag) {
  if (bagMaps)
    bagMaps->setFileChangedListener({});
  bagMaps = std::move(bag);
  // The withdrawn index counts frames of the old bag. Forgetting it keeps
  // restoreCurrentNaviFrame() from applying it to the new one.
  _withdrawnNaviFrameIndex = -1;
  // What the frame of the bag let go holds is given back with it.
  _currentNaviFrameBag = nullptr;
  // The frame is emptied, not deleted, so pointers handed out by currentNaviFrame() stay valid.
  // Clearing the bag key matters as well: a new bag could be allocated at the old one's address
  // and would then match the stale frame.
  if (_currentNaviFrame)
    *_currentNaviFrame = quor::NaviFrame();
  if (bagMaps) {
    // Found during a read (a frame drawn, an export): told once that read
    // has returned to the event loop.
    bagMaps->setFileChangedListener([this] {
      QMetaObject::invokeMethod(this, &DataCenter::bagFileChanged, Qt::QueuedConnection);
    });
  }
}

void DataCenter::setStaticMap(quor_msgs::MapMsgConstPtr map, quor_msgs::MapInfoConstPtr mapInfo,
                              quor_msgs::MapMsgConstPtr rawStaticMap) {
  routerAtlas->clear();
  clearRouteResults();
  routerAtlas->setStaticMap(map);
  routerAtlas->setMapInfo(mapInfo);
  routerAtlas->setRawStaticMap(rawStaticMap);
  _replaceBagMaps(nullptr);
  emit bagMapsChanged();
  // The index is set and announced here and not through _applyCurrentFrameMaps(), which without a
  // frame would clear the maps just stored in the atlas.
  currentNaviFrameIndex = -1;
  emit currentNaviFrameIndexChanged(-1);
  currentLidarFrameIndex = -1;
  emit currentLidarFrameIndexChanged(-1);
  // Without a bag currentRobotPose() is absent, so this clears the stored pose.
  setRobotPose(currentRobotPose());
  updateRobotFootprint();
  emit staticMapSet();
}

void DataCenter::setCurrentNaviFrameIndex(int index) {
  if (index == currentNaviFrameIndex || !bagMaps)
    return;
  const int count = int(bagMaps->naviFrames().size());
  if (count == 0 || index < 0 || index >= count)
    return;
  _moveToNaviFrame(index);
}

void DataCenter::setCurrentLidarFrameIndex(int index) {
  if (index == currentLidarFrameIndex || !bagMaps)
    return;
  if (index < 0 || index >= bagMaps->lidarFrames.count())
    return;
  _moveToLidarFrame(index);
}

void DataCenter::seekNaviFrameToTime(const ros::Time& t) {
  if (!bagMaps)
    return;
  const int index = naviFrameIndexAt(bagMaps->naviFrames(), t);
  if (index == currentNaviFrameIndex)
    return;
  _moveToNaviFrame(index);
}

void DataCenter::seekLidarFrameToTime(const ros::Time& t) {
  if (!bagMaps)
    return;
  const int index = bagMaps->lidarFrames.indexAt(t);
  if (index == currentLidarFrameIndex)
    return;
  _moveToLidarFrame(index);
}

void DataCenter::seekToTime(const ros::Time& t) {
  // The player is stopped even when there is no bag to seek in.
  framePlayer->stop();
  if (!bagMaps)
    return;
  seekNaviFrameToTime(t);
  seekLidarFrameToTime(t);
}

// The index is stored first because each later step reads the frame through it; range checks are
// left to the callers. currentNaviFrameIndexChanged goes out before the pose is updated, so its
// receivers still see the previous robot pose.
void DataCenter::_moveToNaviFrame(int index) {
  currentNaviFrameIndex = index;
  _applyCurrentFrameMaps();
  setRobotPose(currentRobotPose());
  updateFootprintFromRobotModel();
}

void DataCenter::_moveToLidarFrame(int index) {
  currentLidarFrameIndex = index;
  emit currentLidarFrameIndexChanged(index);
  setRobotPose(currentRobotPose());
  updateFootprintFromRobotModel();
}

void DataCenter::withdrawCurrentNaviFrame() {
  if (currentNaviFrameIndex < 0)
    return;
  // The index is saved before it is overwritten, as restoreCurrentNaviFrame() has only this copy
  // to go by. The bag itself stays open.
  _withdrawnNaviFrameIndex = currentNaviFrameIndex;
  currentNaviFrameIndex = -1;
  // The frame made for the index holds its messages' handles too.
  _currentNaviFrameBag = nullptr;
  if (_currentNaviFrame)
    *_currentNaviFrame = quor::NaviFrame();
  // With the index at -1 there is no current frame, so this clears the atlas and announces -1.
  _applyCurrentFrameMaps();
}

void DataCenter::restoreCurrentNaviFrame() {
  // The saved index is taken and reset at once, so a second call does nothing. It is also dropped
  // when a frame has been selected since the withdrawal.
  const int index = _withdrawnNaviFrameIndex;
  _withdrawnNaviFrameIndex = -1;
  if (index < 0 || currentNaviFrameIndex >= 0 || !bagMaps ||
      size_t(index) >= bagMaps->naviFrames().size())
    return;
  // The pose was left in place by the withdrawal, so setRobotPose() normally finds it unchanged in
  // here and stays silent; hence the explicit signal below.
  _moveToNaviFrame(index);
  // The views put the robot where a bag without a frame has it.
  emit robotPoseChanged();
}

const quor::NaviFrame* DataCenter::currentNaviFrame() const {
  if (!bagMaps || currentNaviFrameIndex < 0 ||
      size_t(currentNaviFrameIndex) >= bagMaps->naviFrames().size())
    return nullptr;
  if (!_currentNaviFrame)
    _currentNaviFrame = std::make_unique<quor::NaviFrame>();
  // The underscored index is the one the kept frame was made for, the other is the one selected.
  // While bag and index both match, repeated calls return the kept frame without making it again.
  if (_currentNaviFrameBag != bagMaps.get() || _currentNaviFrameIndex != currentNaviFrameIndex) {
    *_currentNaviFrame = bagMaps->naviFrames().frame(size_t(currentNaviFrameIndex));
    _currentNaviFrameBag = bagMaps.get();
    _currentNaviFrameIndex = currentNaviFrameIndex;
  }
  return _currentNaviFrame.get();
}

void DataCenter::_applyCurrentFrameMaps() {
  if (const quor::NaviFrame* f = currentNaviFrame()) {
    // A costmap in the frame takes precedence, and the obstacle grid is loaded only when there is
    // none. The low-resolution pair follows the same rule.
    if (f->highResCostmap)
      routerAtlas->setHighResCostmap(f->highResCostmap);
    else
      routerAtlas->setHighResObstacleGrid(f->highResObstacleGrid.load());
    if (f->lowResCostmap)
      routerAtlas->setLowResCostmap(f->lowResCostmap);
    else
      routerAtlas->setLowResObstacleGrid(f->lowResObstacleGrid.load());
    // The atlas is not cleared on this path, so these are set even when the frame lacks them;
    // otherwise the previous frame's maps would stay.
    routerAtlas->setStaticMap(f->staticMap);
    routerAtlas->setMapInfo(f->mapInfo);
    routerAtlas->setRawStaticMap(f->rawStaticMap);
    routerAtlas->setMapImage(f->mapImage);
  } else {
    routerAtlas->clear();
  }
  // Sent after the atlas holds the new maps, so receivers can read them from it.
  emit currentNaviFrameIndexChanged(currentNaviFrameIndex);
}

// The sources are tried in order and the first one present wins. Each result passes through
// corrected(), so callers get the y-forward robot frame whichever source was used.
Some<Pose3d> DataCenter::currentRobotPose() const {
  if (!bagMaps)
    return {};
  const quor::NaviFrame* frame = currentNaviFrame();
  if (frame && frame->trackedPose)
    return corrected(poseFromMessage(frame->trackedPose->pose));
  if (frame && frame->lowFrequencyPose)
    return corrected(poseFromMessage(frame->lowFrequencyPose->pose.pose));
  ros::Time time;
  // The navigation frame's stamp goes before the lidar frame's. With neither there is no time to
  // look the transform up at, and so no pose.
  if (frame)
    time = frame->stamp;
  else if (!bagMaps->lidarFrames.stampAt(currentLidarFrameIndex, time))
    return {};
  geometry_msgs::Transform transform;
  if (!bagMaps->tfFinder.lookupTransform(time, "base_link", "map", transform))
    return {};
  Pose3d pose;
  pose.position = {transform.translation.x, transform.translation.y, transform.translation.z};
  pose.orientation = {transform.rotation.x, transform.rotation.y, transform.rotation.z,
                      transform.rotation.w};
  return corrected(pose);
}

// This keeps robotPose and its planar form robotPose2 in step; assigning robotPose directly would
// leave the other stale. The third angle of the roll, pitch and yaw triple becomes the planar
// heading.
void DataCenter::setRobotPose(const Some<Pose3d>& pose) {
  if (samePose(pose, robotPose))
    return;
  robotPose = pose;
  if (pose.hasValue) {
    const kivo::Vec3d rpy = pose.value.orientation.toRPY();
    robotPose2 =
        kivo::Pose2{float(pose.value.position.x), float(pose.value.position.y), float(rpy.z)};
  } else {
    robotPose2 = Some<kivo::Pose2>();
  }
  emit robotPoseChanged();
}

Some<kivo::Pose2> DataCenter::currentChargerPose() const {
  const quor::NaviFrame* frame = currentNaviFrame();
  // The list is checked for being empty because front() on an empty one is undefined.
  if (!frame || !frame->chargers || frame->chargers->poses.empty())
    return {};
  return poseToPose2(frame->chargers->poses.front());
}

void DataCenter::updateFootprintFromRobotModel() {
  if (!displayOptions.useFootprintFromRobotModelTopic)
    return;
  const quor::NaviFrame* frame = currentNaviFrame();
  // Message handles are compared, not footprints, so frames sharing one message apply it once.
  // lastRobotModel keeps the message alive, so its address cannot be reused by a different one and
  // be mistaken for it.
  if (!frame || frame->robotModel == lastRobotModel)
    return;
  lastRobotModel = frame->robotModel;
  robotDimension.setFootprintFromRobotModel(lastRobotModel ? &lastRobotModel->footprint : nullptr);
}

void DataCenter::updateRobotFootprint() {
  const quor::NaviFrame* frame = currentNaviFrame();
  if (displayOptions.useFootprintFromRobotModelTopic && frame && frame->robotModel) {
    robotDimension.setFootprintFromRobotModel(&frame->robotModel->footprint);
  } else {
    // The bag's file name takes part in choosing the footprint, so a change of bag calls for this
    // method and not just updateFootprintFromRobotModel().
    const StringSlice bagFileName = bagMaps ? bagMaps->info.fileName : StringSlice();
    robotDimension.applyFootprintSource(displayOptions.footprintSource, bagFileName,
                                        displayOptions.explicitFootprintSn,
                                        displayOptions.footprintKind);
  }
  robotDimension.setFovKind(displayOptions.fovKind);
}

void DataCenter::setStartPose(Some<kivo::Pose2> pose) {
  startPose = pose;
  emit startPoseChanged(startPose);
}

void DataCenter::setEndPose(Some<kivo::Pose2> pose) {
  endPose = pose;
  emit endPoseChanged(endPose);
}

void DataCenter::setSecondaryStartPose(Some<kivo::Pose2> pose) {
  secondaryStartPose = pose;
  emit secondaryStartPoseChanged(secondaryStartPose);
}

void DataCenter::setReferenceRoute(const std::vector<kivo::Pose2>& route) {
  // A caller may pass referenceRoute itself to announce it again; copying it onto itself is then
  // skipped.
  if (&route != &referenceRoute)
    referenceRoute = route;
  emit referenceRouteChanged(referenceRoute);
}

sp<DisplayRoute> DataCenter::addRoute(std::vector<kivo::Pose2> points, const QString& name,
                                      const QColor& colour, size_t pointsLeftOut) {
  sp<DisplayRoute> route = DisplayRoute::make();
  route->points = std::move(points);
  route->pointsLeftOut = pointsLeftOut;
  route->name = name;
  route->colour = colour;
  // Listed before the signal, so receivers already find the route in routes. The list and the
  // caller share one object.
  routes.push_back(route);
  emit routeAdded(route);
  return route;
}

sp<DisplayRoute> DataCenter::addSimplifiedRoute(const std::vector<kivo::Pose2>& route,
                                                const QString& name, const QColor& colour) {
  // The simplifier is given headings in degrees, so they are converted here and back below: 1.5708
  // becomes about 90.
  std::vector<kivo::Pose2> degrees;
  degrees.reserve(route.size());
  for (const kivo::Pose2& pose : route)
    degrees.push_back({pose.x, pose.y, pose.theta * 57.2957763671875f});
  int count = 0;
  const kivo::Pose2* simplified =
      routeSimplifier->simplify(degrees.data(), int(degrees.size()), &count);
  std::vector<kivo::Pose2> poses;
  // A negative count turned into size_t would ask for an enormous reservation, so it is raised to
  // 0; the loop then adds nothing.
  poses.reserve(size_t(std::max(count, 0)));
  for (int i = 0; i < count; ++i) {
    const kivo::Pose2& point = simplified[i];
    // Back to radians and into the positive range: a heading of -90 degrees becomes -1.571 and
    // then about 4.712.
    poses.push_back({point.x, point.y, kivo::normalizeAnglePositive(point.theta * 0.017453292f)});
  }
  return addRoute(std::move(poses), name + QStringLiteral(" (Simplified)"), colour);
}

// The route is taken by value, so it stays alive for the comparisons and the signal even if the
// caller passed an element of routes that is erased here.
bool DataCenter::removeRoute(sp<DisplayRoute> route) {
  const auto matches = [&route](const sp<DisplayRoute>& element) {
    // Identity is tested first, which also matches two null pointers; both are checked before
    // isEqual() is called through them.
    return element.get() == route.get() || (element && route && element->isEqual(route.get()));
  };
  const size_t before = routes.size();
  routes.remove_if(matches);
  if (routes.size() == before)
    return false;
  emit routeRemoved(route);
  return true;
}

void DataCenter::generatePathwayCostmap(const std::vector<kivo::Pose2>& route) {
  // An empty route adds no pathway; the costmap is rebuilt all the same.
  if (!route.empty()) {
    std::vector<kivo::Point2> points;
    points.reserve(route.size());
    for (const kivo::Pose2& pose : route)
      points.push_back({pose.x, pose.y});
    // Only positions go into a pathway, headings are dropped. When no polyline is made, the list
    // stays as it was.
    if (sp<KivoPolyline> pathway = KivoPolyline::make(points.data(), int(points.size()), false))
      pathways.push_back(std::move(pathway));
  }

  // Without a static map the cache holds an empty costmap; the pathways'
  // own extent is used then.
  const std::shared_ptr<quor::Costmap2D> reference = routerAtlas->inflatedStaticCostmap();
  const bool hasReference = reference && reference->sizeX() > 0 && reference->sizeY() > 0 &&
                            reference->resolution() > 0.0f;
  quor::PathwayCostmapInput input;
  for (const sp<KivoPolyline>& pathway : pathways)
    input.pathways.push_back({pathway->points(), pathway->count()});
  // The input borrows a bare pointer; the local reference keeps the costmap alive until
  // makePathwayCostmap() has returned.
  input.reference = hasReference ? reference.get() : nullptr;
  input.resolution = kAtlasResolution;
  // These radii are fixed and do not follow the robot's width as the atlas's do. At 0.05 a cell
  // they span 20 and 40 cells.
  input.inscribedRadius = 1.0f;
  input.inflationRadius = 2.0f;
  // The costmap is built anew from all pathways each time, so the work grows with their number.
  // Holders of the earlier costmap keep their own object.
  pathwayCostmap = quor::makePathwayCostmap(input);
  emit pathwayChanged();
}
