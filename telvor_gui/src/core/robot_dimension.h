#pragma once
// RobotDimension: the outline of one robot. Its footprint polygon with the
// kind it came from, the dimensions and 8-character digest derived from the
// polygon, a text that tells the user how the footprint was chosen, and the
// field-of-view polygon with its fill flag. All polygons are in metres in
// the robot frame: origin at the robot's reference point, y forward, x
// across.
//
// The footprint comes from one of twelve built-in polygons (by kind, by the
// robot's serial number from the bag's file name or entered by the user, or
// chosen explicitly) or from the float list of a "/robot_model" message.
// Every footprint change is followed by a field-of-view rebuild, so
// robotFootprintChanged is always followed by robotFovChanged while the
// field-of-view kind is one of none to wrench.
//
// Made without a Qt parent; GUI thread only. The model owns one instance;
// the nearby robots and the preferences preview make short-lived ones to
// turn a kind or a serial number into a polygon.

#include <QObject>
#include <QString>
#include <string>
#include <vector>

#include "builders/footprint_geometry.h"
#include "core/option_enums.h"
#include "geometry/point2.h"
#include "string/string_slice.h"

class RobotDimension : public QObject {
  Q_OBJECT

 public:
  // A footprint from a message keeps at most this many points, its first:
  // an outline has a few dozen corners, and a message may hold millions,
  // which every paint of the robot and every collision test would walk.
  // Each point costs a robot, its drawing and its dimensions about 0.3 us
  // and 50 bytes (measured on a V2X footprint of 40,960 points): 4096 take
  // about 1 ms.
  static constexpr size_t kMaxFootprintPoints = 4096;

  // The fremo footprint with its dimensions and digest, the normal field of
  // view, fillUnknown false and an empty description.
  RobotDimension();
  ~RobotDimension() override;
  RobotDimension(const RobotDimension&) = delete;
  RobotDimension& operator=(const RobotDimension&) = delete;

  // none when the footprint came from a "/robot_model" message.
  FootprintKind kind() const { return _kind; }
  const std::vector<kivo::Point2>& footprint() const { return _footprint; }
  // extentX is the robot's width, extentY its depth, maxY its axis-to-front
  // and minusMinY its axis-to-back distance.
  const quor::FootprintDimensions& dimensions() const { return _dimensions; }
  // 8 lower-case hex characters (the digest V2X footprint messages carry).
  const std::string& digest() const { return _digest; }
  // How the footprint was chosen, followed by the dimension summary.
  const QString& description() const { return _description; }
  FovKind fovKind() const { return _fovKind; }
  const std::vector<kivo::Point2>& fov() const { return _fov; }
  // Whether the cells outside the field of view count as unknown rather
  // than free.
  bool fillUnknown() const { return _fillUnknown; }

  // Selects a built-in polygon. Nothing happens for the current kind, for
  // none (it has no polygon) or for a value outside the enumeration; the
  // description is not touched.
  void setFootprintKind(FootprintKind kind);
  // Any polygon; the kind stays. A polygon whose bounding box does not hold
  // the origin (or with fewer than 3 vertices) keeps the previous
  // dimensions; the digest, the signal and the field of view follow as
  // usual.
  void setFootprint(const std::vector<kivo::Point2>& points);
  // The flat x, y list of a "/robot_model" message (null: no message). False,
  // changing nothing, for no list, an odd count or fewer than 6 floats;
  // otherwise the polygon of consecutive pairs, kind none and the
  // description "Use footprint from `/robot_model` topic." with the summary.
  bool setFootprintFromRobotModel(const std::vector<float>* values);
  // Chooses the footprint by source and rewrites the description, ending
  // with the dimension summary. `bagFileName` is the bag's file name (empty:
  // no bag loaded). Source none, or a value outside the enumeration, keeps
  // the footprint and leaves the summary alone in the description.
  void applyFootprintSource(FootprintSource source, const StringSlice& bagFileName,
                            const QString& explicitSn, FootprintKind explicitKind);

  // Stores a different kind and rebuilds the field of view.
  void setFovKind(FovKind kind);
  // Rebuilds the field of view from the footprint and emits robotFovChanged:
  // none empties it (fillUnknown kept), normal to wrench call their builder.
  // A stored kind outside none to wrench changes nothing and emits nothing.
  void updateFov();
  // Appends "\nWidth: ...\nDigest: ..." (lengths with 4 decimals).
  void appendDimensionSummary();

 signals:
  // After every footprint change; robotFovChanged follows.
  void robotFootprintChanged(RobotDimension* dimension);
  void robotFovChanged(RobotDimension* dimension);

 private:
  void _updateDerivedValues();

  FootprintKind _kind = FootprintKind::none;
  std::vector<kivo::Point2> _footprint;
  quor::FootprintDimensions _dimensions;
  std::string _digest;
  QString _description;
  FovKind _fovKind = FovKind::none;
  std::vector<kivo::Point2> _fov;
  bool _fillUnknown = false;
};

// The built-in polygon of a kind; empty for none and for a value outside
// the enumeration.
const std::vector<kivo::Point2>& builtInFootprint(FootprintKind kind);

// The footprint kind of a robot serial number: an entry of the site's table
// of exact serial numbers, else by prefix ("13" and "23" hulta, "21" and
// "22" jolva, "88" kasto, upper-case "A" gaddo), else fremo (the empty text
// included).
FootprintKind footprintKindFromSerial(const StringSlice& serial);
