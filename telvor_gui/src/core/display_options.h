#pragma once
// The user's display options: what the map view draws, how the robot's
// footprint and field of view are chosen, and which tool-box pages the main
// window hides and shows. A plain value; every field is named after its key
// in the settings file's group "display" (the jack fields in its sub-group
// "jack", the layer switches from `showMapInfo` to `showDashboard` in its
// sub-group "scene"). Lengths in metres.
//
// The construction values are not quite the settings defaults: a freshly
// built record has `showMeterGridOfStaticMap` false, `fovKind` normal and
// both tool-box fields empty; the settings reader overwrites every field,
// and a file without a key gives the settings default (see settings_file.h).

#include <QString>
#include <QStringList>

#include "core/jack_params.h"
#include "core/option_enums.h"

struct DisplayOptions {
  StaticMapStyle staticMapStyle = StaticMapStyle::webColorRaw;
  bool showMeterGridOfStaticMap = false;
  bool showScanMatchedPoints2ConnectingLines = false;
  bool showHorizontalLaser2DPoints2ConnectingLines = false;
  bool showRobotFovCostmap = false;
  bool showRobotAntiFogMarginCircle = false;
  PrePlacedFootprintKind prePlacedFootprintKind = PrePlacedFootprintKind::none;
  // Cells where the precise and the pre-placed footprint differ.
  bool showFootprintCellDifference = false;
  bool showJackOnRobot = false;
  // The jack rectangle on the robot footprint (settings sub-group "jack");
  // `jackParams` and `setJackParams` move the three together.
  float jackWidth = 0.36f;
  float jackLength = 0.64f;
  float jackOffsetToRobot = 0.019f;
  // The curve connecting the robot and the detected charger.
  bool showCurveConnectingRobotAndCharger = false;
  float connectingCurvePointInterval = 0.02f;
  float connectingCurveEndStraightDistance = 0.0f;
  // How the footprint kind is chosen: from the serial in the bag file name,
  // from `explicitFootprintSn`, or `footprintKind` itself.
  FootprintSource footprintSource = FootprintSource::snInBagFileName;
  QString explicitFootprintSn;
  FootprintKind footprintKind = FootprintKind::fremo;
  // Prefer the footprint of the current frame's "/robot_model" message.
  bool useFootprintFromRobotModelTopic = true;
  FovKind fovKind = FovKind::normal;

  // Map view layers (settings sub-group "scene").
  bool showMapInfo = false;
  bool showStaticMapCellBorder = true;
  bool showStaticMap = true;
  bool showLowResObstacleMapCellBorder = false;
  bool showLowResObstacleMap = true;
  bool showHighResObstacleMapCellBorder = false;
  bool showHighResObstacleMap = true;
  bool showLowResVoxelGrid = false;
  bool showHighResVoxelGrid = false;
  bool showScanMatchedPoints2 = true;
  // Note the lower-case "d", unlike showHorizontalLaser2DPoints2ConnectingLines:
  // each key is spelled as the settings file has it.
  bool showHorizontalLaser2dPoints2 = false;
  bool showTrackedPoses = true;
  bool showRobotFootprint = true;
  bool showPrimaryPath = false;
  bool showPath = true;
  bool showLocalPath = false;
  bool showGivenRoute = true;
  bool showDwaCandidatePaths = false;
  bool showTunnelCostmap = false;
  bool showPathwayCostmap = false;
  bool showZeroStaticCostZone = false;
  bool showMoveToTarget = true;
  bool showDetectedRackV2 = true;
  bool showDetectedPallet = true;
  bool showDashboard = true;

  // Titles of the tool-box pages the main window hides, and of the page it
  // shows at start.
  QStringList hiddenToolBoxPages;
  QString currentToolBoxPage;

  JackParams jackParams() const { return {jackWidth, jackLength, jackOffsetToRobot}; }
  void setJackParams(const JackParams& jack) {
    jackWidth = jack.jackWidth;
    jackLength = jack.jackLength;
    jackOffsetToRobot = jack.jackOffsetToRobot;
  }
};

bool operator==(const DisplayOptions& a, const DisplayOptions& b);
inline bool operator!=(const DisplayOptions& a, const DisplayOptions& b) {
  return !(a == b);
}
