#pragma once
// DataCenter: the program's one model object. It holds the whole state that
// is not a widget: the current bag and its current navigation and lidar
// frames, the robot's pose there, the planning poses and routes, the
// planner binding with its routers, the planning-map cache, the option
// records and recent files, the robot's footprint model, the nearby robots,
// the frame player, the user's display routes and pathways and the index of
// drawn polylines.
//
// Every change goes through an operation below and is announced with one
// of the signals, synchronously: the receivers run inside the operation.
// The main window, the map view, the pages and the dialogs keep a
// DataCenter* and read the members directly.
//
// Exactly one exists; the entry point builds it after the application
// object and before the main window, and destroys it after the main window.
// Members are declared in construction order; destruction runs in reverse,
// so the router entries (whose planners live in the planner library) go
// before the library binding. The settings file "telvor_gui.ini" in the
// working folder is read once while constructing and written at teardown.
//
// Frame indices are -1 when there is no frame. Poses are in map
// coordinates: metres, headings in radians. GUI thread only.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "core/display_options.h"
#include "core/display_route.h"
#include "core/planning_options.h"
#include "core/polyline_pick_index.h"
#include "core/robot_dimension.h"
#include "core/router_loader.h"
#include "geometry/pose2.h"
#include "geometry/quaternion.h"
#include "geometry/vec3.h"
#include "messages/message_fwd.h"
#include "object/some.h"
#include "object/sp.h"
#include "planner_api/map_center.h"

class FramePlayer;
class KivoPolyline;
class NearbyRobotCenter;
class QColor;
class QTimer;
class RouterAtlas;

namespace ros {
class Time;
}

namespace quor {
class BagMaps;
class Costmap2D;
class PlannerDebugInfo;
class RouteSimplifier;
struct NaviFrame;
}  // namespace quor

// A 3-D pose: position in metres and orientation as a unit quaternion.
struct Pose3d {
  kivo::Vec3d position;
  kivo::Quaterniond orientation;
};

Q_DECLARE_METATYPE(Some<kivo::Pose2>)
Q_DECLARE_METATYPE(std::vector<kivo::Pose2>)

class DataCenter : public QObject {
  Q_OBJECT

 public:
  // Opens the planner library beside the program (a missing library is
  // reported once and the model goes on without planners).
  DataCenter();
  // The same with the planner library at `plannerLibraryPath` (absolute).
  explicit DataCenter(const std::string& plannerLibraryPath);
  ~DataCenter() override;
  DataCenter(const DataCenter&) = delete;
  DataCenter& operator=(const DataCenter&) = delete;

  // --- Settings, messages, routers ---

  // Emits recentFilesChanged only when the list differs in length or in any
  // entry (exact text, position by position).
  void setRecentFiles(const QStringList& files);
  // Writes the recent files and both option records to the settings file.
  void saveSettings();
  // Replaces the display options; emits nothing.
  void setDisplayOptions(const DisplayOptions& options);
  // Stores the text and emits routePlanningEnded with it.
  void setPlanningMessage(const QString& message);
  // The first router whose identifier equals `id` exactly; null when none.
  RouterEntry* routerById(const QString& id);
  // Appends one entry per configured router whose planner the library made,
  // and hands the two NavFn planners their debug records (made anew).
  void loadRouters();
  // Hands the planning-map cache the inflation parameters that follow from
  // the robot's width and the planning options.
  void updateAtlasParams();
  // Releases the route results, resets both debug records and emits
  // routeResultChanged.
  void clearRouteResults();

  // --- Planning run ---

  // Runs the routers on the static map, the current obstacles and the
  // planning poses; see data_center_planning.cpp for the steps. False, with
  // routePlanningEnded carrying the reason and the earlier results kept,
  // when there is no static map, no start or end pose or no map center.
  // Otherwise true, with the signals routeResultChanged (results cleared),
  // routePlanningEnded (the result lines) and routeResultChanged (the new
  // results). The map center keeps the inputs of the last run; a run whose
  // maps, pathways and inflation values are those of the last one hands
  // over the same input record, so the library keeps its inflated maps.
  // On a planning map of millions of cells the library's calls run while
  // the windows are repainted (quor::callWhileRepainting); a run asked for
  // meanwhile returns false and changes nothing.
  bool planRoute();
  // The planner whose potential field the plan page shows: "nav_fn_a_star",
  // "nav_fn_dijkstra" or empty for none. On a planning map of
  // keptFieldCells cells or more only that planner's field is kept (a
  // field is four bytes a cell, and each NavFn planner keeps one); the
  // others leave their records empty and the result lines say so.
  void setShownFieldPlanner(const QString& plannerId);
  static constexpr uint64_t kKeptFieldCells = uint64_t(32) << 20;
  uint64_t keptFieldCells = kKeptFieldCells;

  // --- Bag, static map, current frames, robot pose ---

  // Makes `bag` (may be null) the current bag: clears the planning maps and
  // the route results, then selects the first navigation and lidar frames
  // (-1 when there are none) and works out the robot pose and footprint.
  // Signals, in order: routeResultChanged, bagMapsChanged,
  // currentNaviFrameIndexChanged, currentLidarFrameIndexChanged (both
  // always), robotPoseChanged (when the pose changed).
  void setBagMaps(sp<quor::BagMaps> bag);
  // Makes a static map (any pointer may be null) the planning input and
  // drops the bag. Signals, in order: routeResultChanged, bagMapsChanged,
  // currentNaviFrameIndexChanged(-1), currentLidarFrameIndexChanged(-1),
  // robotPoseChanged (when a pose had been present), staticMapSet.
  void setStaticMap(quor_msgs::MapMsgConstPtr map, quor_msgs::MapInfoConstPtr mapInfo,
                    quor_msgs::MapMsgConstPtr rawStaticMap);
  // Unchanged or out-of-range indices are ignored without a message.
  void setCurrentNaviFrameIndex(int index);
  void setCurrentLidarFrameIndex(int index);
  // The last frame whose stamp is not later than `t` (0 when `t` precedes
  // them all); nothing without a bag or when that frame is current.
  void seekNaviFrameToTime(const ros::Time& t);
  void seekLidarFrameToTime(const ros::Time& t);
  // Stops the frame player, then seeks the navigation and the lidar frames.
  void seekToTime(const ros::Time& t);
  // While another bag loads: the current navigation frame is let go, and
  // every view shows none (as for index -1), so that the large messages it
  // decoded and the pictures made of them are given back before the new
  // bag's are read; the bag keeps them in its file. The robot pose stays.
  // Nothing when no frame is current.
  void withdrawCurrentNaviFrame();
  // Shows the withdrawn frame again, as it was (the load failed or was
  // cancelled): currentNaviFrameIndexChanged, then robotPoseChanged.
  // Nothing when none was withdrawn, or the bag changed since.
  void restoreCurrentNaviFrame();
  // Null when there is no current navigation frame.
  const quor::NaviFrame* currentNaviFrame() const;
  // The robot's pose at the current frame, computed, not stored: the frame's
  // "/tracked_pose", else "/tracked_pose/low_frequency", else "base_link" in
  // "map" from the bag's transforms at the frame's (or the current lidar
  // frame's) time; turned a quarter turn about the vertical axis. Absent
  // without a bag or a source.
  Some<Pose3d> currentRobotPose() const;
  // Stores the pose and its planar form; emits robotPoseChanged only when
  // the pose differs (a NaN component always differs).
  void setRobotPose(const Some<Pose3d>& pose);
  // The first charger pose of the current frame's detected chargers.
  Some<kivo::Pose2> currentChargerPose() const;
  // Applies the current frame's "/robot_model" footprint when the option
  // asks for it and the message is another than last time.
  void updateFootprintFromRobotModel();
  // Applies the configured footprint (the current frame's "/robot_model"
  // when the option asks for it and there is one, else the footprint
  // source), then the configured field-of-view kind.
  void updateRobotFootprint();

  // --- Planning poses, display routes, pathways ---

  // Each stores the value and emits its signal on every call.
  void setStartPose(Some<kivo::Pose2> pose);
  void setEndPose(Some<kivo::Pose2> pose);
  void setSecondaryStartPose(Some<kivo::Pose2> pose);
  void setReferenceRoute(const std::vector<kivo::Pose2>& route);
  // Appends a new route and emits routeAdded with it. The points are taken
  // over: a route of millions of points given with std::move is not copied.
  // `pointsLeftOut` counts the route's points past those given, for a route
  // kept only in its first part.
  sp<DisplayRoute> addRoute(std::vector<kivo::Pose2> points, const QString& name,
                            const QColor& colour, size_t pointsLeftOut = 0);
  // The route simplified (see RouteSimplifier), headings in [0, 2π), named
  // with " (Simplified)" appended, added with addRoute.
  sp<DisplayRoute> addSimplifiedRoute(const std::vector<kivo::Pose2>& route, const QString& name,
                                      const QColor& colour);
  // Removes every occurrence of `route` (the same object, or an equal one);
  // emits routeRemoved once. False, without a signal, when none was listed.
  bool removeRoute(sp<DisplayRoute> route);
  // Appends the route's positions as a pathway and rebuilds the pathway
  // costmap from all pathways; emits pathwayChanged.
  void generatePathwayCostmap(const std::vector<kivo::Pose2>& route);

  // --- Members, in construction order ---
  QTimer* spinTimer = nullptr;
  Some<kivo::Pose2> startPose;
  Some<kivo::Pose2> endPose;
  Some<kivo::Pose2> secondaryStartPose;
  std::vector<kivo::Pose2> referenceRoute;
  QString planningMessage;
  sp<RouterAtlas> routerAtlas;
  RouterLoader routerLoader;
  std::vector<RouterEntry> routers;
  std::vector<sp<DisplayRoute>> routeResults;
  sp<quor::PlannerDebugInfo> aStarDebugInfo;
  sp<quor::PlannerDebugInfo> dijkstraDebugInfo;
  sp<quor::BagMaps> bagMaps;
  int32_t currentNaviFrameIndex = -1;
  int32_t currentLidarFrameIndex = -1;
  Some<Pose3d> robotPose;
  Some<kivo::Pose2> robotPose2;
  QStringList recentFiles;
  PlanningOptions planningOptions;
  DisplayOptions displayOptions;
  RobotDimension robotDimension;
  FramePlayer* framePlayer = nullptr;
  NearbyRobotCenter* nearbyRobotCenter = nullptr;
  std::list<sp<DisplayRoute>> routes;
  quor::RouteSimplifier* routeSimplifier = nullptr;
  // Mirrors whether the main window shows the pathway costmap; the planning
  // run hands the pathways to the map center only while it is set.
  bool usePathwaysInPlanning = false;
  std::vector<sp<KivoPolyline>> pathways;
  std::shared_ptr<quor::Costmap2D> pathwayCostmap;
  PolylinePickIndex polylinePickIndex;
  quor_msgs::RobotModelConstPtr lastRobotModel;
  // Set once while constructing, from the environment variable
  // TELVOR_GUI_SECRET and the access code's digest in the settings file.
  bool hiddenMode = false;

 signals:
  void startPoseChanged(Some<kivo::Pose2> startPose);
  void endPoseChanged(Some<kivo::Pose2> endPose);
  void secondaryStartPoseChanged(Some<kivo::Pose2> pose);
  void referenceRouteChanged(std::vector<kivo::Pose2> refRoute);
  void routeResultChanged();
  void routePlanningEnded(QString message);
  void bagMapsChanged();
  // The file of the open bag was found changed on disk after it was loaded
  // (quor::BagMaps::setFileChangedListener). Queued: it comes once the
  // read that found it (a frame being drawn, an export) has returned.
  void bagFileChanged();
  void currentNaviFrameIndexChanged(int index);
  void currentLidarFrameIndexChanged(int index);
  void robotPoseChanged();
  void pathwayChanged();
  void routeAdded(sp<DisplayRoute> route);
  void routeRemoved(sp<DisplayRoute> route);
  void staticMapSet();
  void recentFilesChanged();

 private:
  std::shared_ptr<quor::MapCenter::CustomData> _planningInputs();
  // False when the stage did not run (no reference, no secondary start or
  // no planner).
  bool _runSecondStage(RouterEntry& router, const std::vector<quor::PathPoint>& firstPath,
                       bool largeMap, QStringList& lines);
  // The record the router's planner fills; null but for the NavFn planners.
  sp<quor::PlannerDebugInfo> _debugInfoOf(const RouterEntry& router) const;
  // Hands each NavFn planner its record, or takes it back, for a run on a
  // map of `cells` cells (see setShownFieldPlanner).
  void _lendDebugInfos(uint64_t cells);
  // Appends the line telling that `router`'s field was not kept, once.
  void _noteWithheldField(const RouterEntry& router, uint64_t cells, QStringList& lines);

  void _applyCurrentFrameMaps();
  // Holds `bag` in place of the open one; only the held bag tells of a
  // change of its file.
  void _replaceBagMaps(sp<quor::BagMaps> bag);
  void _moveToNaviFrame(int index);
  void _moveToLidarFrame(int index);

  // The map-center input of the last planning run, kept to be handed over
  // again while nothing in it changed.
  std::shared_ptr<quor::MapCenter::CustomData> _lastPlanningInputs;
  // The current navigation frame, made from the bag's frames when first
  // asked for after the bag or the index changed. Made again in place, so
  // a pointer handed out stays valid (and shows the new current frame).
  mutable std::unique_ptr<quor::NaviFrame> _currentNaviFrame;
  mutable const quor::BagMaps* _currentNaviFrameBag = nullptr;
  mutable int32_t _currentNaviFrameIndex = -1;
  // The frame withdrawn while another bag loads; -1 when none.
  int _withdrawnNaviFrameIndex = -1;
  QString _shownFieldPlannerId;
  // Identifiers of the planners whose record was taken back.
  QStringList _withheldFieldPlanners;
};

// True when the value of TELVOR_GUI_SECRET hashes (SHA-256) to `codeDigest`
// (64 lower-case hex digits), compared in constant time; an empty digest or
// value is never a match. The variable is removed from the environment
// either way, so programs started later do not inherit it.
bool takeHiddenModeSecret(const QString& codeDigest);
