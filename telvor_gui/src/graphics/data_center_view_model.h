#pragma once
// DataCenterViewModel: the map view's model over the application model. It
// reads and sets DataCenter's planning poses and starts its planning runs,
// reads its planning-map cache, frame player, current bag and frame and the
// pick index of drawn DWA paths, and reaches the nearby robots through the
// model's NearbyRobotCenter. Holds the DataCenter without owning it; the
// main window makes one beside its view. GUI thread only.

#include "graphics/graphics_view_model.h"

class DataCenter;

class DataCenterViewModel final : public GraphicsViewModel {
 public:
  explicit DataCenterViewModel(DataCenter* dataCenter);

  Some<kivo::Pose2> startPose() const override;
  Some<kivo::Pose2> endPose() const override;
  Some<kivo::Pose2> secondaryStartPose() const override;
  void setStartPose(Some<kivo::Pose2> pose) override;
  void setEndPose(Some<kivo::Pose2> pose) override;
  void setSecondaryStartPose(Some<kivo::Pose2> pose) override;
  bool planRoute() override;
  RouterAtlas* routerAtlas() override;
  std::shared_ptr<quor::Costmap2D> keepSideCostmap() override;
  void addCustomRobot(const kivo::Pose2& pose, const QColor& colour) override;
  LidarAuxiliaryData* lidarAuxiliaryData() override;
  const quor::NaviFrame* currentNaviFrame() override;
  bool playing() override;
  QList<QTreeWidgetItem*> dwaPathsAt(kivo::Point2 point, float distance) override;

 private:
  DataCenter* _dataCenter;
};
