#pragma once
// DisplayRobot: one robot shown around the recorded robot, either placed by
// the user (custom) or standing for a robot heard over V2X. Its pose is in
// map coordinates (metres, yaw in radians); its footprint polygon and the
// six dimensions derived from it are in metres in the robot frame (origin at
// the reference point, y forward, x across). A new robot has kind none, an
// invalid colour and the fremo footprint.
//
// Robots are shared through `sp` between the nearby-robot center that owns
// the list and the views that show them; equality is identity. Every setter
// compares first and does nothing for an equal value (a NaN coordinate never
// compares equal); a change, once the robot belongs to a center, is
// announced through that center's robotChanged. GUI thread only.

#include <QColor>
#include <QMetaType>
#include <QString>
#include <cstddef>
#include <vector>

#include "builders/footprint_geometry.h"
#include "core/option_enums.h"
#include "geometry/point2.h"
#include "geometry/pose2.h"
#include "object/kivo_object.h"
#include "v2x/robot_trend.h"

class NearbyRobotCenter;

enum class DisplayRobotKind : int32_t {
  none = 0,
  custom = 1,
  v2x = 2,
};

class DisplayRobot : public KivoObject {
 public:
  static sp<DisplayRobot> make() { return kivo::makeObject<DisplayRobot>(); }
  ~DisplayRobot() override;

  DisplayRobotKind kind() const { return _kind; }
  const kivo::Pose2& pose() const { return _pose; }
  const QString& name() const { return _name; }
  const QColor& color() const { return _color; }
  // The robot's serial number (custom) or its V2X uid.
  const QString& uid() const { return _uid; }
  // extentX is the width, maxY the axis-to-front distance (see
  // quor::FootprintDimensions).
  const quor::FootprintDimensions& dimensions() const { return _dimensions; }
  const std::vector<kivo::Point2>& footprint() const { return _footprint; }
  // none when the polygon was given point by point.
  FootprintKind footprintKind() const { return _footprintKind; }
  // How many points the nearby-robot footprints message gave this V2X
  // robot's footprint when it last fitted it, those left out included
  // (footprint() then holds only the first ones); 0 while it gave none.
  size_t announcedFootprintPointCount() const { return _announcedFootprintPointCount; }
  // The last V2X payload of a V2X robot; null for a custom robot.
  const sp<quor::RobotTrend>& trend() const { return _trend; }
  // The center whose list holds the robot; null before it joins one and
  // after that center is gone.
  NearbyRobotCenter* owner() const { return _owner; }

  void setKind(DisplayRobotKind kind);
  void setPose(const kivo::Pose2& pose);
  void setName(const QString& name);
  void setColor(const QColor& color);
  // Also takes the footprint polygon and dimensions that the robot serial
  // rule gives for `uid`; the footprint kind keeps its value.
  void setUid(const QString& uid);
  // Any polygon; the kind becomes none. A polygon whose bounding box does
  // not hold the origin (or with fewer than 3 points) keeps the previous
  // dimensions.
  void setFootprint(const std::vector<kivo::Point2>& points);
  // Takes the built-in polygon of `kind` with its dimensions (none keeps
  // the fremo polygon that a robot starts with).
  void setFootprintKind(FootprintKind kind);

 private:
  template <class T, class... Args>
  friend sp<T> kivo::makeObject(Args&&... args);
  // The center sets the trend and the announced footprint point count of
  // its V2X robots and the owner of every robot it lists; none of them is
  // announced.
  friend class NearbyRobotCenter;
  DisplayRobot();
  void _notifyChanged();

  DisplayRobotKind _kind = DisplayRobotKind::none;
  kivo::Pose2 _pose;
  QString _name;
  QColor _color;
  QString _uid;
  quor::FootprintDimensions _dimensions;
  std::vector<kivo::Point2> _footprint;
  FootprintKind _footprintKind = FootprintKind::none;
  size_t _announcedFootprintPointCount = 0;
  sp<quor::RobotTrend> _trend;
  NearbyRobotCenter* _owner = nullptr;
};

Q_DECLARE_METATYPE(sp<DisplayRobot>)
