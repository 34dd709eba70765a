/*
 * Loads and saves the recent files, the display options and the planning options in one INI file,
 * under the groups "misc", "display" and "planning". Tables tie most plain bool and float keys to
 * a record member, and small templates walk a table in either direction; fields with rules of
 * their own are handled by name in the read and write functions. Those functions work relative to
 * the group their caller has opened, so each `beginGroup` needs its `endGroup` before the next
 * key. Reading also repairs values, while writing stores what the records hold. The router list
 * must be filled before loading, because stored routers are only matched against it.
 */
#include "core/settings_file.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <QColor>
#include <QRegularExpression>
#include <QSettings>
#include <QVariant>

namespace {

// A bool key and its settings default.
struct BoolKey {
  // Relative to the group open when the table is walked, not a full path: "showPath" is found only
  // while "scene" inside "display" is open.
  const char* key;
  // A pointer to member, so that one loop can set or read a different field for each row.
  bool DisplayOptions::*field;
  bool fallback;
};

// How a float key is stored. The three forms stay as they are because files
// already written by earlier runs hold them.
enum class FloatForm {
  // The float widened to a double-precision number.
  Double,
  // A single-precision float variant (the INI form keeps it as @Variant).
  Float,
  // Text of the float widened to double, 6 significant digits ("7", "0.352").
  Text,
};

// `Record` is the options struct the field belongs to; the template lets display and planning
// tables share the same read and write loops.
template <class Record>
struct FloatKey {
  const char* key;
  float Record::*field;
  float fallback;
  // Used for writing only. `readFloat` converts whatever type it finds, so changing a row's form
  // does not stop older files from being read.
  FloatForm form;
};

// Display fields 2 to 6, 8 and 9: directly in "display".
const BoolKey kDisplayBoolsBeforeJack[] = {
    {"showMeterGridOfStaticMap", &DisplayOptions::showMeterGridOfStaticMap, true},
    {"showScanMatchedPoints2ConnectingLines",
     &DisplayOptions::showScanMatchedPoints2ConnectingLines, false},
    {"showHorizontalLaser2DPoints2ConnectingLines",
     &DisplayOptions::showHorizontalLaser2DPoints2ConnectingLines, false},
    {"showRobotFovCostmap", &DisplayOptions::showRobotFovCostmap, false},
    {"showRobotAntiFogMarginCircle", &DisplayOptions::showRobotAntiFogMarginCircle, false},
};
// Directly in "display" as well; `prePlacedFootprintKind`, an enumeration, is handled between this
// table and the previous one.
const BoolKey kDisplayBoolsAfterPrePlaced[] = {
    {"showFootprintCellDifference", &DisplayOptions::showFootprintCellDifference, false},
    {"showJackOnRobot", &DisplayOptions::showJackOnRobot, false},
};

// Display fields in sub-group "jack"; the caller has to open that group before walking the table.
const FloatKey<DisplayOptions> kJackFloats[] = {
    {"jackWidth", &DisplayOptions::jackWidth, 0.36f, FloatForm::Double},
    {"jackLength", &DisplayOptions::jackLength, 0.64f, FloatForm::Double},
    {"jackOffsetToRobot", &DisplayOptions::jackOffsetToRobot, 0.019f, FloatForm::Double},
};

// Directly in "display". The interval gets a lower bound in `readDisplayOptions` after the table
// is read; the end distance is taken as read.
const FloatKey<DisplayOptions> kCurveFloats[] = {
    {"connectingCurvePointInterval", &DisplayOptions::connectingCurvePointInterval, 0.02f,
     FloatForm::Float},
    {"connectingCurveEndStraightDistance", &DisplayOptions::connectingCurveEndStraightDistance,
     0.0f, FloatForm::Float},
};

// Display fields 21 to 45: sub-group "scene".
const BoolKey kSceneBools[] = {
    {"showMapInfo", &DisplayOptions::showMapInfo, false},
    {"showStaticMapCellBorder", &DisplayOptions::showStaticMapCellBorder, true},
    {"showStaticMap", &DisplayOptions::showStaticMap, true},
    {"showLowResObstacleMapCellBorder", &DisplayOptions::showLowResObstacleMapCellBorder, false},
    {"showLowResObstacleMap", &DisplayOptions::showLowResObstacleMap, true},
    {"showHighResObstacleMapCellBorder", &DisplayOptions::showHighResObstacleMapCellBorder, false},
    {"showHighResObstacleMap", &DisplayOptions::showHighResObstacleMap, true},
    {"showLowResVoxelGrid", &DisplayOptions::showLowResVoxelGrid, false},
    {"showHighResVoxelGrid", &DisplayOptions::showHighResVoxelGrid, false},
    {"showScanMatchedPoints2", &DisplayOptions::showScanMatchedPoints2, true},
    {"showHorizontalLaser2dPoints2", &DisplayOptions::showHorizontalLaser2dPoints2, false},
    {"showTrackedPoses", &DisplayOptions::showTrackedPoses, true},
    {"showRobotFootprint", &DisplayOptions::showRobotFootprint, true},
    {"showPrimaryPath", &DisplayOptions::showPrimaryPath, false},
    {"showPath", &DisplayOptions::showPath, true},
    {"showLocalPath", &DisplayOptions::showLocalPath, false},
    {"showGivenRoute", &DisplayOptions::showGivenRoute, true},
    {"showDwaCandidatePaths", &DisplayOptions::showDwaCandidatePaths, false},
    {"showTunnelCostmap", &DisplayOptions::showTunnelCostmap, false},
    {"showPathwayCostmap", &DisplayOptions::showPathwayCostmap, false},
    {"showZeroStaticCostZone", &DisplayOptions::showZeroStaticCostZone, false},
    {"showMoveToTarget", &DisplayOptions::showMoveToTarget, true},
    {"showDetectedRackV2", &DisplayOptions::showDetectedRackV2, true},
    {"showDetectedPallet", &DisplayOptions::showDetectedPallet, true},
    {"showDashboard", &DisplayOptions::showDashboard, true},
};

// Planning fields 2 and 3; `tunnelRadius` (field 4) has its own rule.
const FloatKey<PlanningOptions> kCostmapFloats[] = {
    {"costmapScalingFactor", &PlanningOptions::costmapScalingFactor, 7.0f, FloatForm::Text},
    {"costmapPotentialRadius", &PlanningOptions::costmapPotentialRadius, 0.352f, FloatForm::Text},
};
// Stands in for a missing, negative or non-finite stored radius, so it is applied in
// `readPlanningOptions` and not through a table row.
constexpr float kDefaultTunnelRadius = 1.5f;

// Planning fields 10 to 15.
const FloatKey<PlanningOptions> kSecondaryFloats[] = {
    {"secondaryJointSmoothRadius", &PlanningOptions::secondaryJointSmoothRadius, 0.0f,
     FloatForm::Float},
    {"secondaryTargetNoDetourRadius", &PlanningOptions::secondaryTargetNoDetourRadius, 0.0f,
     FloatForm::Float},
    {"givenRouteMaxObstacleDistanceToAvoid", &PlanningOptions::givenRouteMaxObstacleDistanceToAvoid,
     4.0f, FloatForm::Float},
    {"givenRouteFreeDistanceAfterObstacle", &PlanningOptions::givenRouteFreeDistanceAfterObstacle,
     0.8f, FloatForm::Float},
    {"givenRouteDodgeDistance", &PlanningOptions::givenRouteDodgeDistance, 0.0f, FloatForm::Float},
    {"givenRouteAdvanceDriftRatio", &PlanningOptions::givenRouteAdvanceDriftRatio, 0.0f,
     FloatForm::Float},
};

// The charger curve is sampled at this interval; a smaller one (a hand-edited
// 1e-9) would ask for billions of points.
constexpr float kMinConnectingCurvePointInterval = 0.001f;

// Used only when the file has no "hiddenToolBoxPages" key; a stored list replaces it whole and is
// not merged with it. The list is built on the first call and shared afterwards, hence the const
// reference.
const QStringList& defaultHiddenToolBoxPages() {
  static const QStringList pages = {QStringLiteral("Route"), QStringLiteral("Lidar"),
                                    QStringLiteral("V2X")};
  return pages;
}

QString keyOf(const char* key) {
  return QString::fromLatin1(key);
}

// An INI value usually comes back as text, and Qt reads text as false only when it is empty, "0"
// or "false". Any other text, "no" included, reads as true. The fallback applies only to a missing
// key.
bool readBool(QSettings& settings, const char* key, bool fallback) {
  return settings.value(keyOf(key), fallback).toBool();
}

// A value that is not finite falls back to the key's default.
float readFloat(QSettings& settings, const char* key, float fallback) {
  // Text that is no number converts to 0, which is finite and so is kept; the fallback covers a
  // missing key and values such as "nan" or "inf".
  const float value = settings.value(keyOf(key), fallback).toFloat();
  return std::isfinite(value) ? value : fallback;
}

// The form decides what ends up in the file for the same float. For example, 0.36f as `Double` is
// stored as about 0.3600000143, because widening exposes the float's rounding.
void writeFloat(QSettings& settings, const char* key, float value, FloatForm form) {
  switch (form) {
    case FloatForm::Double:
      settings.setValue(keyOf(key), static_cast<double>(value));
      break;
    case FloatForm::Float:
      settings.setValue(keyOf(key), QVariant(value));
      break;
    case FloatForm::Text:
      // Six significant digits hide the widening error: 0.352f widens to about 0.351999998 and is
      // stored as "0.352". Digits beyond the sixth are lost, so 1.234567 is stored as "1.23457".
      settings.setValue(keyOf(key), QString::number(static_cast<double>(value), 'g', 6));
      break;
  }
}

// `N` is deduced from the array, so the loop follows the table when rows are added or removed.
// Each listed field is overwritten, with the row's fallback if the key is missing; fields outside
// the table are untouched.
template <class Record, size_t N>
void readFloats(QSettings& settings, const FloatKey<Record> (&keys)[N], Record& record) {
  for (const FloatKey<Record>& key : keys)
    record.*key.field = readFloat(settings, key.key, key.fallback);
}

// Counterpart of `readFloats` over the same table, which keeps key names equal in both directions.
// Values are not checked here; the finite check happens on the next read.
template <class Record, size_t N>
void writeFloats(QSettings& settings, const FloatKey<Record> (&keys)[N], const Record& record) {
  for (const FloatKey<Record>& key : keys)
    writeFloat(settings, key.key, record.*key.field, key.form);
}

// Table loop for bool keys. `BoolKey` is tied to `DisplayOptions`, so the planning bools are read
// one by one instead.
template <size_t N>
void readBools(QSettings& settings, const BoolKey (&keys)[N], DisplayOptions& display) {
  for (const BoolKey& key : keys)
    display.*key.field = readBool(settings, key.key, key.fallback);
}

// Stores each value even when it equals its fallback, so a later change of a default does not
// alter files that were already saved.
template <size_t N>
void writeBools(QSettings& settings, const BoolKey (&keys)[N], const DisplayOptions& display) {
  for (const BoolKey& key : keys)
    settings.setValue(keyOf(key.key), display.*key.field);
}

// The enumeration keys have no fall-back value: a missing key reads as the
// empty text and so as the enumeration's fallback.
template <class E>
E readEnum(QSettings& settings, const char* key, E (*fromText)(const char*)) {
  // The pointer passed to `fromText` belongs to a temporary byte array that lives until the end of
  // this statement, so `fromText` may read it but must not keep it.
  return fromText(settings.value(keyOf(key)).toString().toUtf8().constData());
}

// Counterpart of `readEnum`. The text must be one that the matching `fromText` function
// recognises, or the choice is lost on the next load.
void writeEnumText(QSettings& settings, const char* key, const char* text) {
  settings.setValue(keyOf(key), QString::fromUtf8(text));
}

// A stored colour is taken as it is; a text only in the form "#rrggbb" that
// `QColor::name` writes. Anything else, a missing key included, gives an
// invalid colour.
QColor readColor(QSettings& settings, const char* key) {
  const QVariant value = settings.value(keyOf(key));
  if (value.userType() == QMetaType::QColor)
    return value.value<QColor>();
  // A missing key yields an invalid variant, which is not a string either, so it leaves here too.
  if (value.userType() != QMetaType::QString)
    return QColor();
  // The pattern is tested before `QColor` sees the text because `QColor` also accepts names and
  // short forms: "red" and "#f00" would be colours to it but are refused here. Being static, the
  // expression is built once.
  static const QRegularExpression form(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  const QString text = value.toString();
  return form.match(text).hasMatch() ? QColor(text) : QColor();
}

// The array indexes (0-based) of the entries the file holds under the array
// just entered, ascending, below `count`. The recorded count alone could be
// any number a hand edit put there; walking only what exists keeps a bogus
// count of two billion from stalling the start.
std::vector<int> storedArrayIndexes(QSettings& settings, int count) {
  std::vector<int> indexes;
  // Qt stores array entries as child groups numbered from 1, while `setArrayIndex` counts from 0;
  // hence the subtraction below.
  const QStringList groups = settings.childGroups();
  for (const QString& group : groups) {
    bool ok = false;
    const int oneBased = group.toInt(&ok);
    // Drops names that are not numbers and numbers outside the recorded size. With a count of 3,
    // the groups "1", "3", "7" and "x" give the indexes 0 and 2. A count of 0 or less gives none.
    if (ok && oneBased >= 1 && oneBased <= count)
      indexes.push_back(oneBased - 1);
  }
  // Sorting numbers matters because as text "10" comes before "2". It also brings equal indexes
  // together, which `std::unique` needs: the groups "2" and "02" both give index 1, and one is
  // kept.
  std::sort(indexes.begin(), indexes.end());
  indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
  return indexes;
}

// Applies stored settings to routers already in the list, matched by name, so the stored order
// does not matter and no router is added or removed. A stored name that is not in the list is
// skipped, and a listed router without a stored entry keeps its values. If two entries share a
// name, the one with the higher index wins.
void readRouters(QSettings& settings, std::vector<RouterOption>& routers) {
  const int count = settings.beginReadArray(QStringLiteral("routers"));
  for (int index : storedArrayIndexes(settings, count)) {
    settings.setArrayIndex(index);
    const QString name = settings.value(QStringLiteral("name")).toString();
    const auto router = std::find_if(routers.begin(), routers.end(),
                                     [&](const RouterOption& r) { return r.name == name; });
    if (router == routers.end())
      continue;
    // From here both fields are replaced, even if the entry lacks them: a missing "enabled" turns
    // the router on.
    router->enabled = readBool(settings, "enabled", true);
    router->resultColor = readColor(settings, "resultColor");
  }
  settings.endArray();
}

void writeRouters(QSettings& settings, const std::vector<RouterOption>& routers) {
  // The size is recorded up front and bounds the next read. If an earlier save had five routers
  // and this one has three, leftover groups "4" and "5" are ignored by `storedArrayIndexes`.
  settings.beginWriteArray(QStringLiteral("routers"), static_cast<int>(routers.size()));
  for (size_t i = 0; i < routers.size(); ++i) {
    settings.setArrayIndex(static_cast<int>(i));
    settings.setValue(QStringLiteral("enabled"), routers[i].enabled);
    settings.setValue(QStringLiteral("name"), routers[i].name);
    // `name()` gives "#rrggbb" without alpha, the one text form `readColor` accepts.
    settings.setValue(QStringLiteral("resultColor"), routers[i].resultColor.name());
  }
  settings.endArray();
}

}  // namespace

// Replaces the list; a missing key leaves it empty. The length is not limited here but in
// `addRecentFile`.
void readRecentFiles(QSettings& settings, QStringList& recentFiles) {
  recentFiles = settings.value(QStringLiteral("recentFiles")).toStringList();
}

void writeRecentFiles(QSettings& settings, const QStringList& recentFiles) {
  settings.setValue(QStringLiteral("recentFiles"), recentFiles);
}

// Expects the "display" group to be open and leaves it open. Each listed field is assigned, so
// earlier contents of `display` do not show through, and the corrections at the end run once the
// raw values are in.
void readDisplayOptions(QSettings& settings, DisplayOptions& display) {
  display.staticMapStyle = readEnum(settings, "staticMapStyle", staticMapStyleFromText);
  readBools(settings, kDisplayBoolsBeforeJack, display);
  display.prePlacedFootprintKind =
      readEnum(settings, "prePlacedFootprintKind", prePlacedFootprintKindFromText);
  readBools(settings, kDisplayBoolsAfterPrePlaced, display);

  settings.beginGroup(QStringLiteral("jack"));
  readFloats(settings, kJackFloats, display);
  // Without this, the following keys would be looked up under "display/jack" and silently read as
  // their defaults.
  settings.endGroup();

  display.showCurveConnectingRobotAndCharger =
      readBool(settings, "showCurveConnectingRobotAndCharger", false);
  readFloats(settings, kCurveFloats, display);
  display.footprintSource = readEnum(settings, "footprintSource", footprintSourceFromText);
  display.explicitFootprintSn = settings.value(QStringLiteral("explicitFootprintSn")).toString();
  display.footprintKind = readEnum(settings, "footprintKind", footprintKindFromText);
  display.useFootprintFromRobotModelTopic =
      readBool(settings, "useFootprintFromRobotModelTopic", true);
  display.fovKind = readEnum(settings, "fovKind", fovKindFromText);

  settings.beginGroup(QStringLiteral("scene"));
  readBools(settings, kSceneBools, display);
  settings.endGroup();

  display.hiddenToolBoxPages =
      settings.value(QStringLiteral("hiddenToolBoxPages"), defaultHiddenToolBoxPages())
          .toStringList();
  display.currentToolBoxPage =
      settings.value(QStringLiteral("currentToolBoxPage"), QStringLiteral("Bag")).toString();

  // `none` is not kept for these two fields, whether it came from a missing key or from the stored
  // text. The other enumerations keep what their text function returned.
  if (display.staticMapStyle == StaticMapStyle::none)
    display.staticMapStyle = StaticMapStyle::webColorRaw;
  if (display.footprintKind == FootprintKind::none)
    display.footprintKind = FootprintKind::fremo;
  // Zero, negative and tiny intervals are raised to the minimum: 0.0005 becomes 0.001, while the
  // default 0.02 passes unchanged. NaN cannot arrive here, since `readFloat` has already replaced
  // it.
  display.connectingCurvePointInterval =
      std::max(display.connectingCurvePointInterval, kMinConnectingCurvePointInterval);
}

// Mirrors `readDisplayOptions` key by key and group by group. A key added, renamed or moved to
// another sub-group in one function has to change in the other too, otherwise the value falls back
// to its default on the next start.
void writeDisplayOptions(QSettings& settings, const DisplayOptions& display) {
  writeEnumText(settings, "staticMapStyle", staticMapStyleText(display.staticMapStyle));
  writeBools(settings, kDisplayBoolsBeforeJack, display);
  writeEnumText(settings, "prePlacedFootprintKind",
                prePlacedFootprintKindText(display.prePlacedFootprintKind));
  writeBools(settings, kDisplayBoolsAfterPrePlaced, display);

  settings.beginGroup(QStringLiteral("jack"));
  writeFloats(settings, kJackFloats, display);
  settings.endGroup();

  settings.setValue(QStringLiteral("showCurveConnectingRobotAndCharger"),
                    display.showCurveConnectingRobotAndCharger);
  writeFloats(settings, kCurveFloats, display);
  writeEnumText(settings, "footprintSource", footprintSourceText(display.footprintSource));
  settings.setValue(QStringLiteral("explicitFootprintSn"), display.explicitFootprintSn);
  writeEnumText(settings, "footprintKind", footprintKindText(display.footprintKind));
  settings.setValue(QStringLiteral("useFootprintFromRobotModelTopic"),
                    display.useFootprintFromRobotModelTopic);
  writeEnumText(settings, "fovKind", fovKindText(display.fovKind));

  settings.beginGroup(QStringLiteral("scene"));
  writeBools(settings, kSceneBools, display);
  settings.endGroup();

  settings.setValue(QStringLiteral("hiddenToolBoxPages"), display.hiddenToolBoxPages);
  settings.setValue(QStringLiteral("currentToolBoxPage"), display.currentToolBoxPage);
}

// Expects the "planning" group to be open and `planning.routers` to hold the known routers
// already; all other fields handled here are assigned from the file or from defaults.
void readPlanningOptions(QSettings& settings, PlanningOptions& planning) {
  planning.primaryIsReroute = readBool(settings, "primaryIsReroute", false);
  readFloats(settings, kCostmapFloats, planning);
  // No fall-back value here: a missing key and a negative radius both mean
  // the default, while a stored 0 is kept.
  const QVariant tunnel = settings.value(QStringLiteral("tunnelRadius"));
  const float tunnelRadius = tunnel.toFloat();
  // `isValid` tells a missing key from a stored 0, since both convert to 0. So "0" stays 0, while
  // "-2", "nan" and no key at all give 1.5.
  planning.tunnelRadius = tunnel.isValid() && std::isfinite(tunnelRadius) && tunnelRadius >= 0.0f
                              ? tunnelRadius
                              : kDefaultTunnelRadius;
  planning.secondaryTargetRule =
      readEnum(settings, "secondaryTargetRule", secondaryTargetRuleFromText);
  planning.secondaryTargetIgnoreFov = readBool(settings, "secondaryTargetIgnoreFov", false);
  planning.allowAlternativeEnd = readBool(settings, "allowAlternativeEnd", false);
  planning.routeOptimizationInFovEnabled =
      readBool(settings, "routeOptimizationInFovEnabled", false);
  planning.fovInflationEnabled = readBool(settings, "fovInflationEnabled", true);
  readFloats(settings, kSecondaryFloats, planning);
  planning.primaryPlannerName = settings.value(QStringLiteral("primaryPlannerName")).toString();
  planning.secondaryPlannerName = settings.value(QStringLiteral("secondaryPlannerName")).toString();
  readRouters(settings, planning.routers);

  // A rule of `none`, stored or resulting from a missing key, becomes `normal`, so callers do not
  // see `none` after a load.
  if (planning.secondaryTargetRule == SecondaryTargetRule::none)
    planning.secondaryTargetRule = SecondaryTargetRule::normal;
}

// Mirrors `readPlanningOptions`; both must use the same keys and the same tables.
void writePlanningOptions(QSettings& settings, const PlanningOptions& planning) {
  settings.setValue(QStringLiteral("primaryIsReroute"), planning.primaryIsReroute);
  writeFloats(settings, kCostmapFloats, planning);
  // Written as text like the two costmap floats, but by a separate call because the radius has no
  // table row.
  writeFloat(settings, "tunnelRadius", planning.tunnelRadius, FloatForm::Text);
  writeEnumText(settings, "secondaryTargetRule",
                secondaryTargetRuleText(planning.secondaryTargetRule));
  settings.setValue(QStringLiteral("secondaryTargetIgnoreFov"), planning.secondaryTargetIgnoreFov);
  settings.setValue(QStringLiteral("allowAlternativeEnd"), planning.allowAlternativeEnd);
  settings.setValue(QStringLiteral("routeOptimizationInFovEnabled"),
                    planning.routeOptimizationInFovEnabled);
  settings.setValue(QStringLiteral("fovInflationEnabled"), planning.fovInflationEnabled);
  writeFloats(settings, kSecondaryFloats, planning);
  settings.setValue(QStringLiteral("primaryPlannerName"), planning.primaryPlannerName);
  settings.setValue(QStringLiteral("secondaryPlannerName"), planning.secondaryPlannerName);
  writeRouters(settings, planning.routers);
}

// Each group is closed before the next one opens; otherwise "display" would be looked up as
// "misc/display". The file is only read here, and a missing file simply yields the defaults.
void loadSettings(QStringList& recentFiles, DisplayOptions& display, PlanningOptions& planning) {
  QSettings settings(QString::fromLatin1(kSettingsFileName), QSettings::IniFormat);
  settings.beginGroup(QStringLiteral("misc"));
  readRecentFiles(settings, recentFiles);
  settings.endGroup();
  settings.beginGroup(QStringLiteral("display"));
  readDisplayOptions(settings, display);
  settings.endGroup();
  settings.beginGroup(QStringLiteral("planning"));
  readPlanningOptions(settings, planning);
  settings.endGroup();
}

// Sets only the keys it knows and does not clear the file first, so other entries stay, among them
// "misc/hiddenModeCodeSha256", which `loadHiddenModeCodeSha256` reads.
void saveSettings(const QStringList& recentFiles, const DisplayOptions& display,
                  const PlanningOptions& planning) {
  QSettings settings(QString::fromLatin1(kSettingsFileName), QSettings::IniFormat);
  settings.beginGroup(QStringLiteral("misc"));
  writeRecentFiles(settings, recentFiles);
  settings.endGroup();
  settings.beginGroup(QStringLiteral("display"));
  writeDisplayOptions(settings, display);
  settings.endGroup();
  settings.beginGroup(QStringLiteral("planning"));
  writePlanningOptions(settings, planning);
  settings.endGroup();
  // Writes pending changes to disk now, and also takes in changes that another process has made to
  // the file.
  settings.sync();
}

// Puts `path` at the front. A path already listed, compared exactly, moves there without pushing
// another out. `path` must not refer to an element of `list`, because that element may be removed
// before `path` is inserted.
void addRecentFile(QStringList& list, const QString& path) {
  if (list.contains(path)) {
    list.removeAll(path);
  } else {
    // A loop rather than a single removal, because a list loaded from the file can exceed the
    // limit. It stops one below the limit, leaving room for the new path; this relies on
    // `kMaxRecentFiles` being at least 1.
    while (list.size() >= kMaxRecentFiles)
      list.removeLast();
  }
  list.prepend(path);
}

// Returns the stored digest in lower case, or an empty string when the entry is missing or is not
// exactly 64 hexadecimal digits.
QString loadHiddenModeCodeSha256() {
  QSettings settings(QString::fromLatin1(kSettingsFileName), QSettings::IniFormat);
  // Trimming and lowering come before the pattern test, so a digest typed in capitals or with
  // spaces around it still passes. The slash in the key names the "misc" group, so no `beginGroup`
  // is needed.
  const QString digest =
      settings.value(QStringLiteral("misc/hiddenModeCodeSha256")).toString().trimmed().toLower();
  static const QRegularExpression form(QStringLiteral("^[0-9a-f]{64}$"));
  return form.match(digest).hasMatch() ? digest : QString();
}
