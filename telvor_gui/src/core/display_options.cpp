/*
 * Decides whether two display option records hold the same values, through one chain of field
 * comparisons that stops at the first difference. The inequality operator in the header negates
 * this result, so the two cannot disagree. Neither record is changed.
 */
#include "core/display_options.h"

// Each field of the struct has its own term here, and the compiler does not check that: a field
// added to the struct without a term would let records that differ only in that field compare
// equal. The order of the terms affects only how soon a difference ends the chain.
bool operator==(const DisplayOptions& a, const DisplayOptions& b) {
  // Floats are compared exactly, with no tolerance: a jackWidth of 0.36 against 0.361 makes the
  // records unequal, and a NaN length makes a record unequal even to itself. The hidden page
  // titles are compared as a list, so the same titles in another order count as a difference.
  return a.staticMapStyle == b.staticMapStyle &&
         a.showMeterGridOfStaticMap == b.showMeterGridOfStaticMap &&
         a.showScanMatchedPoints2ConnectingLines == b.showScanMatchedPoints2ConnectingLines &&
         a.showHorizontalLaser2DPoints2ConnectingLines ==
             b.showHorizontalLaser2DPoints2ConnectingLines &&
         a.showRobotFovCostmap == b.showRobotFovCostmap &&
         a.showRobotAntiFogMarginCircle == b.showRobotAntiFogMarginCircle &&
         a.prePlacedFootprintKind == b.prePlacedFootprintKind &&
         a.showFootprintCellDifference == b.showFootprintCellDifference &&
         a.showJackOnRobot == b.showJackOnRobot && a.jackWidth == b.jackWidth &&
         a.jackLength == b.jackLength && a.jackOffsetToRobot == b.jackOffsetToRobot &&
         a.showCurveConnectingRobotAndCharger == b.showCurveConnectingRobotAndCharger &&
         a.connectingCurvePointInterval == b.connectingCurvePointInterval &&
         a.connectingCurveEndStraightDistance == b.connectingCurveEndStraightDistance &&
         a.footprintSource == b.footprintSource && a.explicitFootprintSn == b.explicitFootprintSn &&
         a.footprintKind == b.footprintKind &&
         a.useFootprintFromRobotModelTopic == b.useFootprintFromRobotModelTopic &&
         a.fovKind == b.fovKind && a.showMapInfo == b.showMapInfo &&
         a.showStaticMapCellBorder == b.showStaticMapCellBorder &&
         a.showStaticMap == b.showStaticMap &&
         a.showLowResObstacleMapCellBorder == b.showLowResObstacleMapCellBorder &&
         a.showLowResObstacleMap == b.showLowResObstacleMap &&
         a.showHighResObstacleMapCellBorder == b.showHighResObstacleMapCellBorder &&
         a.showHighResObstacleMap == b.showHighResObstacleMap &&
         a.showLowResVoxelGrid == b.showLowResVoxelGrid &&
         a.showHighResVoxelGrid == b.showHighResVoxelGrid &&
         a.showScanMatchedPoints2 == b.showScanMatchedPoints2 &&
         a.showHorizontalLaser2dPoints2 == b.showHorizontalLaser2dPoints2 &&
         a.showTrackedPoses == b.showTrackedPoses && a.showRobotFootprint == b.showRobotFootprint &&
         a.showPrimaryPath == b.showPrimaryPath && a.showPath == b.showPath &&
         a.showLocalPath == b.showLocalPath && a.showGivenRoute == b.showGivenRoute &&
         a.showDwaCandidatePaths == b.showDwaCandidatePaths &&
         a.showTunnelCostmap == b.showTunnelCostmap &&
         a.showPathwayCostmap == b.showPathwayCostmap &&
         a.showZeroStaticCostZone == b.showZeroStaticCostZone &&
         a.showMoveToTarget == b.showMoveToTarget && a.showDetectedRackV2 == b.showDetectedRackV2 &&
         a.showDetectedPallet == b.showDetectedPallet && a.showDashboard == b.showDashboard &&
         a.hiddenToolBoxPages == b.hiddenToolBoxPages &&
         a.currentToolBoxPage == b.currentToolBoxPage;
}
